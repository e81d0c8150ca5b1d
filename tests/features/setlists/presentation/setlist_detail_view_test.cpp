// The setlist screen from the first window over a real database: the empty
// setlist, adding songs and a break through the add-songs sheet, the sets,
// moving, swiping away with Undo, selecting and deleting with Undo, breaks,
// live mode, the new-song flow, and the wide layout. Pictures go to
// <build>/screenshots/setlists/.

#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include <set>

#include "core/layout/swipe_enabled.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/data/preferences/preferences_store.hpp"
#include "core/presentation/widgets/reorderable_list.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "features/import/presentation/views/add_new_score_bottom_sheet.hpp"
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"
#include "features/setlists/presentation/providers/live_index_notifier.hpp"
#include "features/setlists/presentation/providers/setlist_new_song.hpp"
#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"
#include "features/setlists/presentation/views/setlist_detail_view.hpp"
#include "features/setlists/presentation/widgets/setlist_item_tile.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "features/setlists/presentation/widgets/setlist_pause_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_set_header_row.hpp"
#include "setlists_root_fixture.hpp"
#include "support/list_row_clicks.hpp"

namespace bramet::test {
namespace {

class SetlistDetailViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        app = std::make_unique<ShownSetlistsRoot>();
        // Titles out of order, so the sheet's order shows.
        app->addSong("c", "Charlie", 200);
        app->addSong("a", "Alpha", 180);
        app->addSong("b", "Bravo", std::nullopt);
        app->addSong("d", "Delta", 240);
    }
    void TearDown() override { app.reset(); }

    // The Setlists tab, then the setlist's row, as a person goes.
    SetlistDetailView& open(const std::string& uuid) {
        app->openTab();
        app->waitFor([&] { return findNamedWidget<SetlistListItem>(app->window, "setlist_row_" + uuid) != nullptr; });
        EXPECT_TRUE(clickAt(*findNamedWidget<SetlistListItem>(app->window, "setlist_row_" + uuid)));
        app->waitFor([&] {
            auto* v = view();
            return v && v->get_mapped() && v->bodyState() != "loading";
        });
        return *view();
    }
    SetlistDetailView* view() { return findNamedWidget<SetlistDetailView>(app->window, "setlist_detail_view"); }

    void add(const std::string& setlist, std::vector<std::string> versions) {
        app->run([&](auto done) { app->store().addScoresToSetlist(setlist, versions, done); });
    }
    void addBreak(const std::string& setlist) {
        app->lib.await<SetlistItem>([&](auto done) {
            app->store().addNonSongToSetlist(setlist, 900, SetlistItemKind::pause, std::nullopt, done);
        });
    }

