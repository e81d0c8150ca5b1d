// A live pager of labels in a shown window for the pager's tests: it counts the
// frames painted, the pages built and the pages still alive, and keeps what
// was built and alive when the latest frame was painted.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet::test {

struct LivePagerStage {
    Gtk::Window window;
    LivePager* pager = nullptr;
    std::vector<int> built;
    std::set<int> alive;
    int paints = 0;
    // What was built and what was alive when the latest frame was painted.
    std::size_t builtAtPaint = 0;
    std::set<int> aliveAtPaint;
    gulong paintHandler = 0;
    std::map<Gtk::Widget*, int> watched;

    LivePagerStage(int count, int initial) {
        window.set_default_size(400, 600);
        window.show();
        // Connected before the pager's own: it sees the frame as it was painted.
        paintHandler = g_signal_connect_swapped(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint",
                                                G_CALLBACK(+[](LivePagerStage* self) {
                                                    ++self->paints;
                                                    self->builtAtPaint = self->built.size();
                                                    self->aliveAtPaint = self->alive;
                                                }),
                                                this);
        pager = Gtk::make_managed<LivePager>(
            LivePager::Inputs{.build =
                                  [this](int index) -> Gtk::Widget* {
                                      auto* page = Gtk::make_managed<Gtk::Label>("Page " + std::to_string(index));
                                      built.push_back(index);
                                      alive.insert(index);
                                      watched[page] = index;
                                      g_object_weak_ref(G_OBJECT(page->gobj()), &LivePagerStage::gone, this);
                                      return page;
                                  }},
            count, initial);
        window.add(*pager);
        pager->show();
    }
    ~LivePagerStage() {
        g_signal_handler_disconnect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), paintHandler);
        for (auto& [object, index] : watched) g_object_weak_unref(G_OBJECT(object->gobj()), &LivePagerStage::gone, this);
    }
    LivePagerStage(const LivePagerStage&) = delete;
    LivePagerStage& operator=(const LivePagerStage&) = delete;

    static void gone(gpointer self, GObject* object) {
        auto* stage = static_cast<LivePagerStage*>(self);
        for (auto it = stage->watched.begin(); it != stage->watched.end(); ++it) {
            if (G_OBJECT(it->first->gobj()) != object) continue;
            stage->alive.erase(it->second);
            stage->watched.erase(it);
            return;
        }
    }

    std::set<int> pages() const {
        std::set<int> out;
        for (const auto& [index, widget] : pager->pages()) out.insert(index);
        return out;
    }
    // Pumps until a frame is painted after now.
    bool nextFrame() {
        const int since = paints;
        gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
        return pumpMainContextUntil(nullptr, [&] { return paints > since; }, 5);
    }
    bool settled() {
        return pumpMainContextUntil(nullptr, [&] { return pager->neighboursBuilt(); }, 5);
    }
};

}  // namespace bramet::test
