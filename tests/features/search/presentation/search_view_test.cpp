// The search screen on the real root, from the first window: the nav bar's
// search button and Ctrl+F, typing with a fake clock (quick keystrokes run
// one search), the sections by name, a lyric's snippet, opening a song with
// the keyboard, Back with the query kept, Search online with the trimmed
// query, and the split by collection. Pictures go to <build>/screenshots/search/.

#include <gtest/gtest.h>

#include <set>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtkmm/stack.h>

#include "core/data/database_test_support.hpp"
#include "core/layout/scaffold_with_nav_bar.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/router/wide_form.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/search/presentation/search_providers.hpp"
#include "features/setlists/data/setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"
#include "support/x_input.hpp"
#include "search_root_fixture.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// A shown window on the test's X server, so the tests can click through it.
using SearchOnRoot = BasicSearchOnRoot<Gtk::Window>;

TEST(SearchViewTest, TypingShowsArtistsSetlistsAndSongsWithASnippetAndOpensASong) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const struct {
        const char* locale;
        AppThemeMode mode;
        int width;
        const char* setlists;
        const char* scores;
        const char* shot;
        AppColorPalette palette = AppColorPalette::bramet;
    } looks[] = {
        {"en", AppThemeMode::light, 420, "Setlists · 1", "Scores · 2", "results_en_light_narrow"},
        {"es", AppThemeMode::dark, 1280, "Setlists · 1", "Partituras · 2", "results_es_dark_wide"},
        {"it", AppThemeMode::light, 1280, "Scalette · 1", "Spartiti · 2", "results_it_light_wide"},
        {"en", AppThemeMode::dark, 420, "Setlists · 1", "Scores · 2", "results_en_ink_dark_narrow",
         AppColorPalette::mono},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.shot);
        SearchOnRoot app(look.width, 820, look.locale, look.mode);
        app.look.palette = look.palette;
        app.show();
        seedLibrary(app);
        Gtk::Button* search = nullptr;
        ASSERT_TRUE(app.pump([&] {
            auto* page = app.root->widget().rootNavigator().pageFor("shell:tabShell");
            if (!page) return false;
            search = &dynamic_cast<ScaffoldWithNavBar&>(page->screen()).bar().searchButton();
            return search->get_mapped();
        }));
        ASSERT_TRUE(clickAt(*search));
        pumpIdle();
        ASSERT_TRUE(app.showing("empty"));
        EXPECT_EQ(app.find("placeholder_page"), nullptr);
        writeWindowPng(app.window, "search", std::string("empty_") + look.shot);
        if (look.width == 420 && look.palette == AppColorPalette::bramet) {
            // A language chosen while the page is open reaches its title too.
            app.scope->get(appMessagesProvider).setLocale("es");
            // The search page's own bar (a page kept hidden in the stack has one too).
            auto* top = app.root->widget().rootNavigator().topPage();
            ASSERT_NE(top, nullptr);
            auto* title = findNamedWidget<Gtk::Label>(*top, "sub_page_title");
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->get_text(), "Buscar en la biblioteca");
            app.scope->get(appMessagesProvider).setLocale(look.locale);
            EXPECT_EQ(title->get_text(), "Search your library");
        }

        app.type("harbour");
        ASSERT_TRUE(app.showing("results"));
        auto* setlists = app.find<Gtk::Box>("search_header_setlists");
        ASSERT_NE(setlists, nullptr);
        auto labels = setlists->get_children();
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(labels.back())->get_text(), look.setlists);
        auto* scores = app.find<Gtk::Box>("search_header_scores");
        ASSERT_NE(scores, nullptr);
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(scores->get_children().back())->get_text(), look.scores);
        auto* list = app.find<VirtualList>("search_song_list");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->rowCount(), 2u);  // the header stands above the rows
        // Lantern's line is quoted once its text is read; Harbour Lights matches by title.
        ASSERT_TRUE(app.snippetShown(*list, 1));
        EXPECT_NE(app.rowName(*list, 1).find("\u201CLantern on the harbour"), std::string::npos)
            << app.rowName(*list, 1);
        EXPECT_EQ(app.rowName(*list, 0), "Harbour Lights, North Pier");
        list->setCursor(std::nullopt);
        writeWindowPng(app.window, "search", look.shot);

        // Another query: only a song. Down leaves the field for it, Enter opens it.
        app.type("lantern");
        ASSERT_TRUE(app.pump([&] { return list->rowCount() == 1 && !app.find("search_header_setlists"); }));
        auto* field = app.find<Gtk::Entry>("search_field");
        ASSERT_TRUE(clickAt(*field));
        app.key(GDK_KEY_Down);
        ASSERT_TRUE(list->is_focus());
        EXPECT_EQ(list->cursor(), std::optional<std::size_t>(0));
        app.key(GDK_KEY_Return);
        ASSERT_TRUE(app.pump([&] { return app.router().location().find("score/v-lantern") != std::string::npos; }));
        // Back: the query and its results are still there. (The wide form
        // opens songs in the library pane, out of this page's stack.)
        if (look.width > 600) continue;
        app.router().pop();
        ASSERT_TRUE(app.showing("results"));
        EXPECT_EQ(app.find<Gtk::Entry>("search_field")->get_text(), "lantern");
    }
}