    // "H1" for a set header, the title's first letter for a song, "|" for a break.
    std::string shape() {
        std::string out;
        auto& list = view()->list();
        for (int i = 0; i < list.rowCount(); ++i) {
            auto* frame = dynamic_cast<Gtk::Bin*>(list.frameAt(i));
            if (auto* header = dynamic_cast<SetlistSetHeaderRow*>(frame->get_child())) {
                out += "H" + header->text().substr(4, 1);
            } else if (auto* tile = dynamic_cast<SetlistItemTile*>(frame->get_child())) {
                out += tile->kind() == SetlistItemTile::Kind::nonSong ? std::string("|") : tile->title().substr(0, 1);
            }
        }
        return out;
    }
    std::string stored(const std::string& uuid) {
        std::string out;
        for (const auto& item : app->items(uuid)) {
            out += item.kind == SetlistItemKind::pause ? std::string("|") : item.score->title().substr(0, 1);
        }
        return out;
    }
    SetlistItemTile* tile(const std::string& title) {
        auto& list = view()->list();
        for (int i = 0; i < list.rowCount(); ++i) {
            auto* t = dynamic_cast<SetlistItemTile*>(dynamic_cast<Gtk::Bin*>(list.frameAt(i))->get_child());
            if (t && t->title() == title) return t;
        }
        return nullptr;
    }
    int rowOf(const std::string& title) {
        auto& list = view()->list();
        for (int i = 0; i < list.rowCount(); ++i) {
            auto* t = dynamic_cast<SetlistItemTile*>(dynamic_cast<Gtk::Bin*>(list.frameAt(i))->get_child());
            if (t && t->title() == title) return i;
        }
        return -1;
    }
    // Waits until the store's list shows as `expected` on screen and in the store.
    void waitForShape(const std::string& uuid, const std::string& expected, const std::string& inStore) {
        app->waitFor([&] { return shape() == expected && stored(uuid) == inStore; });
        EXPECT_EQ(shape(), expected);
    }
    SelectionPickerView& picker() { return *app->topSheet<SetlistAddSongsSheet>("setlist_add_songs_sheet")->picker(); }
    // Ticks the row of `title` with a click on it.
    void tick(const std::string& title) {
        auto& source = picker().source();
        for (std::size_t row = 0; row < source.visibleCount(); ++row) {
            if (source.rowName(row) == title) {
                EXPECT_TRUE(clickListRow(picker().list(), row)) << title;
                return;
            }
        }
        FAIL() << title << " not listed";
    }
    // The number the row's badge shows (from 1), none for the plus.
    std::optional<std::size_t> badge(const std::string& title) {
        auto& source = picker().source();
        for (std::size_t row = 0; row < source.visibleCount(); ++row) {
            if (source.rowName(row) == title) {
                auto position = source.positionAt(row);
                return position ? std::optional<std::size_t>(*position + 1) : std::nullopt;
            }
        }
        return std::nullopt;
    }
    void search(const std::string& text) {
        picker().searchField().entry().set_text(text);
        pumpIdle();
    }
    std::string listed() {
        std::string out;
        auto& source = picker().source();
        for (std::size_t row = 0; row < source.visibleCount(); ++row) out += source.rowName(row) + " ";
        return out;
    }
    void pressSnackAction() {
        app->waitFor([&] { return findNamedWidget<Gtk::Button>(app->snackBars(), "snack_bar_action") != nullptr; });
        app->press(app->snackBars(), "snack_bar_action");
    }
    std::unique_ptr<ShownSetlistsRoot> app;
};

