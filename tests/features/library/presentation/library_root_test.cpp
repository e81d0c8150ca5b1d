// The library list on the real root: the home tab lists the current
// collection, a pressed row loads its version ahead, a tapped row opens
// "/score/<uuid>", a right click selects and Esc clears, the add button
// opens the add-song sheet, the list scrolls and a drag along the letter rail
// jumps with its bubble, and sorted by artist a row opens "/artist" with the
// artist's avatar. Pictures go to <build>/screenshots/library/ (run with
// GDK_SCALE=2 for the @2x ones).

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <filesystem>

#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/songs/presentation/fields/artist_avatar.hpp"
#include "features/library/presentation/home/homepage.hpp"
#include "features/library/presentation/alphabet_scrollbar.hpp"
#include "features/library/presentation/artist_route_args.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/library/presentation/score_library_list.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/widgets/add_to_setlist_bottom_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/list_row_clicks.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

struct RootOnLibrary {
    ScoreLibrary lib;
    std::shared_ptr<AppDatabase> db{lib.db.get(), [](AppDatabase*) {}};
    // No duration lookups: the root's cover check would ask the network.
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()}};
    std::unique_ptr<AppRoot> root;
    // A shown window on the test's X server, so the tests can click through it.
    Gtk::Window window;

    RootOnLibrary() {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        const char* artists[] = {"Nina Holt", "Ørjan Vik", "The Tides", ""};
        for (int i = 0; i < 120; ++i) {
            const std::string title = std::string(1, static_cast<char>('A' + i % 26)) + "song " + std::to_string(i);
            const std::string artist = artists[i % 4];
            auto id = lib.addSong({.uuid = "s" + std::to_string(i), .title = title,
                                   .artist = artist.empty() ? std::nullopt : std::optional(artist)});
            lib.addVersion(id, {.uuid = "v" + std::to_string(i), .key = i % 3 ? "G" : "Am",
                                .type = i == 7 ? "pdf" : "text", .pdfPath = i == 7 ? std::optional<std::string>("/x.pdf")
                                                                                      : std::nullopt});
        }
    }
    ~RootOnLibrary() {
        window.remove();
        root.reset();
    }
    void show(int width, int height) {
        root = std::make_unique<AppRoot>(scope);
        window.set_size_request(width, height);
        window.resize(width, height);
        window.add(root->widget());
        window.show_all();
    }
    Router& router() { return scope.get(appRouterProvider); }
    ScoreLibraryList* list() { return findNamedWidget<ScoreLibraryList>(root->widget(), "library_list"); }
    // The list on screen once it shows every song (and the footer).
    ScoreLibraryList& waitForList(std::size_t rows) {
        ScoreLibraryList* found = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            found = list();
            return found && found->get_mapped() && found->list().rowCount() == rows;
        }));
        return *found;
    }
};

TEST(LibraryOnTheRoot, RowsOpenSongsSelectAndTheAddButtonOpensTheSheet) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RootOnLibrary app;
    app.show(480, 800);
    ScoreLibraryList& list = app.waitForList(121);
    const std::string first = list.view().sorted.front().uuid();

    // Pressing a row loads its version into the library cache ahead of the tap.
    auto& cache = app.scope.get(scoreMemoryCacheProvider);
    ASSERT_TRUE(pressListRow(list.list(), 0));
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return cache.find(first) != nullptr; }));
    releaseButton();
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.router().location() == "/score/" + first; }))
        << app.router().location();
    writeWindowPng(app.window, "library", "root_song_opened");
    app.router().back();
    pumpIdle();
    EXPECT_EQ(app.router().location(), "/");

    // A long press (a right click) selects; a tap then toggles instead of opening.
    ScoreLibraryList& again = app.waitForList(121);
    ASSERT_TRUE(clickListRow(again.list(), 1, 3));
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return again.inputs().selection.size() == 1u; }));
    ASSERT_TRUE(clickListRow(again.list(), 2));
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return again.inputs().selection.size() == 2u; }));
    EXPECT_EQ(app.router().location(), "/");
    // The selection's bar stands where the add button was: clear it first (Esc).
    focusWindowOf(again);
    pressKey(GDK_KEY_Escape);
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return again.inputs().selection.empty(); }));

    auto* add = findNamedWidget<Gtk::Button>(app.root->widget(), "library_add");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(clickAt(*add));
    EXPECT_TRUE(pumpMainContextUntil(
        nullptr, [&] { return findNamedWidget<Gtk::Widget>(app.root->widget(), "add_new_score_sheet") != nullptr; }));
}


