// The setlist folder screens from the first window over a real database: the
// folder bar above the setlists list, creating and editing a folder with its
// icon and setlists, the folder menu, and the folder management screen with
// its reordering, selection and deletion. Pictures go to
// <build>/screenshots/setlists/.

#include <gtest/gtest.h>
#include <gtkmm/grid.h>
#include <gtkmm/popover.h>
#include <gtkmm/togglebutton.h>

#include <chrono>
#include <thread>

#include "core/presentation/widgets/reorderable_list.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/presentation/views/folder_edit_view.hpp"
#include "features/setlists/presentation/views/folder_management_view.hpp"
#include "features/setlists/presentation/widgets/folder_icon_selector.hpp"
#include "features/setlists/presentation/widgets/setlist_folder_bar.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "setlists_root_fixture.hpp"
#include "support/list_row_clicks.hpp"

namespace bramet::test {
namespace {

// Holds one shown application root per test and the lookups the tests share. Widgets are found by
// name in the window on each call, not cached, because screens come and go during a test. The bar
// and the edit screen are read through their models and accessors, while folders() and stored()
// read back what was saved, so a test can compare the two sides.
class FolderScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp before the root is made. GoogleTest then leaves out the test
        // body but still runs TearDown, where resetting the empty pointer does nothing.
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        app = std::make_unique<ShownSetlistsRoot>();
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<ShownSetlistsRoot> app;

    // Dereferences the lookup without a check, so the setlists tab must have been opened before
    // this or chips() is called.
    SetlistFolderBar& bar() { return *findNamedWidget<SetlistFolderBar>(app->window, "setlists_folder_bar"); }
    // Pairs each folder name with its count, in the bar's own order, so that one comparison covers
    // names, counts and order.
    std::vector<std::pair<std::string, int>> chips() {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& c : bar().model().folders) out.emplace_back(c.folder.name, c.count);
        return out;
    }
    FolderEditView* editView() { return findNamedWidget<FolderEditView>(app->window, "folder_edit_view"); }
    // Being in the window is not enough: the screen must also be mapped before a test presses or
    // types in it. The reference is good only until the screen closes, so each opening needs a new
    // call.
    FolderEditView& waitForEditView() {
        app->waitFor([&] { return editView() != nullptr && editView()->get_mapped(); });
        return *editView();
    }
    void waitForNoEditView() {
        app->waitFor([&] { return editView() == nullptr; });
    }
    FolderManagementView* management() {
        return findNamedWidget<FolderManagementView>(app->window, "folder_management_view");
    }
    // Waits past the loading state as well, but the rows may still be those of an earlier read.
    // Tests that depend on particular rows wait for them separately.
    FolderManagementView& waitForManagement() {
        app->waitFor([&] { return management() != nullptr && management()->get_mapped() && management()->bodyState() != "loading"; });
        return *management();
    }
    void press(const std::string& name) { app->press(app->window, name); }
    // Replaces the whole text instead of adding to it, then lets pending events run so that the
    // Save button reflects the new name. The assertion leaves only this helper; the calling test
    // goes on.
    void type(const std::string& name, const std::string& text) {
        auto* entry = findNamedWidget<Gtk::Entry>(app->window, name);
        ASSERT_NE(entry, nullptr) << name;
        entry->set_text(text);
        pumpIdle();
    }
    // A widget that cannot be found also gives false.
    bool sensitive(const std::string& name) {
        auto* w = findNamedWidget<Gtk::Widget>(app->window, name);
        return w && w->is_sensitive();
    }
    // The picker over the edit screen: ticks rows (in name order) and confirms.
    void pickSetlists(const std::vector<std::size_t>& rows, const std::string& shot = "") {
        auto& picker = app->waitForSheet<SelectionPickerView>("selection_picker");
        // Row numbers follow the picker's name order, not the newest-first order of the edit
        // screen, so the same number can mean different setlists in the two places.
        for (auto row : rows) ASSERT_TRUE(clickListRow(picker.list(), row)) << row;
        if (!shot.empty()) app->shoot(shot);
        app->pressButton(picker.confirmButton());
        app->waitForNoSheet();
    }
    // Runs the read as a database job and blocks on its result, so the tests see what is stored
    // rather than what a screen shows. Folders come back in their sort order.
    std::vector<SetlistTag> folders() {
        return app->db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readTags(s); }).get();
    }
    // Looks through a fresh list on each call, so a value kept from before an update is not reused
    // by mistake. Gives none when no setlist has that uuid.
    std::optional<Setlist> stored(const std::string& uuid) {
        for (const auto& s : app->setlists()) {
            if (s.uuid == uuid) return s;
        }
        return std::nullopt;
    }
    // Needs both the list state and the exact count, since a list with the rows of the previous
    // filter would satisfy the first alone.
    void waitForRows(std::size_t n) {
        app->waitFor([&] { return app->view().bodyState() == "list" && app->view().rows().size() == n; });
    }
    std::string placeholderTitle() {
        auto* label = findNamedWidget<Gtk::Label>(app->view(), "setlists_placeholder_title");
        return label ? std::string(label->get_text()) : "";
    }
    SetlistFilter filter() { return app->scope.get(setlistFilterProvider).state().get(); }
};

