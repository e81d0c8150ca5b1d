// The tag picker and the tag editing sheet over the real root and a real
// tag store: the exact match on Enter, creating from the query, a brand-new
// library, a chosen tag deleted from the editing sheet, blank names, the
// trimmed save and a dismissed confirmation. Pictures go to
// <build>/screenshots/collections/.

#include "features/library/presentation/tags/tag_selection_sheet.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "features/collections/presentation/collections_root_fixture.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/library/presentation/tags/create_tag_sheet.hpp"
#include "features/library/presentation/tags/tag_filter_chip.hpp"

namespace bramet::test {
namespace {

// Each test builds its own CollectionsRoot, so tags made in one are not seen by the next. The
// helpers are static and take that root as an argument.
class TagSheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here in SetUp() also keeps the test body from running, so the tests need no
        // check of their own.
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    }

    static TagListController& tags(CollectionsRoot& app) { return app.scope.get(tagListControllerProvider); }
    // Returns a copy of the current list, or an empty one while there is no value yet. Both levels
    // have to be tested before the double dereference.
    static std::vector<Tag> tagList(CollectionsRoot& app) {
        const auto& v = tags(app).value();
        return v.value() && *v.value() ? **v.value() : std::vector<Tag>{};
    }
    static Tag addTag(CollectionsRoot& app, const std::string& name, int color) {
        Tag made = app.lib.await<Tag>([&](auto done) { tags(app).createTag(name, color, done); });
        // The creation can finish before the list shows the new tag. Waiting for its id here lets
        // a test open a sheet straight away and count on finding the tag.
        app.waitFor([&] {
            for (const Tag& t : tagList(app)) {
                if (t.uuid == made.uuid) return true;
            }
            return false;
        });
        return made;
    }
    static void search(TagSelectionBottomSheet& picker, const std::string& text) {
        picker.searchField().entry().set_text(text);
        pumpIdle();
    }
    // Enter typed into the field, as a person ends a query or a name.
    static void pressEnterIn(CollectionsRoot& app, Gtk::Entry& entry) {
        // The key goes to whatever has the focus, so the entry is clicked and its window focused
        // before Return is sent.
        app.click(entry);
        focusWindowOf(entry);
        pressKey(GDK_KEY_Return);
        pumpIdle();
    }
};

TEST_F(TagSheetsTest, EnterChoosesTheExactMatchAndCreatesNothing) {
    CollectionsRoot app;
    app.show();
    const Tag rock = addTag(app, "Rock", 0);
    addTag(app, "Live", 1);
    auto result = TagSelectionBottomSheet::show(app.scope, {});
    auto& picker = app.waitForSheet<TagSelectionBottomSheet>("tag_selection_sheet");
    search(picker, "  rock  ");
    // The query equals Rock once trimmed and with case ignored, so there is nothing to create and
    // Enter has to choose the existing tag.
    EXPECT_FALSE(picker.createChipText());
    pressEnterIn(app, picker.searchField().entry());
    EXPECT_EQ(picker.chosenNames(), std::vector<std::string>{"Rock"});
    EXPECT_EQ(picker.searchField().text(), "");
    EXPECT_EQ(tagList(app).size(), 2u);
    app.shoot("tag_picker_en_light_narrow");
    app.click(picker.applyButton());
    app.waitForNoSheet();
    // The outer level tells that the sheet has answered, the inner one whether it was applied. The
    // answer holds tag ids, not names.
    EXPECT_EQ(*result.result(), std::optional<std::vector<std::string>>({rock.uuid}));
}

TEST_F(TagSheetsTest, ABrandNewLibraryInvitesThenCreatesOneTagPerDoubleSubmit) {
    CollectionsRoot app;
    app.show(480, 800, "es");
    // Waits until the tag list has loaded, even though it is empty, before the picker is opened.
    app.waitFor([&] { return tags(app).value().hasData(); });
    auto result = TagSelectionBottomSheet::show(app.scope, {});
    auto& picker = app.waitForSheet<TagSelectionBottomSheet>("tag_selection_sheet");
    EXPECT_TRUE(picker.showsNoLabels());
    search(picker, "Directo");
    EXPECT_FALSE(picker.showsNoLabels());
    EXPECT_FALSE(picker.showsHint());
    EXPECT_TRUE(picker.chosenNames().empty());
    EXPECT_EQ(picker.createChipText(), "Crear \u00abDirecto\u00bb");
    // Both calls are made without running the main loop between them, so the second arrives while
    // the first creation is still under way.
    picker.submit("Directo");
    picker.submit("Directo");  // turned away while the first creation runs
    EXPECT_TRUE(picker.creating());
    // Creation ends and the new tag becomes chosen; both are awaited so that the checks below do
    // not run between the two.
    app.waitFor([&] { return !picker.creating() && picker.chosenNames().size() == 1; });
    EXPECT_EQ(picker.chosenNames(), std::vector<std::string>{"Directo"});
    EXPECT_EQ(tagList(app).size(), 1u);
    EXPECT_EQ(tagList(app).front().colorIndex, 0);
    EXPECT_EQ(picker.searchField().text(), "");
    app.shoot("tag_picker_es_light_narrow");
    app.click(picker.cancelButton());
    app.waitForNoSheet();
    // Cancelling answers with no list at all, which differs from applying an empty choice.
    EXPECT_FALSE(*result.result());  // cancelled: the song keeps its labels
}