TEST(LibraryOnTheRoot, TheListScrollsAndADragAlongTheRailJumpsWithItsBubble) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RootOnLibrary app;
    app.show(480, 800);
    // The rail shows for the title and artist sorts.
    app.waitForList(121);
    findNamedWidget<Homepage>(app.root->widget(), "homepage")->onFiltersChanged({.sortBy = "title"});
    pumpIdle();
    ScoreLibraryList& list = app.waitForList(121);
    // The wheel first folds the greeting away, then scrolls the rows; the rail
    // comes with the folded header.
    ASSERT_TRUE(scrollAt(list.list(), 30));
    pumpIdle();
    EXPECT_GT(list.list().offset(), 0);
    writeWindowPng(app.window, "library", "root_scrolled");

    // A real drag: press on "C", move down to "S"; the bubble shows the letter under the finger.
    AlphabetScrollbar& rail = list.rail();
    ASSERT_TRUE(rail.get_mapped());
    const auto middle = [&](char letter) {
        const Gdk::Rectangle box = rail.cellBox(static_cast<std::size_t>(letter - 'A' + 1));
        return box.get_y() + box.get_height() / 2.0;
    };
    list.list().jumpTo(0);
    ASSERT_TRUE(pressAt(rail, 16, middle('C')));
    EXPECT_EQ(list.bubble().get_text(), "C");
    const double atC = list.list().offset();
    EXPECT_GT(atC, 0);
    // GDK hands motion on at the window's next frame.
    movePointerTo(screenPointOf(rail, 16, middle('K')));
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return list.bubble().get_text() == "K"; }, 5));
    movePointerTo(screenPointOf(rail, 16, middle('S')));
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return list.bubble().get_text() == "S"; }, 5));
    EXPECT_TRUE(list.bubble().get_visible());
    EXPECT_EQ(list.bubble().get_text(), "S");
    EXPECT_GT(list.list().offset(), atC);
    EXPECT_EQ(rail.rail().currentIndex(), 'S' - 'A' + 1);
    const auto rowOfS = list.view().letterRows.at('S' - 'A' + 1);
    ASSERT_TRUE(rowOfS);
    const auto onScreen = list.list().visibleRows();
    EXPECT_GE(*rowOfS, onScreen.first);
    EXPECT_LT(*rowOfS, onScreen.last);
    writeWindowPng(app.window, "library", "root_rail_drag");
    releaseButton();
    EXPECT_FALSE(list.bubble().get_visible());
    EXPECT_EQ(rail.rail().currentIndex(), -1);
    EXPECT_EQ(app.router().location(), "/");
}