// Takes one folder through its whole life, each step starting from the state the last one left.
// The stored folders go from two ("Old" and "Unused") to three with "Weddings" and back to two,
// while the four setlists stay throughout.
TEST_F(FolderScreensTest, CreatingAFolderWithAnIconAndTwoSetlistsThenFilteringEditingAndDeletingIt) {
    app->show();
    // Setlists are offered newest first, by the millisecond: each gets a
    // time of its own so the order the test reads is the order they were made.
    auto alpha = app->create("Alpha");
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    auto bravo = app->create("Bravo");
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    auto charlie = app->create("Charlie");
    auto old = app->create("Old gig", {.tags = {"Old"}});
    // With its only setlist archived, "Old" has nothing active to count, yet it keeps its chip.
    app->run([&](auto done) { app->store().updateSetlist(old.copyWith({.isArchived = true}), done); });
    // No setlist carries this folder, so it is stored without getting a chip. That is why only
    // "Old" is expected in the bar below.
    app->run([&](auto done) { app->store().createTag("Unused", "star", done); });
    auto& view = app->openTab();
    waitForRows(3);
    app->waitFor([&] { return bar().model().allCount == 3 && bar().model().archivedCount == 1; });
    EXPECT_EQ(chips(), (std::vector<std::pair<std::string, int>>{{"Old", 0}})) << "an archived-only folder counts 0";
    EXPECT_TRUE(bar().model().showArchived);
    app->shoot("folders_bar_en_light_narrow");

    // Create folder: only the current collection's active setlists are offered.
    press("folder_chip_create");
    auto& edit = waitForEditView();
    EXPECT_FALSE(sensitive("folder_edit_save"));
    EXPECT_EQ(edit.bodyState(), "empty");
    EXPECT_EQ(edit.headerText(), "Setlists");
    type("folder_edit_name", "   ");
    EXPECT_FALSE(sensitive("folder_edit_save")) << "blanks are no name";
    // The blanks around the name are dropped on saving: the stored folder is later expected as
    // plain "Weddings".
    type("folder_edit_name", "  Weddings ");
    EXPECT_TRUE(sensitive("folder_edit_save"));
    app->shoot("folder_edit_new_en_light_narrow");

    press("folder_icon_selector");
    app->waitForSheet<Gtk::Widget>("folder_icon_sheet");
    // A new folder starts with the "folder" icon, so the sheet must open with that cell marked.
    EXPECT_TRUE(app->topSheet<Gtk::Button>("folder_icon_folder")->get_style_context()->has_class("selected"));
    app->shoot("folder_icon_sheet_en_light_narrow");
    app->pressInSheet("folder_icon_favorite");
    app->waitForNoSheet();
    EXPECT_EQ(edit.iconName(), "favorite");

    press("folder_edit_empty_add");
    pickSetlists({0, 1}, "folder_picker_en_light_narrow");  // rows in name order: Alpha, then Bravo
    // Two orders are kept apart: the members stay in the order they were ticked, Alpha then Bravo,
    // while the rows show the newest first, Bravo then Alpha.
    EXPECT_EQ(edit.memberUuids(), (std::vector<std::string>{alpha.uuid, bravo.uuid}));
    EXPECT_EQ(edit.shownUuids(), (std::vector<std::string>{bravo.uuid, alpha.uuid})) << "rows follow the offered order";
    EXPECT_EQ(edit.headerText(), "Setlists (2)");
    EXPECT_EQ(edit.bodyState(), "list");
    app->shoot("folder_edit_two_en_light_narrow");
    press("folder_edit_save");
    waitForNoEditView();
    EXPECT_EQ(app->snackBars().currentText(), "Folder saved successfully");
    app->timers.advance(std::chrono::seconds(3));
    const auto made = folders();
    ASSERT_EQ(made.size(), 3u);
    // A new folder is placed after the existing ones, so it is the last of the three.
    EXPECT_EQ(made.back().name, "Weddings");
    EXPECT_EQ(made.back().iconName, "favorite");
    // Membership is stored as the folder's name among the setlist's tags. Renaming or deleting a
    // folder therefore has to reach the setlists as well as the folder itself.
    EXPECT_EQ(stored(alpha.uuid)->tags, std::vector<std::string>{"Weddings"});
    EXPECT_TRUE(stored(charlie.uuid)->tags.empty());

    // Its chip filters the list to those two.
    app->waitFor([&] { return chips().size() == 2; });
    EXPECT_EQ(chips()[1], std::make_pair(std::string("Weddings"), 2));
    press("folder_chip_Weddings");
    EXPECT_EQ(filter(), SetlistFilter::inFolder("Weddings"));
    waitForRows(2);
    // The chip is a toggle button, so a second press would normally switch it off. Both the filter
    // and the button's active state have to survive it.
    press("folder_chip_Weddings");
    EXPECT_EQ(filter(), SetlistFilter::inFolder("Weddings")) << "choosing the chosen chip changes nothing";
    auto* chip = findNamedWidget<Gtk::ToggleButton>(app->window, "folder_chip_Weddings");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->get_active());

    // The menu at the chip; Edit folder renames it and the filter follows.
    auto* menu = bar().showFolderMenu("Weddings", std::make_pair(10.0, 10.0));
    ASSERT_NE(menu, nullptr);
    app->waitFor([&] { return menu->get_mapped(); });
    auto* reorder = findNamedWidget<Gtk::Button>(*menu, "folder_menu_reorder");
    ASSERT_NE(reorder, nullptr);
    // Its symbol is the glyph of the app's icon font, not a missing theme icon.
    auto* glyph = dynamic_cast<AppIcon*>(dynamic_cast<Gtk::Box*>(reorder->get_child())->get_children().front());
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->icon(), "reorder");
    app->shoot("folders_menu_en_light_narrow");
    // The popover is closed and the choice is run directly on the bar, so the steps from here do
    // not depend on a click inside the menu.
    menu->popdown();
    bar().runMenuChoice("Weddings", SetlistFolderBar::MenuChoice::edit);
    auto& again = waitForEditView();
    EXPECT_EQ(again.memberUuids().size(), 2u);
    EXPECT_EQ(again.iconName(), "favorite");
    // A name another folder carries is refused and the screen stays.
    type("folder_edit_name", "Old");
    // "Old" has no active setlist, but its name is still taken.
    press("folder_edit_save");
    EXPECT_EQ(app->snackBars().currentText(), "A folder with this name already exists");
    EXPECT_NE(editView(), nullptr);
    again.removeSetlist(alpha.uuid);
    EXPECT_EQ(again.headerText(), "Setlists (1)");
    type("folder_edit_name", "Bodas");
    press("folder_edit_save");
    waitForNoEditView();
    // One save carries both the new name and the dropped member. The filter has to move from
    // "Weddings" to "Bodas", or it would point at a folder that no longer exists; of the two
    // members only Bravo is left to show.
    EXPECT_EQ(filter(), SetlistFilter::inFolder("Bodas"));
    waitForRows(1);
    EXPECT_TRUE(stored(alpha.uuid)->tags.empty());

    // Delete while filtered: the list shows all setlists again.
    bar().runMenuChoice("Bodas", SetlistFolderBar::MenuChoice::remove);
    auto* sheet = app->sheets().topSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(findNamedWidget<Gtk::Widget>(*sheet, "confirm_ok"), nullptr);
    app->shoot("folders_delete_en_light_narrow");
    app->pressInSheet("confirm_ok");
    app->waitForNoSheet();
    // The deleted folder was the active filter, so the bar falls back to all setlists, which
    // brings back the three active rows.
    EXPECT_EQ(filter(), SetlistFilter::all());
    waitForRows(3);
    // Four are the three active setlists and the archived "Old gig".
    EXPECT_EQ(app->setlists().size(), 4u) << "setlists stay";
    EXPECT_EQ(folders().size(), 2u);

    // The placeholders each chip can reach.
    press("folder_chip_Old");
    // "Old" holds only the archived setlist, and folder slices leave archived ones out, so the
    // placeholder appears although the folder is in use.
    app->waitFor([&] { return view.bodyState() == "placeholder"; });
    EXPECT_EQ(placeholderTitle(), "This folder is empty");
    EXPECT_NE(findNamedWidget<Gtk::Button>(view, "setlists_placeholder_action"), nullptr);
    press("folder_chip_archived");
    waitForRows(1);
    // Starts from the stored setlist rather than the copy made at creation, so the update changes
    // nothing but the archived flag. It was the only archived one, which empties the current
    // slice.
    app->run([&](auto done) { app->store().updateSetlist(stored(old.uuid)->copyWith({.isArchived = false}), done); });
    app->waitFor([&] { return view.bodyState() == "placeholder"; });
    EXPECT_EQ(placeholderTitle(), "No archived setlists");
    EXPECT_TRUE(bar().model().showArchived) << "the archived chip stays while it is the filter";
    EXPECT_EQ(bar().model().archivedCount, 0);
    app->shoot("folders_bar_archived_en_light_narrow");
}