TEST(SearchViewTest, EdgeCasesOfTheResults) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    SearchOnRoot app(420, 820);
    app.show();
    seedLibrary(app);
    app.router().push("/search");
    ASSERT_TRUE(app.showing("empty"));

    // Blanks only: the empty placeholder, nothing asked.
    app.type("   ");
    ASSERT_TRUE(app.showing("empty"));

    // Accents and case folded on both sides: a snippet from the lyrics.
    app.type("CANCION");
    ASSERT_TRUE(app.showing("results"));
    auto* list = app.find<VirtualList>("search_song_list");
    ASSERT_TRUE(app.snippetShown(*list, 0));
    EXPECT_NE(app.rowName(*list, 0).find("Canci\u00F3n del caf\u00E9"), std::string::npos) << app.rowName(*list, 0);
    list->setCursor(std::nullopt);
    writeWindowPng(app.window, "search", "snippet_en_light_narrow");

    // Nonsense: no results with Search online, which hands the trimmed query on.
    app.type("  zzqx  ");
    ASSERT_TRUE(app.showing("none"));
    writeWindowPng(app.window, "search", "no_results_en_light_narrow");
    auto* online = app.find<Gtk::Button>("search_online");
    ASSERT_NE(online, nullptr);
    ASSERT_TRUE(clickAt(*online));
    pumpIdle();
    ASSERT_TRUE(app.pump([&] { return app.router().location() == "/web-import"; }));
    auto top = app.router().topState();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->extraAs<std::string>(), std::optional<std::string>("zzqx"));
    app.router().pop();

    // Leaving and reopening keeps the query and shows its results again.
    app.router().pop();
    ASSERT_TRUE(app.pump([&] { return app.router().location() == "/"; }));
    app.router().push("/search");
    ASSERT_TRUE(app.showing("none"));
    EXPECT_EQ(app.find<Gtk::Entry>("search_field")->get_text(), "  zzqx  ");
}

TEST(SearchViewTest, CtrlFFromTheFirstWindowOpensTheScreenWithTheFieldFocused) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    SearchOnRoot app(420, 820);
    app.show();
    ASSERT_TRUE(app.pump([&] { return app.root->widget().rootNavigator().pageFor("shell:tabShell") != nullptr; }));
    app.key(GDK_KEY_f, GDK_CONTROL_MASK);
    ASSERT_TRUE(app.showing("empty"));
    EXPECT_EQ(app.router().location(), "/search");
    EXPECT_EQ(app.find("placeholder_page"), nullptr);
    ASSERT_TRUE(app.pump([&] { return app.focus() == app.find("search_field"); })) << (app.focus() ? app.focus()->get_name() : "none");
    // Esc on an empty field closes the screen.
    app.key(GDK_KEY_Escape);
    ASSERT_TRUE(app.pump([&] { return app.router().location() == "/"; }));
}