TEST_F(TagSheetsTest, ATagDeletedFromTheEditingSheetLeavesTheAppliedResult) {
    CollectionsRoot app;
    app.show(480, 800, "en", true);
    const Tag rock = addTag(app, "Rock", 0);
    const Tag live = addTag(app, "Live", 1);
    auto result = TagSelectionBottomSheet::show(app.scope, {rock.uuid, live.uuid});
    auto& picker = app.waitForSheet<TagSelectionBottomSheet>("tag_selection_sheet");
    // Only checks that the chip is there to begin with, so that its absence further down means
    // something.
    auto* chip = picker.chipFor(rock.uuid);
    ASSERT_NE(chip, nullptr);
    // What the chip's long press opens.
    CreateTagBottomSheet::show(app.scope, rock);
    auto& edit = app.waitForSheet<CreateTagBottomSheet>("create_tag_sheet");
    app.shoot("tag_edit_en_dark_narrow");

    // A dismissed confirmation deletes nothing and keeps the sheet.
    app.click(edit.deleteButton());
    // Waits until the confirmation is up before Escape is sent; otherwise Escape could close the
    // editing sheet instead.
    app.waitForSheet<Gtk::Widget>("confirm_ok");
    app.sheets().handleEscape();
    app.waitFor([&] { return app.topSheet<CreateTagBottomSheet>("create_tag_sheet") != nullptr; });
    EXPECT_EQ(tagList(app).size(), 2u);

    app.click(edit.deleteButton());
    app.click(app.waitForSheet<Gtk::Button>("confirm_ok"));
    app.waitFor([&] { return tagList(app).size() == 1; });
    app.waitFor([&] { return app.topSheet<TagSelectionBottomSheet>("tag_selection_sheet") != nullptr; });
    // The deletion reaches the store, the sheets and the picker's chips at separate moments. Apply
    // is pressed only after the chip has gone, when the picker has taken in the change.
    app.waitFor([&] { return picker.chipFor(rock.uuid) == nullptr; });
    app.click(picker.applyButton());
    app.waitForNoSheet();
    EXPECT_EQ(*result.result(), std::optional<std::vector<std::string>>({live.uuid}));
}

TEST_F(TagSheetsTest, TheEditingSheetSavesTrimmedAndRefusesBlank) {
    CollectionsRoot app;
    app.show(480, 800, "it");
    const Tag tag = addTag(app, "Old", 3);
    auto result = CreateTagBottomSheet::show(app.scope, tag);
    auto& edit = app.waitForSheet<CreateTagBottomSheet>("create_tag_sheet");
    auto& entry = dynamic_cast<Gtk::Entry&>(edit.nameField().field());
    // Blanks alone count as no name: the save button is disabled, and Enter, which does not go
    // through that button, must not close the sheet either.
    entry.set_text("   ");
    EXPECT_FALSE(edit.saveButton().get_sensitive());
    pressEnterIn(app, entry);
    EXPECT_TRUE(app.sheets().hasOpenSheet());
    entry.set_text("  Live ");
    app.click(edit.swatch(7));
    EXPECT_EQ(edit.colorIndex(), 7);
    app.shoot("tag_edit_it_light_narrow");
    app.click(edit.saveButton());
    app.waitForNoSheet();
    ASSERT_TRUE(result.result() && *result.result());
    // Name and colour change, from "Old" with 3 to "Live" with 7, while the id stays the same: the
    // tag is edited, not replaced by a new one.
    EXPECT_EQ(**result.result(), (Tag{tag.uuid, "Live", 7}));
    // The sheet's answer does not prove that the list has caught up, so the new name is awaited
    // there separately.
    app.waitFor([&] { return tagList(app).front().name == "Live"; });
}

}  // namespace
}  // namespace bramet::test