TEST_F(SetlistDetailViewTest, FillingASetlistThroughItsSheetThenMovingSwipingAndDeletingWithUndo) {
    const auto setlist = app->create("Friday gig");
    app->show();
    auto& screen = open(setlist.uuid);
    EXPECT_EQ(screen.bodyState(), "empty");
    EXPECT_EQ(screen.titleText(), "Friday gig");
    EXPECT_FALSE(findNamedWidget<Gtk::Button>(screen, "setlist_detail_live")->get_visible()) << "no songs, no live";
    app->shoot("detail_empty_en_light_narrow");

    app->press(screen, "setlist_detail_empty_add");
    app->waitFor([&] {
        auto* sheet = app->topSheet<SetlistAddSongsSheet>("setlist_add_songs_sheet");
        return sheet && sheet->state() == "picker";
    });
    // Sorted by title, whatever the library's order.
    EXPECT_EQ(listed(), "Alpha Bravo Charlie Delta ");
    tick("Bravo");
    tick("Alpha");
    tick("Charlie");
    EXPECT_EQ(badge("Bravo"), 1u);
    EXPECT_EQ(badge("Alpha"), 2u);
    EXPECT_EQ(badge("Charlie"), 3u);
    EXPECT_EQ(badge("Delta"), std::nullopt);
    app->shoot("detail_add_songs_en_light_narrow");
    tick("Alpha");
    EXPECT_EQ(badge("Charlie"), 2u) << "deselecting closes the gap";
    tick("Charlie");
    tick("Alpha");
    tick("Charlie");
    EXPECT_EQ(badge("Alpha"), 2u);

    // Nothing matches: the card names the search, trimmed.
    search(" zz ");
    auto* headline = app->topSheet<Gtk::Label>("setlist_missing_headline");
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(std::string(headline->get_text()), "\u201czz\u201d isn't in your library");
    EXPECT_EQ(app->topSheet<Gtk::Widget>("setlist_add_pause"), nullptr) << "the extra rows go with the matches";
    app->shoot("detail_add_songs_no_match_en_light_narrow");
    search("");

    // Break: the chosen songs first, in the order chosen, then 15 minutes.
    app->pressInSheet("setlist_add_pause");
    app->waitForNoSheet();
    waitForShape(setlist.uuid, "H1BAC|", "BAC|");
    EXPECT_EQ(app->items(setlist.uuid).back().durationSec, 900);
    EXPECT_EQ(screen.summaryText(), "3 songs  \u00b7  at least 21:20  \u00b7  1 set");

    add(setlist.uuid, {"d"});
    waitForShape(setlist.uuid, "H1BAC|H2D", "BAC|D");
    app->shoot("detail_sets_en_light_narrow");

    // The first song of set 2 above the break joins set 1 at once.
    screen.list().moveRow(rowOf("Delta"), rowOf("Delta") - 2);
    EXPECT_EQ(shape(), "H1BACD|") << "shown before the store answers";
    waitForShape(setlist.uuid, "H1BACD|", "BACD|");
    // A move across a header only changes nothing.
    screen.list().moveRow(rowOf("Bravo"), 0);
    EXPECT_EQ(shape(), "H1BACD|");

    // A swipe, then Undo puts it back in its place.
    screen.list().peekRow(rowOf("Alpha"), 0.4);
    app->shoot("detail_swipe_en_light_narrow");
    screen.list().peekRow(rowOf("Alpha"), 0);
    screen.list().dismissRow(rowOf("Alpha"));
    EXPECT_EQ(shape(), "H1BCD|");
    app->waitFor([&] { return app->snackBars().currentText() == "Removed \"Alpha\" from setlist"; });
    waitForShape(setlist.uuid, "H1BCD|", "BCD|");
    pressSnackAction();
    waitForShape(setlist.uuid, "H1BACD|", "BACD|");

    // Three selected, one of them the break; Delete; Undo.
    ASSERT_TRUE(longPressAt(*tile("Bravo")));
    EXPECT_FALSE(app->scope.get(isSwipeEnabledProvider).get()) << "tab swiping is off while selecting";
    ASSERT_TRUE(clickAt(*tile("Charlie")));
    ASSERT_TRUE(clickAt(*tile("Break")));
    EXPECT_EQ(findNamedWidget<SelectionAppBar>(screen, "setlist_detail_selection_bar")->countText(), "3 selected");
    app->shoot("detail_selection_en_light_narrow");
    app->press(screen, "setlist_detail_delete");
    app->waitFor([&] { return app->topSheet<Gtk::Button>("confirm_ok") != nullptr; });
    app->pressButton(*app->topSheet<Gtk::Button>("confirm_ok"));
    EXPECT_EQ(shape(), "AD") << "gone at once, before the store answers";
    EXPECT_TRUE(app->scope.get(isSwipeEnabledProvider).get());
    app->waitFor([&] { return app->snackBars().currentText() == "Removed 3 songs from setlist"; });
    waitForShape(setlist.uuid, "AD", "AD");
    add(setlist.uuid, {"a"});  // added meanwhile, at the end
    waitForShape(setlist.uuid, "ADA", "ADA");
    pressSnackAction();
    waitForShape(setlist.uuid, "H1BACD|H2A", "BACD|A");

    // A break opens its sheet; a song opens live mode at its place.
    ASSERT_TRUE(clickAt(*tile("Break")));
    app->waitForSheet<SetlistPauseSheet>("setlist_pause_sheet");
    app->pressInSheet("pause_cancel");
    app->waitForNoSheet();
    ASSERT_TRUE(clickAt(*tile("Charlie")));
    app->waitFor([&] { return app->location() == "/setlists/" + setlist.uuid + "/live"; });
}

// Stops the window's frames while it lives, so an animation begun stays
// under way; input is still handled (events come without frames).
struct SetlistDetailFramesHeld {
    explicit SetlistDetailFramesHeld(Gtk::Window& window) : toplevel(window.get_window()->gobj()) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_freeze_toplevel_updates_libgtk_only(toplevel);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    ~SetlistDetailFramesHeld() { release(); }
    void release() {
        if (!toplevel) return;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_thaw_toplevel_updates_libgtk_only(toplevel);
        G_GNUC_END_IGNORE_DEPRECATIONS
        toplevel = nullptr;
    }
    GdkWindow* toplevel;
};

