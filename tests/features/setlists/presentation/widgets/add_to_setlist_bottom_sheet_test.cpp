// The add-to-setlist sheet over the real root and a real library: every
// setlist listed (archived and other collections' too, newest first), songs
// appended only once stored, a failed write that keeps the sheet open, the
// empty state, and create-and-add with its cancel. Pictures go to
// <build>/screenshots/setlists/.

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/labeled_text_field.hpp"
#include "features/setlists/presentation/views/create_setlist_sheet.hpp"
#include "features/setlists/presentation/widgets/add_to_setlist_bottom_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "../setlists_root_fixture.hpp"

namespace bramet::test {
namespace {

// Drives the add-to-setlist sheet over a fresh root per test whose library holds the songs a and
// b. Setlists a test starts from are stored before the window is shown; open() then shows the
// sheet, waits past its loading state and has the outcome written to `result`. Rows are clicked or
// keyed, and the tests wait on `result`, or on busy() when a write is meant to fail, before they
// read the library back through stored(). The root and `result` are shared by every helper, so one
// sheet is followed at a time.
class AddToSetlistSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        app = std::make_unique<SetlistsRoot>();
        app->addSong("a", "Alpha", 180);
        app->addSong("b", "Bravo", 200);
    }
    // GoogleTest runs this even when SetUp skipped; `app` is null then, and resetting an empty
    // pointer does nothing.
    void TearDown() override { app.reset(); }

    AddToSetlistBottomSheet& open(std::vector<std::string> versions) {
        // Cleared first, so a wait on has_value() cannot be met by the outcome of an earlier sheet
        // in the same test.
        result.reset();
        AddToSetlistBottomSheet::show(app->scope, std::move(versions)).then([this](const std::optional<bool>& r) {
            result = r;
        });
        auto& sheet = app->waitForSheet<AddToSetlistBottomSheet>("add_to_setlist_sheet");
        // On return the body is past loading, so callers can compare bodyState() with "list" or
        // "empty" straight away.
        app->waitFor([&] { return sheet.bodyState() != "loading"; });
        return sheet;
    }
    std::vector<std::string> rowNames(AddToSetlistBottomSheet& sheet) {
        std::vector<std::string> out;
        for (auto* row : sheet.rows()) out.push_back(row->setlist().name);
        return out;
    }
    // Joins the score ids in item order: a, a, b reads as "aab", which stays clear because the
    // test ids are single letters. An item without a score gives "?", and a setlist without items
    // gives an empty string.
    std::string stored(const std::string& setlist) {
        std::string out;
        for (const auto& item : app->items(setlist)) out += item.scoreUuid.value_or("?");
        return out;
    }
    std::string snack() { return app->snackBars().currentText(); }
    // Wheel steps over the sheet's list until `row` is wholly in its sight.
    void scrollIntoSight(Gtk::Widget& row) {
        auto* scroller = row.get_ancestor(GTK_TYPE_SCROLLED_WINDOW);
        // ASSERT macros return without a value, so this helper has to be void.
        ASSERT_NE(scroller, nullptr);
        const auto inSight = [&] {
            // Both edges of the row are measured in the scroller's own coordinates. With a
            // scroller 400 high, a row 60 high at top 360 ends at 420 and does not count as in
            // sight; at top 340 it does. `x` only fills a required argument.
            int top = 0, bottom = 0, x = 0;
            return row.translate_coordinates(*scroller, 0, 0, x, top) &&
                   row.translate_coordinates(*scroller, 0, row.get_allocated_height(), x, bottom) && top >= 0 &&
                   bottom <= scroller->get_allocated_height();
        };
        // The limit of 100 steps turns a list that no longer moves into a failed check instead of
        // an endless loop.
        for (int step = 0; step < 100 && !inSight(); ++step) ASSERT_TRUE(scrollAt(*scroller, 3));
        ASSERT_TRUE(inSight()) << "never came into sight";
    }
    void clearSnack() {
        app->timers.advance(std::chrono::milliseconds(4000));
        app->waitFor([&] { return snack().empty(); });
    }

    std::unique_ptr<SetlistsRoot> app;
    // The outer optional is empty until the sheet has completed; the inner one is the value it
    // completed with, which may itself be empty. So `*result` equal to true means added, and
    // has_value() alone only means finished.
    std::optional<std::optional<bool>> result;
};