// Works in the management screen, opened by its route instead of from the tab. Five folders are
// reordered by call and by key, then edited, selected and deleted in two rounds until none is
// left.
TEST_F(FolderScreensTest, ManagingFoldersByRouteReorderSelectAndDelete) {
    app->show(1280, 800, "en", true);
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        app->run([&](auto done) { app->store().createTag(name, "music_note", done); });
    }
    // Set through the store, because the icon sheet offers no cell for such a name. Folder "E"
    // later shows how the edit screen and the sheet deal with it.
    app->run([&](auto done) { app->store().updateTagIcon("E", "no-such-icon", done); });
    auto gig = app->create("Gig", {.tags = {"A"}});
    auto archived = app->create("Archived", {.tags = {"B"}});
    app->run([&](auto done) { app->store().updateSetlist(archived.copyWith({.isArchived = true}), done); });
    app->scope.get(appRouterProvider).go("/settings/folders");
    auto& screen = waitForManagement();
    app->waitFor([&] { return screen.bodyState() == "list" && screen.rowNames().size() == 5u; });
    // Finds the row first and the label inside it, since the count label has the same name in each
    // row. A missing row or label gives an empty text.
    auto countOf = [&](const std::string& name) {
        auto* row = findNamedWidget<Gtk::Widget>(screen, "folder_row_" + name);
        auto* count = row ? findNamedWidget<Gtk::Label>(*row, "folder_row_count") : nullptr;
        return count ? std::string(count->get_text()) : std::string();
    };
    EXPECT_EQ(countOf("A"), "1 setlist");
    EXPECT_EQ(countOf("B"), "No setlists") << "archived setlists do not count";
    app->shoot("folder_management_en_dark_wide");

    // The third of five to the top through the list's own path.
    screen.list()->moveRow(2, 0);
    // Waits for the database first and for the rows further down, since the two need not change at
    // the same moment.
    app->waitFor([&] { return folders().front().name == "C"; });
    std::vector<std::pair<std::string, int>> order;
    for (const auto& f : folders()) order.emplace_back(f.name, f.sortOrder);
    // Moving C from index 2 to 0 pushes A and B down by one and leaves D and E alone. The stored
    // positions are again 0 to 4 without gaps.
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int>>{{"C", 0}, {"A", 1}, {"B", 2}, {"D", 3}, {"E", 4}}));
    app->waitFor([&] { return screen.rowNames().front() == "C"; });

    // Alt+Down on the focused first row.
    auto* frame = screen.list()->frameAt(0);
    ASSERT_NE(frame, nullptr);
    // The key press goes to whatever has the focus, so both the row and its window need it first.
    // C then moves down one place, which puts A in front.
    frame->grab_focus();
    focusWindowOf(*frame);
    pressKey(GDK_KEY_Down, GDK_MOD1_MASK);
    app->waitFor([&] { return folders().front().name == "A"; });

    // Selection: one offers Edit and Delete, two only Delete; back clears it.
    screen.toggleSelection("A");
    EXPECT_TRUE(findNamedWidget<Gtk::Widget>(screen, "folder_selection_edit")->get_visible());
    screen.toggleSelection("B");
    EXPECT_FALSE(findNamedWidget<Gtk::Widget>(screen, "folder_selection_edit")->get_visible());
    EXPECT_EQ(findNamedWidget<Gtk::Label>(screen, "folder_selection_count")->get_text(), "2 selected");
    app->shoot("folder_management_selection_en_dark_wide");
    // Going back is handled by the selection before the router leaves the page, so it reports true
    // while the location stays the same.
    EXPECT_TRUE(app->scope.get(appRouterProvider).back());
    EXPECT_TRUE(screen.selected().empty());
    EXPECT_EQ(app->location(), "/settings/folders") << "back only cleared the selection";

    // A tap edits; a name another folder carries is refused.
    screen.tapFolder("E");
    auto& edit = waitForEditView();
    // The unknown name is kept as it is instead of being replaced by a default icon.
    EXPECT_EQ(edit.iconName(), "no-such-icon");
    // The icon sheet marks no cell for a name outside the table; Enter on a
    // cell picks it.
    press("folder_icon_selector");
    auto& grid = app->waitForSheet<Gtk::Grid>("folder_icon_grid");
    for (auto* cell : grid.get_children()) EXPECT_FALSE(cell->get_style_context()->has_class("selected")) << cell->get_name();
    // The name "queue_music" is the one expected on the edit screen once Enter has closed the
    // sheet.
    auto* cell = app->topSheet<Gtk::Button>("folder_icon_queue_music");
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(settles(*cell));
    cell->grab_focus();
    focusWindowOf(*cell);
    pressKey(GDK_KEY_Return);
    app->waitForNoSheet();
    EXPECT_EQ(edit.iconName(), "queue_music");
    type("folder_edit_name", "D");
    press("folder_edit_save");
    EXPECT_EQ(app->snackBars().currentText(), "A folder with this name already exists");
    // The refused save left the stored name alone, so the last folder is still "E".
    EXPECT_EQ(folders().back().name, "E");
    EXPECT_TRUE(app->scope.get(appRouterProvider).back());
    waitForNoEditView();

    for (const char* name : {"C", "D", "E"}) screen.toggleSelection(name);
    screen.deleteSelected();
    auto* question = app->sheets().topSheet();
    ASSERT_NE(question, nullptr);
    EXPECT_NE(findNamedWidget<Gtk::Widget>(*question, "confirm_ok"), nullptr);
    app->pressInSheet("confirm_ok");
    app->waitForNoSheet();
    // Compares the whole list, so it covers both the removal of the three and the order of the two
    // that remain.
    app->waitFor([&] { return screen.rowNames() == std::vector<std::string>{"A", "B"}; });
    EXPECT_TRUE(screen.selected().empty());
    // Deleting other folders must not touch the tags of a setlist in "A".
    EXPECT_EQ(stored(gig.uuid)->tags, std::vector<std::string>{"A"});

    app->setLook("es", false);
    app->waitFor([&] { return screen.rowNames().size() == 2u; });
    app->shoot("folder_management_es_light_wide");
    for (const char* name : {"A", "B"}) screen.toggleSelection(name);
    screen.deleteSelected();
    app->pressInSheet("confirm_ok");
    app->waitForNoSheet();
    app->waitFor([&] { return screen.bodyState() == "empty"; });
    app->setLook("it", true);
    app->shoot("folder_management_empty_it_dark_wide");
    // "Gig" and "Archived" both outlive the folders they were in.
    EXPECT_TRUE(app->setlists().size() == 2u);
}