// The cards, the song rows and the closing button scroll as one list: the
// wheel over a card moves it, and the keyboard walks field, cards and rows.
TEST(SearchViewTest, CardsAndSongsScrollAndStepAsOneList) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    SearchOnRoot app(420, 820);
    app.show();
    for (int i = 0; i < 12; ++i)
        app.saveSong("v" + std::to_string(i), "Harbour song " + std::to_string(i), "Crew",
                     TextContent{"{title: x}\nSea\n"});
    app.saveSetlist("Harbour night");
    app.router().push("/search");
    ASSERT_TRUE(app.showing("empty"));
    app.type("harbour");
    ASSERT_TRUE(app.showing("results"));
    auto* list = app.find<VirtualList>("search_song_list");
    auto* cards = app.find("search_cards_holder");
    auto* more = app.find<Gtk::Button>("search_online_more");
    auto* results = app.find("search_results");
    ASSERT_TRUE(list && cards && more && results);
    ASSERT_EQ(list->rowCount(), 12u);
    const auto top = [&](Gtk::Widget* w) {
        int x = 0, y = 0;
        w->translate_coordinates(*results, 0, 0, x, y);
        return y;
    };
    ASSERT_TRUE(app.pump([&] { return top(cards) == 54 && list->maxOffset() > 0; })) << top(cards);

    // The wheel over the setlist card scrolls the whole list, cards included.
    GdkEventScroll wheel{};
    wheel.type = GDK_SCROLL;
    wheel.direction = GDK_SCROLL_DOWN;
    wheel.window = cards->get_window()->gobj();
    cards->event(reinterpret_cast<GdkEvent*>(&wheel));
    ASSERT_GT(list->offset(), 0);
    ASSERT_TRUE(app.pump([&] { return top(cards) < 54; }));
    // At the end, the closing button shows under the last row.
    list->jumpTo(list->maxOffset());
    ASSERT_TRUE(app.pump([&] {
        return top(more) > 0 && top(more) + more->get_allocated_height() < results->get_allocated_height();
    }));
    writeWindowPng(app.window, "search", "scrolled_to_end_en_light_narrow");

    // Down from the field: the setlist row, then the first song; Up goes back.
    list->jumpTo(0);
    auto* field = app.find<Gtk::Entry>("search_field");
    auto* setlist = app.find("search_setlist_0");
    ASSERT_NE(setlist, nullptr);
    ASSERT_TRUE(clickAt(*field));
    app.key(GDK_KEY_Down);
    ASSERT_EQ(app.focus(), setlist);
    app.key(GDK_KEY_Down);
    ASSERT_TRUE(list->is_focus());
    EXPECT_EQ(list->cursor(), std::optional<std::size_t>(0));
    app.key(GDK_KEY_Up);
    ASSERT_EQ(app.focus(), setlist);
    app.key(GDK_KEY_Up);
    EXPECT_EQ(app.focus(), field);
    // Tab from the field goes into the results too, not to Back.
    app.key(GDK_KEY_Tab);
    EXPECT_EQ(app.focus(), setlist);
    // Esc on a result brings the focus back to the field, on the same screen.
    app.key(GDK_KEY_Escape);
    EXPECT_EQ(app.focus(), field);
    EXPECT_EQ(app.router().location(), "/search");
    // Esc clears the typed query first and keeps the screen.
    app.key(GDK_KEY_Escape);
    EXPECT_EQ(field->get_text(), "");
    ASSERT_TRUE(app.showing("empty"));
    EXPECT_EQ(app.router().location(), "/search");
}