TEST_F(AddToSetlistSheetTest, EverySetlistIsListedAndASongIsAddedOnceStored) {
    const auto old = app->create("Old");
    // Old already holds a, so adding a and b later must give "aab": the duplicate is kept and the
    // new songs go to the end.
    app->run([&](auto done) { app->store().addScoresToSetlist(old.uuid, {"a"}, done); });
    const auto archived = app->create("Archived");
    app->run([&](auto done) { app->store().updateSetlist(archived.copyWith({.isArchived = true}), done); });
    const auto other = app->create("Other collection");
    app->lib.execute("INSERT INTO collections (id, uuid, name, numbered, created_at, updated_at) VALUES "
                     "(2, 'c2', 'Two', 1, ?, ?)",
                     {test::stamp(0), test::stamp(0)});
    app->lib.execute("UPDATE setlists SET collection_id = 2 WHERE uuid = ?", {other.uuid});
    // Stated times: the list's order must not hang on the clock's resolution.
    for (const auto& [uuid, ms] : std::vector<std::pair<std::string, std::int64_t>>{
             {old.uuid, 1'000}, {archived.uuid, 2'000}, {other.uuid, 3'000}}) {
        // Written after the other changes to these setlists, so the stated times are the ones the
        // sheet reads.
        app->lib.execute("UPDATE setlists SET updated_at = ? WHERE uuid = ?", {test::stamp(ms), uuid});
    }
    app->show();

    auto& sheet = open({"a", "b"});
    ASSERT_EQ(sheet.bodyState(), "list");
    EXPECT_EQ(rowNames(sheet), (std::vector<std::string>{"Other collection", "Archived", "Old"}));
    ASSERT_NE(app->topSheet<Gtk::Button>("add_to_setlist_create_new"), nullptr);
    EXPECT_EQ(findNamedWidget<Gtk::Button>(*sheet.rowFor(old.uuid), "setlist_row_menu"), nullptr) << "no row menu";
    app->shoot("add_to_setlist_en_light_narrow");

    // Enter on a row adds there; a song already in it comes a second time, after it.
    auto* row = sheet.rowFor(old.uuid);
    // The row takes the focus inside its window before the window itself is focused, so that
    // Return lands on the row.
    row->grab_focus();
    focusWindowOf(*row);
    pressKey(GDK_KEY_Return);
    // (The write may be done by the time the key's release is handled, so
    // the sheet's busy state between is not looked at here.)
    app->waitFor([&] { return result.has_value(); });
    EXPECT_EQ(*result, std::optional<bool>(true));
    EXPECT_EQ(stored(old.uuid), "aab");
    EXPECT_EQ(snack(), "Added to Old");
}

TEST_F(AddToSetlistSheetTest, ALongListComesWholeAndItsLastRowAdds) {
    std::vector<Setlist> made;
    for (int i = 0; i < 40; ++i) made.push_back(app->create("Gig " + std::to_string(i)));
    for (int i = 0; i < 40; ++i) {
        // Gig 0 gets 1000 and Gig 39 gets 40000, so newest first puts Gig 39 at the top and Gig 0,
        // made[0], at the very end.
        app->lib.execute("UPDATE setlists SET updated_at = ? WHERE uuid = ?", {test::stamp(1'000 * (i + 1)), made[i].uuid});
    }
    app->show();
    auto& sheet = open({"b"});
    app->waitFor([&] { return sheet.rows().size() == 40; });
    EXPECT_EQ(sheet.rows().front()->setlist().name, "Gig 39");
    scrollIntoSight(*sheet.rows().back());
    ASSERT_TRUE(clickAt(*sheet.rows().back()));
    app->waitFor([&] { return result.has_value(); });
    EXPECT_EQ(stored(made[0].uuid), "b");
}

TEST_F(AddToSetlistSheetTest, AFailedWriteKeepsTheSheetOpenAndSaysWhy) {
    const auto gig = app->create("Gig");
    app->show(480, 860, "it", true);
    // No song "gone" was stored, so the write fails. The valid a comes first on purpose: a write
    // done in part would show up as "a" in stored().
    auto& sheet = open({"a", "gone"});
    ASSERT_TRUE(clickAt(*sheet.rowFor(gig.uuid)));
    // A failed write brings no result, so the end of the busy state is what tells that the attempt
    // is over.
    app->waitFor([&] { return !sheet.busy(); });
    EXPECT_FALSE(result.has_value()) << "still open";
    EXPECT_EQ(stored(gig.uuid), "") << "all or nothing";
    // rfind from position 0 tests for a prefix; the text after it comes from the error and is not
    // pinned here.
    EXPECT_EQ(snack().rfind("Errore: ", 0), 0u) << snack();
    app->shoot("add_to_setlist_error_it_dark_narrow");
}

TEST_F(AddToSetlistSheetTest, WithNoSetlistCreateAndAddAfterACancel) {
    app->show(1280, 860, "es", true);
    auto& sheet = open({"b"});
    ASSERT_EQ(sheet.bodyState(), "empty");
    app->shoot("add_to_setlist_empty_es_dark_wide");

    app->pressInSheet("add_to_setlist_empty_create");
    app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
    EXPECT_EQ(app->topSheet<Gtk::Widget>("create_setlist_generate"), nullptr) << "no generator here";
    app->pressInSheet("create_setlist_cancel");
    // Cancelling only uncovers the first sheet, whose outcome is still pending.
    app->waitFor([&] { return app->topSheet<AddToSetlistBottomSheet>("add_to_setlist_sheet") != nullptr; });
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(app->setlists().empty());

    app->pressInSheet("add_to_setlist_empty_create");
    auto& create = app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
    create.nameField().setText("Sábado");
    create.create();
    // The result still belongs to the add sheet opened at the start: creating the setlist also
    // adds the song and completes that sheet.
    app->waitFor([&] { return result.has_value(); });
    EXPECT_EQ(*result, std::optional<bool>(true));
    ASSERT_EQ(app->setlists().size(), 1u);
    EXPECT_EQ(stored(app->setlists()[0].uuid), "b");
    EXPECT_EQ(snack(), "Se añadió a Sábado");
    app->waitForNoSheet();

    // With a setlist, the list: the create row first, then the setlist.
    clearSnack();
    app->setLook("it", false);
    auto& again = open({"a"});
    EXPECT_EQ(again.bodyState(), "list");
    app->shoot("add_to_setlist_it_light_wide");
}

}  // namespace
}  // namespace bramet::test