TEST(LibraryOnTheRoot, SortedByArtistARowOpensTheArtistScreen) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Shot {
        const char* name;
        int width, height;
        AppThemeMode mode;
        const char* locale;
    };
    const Shot shots[] = {
        {"artist_en_light_narrow", 420, 800, AppThemeMode::light, "en"},
        {"artist_es_dark_wide", 1280, 760, AppThemeMode::dark, "es"},
        {"artist_it_light_wide", 1280, 760, AppThemeMode::light, "it"},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        RootOnLibrary app;
        app.show(shot.width, shot.height);
        AppearanceInputs look;
        look.mode = shot.mode;
        app.scope.get(themeControllerProvider).apply(look);
        app.scope.get(appMessagesProvider).setLocale(shot.locale);
        app.waitForList(121);
        writeWindowPng(app.window, "library", std::string("root_list_") + shot.name);

        // The home screen reads the stored sort once; a new one comes from the filter sheet.
        findNamedWidget<Homepage>(app.root->widget(), "homepage")->onFiltersChanged({.sortBy = "artist"});
        ScoreLibraryList& list = app.waitForList(5);  // four artist rows and the footer
        const auto& artists = *list.view().artists;
        ASSERT_EQ(artists.size(), 4u);
        EXPECT_EQ(artists.back().name, "");  // songs without an artist come last
        ASSERT_TRUE(clickListRow(list.list(), 0));
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.router().location() == "/artist"; }));
        Gtk::Label* title = nullptr;
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            title = findNamedWidget<Gtk::Label>(app.root->widget(), "artist_title");
            return title && title->get_mapped();
        }));
        EXPECT_EQ(title->get_text(), artists.front().name);  // the text without its markup
        auto* rows = findNamedWidget<Gtk::Container>(app.root->widget(), "artist_songs");
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->get_children().size(), 30u);
        // The header's avatar at 168 px; the artist has no covers, so it shows initials.
        auto* slot = findNamedWidget<Gtk::Container>(app.root->widget(), "artist_avatar");
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(slot->get_children().size(), 1u);
        auto* avatar = dynamic_cast<ArtistAvatar*>(slot->get_children().front());
        ASSERT_NE(avatar, nullptr);
        pumpIdle();
        app.window.check_resize();
        EXPECT_EQ(avatar->get_allocated_width(), 168);
        writeWindowPng(app.window, "library", std::string("root_") + shot.name);
    }
}

TEST(LibraryOnTheRoot, TheArtistsChosenSongsGoToASetlistInTheirListedOrder) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RootOnLibrary app;
    std::optional<Outcome<Setlist>> created;
    app.scope.get(setlistRepositoryProvider).createSetlist("Gig", {}, [&](auto s) { created = s; });
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return created.has_value(); }));
    const Setlist gig = created->value();
    app.show(480, 800);
    app.waitForList(121);
    findNamedWidget<Homepage>(app.root->widget(), "homepage")->onFiltersChanged({.sortBy = "artist"});
    ASSERT_TRUE(clickListRow(app.waitForList(5).list(), 0));
    Gtk::Widget* first = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        first = findNamedWidget<Gtk::Widget>(app.root->widget(), "artist_song_v0");
        return first && first->get_mapped();
    }));
    // The Menu key selects, as a long press does; the later-listed song first.
    for (const char* row : {"artist_song_v4", "artist_song_v0"}) {
        auto* widget = findNamedWidget<Gtk::Widget>(app.root->widget(), row);
        ASSERT_NE(widget, nullptr) << row;
        ASSERT_TRUE(settles(*widget)) << row;
        widget->grab_focus();
        focusWindowOf(*widget);
        pressKey(GDK_KEY_Menu);
        pumpIdle();
    }
    auto* add = findNamedWidget<Gtk::Button>(app.root->widget(), "artist_add_to_setlist");
    ASSERT_TRUE(add && add->get_mapped());
    ASSERT_TRUE(clickAt(*add));
    auto& sheets = app.scope.get(sheetHostProvider);
    AddToSetlistBottomSheet* sheet = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        auto* top = sheets.topSheet();
        sheet = top ? findNamedWidget<AddToSetlistBottomSheet>(*top, "add_to_setlist_sheet") : nullptr;
        return sheet && sheet->rowFor(gig.uuid);
    }));
    ASSERT_TRUE(clickAt(*sheet->rowFor(gig.uuid)));
    ASSERT_TRUE(pumpMainContextUntil(
        nullptr, [&] { return app.scope.get(snackBarHostProvider).currentText() == "Added to Gig"; }));
    std::vector<std::string> order;
    for (const auto& item :
         app.db->run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, gig.uuid); }).get()) {
        order.push_back(item.scoreUuid.value_or(""));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"v0", "v4"}));
    // Added: the selection is over.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !add->get_mapped(); }));
}

