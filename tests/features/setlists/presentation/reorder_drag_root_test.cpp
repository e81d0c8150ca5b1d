// Moving a row of a long list by its handle with the mouse, through the X
// server as a person does: held at the bottom edge the list scrolls by
// itself, and the row lands where the pointer is when it is let go. The setlist screen and the folder screen use
// the one list.

#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/presentation/widgets/reorderable_list.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/setlists/presentation/views/folder_management_view.hpp"
#include "features/setlists/presentation/views/setlist_detail_view.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "setlists_root_fixture.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

class ReorderDragRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
    }
};

Gtk::ScrolledWindow* scrollerOf(Gtk::Widget& widget) {
    GtkWidget* ancestor = gtk_widget_get_ancestor(widget.gobj(), GTK_TYPE_SCROLLED_WINDOW);
    return ancestor ? dynamic_cast<Gtk::ScrolledWindow*>(Glib::wrap(ancestor)) : nullptr;
}

bool atTheEnd(Gtk::ScrolledWindow& scroller) {
    auto adjustment = scroller.get_vadjustment();
    return adjustment->get_value() >= adjustment->get_upper() - adjustment->get_page_size() - 0.5;
}

// Turns the loop in real time (the edge scroll runs on the frame clock)
// until `done`, for at most `limit`.
bool holdUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        flushInput();
        if (done()) return true;
        g_usleep(5000);
    }
    return done();
}

// The drag handle inside a row (the list's own, whatever the screen names it).
Gtk::Widget* handleIn(Gtk::Widget& row) {
    if (row.get_style_context()->has_class("bramet-drag-handle")) return &row;
    if (auto* container = dynamic_cast<Gtk::Container*>(&row)) {
        for (auto* child : container->get_children()) {
            if (auto* found = handleIn(*child)) return found;
        }
    }
    return nullptr;
}

// Presses the handle of row `index`, takes it past the drag threshold and to
// `to` (screen), where the button stays down.
void grabHandle(ReorderableList& list, int index, ScreenPoint to) {
    auto* frame = list.frameAt(index);
    ASSERT_NE(frame, nullptr);
    auto* handle = handleIn(*frame);
    ASSERT_NE(handle, nullptr);
    const ScreenPoint from = screenCentreOf(*handle);
    ASSERT_TRUE(pressAt(*handle));
    for (int i = 1; i <= 12; ++i) {
        movePointerTo({from.x, from.y + (to.y - from.y) * i / 12});
        g_usleep(10000);
    }
}

// The bottom edge of the scroller, under the handle's column.
ScreenPoint bottomEdgeOf(Gtk::ScrolledWindow& scroller, ReorderableList& list, int index) {
    auto* handle = handleIn(*list.frameAt(index));
    const ScreenPoint column = screenCentreOf(*handle);
    const ScreenPoint edge = screenPointOf(scroller, 0, scroller.get_allocated_height() - 6);
    return {column.x, edge.y};
}

TEST_F(ReorderDragRootTest, TheFirstOfFortySongsHeldAtTheBottomEdgeLandsLast) {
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
    auto* scroller = scrollerOf(list);
    ASSERT_NE(scroller, nullptr);
    ASSERT_FALSE(atTheEnd(*scroller));

    grabHandle(list, 0, bottomEdgeOf(*scroller, list, 0));
    if (HasFatalFailure()) return;
    const bool scrolled = holdUntil([&] { return atTheEnd(*scroller); });
    app.shoot("drag_edge_480x860_light");
    releaseButton();
    ASSERT_TRUE(scrolled) << "the list never scrolled to its end under the held row";
    app.waitFor([&] { return app.items(setlist.uuid).back().scoreUuid == "song100"; });
    const auto items = app.items(setlist.uuid);
    ASSERT_EQ(items.size(), 40u);
    EXPECT_EQ(items.front().scoreUuid, "song101");
    EXPECT_EQ(items.back().scoreUuid, "song100");
}