struct SetlistDetailAnimationsOn {
    SetlistDetailAnimationsOn() { Gtk::Settings::get_default()->property_gtk_enable_animations() = true; }
    ~SetlistDetailAnimationsOn() { Gtk::Settings::get_default()->property_gtk_enable_animations() = false; }
};

// The Undo of a deletion comes up while the confirmation sheet is still going
// down (its fall held from its start): it stands above the sheet and takes
// its click, and the songs come back.
TEST_F(SetlistDetailViewTest, AnUndoShownWhileTheSheetGoesDownTakesItsClick) {
    const auto setlist = app->create("Closing");
    add(setlist.uuid, {"a", "b", "c"});
    app->show();
    auto& screen = open(setlist.uuid);
    waitForShape(setlist.uuid, "ABC", "ABC");
    ASSERT_TRUE(longPressAt(*tile("Bravo")));
    app->press(screen, "setlist_detail_delete");
    auto& ok = app->waitForSheet<Gtk::Button>("confirm_ok");
    ASSERT_TRUE(settles(ok));
    // Still on the screen while it goes down (a closing sheet counts as open no more).
    auto* confirm = app->sheets().topSheet();
    auto sheetShown = std::make_shared<bool>(true);
    confirm->signal_unmap().connect([sheetShown] { *sheetShown = false; });
    // The frames stop as the sheet starts to go down (it turns insensitive then).
    std::unique_ptr<SetlistDetailFramesHeld> held;
    confirm->property_sensitive().signal_changed().connect([&] {
        if (!held) held = std::make_unique<SetlistDetailFramesHeld>(app->window);
    });
    // The sheet goes down with its animation.
    const SetlistDetailAnimationsOn animations;
    app->pressButton(ok);
    ASSERT_NE(held, nullptr) << "the sheet started to go down";
    EXPECT_EQ(shape(), "AC");
    app->waitFor([&] { return app->snackBars().currentText() == "Removed 1 song from setlist"; });
    EXPECT_FALSE(app->sheets().hasOpenSheet()) << "the sheet is going down";
    EXPECT_TRUE(*sheetShown);
    app->shoot("detail_undo_over_closing_sheet_en_light_narrow");
    pressSnackAction();
    waitForShape(setlist.uuid, "ABC", "ABC");
    EXPECT_TRUE(*sheetShown) << "Undo was taken while the sheet was going down";
    held->release();
    app->waitFor([&] { return !*sheetShown; });
    EXPECT_EQ(stored(setlist.uuid), "ABC");
}

TEST_F(SetlistDetailViewTest, SelectionTapsBackAndLiveFollowTheirRules) {
    const auto setlist = app->create("Sunday");
    add(setlist.uuid, {"a", "b"});
    addBreak(setlist.uuid);
    app->show();
    auto& screen = open(setlist.uuid);
    waitForShape(setlist.uuid, "H1AB|", "AB|");

    ASSERT_TRUE(longPressAt(*tile("Alpha")));
    EXPECT_EQ(findNamedWidget<SelectionAppBar>(screen, "setlist_detail_selection_bar")->countText(), "1 selected");
    // While selecting, a tap on a break selects it instead of opening it.
    ASSERT_TRUE(clickAt(*tile("Break")));
    EXPECT_FALSE(app->sheets().hasOpenSheet());
    EXPECT_EQ(screen.selected().size(), 2u);
    ASSERT_TRUE(clickAt(*tile("Break")));
    // The back action clears the selection first and stays.
    app->scope.get(appRouterProvider).back();
    EXPECT_TRUE(screen.selected().empty());
    EXPECT_EQ(app->location(), "/setlists/" + setlist.uuid);

    // While live mode shows this setlist, a tap moves it; Live goes to the first entry.
    auto& live = app->scope.get(liveIndexProvider, setlist.uuid);
    int owner = 0;
    live.show(&owner, 0);
    pumpIdle();
    EXPECT_TRUE(tile("Alpha")->isLive());
    ASSERT_TRUE(clickAt(*tile("Bravo")));
    EXPECT_EQ(live.state().get(), 1);
    EXPECT_TRUE(tile("Bravo")->isLive());
    app->press(screen, "setlist_detail_live");
    EXPECT_EQ(live.state().get(), 0);
    EXPECT_EQ(app->location(), "/setlists/" + setlist.uuid) << "no new page";
    live.release(&owner);
    pumpIdle();

    app->press(screen, "setlist_detail_live");
    app->waitFor([&] { return app->location() == "/setlists/" + setlist.uuid + "/live"; });
}