// Sorting by artist after a little scrolling shows the artists from the
// first one, not the end of the shorter list.
TEST(LibraryOnTheRoot, ANewSortStartsAtItsFirstRow) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RootOnLibrary app;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(10 + i);
        auto id = app.lib.addSong({.uuid = "x" + n, .title = "Extra " + n, .artist = "Artist " + n});
        app.lib.addVersion(id, {.uuid = "xv" + n, .key = "C"});
    }
    app.show(420, 800);
    ScoreLibraryList& list = app.waitForList(161);
    findNamedWidget<Homepage>(app.root->widget(), "homepage")->scrollBy(600);
    pumpIdle();
    ASSERT_GT(list.list().offset(), 0);
    findNamedWidget<Homepage>(app.root->widget(), "homepage")->onFiltersChanged({.sortBy = "artist"});
    app.waitForList(45);  // 44 artists and the footer
    pumpIdle();
    EXPECT_EQ(list.list().offset(), 0);
    EXPECT_EQ(list.list().visibleRows().first, 0u);
    writeWindowPng(app.window, "library", "root_sorted_by_artist_after_scrolling");
}

// The key column: a PDF song's pill carries the PDF icon, a song of three
// versions groups them by key (two in Am, one in D) with each version's
// icon; a screen reader hears the column once, as the versions and keys.
// The same rows on the artist screen. Light and dark, narrow and wide.
TEST(LibraryOnTheRoot, KeyPillsGroupTheVersionsWithTheirIcons) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Shot {
        const char* name;
        int width, height;
        AppThemeMode mode;
        const char* locale;
    };
    const Shot shots[] = {
        {"keys_en_light_narrow", 420, 800, AppThemeMode::light, "en"},
        {"keys_it_dark_wide", 1280, 760, AppThemeMode::dark, "it"},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        RootOnLibrary app;
        auto pdf = app.lib.addSong({.uuid = "pdf-song", .title = "A PDF song", .artist = "Nina Holt"});
        app.lib.addVersion(pdf, {.uuid = "pdf-v", .key = "Bb", .type = "pdf", .pdfPath = "/a.pdf"});
        auto song = app.lib.addSong({.uuid = "three-song", .title = "A song in three", .artist = "Nina Holt"});
        app.lib.addVersion(song, {.uuid = "three-a", .key = "Am", .createdMs = 1'000});
        app.lib.addVersion(song, {.uuid = "three-b", .key = "Am", .type = "pdf", .pdfPath = "/b.pdf", .createdMs = 2'000});
        app.lib.addVersion(song, {.uuid = "three-c", .key = "D", .instrument = "bass", .createdMs = 3'000});
        app.show(shot.width, shot.height);
        AppearanceInputs look;
        look.mode = shot.mode;
        app.scope.get(themeControllerProvider).apply(look);
        app.scope.get(appMessagesProvider).setLocale(shot.locale);
        ScoreLibraryList& list = app.waitForList(123);
        auto heard = [&](std::size_t row) {
            list.list().setCursor(std::nullopt);
            list.list().setCursor(row);
            return std::string(list.list().get_accessible()->get_name());
        };
        const bool en = std::string(shot.locale) == "en";
        EXPECT_EQ(heard(0), en ? "A PDF song, Nina Holt, PDF Bb" : "A PDF song, Nina Holt, PDF Bb");
        // The other versions come from their stream: the row is complete once they are read.
        const std::string three = en ? "A song in three, Nina Holt, 3 versions: Chords Am, PDF Am, Bass D"
                                     : "A song in three, Nina Holt, 3 versioni: Accordi Am, PDF Am, Basso D";
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return heard(1) == three; })) << heard(1);
        list.list().setCursor(std::nullopt);
        list.list().jumpTo(0);
        pumpIdle();
        writeWindowPng(app.window, "library", std::string("root_") + shot.name);

        app.router().push("/artist", ArtistRouteArgs{.name = "Nina Holt"});
        Gtk::Widget* row = nullptr;
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            row = findNamedWidget<Gtk::Widget>(app.root->widget(), "artist_song_three-a");
            return row && row->get_mapped() && std::string(row->get_accessible()->get_name()) == three;
        })) << (row ? std::string(row->get_accessible()->get_name()) : std::string("no row"));
        writeWindowPng(app.window, "library", std::string("artist_") + shot.name);
    }
}