// Where the keyboard is shows on every kind of row: the artist and setlist
// rows draw the song rows' ring, in the theme's primary colour, around the
// focused row only.
TEST(SearchViewTest, ArtistAndSetlistRowsShowTheSongRowsFocusRing) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    for (AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
        SCOPED_TRACE(mode == AppThemeMode::light ? "light" : "dark");
        SearchOnRoot app(420, 820, "en", mode);
        app.show();
        seedLibrary(app);
        app.saveSetlist("North Pier nights");
        app.router().push("/search");
        ASSERT_TRUE(app.showing("empty"));
        app.type("north pier");
        ASSERT_TRUE(app.showing("results"));
        ASSERT_TRUE(app.pump([&] { return app.find("search_artist_0") && app.find("search_setlist_0"); }));
        auto* artist = app.find("search_artist_0");
        auto* setlist = app.find("search_setlist_0");
        const auto theme = app.scope->get(themeDataProvider).get();
        ASSERT_TRUE(theme);
        const color::Argb primary = (*theme)[color::ColorRole::primary] | 0xFF000000u;
        // The colour on the ring's line: the row's left edge, half way down.
        const auto ringPixel = [&](Gtk::Widget& row) {
            app.pump([] { return true; });
            app.window.check_resize();  // a pending layout would draw nothing
            const int w = row.get_allocated_width(), h = row.get_allocated_height();
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
            auto cr = Cairo::Context::create(surface);
            gtk_widget_draw(row.gobj(), cr->cobj());
            surface->flush();
            const auto* line = surface->get_data() + (h / 2) * surface->get_stride();
            return reinterpret_cast<const std::uint32_t*>(line)[2] | 0xFF000000u;
        };
        EXPECT_NE(ringPixel(*artist), primary) << "no ring before the keyboard comes";
        EXPECT_NE(ringPixel(*setlist), primary);

        auto* field = app.find<Gtk::Entry>("search_field");
        ASSERT_TRUE(clickAt(*field));
        app.key(GDK_KEY_Down);
        ASSERT_EQ(app.focus(), artist);
        EXPECT_EQ(ringPixel(*artist), primary) << "the focused artist row";
        EXPECT_NE(ringPixel(*setlist), primary);
        app.key(GDK_KEY_Down);
        ASSERT_EQ(app.focus(), setlist);
        EXPECT_EQ(ringPixel(*setlist), primary) << "the focused setlist row";
        EXPECT_NE(ringPixel(*artist), primary) << "the ring left the artist row";
        writeWindowPng(app.window, "search",
                       std::string("setlist_focus_ring_en_") + (mode == AppThemeMode::light ? "light" : "dark"));
    }
}

// "Scores" holds the current collection's songs (a song stored without a
// collection belongs to the default one) and "In other collections" the
// rest, each named after its collection.
TEST(SearchViewTest, SongsOfOtherCollectionsStandApartWithTheirCollectionName) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const struct {
        const char* name;
        bool gigsCurrent;
        const char* firstHeader;
        std::size_t rows;
        std::vector<std::string> names;  // of the rows, as a screen reader hears them
    } cases[] = {
        {"default collection current", false, "Scores · 2", 4,
         {"Tide one, Crew", "Tide two, Crew", "In other collections · 1", "Tide gig, Crew · Gigs"}},
        {"other collection current", true, "Scores · 1", 4,
         {"Tide gig, Crew", "In other collections · 2", "Tide one, Crew · My scores", "Tide two, Crew · My scores"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchOnRoot app(420, 820);
        app.show();
        std::optional<Collection> gigs;
        app.scope->get(collectionRepositoryProvider).createCollection("Gigs", false, [&](Outcome<Collection> o) {
            if (o.ok()) gigs = o.value();
        });
        ASSERT_TRUE(app.pump([&] { return gigs.has_value(); }));
        app.saveSong("v1", "Tide one", "Crew", TextContent{"x\n"});
        app.saveSong("v2", "Tide two", "Crew", TextContent{"x\n"}, std::string(defaultCollectionUuid));
        app.saveSong("v3", "Tide gig", "Crew", TextContent{"x\n"}, gigs->uuid());
        if (c.gigsCurrent) {
            bool set = false;
            app.scope->get(collectionRepositoryProvider).setCurrentCollection(gigs->uuid(), [&](auto) { set = true; });
            ASSERT_TRUE(app.pump([&] { return set; }));
        }
        auto& collections = app.scope->get(collectionsProvider);
        auto& current = app.scope->get(currentCollectionUuidProvider);
        ASSERT_TRUE(app.pump([&] {
            const auto& list = collections.value().value();
            const auto& uuid = current.value().value();
            return list && list->size() == 2 && uuid && (*uuid == gigs->uuid()) == c.gigsCurrent;
        }));
        app.router().push("/search");
        app.type("tide");
        ASSERT_TRUE(app.showing("results"));
        auto* list = app.find<VirtualList>("search_song_list");
        auto* header = app.find<Gtk::Box>("search_header_scores");
        ASSERT_TRUE(list && header);
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(header->get_children().back())->get_text(), c.firstHeader);
        ASSERT_EQ(list->rowCount(), c.rows);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            list->setCursor(i);
            names.push_back(list->get_accessible()->get_name());
        }
        // Result order inside each section is the repository's rank; compare as sets per section.
        EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
                  std::multiset<std::string>(c.names.begin(), c.names.end()));
        EXPECT_EQ(names[c.gigsCurrent ? 1 : 2], c.names[c.gigsCurrent ? 1 : 2]);
        list->setCursor(std::nullopt);
        if (!c.gigsCurrent) writeWindowPng(app.window, "search", "collections_en_light_narrow");
    }
}

