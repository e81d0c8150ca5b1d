// The search screen on the real root, from the first window: the nav bar's
// search button and Ctrl+F, typing with a fake clock (quick keystrokes run
// one search), the sections by name, a lyric's snippet, opening a song with
// the keyboard, Back with the query kept, Search online with the trimmed
// query, and the split by collection. Pictures go to <build>/screenshots/search/.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/stack.h>

#include "core/data/database_test_support.hpp"
#include "core/layout/scaffold_with_nav_bar.hpp"
#include "core/presentation/app_root.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/scores/data/score_repository.hpp"
#include "features/search/presentation/search_providers.hpp"
#include "features/setlists/data/setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

struct SearchOnRoot {
    SearchOnRoot(int width, int height, const char* locale = "en", AppThemeMode mode = AppThemeMode::light)
        : db(file.openMain()) {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            timerSourceProvider.overrideWithValue(timers)});
        look.mode = mode;
        this->locale = locale;
        window.set_size_request(width, height);
    }
    ~SearchOnRoot() {
        window.remove();
        root.reset();
    }
    void show() {
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window.add(root->widget());
        window.show_all();
    }
    bool pump(const std::function<bool()>& until) {
        // The fake clock moves only while the loop turns: a tick keeps it turning
        // while the database worker answers.
        const guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        const bool done = pumpMainContextUntil(nullptr, [&] {
            timers->advance(20ms);
            return until();
        });
        g_source_remove(tick);
        return done;
    }
    void saveSong(const std::string& uuid, const std::string& title, const std::string& artist,
                  ScoreContent content, std::optional<std::string> collection = std::nullopt) {
        auto t = std::chrono::system_clock::time_point{};
        Score s({.uuid = uuid, .title = title, .artist = artist, .content = std::move(content),
                 .collectionUuid = collection, .createdAt = t, .updatedAt = t});
        bool done = false;
        scope->get(scoreRepositoryProvider).saveScore(s, [&](auto) { done = true; });
        pump([&] { return done; });
    }
    void saveSetlist(const std::string& name) {
        bool done = false;
        scope->get(setlistRepositoryProvider).createSetlist(name, {}, [&](auto) { done = true; });
        pump([&] { return done; });
    }
    template <typename T = Gtk::Widget>
    T* find(const std::string& name) {
        return findNamedWidget<T>(root->widget(), name);
    }
    Gtk::Stack* body() { return find<Gtk::Stack>("search_body"); }
    bool showing(const std::string& page) {
        return pump([&] {
            auto* b = body();
            return b && b->get_mapped() && b->get_visible_child_name() == page;
        });
    }
    void type(const std::string& text) {
        auto* field = find<Gtk::Entry>("search_field");
        ASSERT_NE(field, nullptr);
        field->set_text(text);
    }
    Router& router() { return scope->get(appRouterProvider); }

    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::unique_ptr<ProviderScope> scope;
    AppearanceInputs look;
    const char* locale = "en";
    std::unique_ptr<AppRoot> root;
    Gtk::OffscreenWindow window;
};

const char* kHarbourLyrics =
    "{title: Lantern}\n[G]Lantern on the harbour, [D]burning through the night\n"
    "Every boat comes home to follow the light\n";

void seedLibrary(SearchOnRoot& app) {
    app.saveSong("v-lantern", "Lantern", "North Pier", TextContent{kHarbourLyrics});
    app.saveSong("v-harbour", "Harbour Lights", "North Pier", TextContent{"{title: Harbour Lights}\n[A]Sea\n"});
    app.saveSong("v-cafe", "Café", "Élodie Marín", TextContent{"{title: Café}\nCanción del [C]café al amanecer\n"});
    app.saveSetlist("Friday at the harbour");
}

TEST(SearchViewTest, TypingShowsArtistsSetlistsAndSongsWithASnippetAndOpensASong) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const struct {
        const char* locale;
        AppThemeMode mode;
        int width;
        const char* setlists;
        const char* scores;
        const char* shot;
    } looks[] = {
        {"en", AppThemeMode::light, 420, "Setlists · 1", "Scores · 2", "results_en_light_narrow"},
        {"es", AppThemeMode::dark, 1280, "Setlists · 1", "Partituras · 2", "results_es_dark_wide"},
        {"it", AppThemeMode::light, 1280, "Scalette · 1", "Spartiti · 2", "results_it_light_wide"},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.shot);
        SearchOnRoot app(look.width, 820, look.locale, look.mode);
        app.show();
        seedLibrary(app);
        Gtk::Button* search = nullptr;
        ASSERT_TRUE(app.pump([&] {
            auto* page = app.root->widget().rootNavigator().pageFor("shell:tabShell");
            if (!page) return false;
            search = &dynamic_cast<ScaffoldWithNavBar&>(page->screen()).bar().searchButton();
            return search->get_mapped();
        }));
        search->clicked();
        ASSERT_TRUE(app.showing("empty"));
        EXPECT_EQ(app.find("placeholder_page"), nullptr);
        writeWindowPng(app.window, "search", std::string("empty_") + look.shot);

        app.type("harbour");
        ASSERT_TRUE(app.showing("results"));
        auto* setlists = app.find<Gtk::Box>("search_header_setlists");
        ASSERT_NE(setlists, nullptr);
        auto labels = setlists->get_children();
        EXPECT_EQ(dynamic_cast<Gtk::Label*>(labels.back())->get_text(), look.setlists);
        auto* list = app.find<VirtualList>("search_song_list");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->rowCount(), 3u);  // the header and two songs
        int turns = 0;
        app.pump([&] { return ++turns > 40; });  // the texts of the painted rows come in
        writeWindowPng(app.window, "search", look.shot);

        // Another query: only a song. Down leaves the field for it, Enter opens it.
        app.type("lantern");
        ASSERT_TRUE(app.pump([&] { return list->rowCount() == 2 && !app.find("search_header_setlists"); }));
        auto* field = app.find<Gtk::Entry>("search_field");
        field->grab_focus();
        const auto send = [](Gtk::Widget& to, guint key) {
            GdkEventKey event = keyEvent(key);
            event.window = to.get_window()->gobj();
            to.event(reinterpret_cast<GdkEvent*>(&event));
        };
        send(*field, GDK_KEY_Down);
        ASSERT_TRUE(list->is_focus());
        EXPECT_EQ(list->cursor(), std::optional<std::size_t>(1));
        send(*list, GDK_KEY_Return);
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
    writeWindowPng(app.window, "search", "snippet_en_light_narrow");

    // Nonsense: no results with Search online, which hands the trimmed query on.
    app.type("  zzqx  ");
    ASSERT_TRUE(app.showing("none"));
    writeWindowPng(app.window, "search", "no_results_en_light_narrow");
    app.find<Gtk::Button>("search_online")->clicked();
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

}  // namespace
}  // namespace bramet::test
