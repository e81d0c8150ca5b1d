// A long list's first rows and the rows it keeps between two calls of setRows.

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <string>
#include <vector>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/reorderable_list.hpp"

namespace bramet {
namespace {

// Sixty rows of `rowHeight` pixels, keyed "k0"..."k59", in a scrolled window
// 300 by 400; the owner keeps every row the list still holds, as a screen
// does whose entries did not change.
struct KeptRowsScene {
    explicit KeptRowsScene(int rowHeight) : height(rowHeight) {
        for (int i = 0; i < 60; ++i) keys.push_back("k" + std::to_string(i));
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_size_request(300, 400);
        scroller.add(list);
        window.add(scroller);
        window.show_all();
        test::settle();
    }
    ~KeptRowsScene() { window.remove(); }

    void setRows() {
        list.setRows(static_cast<int>(keys.size()), [this](int i) {
            ReorderableList::Row row;
            row.key = keys[static_cast<std::size_t>(i)];
            if (list.holdsRow(row.key)) return row;
            ++built;
            auto* label = Gtk::make_managed<Gtk::Label>(row.key);
            label->set_size_request(-1, height);
            row.widget = label;
            return row;
        });
    }
    // The bottom of the last row built, in the list.
    int builtBottom() {
        auto* last = list.frameAt(list.rowCount() - 1);
        int x = 0;
        int y = 0;
        last->translate_coordinates(list, 0, 0, x, y);
        return y + last->get_allocated_height();
    }

    int height;
    std::vector<std::string> keys;
    int built = 0;
    ReorderableList list{[](int, int) {}};
    Gtk::ScrolledWindow scroller;
    Gtk::OffscreenWindow window;
};

TEST(ReorderableListFirstRowsTest, TheFirstRowsFillWhatShowsAndTheRestComeWhenIdle) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        int rowHeight;
        int mostFirst;  // rows the first call may build at most
    };
    for (const Case c : {Case{50, 9}, Case{90, 5}, Case{12, 35}}) {
        SCOPED_TRACE("rows of " + std::to_string(c.rowHeight));
        KeptRowsScene scene(c.rowHeight);
        scene.setRows();
        const int first = scene.list.rowCount();
        EXPECT_LE(first, c.mostFirst) << "rows below what shows wait for an idle";
        scene.window.check_resize();
        EXPECT_GE(scene.builtBottom(), 400) << "what shows is filled at once";
        test::settle();
        EXPECT_TRUE(scene.list.allRowsBuilt());
        EXPECT_EQ(scene.list.rowCount(), 60);
        EXPECT_EQ(scene.built, 60);
    }
}

TEST(ReorderableListFirstRowsTest, ACallBeforeTheLastOneFinishedKeepsTheRowsItHadNotComeTo) {
    BRAMET_REQUIRE_GTK();
    KeptRowsScene scene(50);
    scene.setRows();
    test::settle();
    std::map<std::string, Gtk::Widget*> frames;
    for (int i = 0; i < scene.list.rowCount(); ++i) {
        frames[scene.keys[static_cast<std::size_t>(i)]] = scene.list.frameAt(i);
    }
    scene.built = 0;
    // A drop shows at once; the store's answer comes before the rows below
    // the screen were placed again, with two rows swapped since.
    scene.setRows();
    ASSERT_FALSE(scene.list.allRowsBuilt()) << "the second call's rows are still coming";
    std::swap(scene.keys[1], scene.keys[2]);
    scene.setRows();
    test::settle();
    ASSERT_TRUE(scene.list.allRowsBuilt());
    EXPECT_EQ(scene.built, 0) << "every row was shown and kept";
    ASSERT_EQ(scene.list.rowCount(), 60);
    for (int i = 0; i < 60; ++i) {
        const auto& key = scene.keys[static_cast<std::size_t>(i)];
        EXPECT_EQ(scene.list.frameAt(i), frames[key]) << key << " keeps its row at place " << i;
    }
    int y1 = 0;
    int y2 = 0;
    int x = 0;
    scene.list.frameAt(1)->translate_coordinates(scene.list, 0, 0, x, y1);
    scene.list.frameAt(2)->translate_coordinates(scene.list, 0, 0, x, y2);
    EXPECT_EQ(scene.list.frameAt(1)->get_name(), "dismiss_k2");
    EXPECT_LT(y1, y2) << "shown in the new order";
}

}  // namespace
}  // namespace bramet