TEST_F(FolderScreensTest, TheFolderMenuReordersFromTheTabAndTheEditScreenSpeaksItalian) {
    app->show(480, 860, "it", true);
    auto gig = app->create("Concerto", {.tags = {"Matrimoni"}});
    app->run([&](auto done) { app->store().createTag("Chiesa", "church", done); });
    // A folder without setlists has no chip, so "Chiesa" needs this member before the bar can show
    // two. The gig is then in both folders.
    app->run([&](auto done) { app->store().updateSetlistsForTag("Chiesa", {gig.uuid}, std::nullopt, done); });
    app->openTab();
    app->waitFor([&] { return chips().size() == 2u; });
    app->shoot("folders_bar_it_dark_narrow");
    bar().runMenuChoice("Chiesa", SetlistFolderBar::MenuChoice::reorder);
    auto& screen = waitForManagement();
    app->waitFor([&] { return screen.rowNames().size() == 2u; });
    // "Matrimoni" was made first and stands at index 0, so this puts "Chiesa" on top. The chips
    // take the same order, which is checked without leaving the management screen.
    screen.list()->moveRow(1, 0);
    app->waitFor([&] { return chips().front().first == "Chiesa"; });
    EXPECT_TRUE(app->scope.get(appRouterProvider).back());
    // Accepts a page that is gone as well as one that is still in the window but no longer shown.
    app->waitFor([&] { return management() == nullptr || !management()->get_mapped(); });

    press("folder_chip_create");
    auto& edit = waitForEditView();
    app->shoot("folder_edit_new_it_dark_narrow");
    press("folder_edit_empty_add");
    pickSetlists({0}, "folder_picker_it_dark_narrow");
    edit.removeSetlist(gig.uuid);
    EXPECT_EQ(edit.bodyState(), "list") << "the empty state waits 250 ms";
    // Moves the fixture's timers on instead of sleeping, so the 250 ms pass at once and the check
    // above cannot run late. The pending events then apply the change.
    app->timers.advance(std::chrono::milliseconds(250));
    pumpIdle();
    EXPECT_EQ(edit.bodyState(), "empty");
    app->shoot("folder_edit_empty_it_dark_narrow");
}

