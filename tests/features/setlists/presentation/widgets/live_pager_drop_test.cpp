// A page live mode's pager lets go of is torn down after the frame that
// shows the step, not between the step and that frame (a song page's viewer
// takes a good part of a frame to go), and it does go: none is kept.

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <map>
#include <set>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet::test {
namespace {

// A pager of labels in a shown window, knowing which pages still exist and
// which existed when the latest frame was painted.
struct DroppedPagesStage {
    Gtk::Window window;
    LivePager* pager = nullptr;
    std::set<int> alive;
    std::set<int> aliveAtPaint;
    int paints = 0;
    gulong paintHandler = 0;

    DroppedPagesStage(int count, int initial) {
        window.set_default_size(400, 600);
        window.show();
        // Connected before the pager's own: it sees the pages as the frame was painted.
        paintHandler = g_signal_connect_swapped(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint",
                                                G_CALLBACK(+[](DroppedPagesStage* self) {
                                                    ++self->paints;
                                                    self->aliveAtPaint = self->alive;
                                                }),
                                                this);
        pager = Gtk::make_managed<LivePager>(
            LivePager::Inputs{.build =
                                  [this](int index) -> Gtk::Widget* {
                                      auto* page = Gtk::make_managed<Gtk::Label>("Page " + std::to_string(index));
                                      alive.insert(index);
                                      watched[page] = index;
                                      g_object_weak_ref(G_OBJECT(page->gobj()), &DroppedPagesStage::gone, this);
                                      return page;
                                  }},
            count, initial);
        window.add(*pager);
        pager->show();
    }
    ~DroppedPagesStage() {
        g_signal_handler_disconnect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), paintHandler);
        for (auto& [object, index] : watched) g_object_weak_unref(G_OBJECT(object->gobj()), &DroppedPagesStage::gone, this);
    }

    static void gone(gpointer self, GObject* object) {
        auto* stage = static_cast<DroppedPagesStage*>(self);
        for (auto it = stage->watched.begin(); it != stage->watched.end(); ++it) {
            if (G_OBJECT(it->first->gobj()) != object) continue;
            stage->alive.erase(it->second);
            stage->watched.erase(it);
            return;
        }
    }
    bool nextFrame() {
        const int since = paints;
        gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
        return pumpMainContextUntil(nullptr, [&] { return paints > since; }, 5);
    }
    bool settled() {
        return pumpMainContextUntil(nullptr, [&] { return pager->neighboursBuilt(); }, 5);
    }

    std::map<Gtk::Widget*, int> watched;
};

TEST(LivePagerDropTest, APageAStepLeavesGoesAfterTheFrameThatShowsTheStep) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        int from;
        int to;
        std::set<int> dropped;
    };
    // A step (animations are off in tests: it lands at once), and a jump
    // far away that leaves every page behind.
    const Case cases[] = {{"step", 1, 2, {0}}, {"jump", 1, 5, {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DroppedPagesStage stage(6, c.from);
        ASSERT_TRUE(stage.settled());
        ASSERT_TRUE(stage.nextFrame());
        if (c.to == c.from + 1) {
            stage.pager->animateTo(c.to);
        } else {
            stage.pager->jumpTo(c.to);
        }
        ASSERT_EQ(stage.pager->page(), c.to);
        for (int index : c.dropped) EXPECT_FALSE(stage.pager->pages().contains(index)) << index;
        ASSERT_TRUE(stage.nextFrame());
        for (int index : c.dropped) {
            EXPECT_TRUE(stage.aliveAtPaint.contains(index)) << "page " << index << " was torn down before the frame";
        }
        const bool swept = pumpMainContextUntil(nullptr, [&] {
            for (int index : c.dropped) {
                if (stage.alive.contains(index)) return false;
            }
            return true;
        }, 5);
        EXPECT_TRUE(swept) << "a dropped page was kept";
        ASSERT_TRUE(stage.settled());
        for (const auto& [index, widget] : stage.pager->pages()) EXPECT_TRUE(stage.alive.contains(index)) << index;
    }
}

}  // namespace
}  // namespace bramet::test
