// The collection pieces on the real home screen: the pill switches the
// list's collection, a long press edits a card and its deletion is undone,
// selected songs move and come back with Undo, and deleted songs stay gone
// once the Undo bar's time passed. Pictures go to <build>/screenshots/collections/.

#include <gtest/gtest.h>

#include "features/collections/presentation/collection_edit_sheet.hpp"
#include "features/collections/presentation/collection_pill.hpp"
#include "features/collections/presentation/collections_sheet.hpp"
#include "features/library/presentation/home/home_selection_app_bar.hpp"
#include "features/collections/presentation/long_press_button.hpp"
#include "features/collections/presentation/move_to_collection_sheet.hpp"
#include "features/library/presentation/home/homepage.hpp"
#include "features/collections/presentation/collections_root_fixture.hpp"

namespace bramet::test {
namespace {

TEST(HomeCollections, PillSelectionMoveAndDeleteOnTheHomeScreen) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    CollectionsRoot app;
    for (int i = 0; i < 3; ++i) {
        auto id = app.lib.addSong({.uuid = "s" + std::to_string(i), .title = "Song " + std::to_string(i)});
        app.lib.addVersion(id, {.uuid = "v" + std::to_string(i), .text = "[G]la"});
    }
    app.show(480, 820);
    Homepage* home = nullptr;
    CollectionPill* pill = nullptr;
    app.waitFor([&] {
        home = findNamedWidget<Homepage>(app.root->widget(), "homepage");
        pill = home ? findNamedWidget<CollectionPill>(*home, "collection_pill") : nullptr;
        return pill && pill->get_mapped();
    });
    auto rows = [&] { return home->list().view().sorted.size(); };
    app.waitFor([&] { return rows() == 3; });
    const Collection choir = app.create("Choir");

    // Select two songs: the selection bar stands in the app bar; Move, then Undo.
    home->toggleSelection("v0");
    home->toggleSelection("v1");
    auto* bar = findNamedWidget<HomeSelectionAppBar>(*home, "home_selection_app_bar");
    ASSERT_NE(bar, nullptr);
    app.waitFor([&] { return bar->get_mapped(); });
    EXPECT_EQ(bar->countText(), "2 selected");
    app.shoot("home_selection_bar_en_light_narrow");
    app.click(bar->moveButton());
    auto& move = app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet");
    app.click(*move.rowFor(choir.uuid()));
    app.waitFor([&] { return rows() == 1 && home->selection().empty(); });
    app.waitFor([&] { return app.snackBars().currentText() == "2 songs moved to \u201cChoir\u201d"; });
    app.shoot("home_moved_en_light_narrow");
    app.pressSnackBarAction();
    app.waitFor([&] { return rows() == 3; });

    // The pill switches the list to another collection.
    app.click(*pill);
    auto& sheet = app.waitForSheet<CollectionsSheet>("collections_sheet");
    app.click(*sheet.cardFor(choir.uuid()));
    app.waitFor([&] { return pill->nameText() == "CHOIR" && rows() == 0; });
    app.click(*pill);
    auto& again = app.waitForSheet<CollectionsSheet>("collections_sheet");
    app.click(*again.cardFor(std::string(defaultCollectionUuid)));
    app.waitFor([&] { return rows() == 3; });

    // A long press edits a card; its deletion comes back with Undo.
    app.click(*pill);
    app.waitForSheet<CollectionsSheet>("collections_sheet").cardFor(choir.uuid())->longPress();
    auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
    app.click(*edit.deleteButton());
    app.waitForNoSheet();
    app.waitFor([&] { return app.collectionCount() == 1; });
    app.pressSnackBarAction();
    app.waitFor([&] { return app.collectionCount() == 2; });
    app.timers.advance(std::chrono::seconds(6));

