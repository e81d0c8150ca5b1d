// Building a set by mouse and keyboard on the real root, through the X
// server: a held press selects a row (it does not start the show), Alt+Down
// moves the focused row and keeps the focus on it, the add-songs sheet says
// which songs are in the set already, and Create opens the new setlist.

#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>

#include <memory>
#include <string>
#include <vector>

#include "core/presentation/widgets/reorderable_list.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "features/setlists/presentation/views/create_setlist_sheet.hpp"
#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"
#include "features/setlists/presentation/views/setlist_detail_view.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "setlists_root_fixture.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

class SetBuildingRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
        app = std::make_unique<ShownSetlistsRoot>();
        app->addSong("a", "Alpha", 180);
        app->addSong("b", "Bravo", 200);
        app->addSong("c", "Charlie", 210);
        app->addSong("d", "Delta", 190);
    }

    // The Setlists tab, then the setlist's row, by clicks.
    SetlistDetailView& open(const std::string& uuid) {
        app->show(480, 860);
        Gtk::Widget* tab = findNamedWidget<Gtk::Widget>(app->window, "nav_setlists");
        EXPECT_TRUE(tab && clickAt(*tab));
        SetlistListItem* row = nullptr;
        app->waitFor([&] {
            row = findNamedWidget<SetlistListItem>(app->window, "setlist_row_" + uuid);
            return row && row->get_mapped();
        });
        EXPECT_TRUE(clickAt(*row));
        return waitForDetail(uuid);
    }
    SetlistDetailView& waitForDetail(const std::string& uuid) {
        SetlistDetailView* view = nullptr;
        app->waitFor([&] {
            view = findNamedWidget<SetlistDetailView>(app->window, "setlist_detail_view");
            return view && view->get_mapped() && view->bodyState() != "loading" &&
                   app->location() == "/setlists/" + uuid;
        });
        return *view;
    }
    std::vector<std::string> order(const std::string& uuid) {
        std::vector<std::string> out;
        for (const auto& item : app->items(uuid)) out.push_back(item.scoreUuid.value_or("|"));
        return out;
    }

    // Made once GTK is up: a filtered run may start with this fixture.
    std::unique_ptr<ShownSetlistsRoot> app;
};

TEST_F(SetBuildingRootTest, AHeldPressSelectsARowAndAltDownKeepsTheFocusOnTheMovedRow) {
    auto setlist = app->create("Friday");
    app->run([&](auto done) { app->store().addScoresToSetlist(setlist.uuid, {"a", "b", "c", "d"}, done); });
    auto& view = open(setlist.uuid);
    app->waitFor([&] { return view.list().allRowsBuilt() && view.list().rowCount() == 4; });

    // A long mouse press on Bravo's row selects it; the show does not start.
    auto* bravo = view.list().frameAt(1);
    ASSERT_NE(bravo, nullptr);
    ASSERT_TRUE(longPressAt(*bravo, 900));
    app->waitFor([&] { return !view.selected().empty(); });
    EXPECT_EQ(app->location(), "/setlists/" + setlist.uuid) << "a held press opened the song";
    ASSERT_EQ(view.selected().size(), 1u);
    app->shoot("set_building_long_press_480x860_light");
    // A second held press, on Charlie, adds it to the selection.
    ASSERT_TRUE(longPressAt(*view.list().frameAt(2), 900));
    app->waitFor([&] { return view.selected().size() == 2u; });
    EXPECT_EQ(app->location(), "/setlists/" + setlist.uuid);
    pressKey(GDK_KEY_Escape);
    app->waitFor([&] { return view.selected().empty(); });

    // Alt+Down twice on Alpha: it goes down two places, keeping the focus.
    focusWindowOf(view);
    view.list().frameAt(0)->grab_focus();
    pressKey(GDK_KEY_Down, GDK_MOD1_MASK);
    app->waitFor([&] { return order(setlist.uuid) == std::vector<std::string>{"b", "a", "c", "d"}; });
    app->waitFor([&] {
        auto* moved = view.list().frameAt(1);
        return moved && moved->is_focus() && view.list().allRowsBuilt();
    });
    pressKey(GDK_KEY_Down, GDK_MOD1_MASK);
    app->waitFor([&] { return order(setlist.uuid) == std::vector<std::string>{"b", "c", "a", "d"}; });
    app->waitFor([&] {
        auto* moved = view.list().frameAt(2);
        return moved && moved->is_focus();
    });
    EXPECT_EQ(view.list().frameAt(2)->get_name(), "dismiss_" + app->items(setlist.uuid)[2].uuid);
}

TEST_F(SetBuildingRootTest, TheAddSongsSheetMarksTheSongsInTheSetAndCreateOpensTheNewSetlist) {
    auto setlist = app->create("Friday");
    app->run([&](auto done) { app->store().addScoresToSetlist(setlist.uuid, {"b"}, done); });
    auto& view = open(setlist.uuid);
    auto* add = findNamedWidget<Gtk::Widget>(view, "setlist_detail_add_songs");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(clickAt(*add));
    auto& sheet = app->waitForSheet<SetlistAddSongsSheet>("setlist_add_songs_sheet");
    app->waitFor([&] { return sheet.picker() != nullptr; });
    auto& source = sheet.picker()->source();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < source.visibleCount(); ++i) names.push_back(source.rowName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Bravo \u00b7 In the setlist", "Charlie", "Delta"}));
    app->shoot("set_building_add_songs_marked_480x860_light");
    pressKey(GDK_KEY_Escape);
    app->waitForNoSheet();

    // A new setlist from the list's create button opens at once.
    app->scope.get(appRouterProvider).back();
    app->waitFor([&] { return app->location() == "/setlists"; });
    Gtk::Widget* create = nullptr;
    app->waitFor([&] {
        create = findNamedWidget<Gtk::Widget>(app->window, "setlists_create");
        return create && create->get_mapped();
    });
    ASSERT_TRUE(clickAt(*create));
    app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
    auto* name = app->topSheet<Gtk::Widget>("create_setlist_name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(clickAt(*name));
    typeText("Saturday");
    auto* confirm = app->topSheet<Gtk::Widget>("create_setlist_create");
    ASSERT_NE(confirm, nullptr);
    app->waitFor([&] { return confirm->is_sensitive(); });
    ASSERT_TRUE(clickAt(*confirm));
    app->waitForNoSheet();
    app->waitFor([&] { return app->setlists().size() == 2u; });
    std::string made;
    for (const auto& s : app->setlists()) {
        if (s.name == "Saturday") made = s.uuid;
    }
    ASSERT_FALSE(made.empty());
    waitForDetail(made);
    app->shoot("set_building_created_opens_480x860_light");
}

}  // namespace
}  // namespace bramet::test