TEST_F(SetlistDetailViewTest, QuickDropsEachSendTheirWholeOrderAndTheStoreSettlesToTheLast) {
    const auto setlist = app->create("Quick");
    add(setlist.uuid, {"a", "b", "c", "d"});
    app->show();
    auto& screen = open(setlist.uuid);
    waitForShape(setlist.uuid, "ABCD", "ABCD");
    screen.list().moveRow(3, 0);
    screen.list().moveRow(3, 1);
    screen.list().moveRow(0, 3);
    EXPECT_EQ(shape(), "CABD");
    waitForShape(setlist.uuid, "CABD", "CABD");
}

// The order is stored after the frame that shows it: a screen closed in the
// same turn as the drop still stores it.
TEST_F(SetlistDetailViewTest, ADropJustBeforeTheScreenClosesIsStillStored) {
    const auto setlist = app->create("Closing");
    add(setlist.uuid, {"a", "b", "c", "d"});
    app->show();
    auto& screen = open(setlist.uuid);
    waitForShape(setlist.uuid, "ABCD", "ABCD");
    screen.list().moveRow(0, 3);
    ASSERT_TRUE(app->scope.get(appRouterProvider).pop());
    app->waitFor([&] { return view() == nullptr && stored(setlist.uuid) == "BCDA"; });
    EXPECT_EQ(view(), nullptr);
    EXPECT_EQ(stored(setlist.uuid), "BCDA");
}

TEST_F(SetlistDetailViewTest, ADropBuildsNoRowAndTheMovedRowsTapsAndUndoKnowTheirNewPlace) {
    const auto setlist = app->create("Kept rows");
    add(setlist.uuid, {"a", "b", "c"});
    addBreak(setlist.uuid);
    add(setlist.uuid, {"d"});
    app->show();
    auto& screen = open(setlist.uuid);
    waitForShape(setlist.uuid, "H1ABC|H2D", "ABC|D");
    auto widgets = [&] {
        std::set<Gtk::Widget*> out;
        for (int i = 0; i < screen.list().rowCount(); ++i) {
            out.insert(dynamic_cast<Gtk::Bin*>(screen.list().frameAt(i))->get_child());
        }
        return out;
    };
    const auto before = widgets();

    // Alpha after Charlie: every row, the headers too, is the one shown before.
    screen.list().moveRow(rowOf("Alpha"), rowOf("Charlie"));
    EXPECT_EQ(shape(), "H1BCA|H2D");
    EXPECT_EQ(widgets(), before) << "shown at once";
    waitForShape(setlist.uuid, "H1BCA|H2D", "BCA|D");
    pumpIdle();
    EXPECT_EQ(widgets(), before) << "the store's answer changes no row either";

    // Swiped away from its new place, Undo brings it back there.
    screen.list().dismissRow(rowOf("Alpha"));
    app->waitFor([&] { return app->snackBars().currentText() == "Removed \"Alpha\" from setlist"; });
    waitForShape(setlist.uuid, "H1BC|H2D", "BC|D");
    pressSnackAction();
    waitForShape(setlist.uuid, "H1BCA|H2D", "BCA|D");

    // A tap opens live mode at the song's place now, the third entry.
    ASSERT_TRUE(clickAt(*tile("Alpha")));
    app->waitFor([&] { return app->location() == "/setlists/" + setlist.uuid + "/live"; });
    app->waitFor([&] { return app->scope.get(liveIndexProvider, setlist.uuid).state().get() == 2; });
    EXPECT_EQ(app->scope.get(liveIndexProvider, setlist.uuid).state().get(), 2);
}

