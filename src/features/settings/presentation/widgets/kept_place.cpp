#include "features/settings/presentation/widgets/kept_place.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/container.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/focus_in_place.hpp"

namespace bramet {

namespace {

void walk(Gtk::Widget& widget, const std::function<void(Gtk::Widget&)>& visit) {
    visit(widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) walk(*child, visit);
    }
}

// Names a widget has only from its type ("GtkBox", "gtkmm__GtkButton") or a
// part every row shares ("tile") do not tell one control from another.
bool telling(const std::string& name) {
    return !name.empty() && name != "tile" && name.rfind("Gtk", 0) != 0 && name.rfind("gtkmm__", 0) != 0;
}

int countNamed(Gtk::Widget& body, const std::string& name) {
    int count = 0;
    walk(body, [&](Gtk::Widget& w) { count += w.get_name() == name ? 1 : 0; });
    return count;
}

Gtk::Widget* findNamed(Gtk::Widget& body, const std::string& name) {
    Gtk::Widget* found = nullptr;
    walk(body, [&](Gtk::Widget& w) {
        if (!found && w.get_name() == name) found = &w;
    });
    return found;
}

int indexIn(Gtk::Widget& child) {
    auto* parent = dynamic_cast<Gtk::Container*>(child.get_parent());
    if (!parent) return -1;
    const auto children = parent->get_children();
    const auto at = std::find(children.begin(), children.end(), &child);
    return at == children.end() ? -1 : static_cast<int>(at - children.begin());
}

std::vector<Gtk::ScrolledWindow*> scrollers(Gtk::Widget& body) {
    std::vector<Gtk::ScrolledWindow*> out;
    walk(body, [&](Gtk::Widget& w) {
        if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(&w)) out.push_back(s);
    });
    return out;
}

// Sets the offset as soon as the list's size allows it, and once more at its
// first frame; then lets go, so a later resize does not pull the list back.
void scrollWhenSized(Gtk::ScrolledWindow& scroller, double offset) {
    auto adjustment = scroller.get_vadjustment();
    auto connections = std::make_shared<std::vector<sigc::connection>>();
    auto apply = [adjustment, offset] {
        const double top = std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
        adjustment->set_value(std::min(offset, top));
    };
    apply();
    connections->push_back(adjustment->signal_changed().connect(apply));
    connections->push_back(scroller.signal_draw().connect(
        [apply, connections](const Cairo::RefPtr<Cairo::Context>&) {
            apply();
            for (auto& c : *connections) c.disconnect();
            return false;
        },
        false));
}

}  // namespace

KeptPlace KeptPlace::of(Gtk::Widget& body) {
    KeptPlace place;
    for (auto* scroller : scrollers(body)) place._scrolls.push_back(scroller->get_vadjustment()->get_value());
    auto* window = dynamic_cast<Gtk::Window*>(body.get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    if (!focus || (focus != &body && !focus->is_ancestor(body))) return place;
    std::vector<int> path;
    for (Gtk::Widget* at = focus; at; at = at->get_parent()) {
        const std::string name = at->get_name();
        if (telling(name) && countNamed(body, name) == 1) {
            place._anchor = name;
            std::reverse(path.begin(), path.end());
            place._path = std::move(path);
            return place;
        }
        if (at == &body) break;
        path.push_back(indexIn(*at));
    }
    return place;
}

void KeptPlace::restore(Gtk::Widget& body) const {
    // The focus goes to a row that is not placed yet: it must not scroll its
    // list; the offsets are put back once the rows have their sizes.
    restoreFocus(body);
    const auto lists = scrollers(body);
    for (std::size_t i = 0; i < lists.size() && i < _scrolls.size(); ++i) {
        scrollWhenSized(*lists[i], _scrolls[i]);
    }
}

void KeptPlace::restoreFocus(Gtk::Widget& body) const {
    if (_anchor.empty()) return;
    Gtk::Widget* anchor = findNamed(body, _anchor);
    if (!anchor) return;
    Gtk::Widget* at = anchor;
    for (int index : _path) {
        auto* container = dynamic_cast<Gtk::Container*>(at);
        const auto children = container ? container->get_children() : std::vector<Gtk::Widget*>{};
        if (index < 0 || index >= static_cast<int>(children.size())) {
            at = nullptr;
            break;
        }
        at = children[static_cast<std::size_t>(index)];
    }
    // A row that changed shape keeps the focus on its first control.
    if (!at || !at->get_can_focus()) {
        at = nullptr;
        walk(*anchor, [&](Gtk::Widget& w) {
            if (!at && w.get_can_focus() && w.is_sensitive()) at = &w;
        });
    }
    if (at) grabFocusInPlace(*at);
}

}  // namespace bramet