// A failing search says so in the user's language, without the SQL it ran;
// the field keeps the query, and the next keystroke tries again.
TEST(SearchViewTest, AFailureSaysErrorAndTheNextKeystrokeTriesAgain) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const struct {
        const char* locale;
        AppThemeMode mode;
        int width;
        const char* prefix;
        const char* sentence;
        const char* shot;
    } looks[] = {
        {"en", AppThemeMode::light, 420, "Error: ", "Something went wrong: try again", "error_en_light_narrow"},
        {"it", AppThemeMode::dark, 1280, "Errore: ", "Qualcosa è andato storto: riprova", "error_it_dark_wide"},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.shot);
        SearchOnRoot app(look.width, 820, look.locale, look.mode);
        app.show();
        seedLibrary(app);
        app.router().push("/search");
        ASSERT_TRUE(app.showing("empty"));
        execute(*app.db, "ALTER TABLE setlists RENAME TO setlists_away");
        app.type("harbour");
        ASSERT_TRUE(app.showing("error"));
        const std::string text = app.find<Gtk::Label>("search_error")->get_text();
        // A sentence in the person's language: SQLite's words stay in the log.
        EXPECT_EQ(text, std::string(look.prefix) + look.sentence);
        EXPECT_EQ(app.find<Gtk::Entry>("search_field")->get_text(), "harbour");
        writeWindowPng(app.window, "search", look.shot);

        execute(*app.db, "ALTER TABLE setlists_away RENAME TO setlists");
        app.type("harbou");
        ASSERT_TRUE(app.showing("results"));
        if (look.mode == AppThemeMode::dark) {
            app.type("zzqx");
            ASSERT_TRUE(app.showing("none"));
            writeWindowPng(app.window, "search", "no_results_it_dark_wide");
        }
    }
}

// The wide form shows songs and setlists in panes beside the lists; the
// full-screen search page gives way so that what was opened is seen.
TEST(SearchViewTest, InTheWideFormWhatIsOpenedShowsInItsPane) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    SearchOnRoot app(1280, 820);
    app.show();
    seedLibrary(app);
    const std::string setlist = app.saveSetlist("Harbour Sunday");
    ASSERT_TRUE(app.pump([&] { return app.scope->get(wideLayoutProvider).get(); }));
    app.router().push("/search");
    app.type("sunday");
    ASSERT_TRUE(app.showing("results"));
    auto* row = app.find("search_setlist_0");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(clickAt(*app.find("search_field")));
    app.key(GDK_KEY_Down);
    ASSERT_EQ(app.focus(), row);
    app.key(GDK_KEY_Return);
    ASSERT_TRUE(app.pump([&] { return app.router().location() == "/wide/setlists/" + setlist; }))
        << app.router().location();
    ASSERT_TRUE(app.pump([&] { return !app.find("search_view") || !app.find("search_view")->get_mapped(); }));

    // A song from a reopened search: the query is still there, the song opens in the library pane.
    app.router().push("/search");
    ASSERT_TRUE(app.showing("results"));
    EXPECT_EQ(app.find<Gtk::Entry>("search_field")->get_text(), "sunday");
    app.type("lantern");
    ASSERT_TRUE(app.pump([&] { return app.find<VirtualList>("search_song_list")->rowCount() == 1; }));
    auto* list = app.find<VirtualList>("search_song_list");
    ASSERT_TRUE(clickAt(*app.find("search_field")));
    app.key(GDK_KEY_Down);
    ASSERT_TRUE(list->is_focus());
    EXPECT_EQ(list->cursor(), std::optional<std::size_t>(0));
    app.key(GDK_KEY_Return);
    ASSERT_TRUE(app.pump([&] { return app.router().location() == "/wide/library/score/v-lantern"; }))
        << app.router().location();
    ASSERT_TRUE(app.pump([&] { return !app.find("search_view") || !app.find("search_view")->get_mapped(); }));
}

}  // namespace
}  // namespace bramet::test
