// The move sheet, the editor pill and the import pill over the real root:
// targets and titles, creating a target on the spot, dismissing, and the
// import pill that is absent with one collection, inert while disabled and
// switches the app's collection. Pictures go to <build>/screenshots/collections/.

#include "features/collections/presentation/move_to_collection_sheet.hpp"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "features/collections/presentation/collection_edit_sheet.hpp"
#include "features/collections/presentation/collection_mosaic.hpp"
#include "features/collections/presentation/editor_collection_pill.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "collections_root_fixture.hpp"

namespace bramet::test {
namespace {

// Both moves use this uuid as the collection the songs are in now, so the sheet names it in its
// from line and leaves it out of the targets.
const std::string kMoveDefault(defaultCollectionUuid);

// A pill alone in a shown window of its own, right of the app's window, so
// clicks reach it through the X server and the sheets it opens stay clear.
void moveSheetShowBeside(Gtk::Window& window) {
    window.move(1000, 0);
    window.show_all();
    pumpIdle();
}

// A skip raised in SetUp keeps the test body from running, so the tests below can build a
// CollectionsRoot without checking for a display. The mosaic test at the end uses plain TEST
// because it opens no window.
class MoveSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    }
};

TEST_F(MoveSheetTest, ListsTheOtherCollectionsWithTheTitleOfTheCount) {
    struct Case {
        const char* locale;
        std::int64_t count;
        const char* title;
        const char* from;
    };
    // English has the singular and the plural with its number. Spanish shows that zero takes the
    // plural form, and Italian that a count of 1 drops the number there too.
    const Case cases[] = {
        {"en", 1, "Move the song to\u2026", "Now in \u201cMy scores\u201d."},
        {"en", 3, "Move 3 songs to\u2026", "Now in \u201cMy scores\u201d."},
        {"es", 0, "Mover 0 canciones a\u2026", "Ahora en \u00abMis partituras\u00bb."},
        {"it", 1, "Sposta il brano in\u2026", "Ora in \u00abI miei spartiti\u00bb."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        // A new root for each case, because the empty target list expected below would fail if it
        // still held the Choir created by the case before.
        CollectionsRoot app;
        app.show(480, 800, c.locale);
        // The call returns before anything is chosen. The task is kept and read only after the
        // sheet has closed.
        auto result = MoveToCollectionSheet::show(app.scope, {.count = c.count, .currentUuid = kMoveDefault});
        auto& sheet = app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet");
        EXPECT_EQ(sheet.title(), c.title);
        EXPECT_EQ(sheet.fromLine(), c.from);
        // Only the default collection: no target, just the new-collection row.
        EXPECT_TRUE(sheet.targetUuids().empty());
        ASSERT_NE(sheet.newRow(), nullptr);
        const Collection choir = app.create("Choir");
        // The sheet is already open when Choir is created, so this wait proves that its list
        // follows the collections instead of being read once.
        app.waitFor([&] { return sheet.targetUuids().size() == 1; });
        EXPECT_EQ(sheet.targetUuids().front(), choir.uuid());
        app.click(*sheet.rowFor(choir.uuid()));
        app.waitForNoSheet();
        EXPECT_EQ(*result.result(), std::optional<std::string>(choir.uuid()));
    }
}

TEST_F(MoveSheetTest, ACollectionCreatedOnTheSpotIsTheAnswerAndDismissingGivesNone) {
    CollectionsRoot app;
    app.show();
    auto dismissed = MoveToCollectionSheet::show(app.scope, {.count = 2, .currentUuid = kMoveDefault});
    app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet");
    app.sheets().handleEscape();
    app.waitForNoSheet();
    ASSERT_TRUE(dismissed.isComplete());
    // Two layers: the task has a result, but the optional inside it is empty. That is how a
    // dismissal differs from a sheet still waiting for its answer.
    EXPECT_FALSE(*dismissed.result());

    auto result = MoveToCollectionSheet::show(app.scope, {.count = 2, .currentUuid = kMoveDefault});
    auto& sheet = app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet");
    app.shoot("move_sheet_en_light_narrow");
    app.click(*sheet.newRow());
    auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
    // The cast to a reference throws if the field is not an entry, so a changed widget fails the
    // test here.
    dynamic_cast<Gtk::Entry&>(edit.nameField().field()).set_text("Gigs");
    app.click(edit.confirmButton());
    // One confirmation has to close both sheets, the edit sheet and the move sheet that opened it.
    app.waitForNoSheet();
    ASSERT_TRUE(result.result().has_value() && result.result()->has_value());
    // The default collection and Gigs make two. back() is read only once the list holds both,
    // otherwise it could still be the default one.
    app.waitFor([&] { return app.collectionCount() == 2; });
    EXPECT_EQ(**result.result(), app.collections().value()->back().collection.uuid());
}

TEST_F(MoveSheetTest, TheImportPillChoosesTheCurrentCollectionOnlyWhileEnabled) {
    CollectionsRoot app;
    app.show();
    Gtk::Window keep;
    auto* pill = Gtk::make_managed<ImportCollectionPill>(app.scope, true);
    keep.add(*pill);
    moveSheetShowBeside(keep);
    EXPECT_EQ(pill->pill(), nullptr);  // one collection: nothing to choose
    const Collection gigs = app.create("Gigs");
    // The outer widget exists from the start, while its inner pill appears only with a second
    // collection. That is why pill->pill() is asked for again at each use.
    app.waitFor([&] { return pill->pill() != nullptr; });
    EXPECT_EQ(pill->pill()->get_accessible()->get_name(), "Import into the collection: My scores");

    app.click(*pill->pill());
    auto& sheet = app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet");
    EXPECT_EQ(sheet.title(), "Import into\u2026");
    EXPECT_FALSE(sheet.fromLine());
    app.click(*sheet.rowFor(gigs.uuid()));
    // Here a row changes the app's current collection, and the pill's label follows. The two
    // effects are awaited one after the other.
    app.waitFor([&] { return app.current() == gigs.uuid(); });
    app.waitFor([&] { return pill->pill()->nameText() == "Gigs"; });

    pill->setEnabled(false);  // a folder import runs
    EXPECT_FALSE(pill->pill()->get_sensitive());
    app.click(*pill->pill());
    EXPECT_FALSE(app.sheets().hasOpenSheet());
    // Destroying a managed widget also deletes its C++ object, so this must stay the last use of
    // pill. It runs while the window and the app scope still exist.
    gtk_widget_destroy(GTK_WIDGET(pill->gobj()));
}

TEST_F(MoveSheetTest, TheEditorPillNamesItsCollectionAndReactsOnlyWithAnAction) {
    CollectionsRoot app;
    app.show(480, 800, "es");
    Gtk::Window keep;
    int taps = 0;
    const CollectionSummary summary = app.collections().value()->front();
    // The action holds taps by reference, so the counter has to outlive the pill.
    auto* pill = Gtk::make_managed<EditorCollectionPill>(app.scope, summary, [&] { ++taps; });
    keep.add(*pill);
    moveSheetShowBeside(keep);
    EXPECT_EQ(pill->get_name(), "editor_collection_pill");
    EXPECT_EQ(pill->get_accessible()->get_name(), "Mover a otra colecci\u00f3n: Mis partituras");
    app.click(*pill);
    EXPECT_EQ(taps, 1);
    // An empty action must turn the next click into nothing: the count stays at 1 and no empty
    // function is called.
    pill->setOnTap({});
    app.click(*pill);
    EXPECT_EQ(taps, 1);
    gtk_widget_destroy(GTK_WIDGET(pill->gobj()));
}

TEST(CollectionMosaicTiles, OneCoverUnderFourAndAGridFromFour) {
    struct Case {
        const char* name;
        std::vector<std::string> covers;
        bool showCovers;
        std::vector<MosaicTile> tiles;
    };
    // With a side of 48, four covers give tiles of 48 / 2 = 24 at offsets 0 and 24, filled row by
    // row. Three covers use only the first one at full size, and switched-off covers give the same
    // single empty tile as having none.
    const std::vector<Case> cases{
        {"no covers", {}, true, {{std::nullopt, 0, 0, 48}}},
        {"covers off", {"a", "b", "c", "d"}, false, {{std::nullopt, 0, 0, 48}}},
        {"three", {"a", "b", "c"}, true, {{"a", 0, 0, 48}}},
        {"four", {"a", "b", "c", "d"}, true, {{"a", 0, 0, 24}, {"b", 24, 0, 24}, {"c", 0, 24, 24}, {"d", 24, 24, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collectionMosaicTiles(c.covers, c.showCovers, 48), c.tiles);
    }
}

}  // namespace
}  // namespace bramet::test