TEST_F(SetlistDetailViewTest, TheSwipeHintPlaysOnTheFirstOpeningOnly) {
    app->scope.get(preferencesStoreProvider).remove("setlist_swipe_hint_shown");
    const auto setlist = app->create("Hints");
    add(setlist.uuid, {"a"});
    app->show();
    auto& first = open(setlist.uuid);
    app->waitFor([&] { return first.swipeHintShown(); });
    app->waitFor([&] { return app->scope.get(preferencesStoreProvider).getBool("setlist_swipe_hint_shown") == true; });
    app->scope.get(appRouterProvider).back();
    app->waitFor([&] { return view() == nullptr || !view()->get_mapped(); });
    ASSERT_TRUE(clickAt(*findNamedWidget<SetlistListItem>(app->window, "setlist_row_" + setlist.uuid)));
    app->waitFor([&] { return view() && view()->get_mapped() && view()->bodyState() == "list"; });
    for (int i = 0; i < 20; ++i) pumpIdle();
    EXPECT_FALSE(view()->swipeHintShown());
}

TEST_F(SetlistDetailViewTest, ANewSongMadeForTheSetlistComesBackWithItsSheetOpenOnce) {
    // The editor's first-time intro is another sheet: seen before here.
    EditorModesIntroSheet::markShown(app->scope.get(preferencesStoreProvider));
    const auto setlist = app->create("New songs");
    add(setlist.uuid, {"a"});
    app->show();
    auto& screen = open(setlist.uuid);
    app->press(screen, "setlist_detail_add_songs");
    app->waitFor([&] {
        auto* sheet = app->topSheet<SetlistAddSongsSheet>("setlist_add_songs_sheet");
        return sheet && sheet->state() == "picker";
    });
    tick("Delta");
    search("Yesterday");
    app->pressInSheet("setlist_missing_add");
    // The chosen song is stored, and the add-song chooser opens for the text.
    app->waitFor([&] { return app->topSheet<AddNewScoreBottomSheet>("add_new_score_sheet") != nullptr; });
    EXPECT_EQ(stored(setlist.uuid), "AD");
    auto& flow = app->scope.get(setlistNewSongProvider);
    EXPECT_EQ(flow.state().get(), setlist.uuid);

    // A blank song titled with the search, stored in the editor, comes to the
    // setlist, whose screen shows again with its sheet open.
    app->pressInSheet("card_blank");
    app->waitFor([&] { return findNamedWidget<Gtk::Button>(app->window, "editor_save") != nullptr; });
    app->waitForNoSheet();
    app->press(app->window, "editor_save");
    app->waitFor([&] { return app->snackBars().currentText() == "Added \u201cYesterday\u201d"; });
    app->waitFor([&] { return app->location() == "/setlists/" + setlist.uuid; });
    app->waitFor([&] { return app->topSheet<SetlistAddSongsSheet>("setlist_add_songs_sheet") != nullptr; });
    EXPECT_EQ(stored(setlist.uuid), "ADY");
    EXPECT_FALSE(flow.state().get().has_value());
    EXPECT_FALSE(app->scope.get(setlistReopenAddSongsProvider).state().get().has_value()) << "taken once";
    app->sheets().handleEscape();
    app->waitForNoSheet();
    for (int i = 0; i < 10; ++i) pumpIdle();
    EXPECT_FALSE(app->sheets().hasOpenSheet()) << "not again";
}

