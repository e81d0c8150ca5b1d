/*
 * Keeps one tap handler per widget as GObject data and finds it by walking up the parents, so the
 * nearest holder wins.
 */
#include "features/song/presentation/chord_tap_scope.hpp"

#include <gtkmm/widget.h>

namespace bramet {

namespace {

constexpr const char* kKey = "bramet-chord-tap-scope";

void freeHandler(gpointer data) { delete static_cast<ChordTapScope::Handler*>(data); }

}  // namespace

void ChordTapScope::attach(Gtk::Widget& holder, Handler handler) {
    auto* object = G_OBJECT(holder.gobj());
    if (!handler) {
        g_object_set_data_full(object, kKey, nullptr, nullptr);
        return;
    }
    // Replacing the data or destroying the holder runs freeHandler, so a pointer from of() must
    // not be kept beyond that.
    g_object_set_data_full(object, kKey, new Handler(std::move(handler)), &freeHandler);
}

const ChordTapScope::Handler* ChordTapScope::of(const Gtk::Widget& widget) {
    for (auto* w = const_cast<GtkWidget*>(widget.gobj()); w; w = gtk_widget_get_parent(w)) {
        if (auto* data = g_object_get_data(G_OBJECT(w), kKey)) return static_cast<const Handler*>(data);
    }
    return nullptr;
}

}  // namespace bramet
