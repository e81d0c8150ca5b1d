// The wheel while a row is held by its handle, through the X server as a
// person does it: the list scrolls under the held row, the drop place
// follows each step, and the row lands where the pointer is when it is let
// go, on the setlist screen and on the folder screen.

#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/presentation/widgets/reorderable_list.hpp"
#include "features/setlists/presentation/views/folder_management_view.hpp"
#include "features/setlists/presentation/views/setlist_detail_view.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "setlists_root_fixture.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

class ReorderWheelRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
    }
};

Gtk::ScrolledWindow* wheelScrollerOf(Gtk::Widget& widget) {
    GtkWidget* ancestor = gtk_widget_get_ancestor(widget.gobj(), GTK_TYPE_SCROLLED_WINDOW);
    return ancestor ? dynamic_cast<Gtk::ScrolledWindow*>(Glib::wrap(ancestor)) : nullptr;
}

Gtk::Widget* wheelHandleIn(Gtk::Widget& row) {
    if (row.get_style_context()->has_class("bramet-drag-handle")) return &row;
    if (auto* container = dynamic_cast<Gtk::Container*>(&row)) {
        for (auto* child : container->get_children()) {
            if (auto* found = wheelHandleIn(*child)) return found;
        }
    }
    return nullptr;
}

// Turns the loop in real time for `ms`.
void turnFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        flushInput();
        g_usleep(5000);
    }
}

// The index of the list row the pointer is over (rows counted from the top).
int rowUnder(ReorderableList& list, ScreenPoint point) {
    for (int i = 0; i < list.rowCount(); ++i) {
        auto* frame = list.frameAt(i);
        const ScreenPoint top = screenPointOf(*frame, 0, 0);
        if (point.y >= top.y && point.y < top.y + frame->get_allocated_height()) return i;
    }
    return -1;
}

// Holds the first row's handle in the middle of the scroller (away from the
// edges, where the list scrolls by itself), turns the wheel down `clicks`
// steps with the button still held, calls `whileHeld` and lets go. Gives how
// far the list scrolled while held.
double dragFirstRowWithTheWheel(ReorderableList& list, Gtk::ScrolledWindow& scroller, int clicks,
                                const std::function<void()>& whileHeld) {
    auto* handle = wheelHandleIn(*list.frameAt(0));
    EXPECT_NE(handle, nullptr);
    if (!handle) return 0;
    const ScreenPoint from = screenCentreOf(*handle);
    const ScreenPoint middle = screenPointOf(scroller, 0, scroller.get_allocated_height() / 2.0);
    const ScreenPoint to{from.x, middle.y};
    EXPECT_TRUE(pressAt(*handle));
    for (int i = 1; i <= 12; ++i) {
        movePointerTo({from.x, from.y + (to.y - from.y) * i / 12});
        g_usleep(10000);
    }
    turnFor(200);
    const double before = scroller.get_vadjustment()->get_value();
    for (int i = 0; i < clicks; ++i) {
        scrollHere(1);
        turnFor(40);
    }
    turnFor(200);
    const double scrolled = scroller.get_vadjustment()->get_value() - before;
    whileHeld();
    releaseButton();
    flushInput();
    return scrolled;
}

TEST_F(ReorderWheelRootTest, TheWheelScrollsASetlistUnderAHeldSongAndItLandsUnderThePointer) {
    ShownSetlistsRoot app;
    std::vector<std::string> versions;
    for (int i = 0; i < 40; ++i) {
        const std::string uuid = "song" + std::to_string(100 + i);
        versions.push_back(app.addSong(uuid, "Song " + std::to_string(i + 1), 180));
    }
    auto setlist = app.create("Long night");
    app.run([&](auto done) { app.store().addScoresToSetlist(setlist.uuid, versions, done); });
    app.show(480, 860);
    auto* tab = findNamedWidget<Gtk::Widget>(app.window, "nav_setlists");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(clickAt(*tab));
    SetlistListItem* row = nullptr;
    app.waitFor([&] {
        row = findNamedWidget<SetlistListItem>(app.window, "setlist_row_" + setlist.uuid);
        return row && row->get_mapped();
    });
    ASSERT_TRUE(clickAt(*row));
    SetlistDetailView* view = nullptr;
    app.waitFor([&] {
        view = findNamedWidget<SetlistDetailView>(app.window, "setlist_detail_view");
        return view && view->get_mapped() && view->bodyState() != "loading" && view->list().allRowsBuilt() &&
               view->list().rowCount() == 40;
    });
    auto& list = view->list();
    auto* scroller = wheelScrollerOf(list);
    ASSERT_NE(scroller, nullptr);
    const ScreenPoint middle = screenPointOf(*scroller, 0, scroller->get_allocated_height() / 2.0);
    const int underAtRest = rowUnder(list, {screenCentreOf(*scroller).x, middle.y});
    ASSERT_GT(underAtRest, 0);

    const double scrolled =
        dragFirstRowWithTheWheel(list, *scroller, 6, [&] { app.shoot("drag_wheel_480x860_light"); });
    EXPECT_GT(scrolled, 200) << "the wheel never scrolled the list under the held song";
    app.waitFor([&] { return app.items(setlist.uuid).front().scoreUuid != "song100"; });
    const auto items = app.items(setlist.uuid);
    ASSERT_EQ(items.size(), 40u);
    int landed = -1;
    for (int i = 0; i < 40; ++i) {
        if (items[static_cast<std::size_t>(i)].scoreUuid == "song100") landed = i;
    }
    // Without the wheel it would land near the middle row; the rows the
    // wheel brought under the pointer count too.
    EXPECT_GT(landed, underAtRest + 2) << "the drop place did not follow the scroll";
}

TEST_F(ReorderWheelRootTest, TheWheelScrollsTheFoldersUnderAHeldFolder) {
    ShownSetlistsRoot app;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "Folder " + std::to_string(10 + i);
        app.run([&](auto done) { app.store().createTag(name, "music_note", done); });
    }
    app.show(480, 860, "en", true);
    app.scope.get(appRouterProvider).go("/settings/folders");
    FolderManagementView* screen = nullptr;
    app.waitFor([&] {
        screen = findNamedWidget<FolderManagementView>(app.window, "folder_management_view");
        return screen && screen->get_mapped() && screen->bodyState() == "list" && screen->list() &&
               screen->list()->allRowsBuilt() && screen->list()->rowCount() == 30;
    });
    auto& list = *screen->list();
    auto* scroller = wheelScrollerOf(list);
    ASSERT_NE(scroller, nullptr);
    auto folders = [&] {
        return app.db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readTags(s); }).get();
    };
    const std::string first = folders().front().name;
    const double scrolled =
        dragFirstRowWithTheWheel(list, *scroller, 6, [&] { app.shoot("folder_drag_wheel_480x860_dark"); });
    EXPECT_GT(scrolled, 200) << "the wheel never scrolled the folders under the held one";
    app.waitFor([&] { return folders().front().name != first; });
    const auto after = folders();
    int landed = -1;
    for (int i = 0; i < static_cast<int>(after.size()); ++i) {
        if (after[static_cast<std::size_t>(i)].name == first) landed = i;
    }
    EXPECT_GT(landed, 8) << "the drop place did not follow the scroll";
}

}  // namespace
}  // namespace bramet::test