// Creating a folder offers the setlists of the current collection, editing one offers those of all
// collections. One setlist in each of two collections tells the cases apart: one row offered
// against two.
TEST_F(FolderScreensTest, CreateFolderOffersTheCurrentCollectionAndEditFolderEveryCollection) {
    app->show();
    auto& collections = app->scope.get(collectionRepositoryProvider);
    const Collection other = app->lib.await<Collection>([&](auto d) { collections.createCollection("Other", false, d); });
    auto home = app->create("Home gig");
    auto away = app->create("Away gig", {.tags = {"Travel"}, .collectionUuid = other.uuid()});
    app->openTab();
    waitForRows(1);
    EXPECT_TRUE(chips().empty()) << "a folder of another collection only has no chip";
    // Opens the picker, counts its rows and leaves with Escape, so nothing is added to the folder.
    // The button belongs to the empty state, so the edit screen must have no members when this is
    // called.
    auto offered = [&] {
        press("folder_edit_empty_add");
        auto& picker = app->waitForSheet<SelectionPickerView>("selection_picker");
        // Read before the sheet closes, as the picker is not to be used after that.
        const auto n = picker.source().visibleCount();
        app->sheets().handleEscape();
        app->waitForNoSheet();
        return n;
    };

    press("folder_chip_create");
    waitForEditView();
    EXPECT_EQ(offered(), 1u) << "only the current collection's setlist";
    EXPECT_TRUE(app->scope.get(appRouterProvider).back());
    waitForNoEditView();
    // The one folder is "Travel", which came with the away gig.
    EXPECT_EQ(folders().size(), 1u) << "leaving writes nothing";

    // Once the other collection is current, its setlist counts, and "Travel" gets the chip it
    // lacked before.
    app->lib.await<std::monostate>([&](auto d) { collections.setCurrentCollection(other.uuid(), d); });
    app->waitFor([&] { return chips() == std::vector<std::pair<std::string, int>>{{"Travel", 1}}; });
    bar().runMenuChoice("Travel", SetlistFolderBar::MenuChoice::edit);
    auto& edit = waitForEditView();
    EXPECT_EQ(edit.memberUuids(), std::vector<std::string>{away.uuid});
    // Takes out the only member and lets the 250 ms pass, because offered() needs the button of
    // the empty state.
    edit.removeSetlist(away.uuid);
    app->timers.advance(std::chrono::milliseconds(250));
    pumpIdle();
    EXPECT_EQ(offered(), 2u) << "every collection's setlists";
    press("folder_edit_save");
    waitForNoEditView();
    EXPECT_TRUE(stored(away.uuid)->tags.empty());
    EXPECT_TRUE(stored(home.uuid)->tags.empty());
}

}  // namespace
}  // namespace bramet::test