    // Delete one song and let the Undo bar go: it stays gone.
    home->toggleSelection("v2");
    app.waitFor([&] { return bar->get_mapped(); });
    app.click(bar->deleteButton());
    app.waitFor([&] { return rows() == 2; });
    app.waitFor([&] { return app.snackBars().currentText() == "Song deleted"; });
    app.timers.advance(std::chrono::seconds(5));
    app.waitFor([&] {
        return app.lib.rows("SELECT 1 FROM scores WHERE uuid = 'v2' AND text_raw_chord_pro IS NULL").size() == 1;
    });
    EXPECT_EQ(rows(), 2u);
}

// Move, Delete and each Undo take away the button that held the focus (the
// selection bar's, then the snack bar's): the focus goes back to the list,
// never on to the Settings button with its tooltip.
TEST(HomeCollections, AfterMoveDeleteAndUndoTheFocusIsOnTheList) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    CollectionsRoot app;
    for (int i = 0; i < 3; ++i) {
        auto id = app.lib.addSong({.uuid = "s" + std::to_string(i), .title = "Song " + std::to_string(i)});
        app.lib.addVersion(id, {.uuid = "v" + std::to_string(i), .text = "[G]la"});
    }
    app.show(480, 820);
    Homepage* home = nullptr;
    app.waitFor([&] {
        home = findNamedWidget<Homepage>(app.root->widget(), "homepage");
        return home && home->get_mapped() && home->list().view().sorted.size() == 3;
    });
    auto rows = [&] { return home->list().view().sorted.size(); };
    const Collection choir = app.create("Choir");
    Gtk::Widget& list = home->list().list();
    auto focusedUndo = [&] {
        auto* undo = findNamedWidget<Gtk::Button>(app.snackBars(), "snack_bar_action");
        EXPECT_NE(undo, nullptr);
        if (!undo) return;
        undo->grab_focus();
        ASSERT_EQ(app.window.get_focus(), undo);
        app.click(*undo);
    };
    auto bar = [&] {
        HomeSelectionAppBar* found = nullptr;
        app.waitFor([&] {
            found = findNamedWidget<HomeSelectionAppBar>(*home, "home_selection_app_bar");
            return found && found->get_mapped();
        });
        return found;
    };

    home->toggleSelection("v0");
    Gtk::Button& move = bar()->moveButton();
    move.grab_focus();
    app.click(move);
    app.click(*app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet").rowFor(choir.uuid()));
    app.waitForNoSheet();
    app.waitFor([&] { return rows() == 2 && !app.snackBars().currentText().empty(); });
    EXPECT_EQ(app.window.get_focus(), &list) << "after Move";
    focusedUndo();
    app.waitFor([&] { return rows() == 3; });
    EXPECT_EQ(app.window.get_focus(), &list) << "after the Undo of a move";
    app.timers.advance(std::chrono::seconds(6));
    app.waitFor([&] { return app.snackBars().currentText().empty(); });

    home->toggleSelection("v1");
    Gtk::Button& remove = bar()->deleteButton();
    remove.grab_focus();
    app.click(remove);
    app.waitFor([&] { return rows() == 2 && app.snackBars().currentText() == "Song deleted"; });
    EXPECT_EQ(app.window.get_focus(), &list) << "after Delete";
    focusedUndo();
    app.waitFor([&] { return rows() == 3; });
    EXPECT_EQ(app.window.get_focus(), &list) << "after the Undo of a deletion";
    app.shoot("home_focus_after_undo_en_light_narrow");
}

// The default collection has no name of its own: the pill on the home screen
// says it in the language chosen while the app runs, not the one it started in.
TEST(HomeCollections, TheDefaultCollectionsPillFollowsTheLanguage) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    CollectionsRoot app;
    auto id = app.lib.addSong({.uuid = "s0", .title = "Song 0"});
    app.lib.addVersion(id, {.uuid = "v0", .text = "[G]la"});
    app.show(480, 820);
    CollectionPill* pill = nullptr;
    app.waitFor([&] {
        pill = findNamedWidget<CollectionPill>(app.root->widget(), "collection_pill");
        return pill && pill->get_mapped();
    });
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {{"en", "MY SCORES"}, {"es", "MIS PARTITURAS"}, {"it", "I MIEI SPARTITI"}, {"en", "MY SCORES"}};
    for (const auto& c : cases) {
        app.scope.get(appMessagesProvider).setLocale(c.locale);
        app.waitFor([&] { return pill->nameText() == c.name; });
        EXPECT_EQ(pill->nameText(), c.name) << c.locale;
    }
    app.shoot("home_default_collection_pill_en_light_narrow");
}

}  // namespace
}  // namespace bramet::test