TEST_F(SetlistDetailViewTest, WideDarkAndOtherLanguages) {
    const auto setlist = app->create("Tour");
    add(setlist.uuid, {"b", "a"});
    addBreak(setlist.uuid);
    add(setlist.uuid, {"c"});
    app->show(1280, 860, "es", true);
    auto& screen = open(setlist.uuid);
    waitForShape(setlist.uuid, "H1BA|H2C", "BA|C");
    EXPECT_NE(findNamedWidget<SetlistsView>(app->window, "setlists_view"), nullptr) << "beside the list";
    EXPECT_EQ(tile("Bravo")->details(), "Artista desconocido");
    app->shoot("detail_sets_es_dark_wide");
    for (auto name : {"setlist_detail_edit", "setlist_detail_share", "setlist_detail_live"}) {
        auto* button = findNamedWidget<Gtk::Button>(screen, name);
        EXPECT_TRUE(button->get_mapped() && button->get_child()->get_mapped()) << name;
    }
    // The narrowest wide window: the pane holds the whole page.
    app->resize(1000, 720);
    app->waitFor([&] { return screen.get_allocated_width() < 600; });
    EXPECT_LE(screen.get_allocated_width() + 420, 1000);
    app->shoot("detail_sets_es_dark_wide_1000");
    ASSERT_TRUE(longPressAt(*tile("Alpha")));
    EXPECT_EQ(findNamedWidget<SelectionAppBar>(screen, "setlist_detail_selection_bar")->countText(), "1 seleccionado");
    app->shoot("detail_selection_es_dark_wide");
    view()->clearSelection();

    app->setLook("it", false);
    app->waitFor([&] { return findNamedWidget<SetlistDetailView>(app->window, "setlist_detail_view") != nullptr; });
    app->press(*view(), "setlist_detail_add_songs");
    app->waitFor([&] {
        auto* sheet = app->topSheet<SetlistAddSongsSheet>("setlist_add_songs_sheet");
        return sheet && sheet->state() == "picker";
    });
    app->shoot("detail_add_songs_it_light_wide");
    app->sheets().handleEscape();
    app->waitForNoSheet();

    app->setLook("en", true);
    app->resize(480, 860);
    // The narrow form takes over: the setlist stays open on its own page.
    app->waitFor([&] { return app->location() == "/setlists/" + setlist.uuid && view() && view()->get_mapped(); });
    app->waitFor([&] { return view()->get_allocated_width() > 400; });
    app->shoot("detail_sets_en_dark_narrow");
}

// The store removes a deletion of several one entry after the other and
// delivers its list after each: none of them comes back on screen meanwhile.
TEST_F(SetlistDetailViewTest, DeletingSeveralShowsNoneOfThemAgainWhileTheStoreRemovesThemOneByOne) {
    const auto setlist = app->create("Several");
    add(setlist.uuid, {"a", "b", "c", "d"});
    addBreak(setlist.uuid);
    app->show();
    auto& screen = open(setlist.uuid);
    waitForShape(setlist.uuid, "H1ABCD|", "ABCD|");
    ASSERT_TRUE(longPressAt(*tile("Bravo")));
    ASSERT_TRUE(clickAt(*tile("Charlie")));
    ASSERT_TRUE(clickAt(*tile("Break")));
    app->press(screen, "setlist_detail_delete");
    auto& ok = app->waitForSheet<Gtk::Button>("confirm_ok");
    // What the screen holds to show after each turn, and what its rows show.
    std::set<std::string> held;
    std::set<std::string> shown;
    const auto look = [&] {
        std::string out;
        for (const auto& item : screen.shownItems()) {
            out += item.kind == SetlistItemKind::pause ? std::string("|") : item.score->title().substr(0, 1);
        }
        held.insert(out);
        shown.insert(shape());
    };
    // Several answers can come in one turn of the loop: each is looked at as
    // the screen takes it.
    sigc::connection delivered = app->scope.get(setlistDetailProvider, setlist.uuid).state().signalChanged().connect(
        sigc::hide(sigc::slot<void()>(look)));
    app->pressButton(ok);
    app->waitFor([&] {
        look();
        return stored(setlist.uuid) == "AD" && app->snackBars().currentText() == "Removed 3 songs from setlist";
    });
    delivered.disconnect();
    look();
    EXPECT_EQ(held, std::set<std::string>{"AD"});
    EXPECT_EQ(shown, std::set<std::string>{"AD"});
}

}  // namespace
}  // namespace bramet::test