// Only the rows near the screen are laid out in a long setlist: a row held
// at the edge travels into rows that were never on screen when it was taken,
// and lands under the pointer there, where the screen shows its place.
TEST_F(ReorderDragRootTest, TheFourthOfTwoHundredSongsTakenFarPastTheScreenLandsWhereItShows) {
    ShownSetlistsRoot app;
    std::vector<std::string> versions;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = "song" + std::to_string(1000 + i);
        versions.push_back(app.addSong(uuid, "Song " + std::to_string(i + 1), 180));
    }
    auto setlist = app.create("Long night");
    app.run([&](auto done) { app.store().addScoresToSetlist(setlist.uuid, versions, done); });
    const auto before = app.items(setlist.uuid);
    ASSERT_EQ(before.size(), 200u);
    app.show(480, 600);
    app.scope.get(appRouterProvider).go("/setlists/" + setlist.uuid);
    SetlistDetailView* view = nullptr;
    app.waitFor([&] {
        view = findNamedWidget<SetlistDetailView>(app.window, "setlist_detail_view");
        return view && view->get_mapped() && view->bodyState() == "list" && view->list().allRowsBuilt() &&
               view->list().rowCount() == 200;
    });
    auto& list = view->list();
    auto* scroller = scrollerOf(list);
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    const double page = adjustment->get_page_size();
    ASSERT_GT(adjustment->get_upper(), 10 * page) << "the setlist is many screens long";
    EXPECT_FALSE(list.frameAt(150)->get_mapped()) << "rows far off screen are not laid out";

    // Held at the bottom edge until three screens have gone by, then taken
    // up to the middle of the list, where the scrolling stops.
    grabHandle(list, 3, bottomEdgeOf(*scroller, list, 3));
    if (HasFatalFailure()) return;
    const bool scrolled = holdUntil([&] { return adjustment->get_value() >= 3 * page; });
    const ScreenPoint middle = screenPointOf(*scroller, scroller->get_allocated_width() - 30,
                                             scroller->get_allocated_height() / 2.0);
    const ScreenPoint column = screenCentreOf(*handleIn(*list.frameAt(3)));
    for (int i = 1; i <= 6; ++i) {
        movePointerTo({column.x, middle.y});
        g_usleep(20000);
    }
    const double stoppedAt = adjustment->get_value();
    holdUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_TRUE(scrolled) << "the list never scrolled under the held row";
    EXPECT_NEAR(adjustment->get_value(), stoppedAt, 1.0) << "away from the edge the list stays still";
    EXPECT_FALSE(list.frameAt(0)->get_mapped()) << "the rows the drag left behind are not laid out";
    // The entry shown just above the held row: the drop goes right after it.
    std::string above;
    double aboveY = -1e9;
    for (int i = 0; i < list.rowCount(); ++i) {
        auto* frame = list.frameAt(i);
        if (i == 3 || !frame->get_mapped()) continue;
        const double y = screenCentreOf(*frame).y;
        if (y < middle.y && y > aboveY) {
            aboveY = y;
            above = frame->get_name().substr(std::string("dismiss_").size());
        }
    }
    ASSERT_FALSE(above.empty());
    app.shoot("drag_far_480x600_light");
    releaseButton();

    std::vector<std::optional<std::string>> expected;
    for (const auto& item : before) {
        if (item.uuid == before[3].uuid) continue;
        expected.push_back(item.scoreUuid);
        if (item.uuid == above) expected.push_back(before[3].scoreUuid);
    }
    ASSERT_EQ(expected.size(), 200u);
    const auto landed = std::find(expected.begin(), expected.end(), before[3].scoreUuid) - expected.begin();
    EXPECT_GT(landed, 3 * page / list.frameAt(4)->get_allocated_height()) << "past the rows the screen showed";
    auto order = [&] {
        std::vector<std::optional<std::string>> out;
        for (const auto& item : app.items(setlist.uuid)) out.push_back(item.scoreUuid);
        return out;
    };
    app.waitFor([&] { return order() == expected; });
    EXPECT_EQ(order(), expected);
}

TEST_F(ReorderDragRootTest, TheFirstOfThirtyFoldersHeldAtTheBottomEdgeLandsLast) {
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
    auto* scroller = scrollerOf(list);
    ASSERT_NE(scroller, nullptr);
    auto folders = [&] {
        return app.db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readTags(s); }).get();
    };

    // Held at the bottom edge, the new first row goes to the end.
    const std::string first = folders().front().name;
    app.waitFor([&] { return list.allRowsBuilt() && list.rowCount() == 30; });
    grabHandle(list, 0, bottomEdgeOf(*scroller, list, 0));
    if (HasFatalFailure()) return;
    const bool scrolled = holdUntil([&] { return atTheEnd(*scroller); });
    app.shoot("folder_drag_edge_480x860_dark");
    releaseButton();
    ASSERT_TRUE(scrolled);
    app.waitFor([&] { return folders().back().name == first; });
    EXPECT_EQ(folders().size(), 30u);
}

}  // namespace
}  // namespace bramet::test