// Pixels of the window's picture within a widget's rectangle that are near
// the colour (a cover's plain fill, scaled and rounded at its edges).
int pixelsNear(Gtk::Window& window, Gtk::Widget& within, std::uint32_t rgb) {
    if (!within.get_mapped()) return 0;
    settleLayout(window);
    const int width = window.get_allocated_width(), height = window.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), Cairo::Context::create(surface)->cobj());
    auto picture = Gdk::Pixbuf::create(surface, 0, 0, width, height);
    if (!picture) return 0;
    int x0 = 0, y0 = 0;
    within.translate_coordinates(*window.get_child(), 0, 0, x0, y0);
    const int x1 = std::min(picture->get_width(), x0 + within.get_allocated_width());
    const int y1 = std::min(picture->get_height(), y0 + within.get_allocated_height());
    const int channels = picture->get_n_channels(), stride = picture->get_rowstride();
    const guint8* pixels = picture->get_pixels();
    int near = 0;
    for (int y = std::max(0, y0); y < y1; ++y) {
        for (int x = std::max(0, x0); x < x1; ++x) {
            const guint8* p = pixels + y * stride + x * channels;
            const int want[] = {static_cast<int>(rgb >> 16 & 0xff), static_cast<int>(rgb >> 8 & 0xff),
                                static_cast<int>(rgb & 0xff)};
            if (std::abs(p[0] - want[0]) < 12 && std::abs(p[1] - want[1]) < 12 && std::abs(p[2] - want[2]) < 12) ++near;
        }
    }
    return near;
}

// An artist's row in the list grouped by artist wears the picture of its
// songs' covers, and on the artist screen each song row shows its own cover.
TEST(LibraryOnTheRoot, AnArtistsCoversShowOnItsRowAndOnItsScreen) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "artist_covers";
    std::filesystem::create_directories(dir);
    const struct {
        const char* uuid;
        std::uint32_t rgb;
    } covers[] = {{"zed-1", 0x20C040}, {"zed-2", 0xC820B4}};
    RootOnLibrary app;
    for (const auto& c : covers) {
        auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 300, 300);
        picture->fill(c.rgb << 8 | 0xff);
        const std::string path = (dir / (std::string(c.uuid) + ".png")).string();
        picture->save(path, "png");
        auto id = app.lib.addSong(
            {.uuid = c.uuid, .title = std::string("Zed song ") + c.uuid, .artist = "Zed Ray", .cover = path});
        app.lib.addVersion(id, {.uuid = std::string(c.uuid) + "-v", .key = "E"});
    }
    app.show(420, 800);
    app.waitForList(123);
    findNamedWidget<Homepage>(app.root->widget(), "homepage")->onFiltersChanged({.sortBy = "artist"});
    ScoreLibraryList& list = app.waitForList(6);  // five artist rows and the footer
    // Only the artist rows are listed: a cover's colour on screen is Zed Ray's picture.
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return pixelsNear(app.window, list, covers[0].rgb) + pixelsNear(app.window, list, covers[1].rgb) > 400;
    })) << "the artist row shows no cover";
    writeWindowPng(app.window, "library", "root_artist_rows_with_covers");

    app.router().push("/artist", ArtistRouteArgs{.name = "Zed Ray"});
    for (const auto& c : covers) {
        SCOPED_TRACE(c.uuid);
        Gtk::Widget* row = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            row = findNamedWidget<Gtk::Widget>(app.root->widget(), std::string("artist_song_") + c.uuid + "-v");
            return row && row->get_mapped() && pixelsNear(app.window, *row, c.rgb) > 400;
        })) << "the song row shows no cover of its own";
        if (row) EXPECT_EQ(pixelsNear(app.window, *row, covers[0].rgb == c.rgb ? covers[1].rgb : covers[0].rgb), 0);
    }
    writeWindowPng(app.window, "library", "root_artist_screen_with_covers");
}

}  // namespace
}  // namespace bramet::test
