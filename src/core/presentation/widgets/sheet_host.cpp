#include "core/presentation/widgets/sheet_host.hpp"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/focus_in_place.hpp"
#include "core/presentation/widgets/scroll_motion.hpp"

namespace bramet {

namespace {
constexpr std::int64_t kRiseUs = 250'000;
constexpr std::int64_t kFallUs = 200'000;
// A drag that pulls the sheet down by a quarter of its height, or flings it
// faster than this (px/s), closes it; a shorter one lets it spring back.
constexpr double kDismissShare = 0.25;
constexpr double kDismissVelocity = 700;

bool animationsOn(Gtk::Widget& widget) {
    gboolean enabled = TRUE;
    g_object_get(gtk_widget_get_settings(widget.gobj()), "gtk-enable-animations", &enabled, nullptr);
    return enabled && widget.get_mapped();
}
}  // namespace

struct SheetHost::Entry {
    unsigned id = 0;
    SheetOptions options;
    std::weak_ptr<SheetHandle> handle;
    std::unique_ptr<Gtk::EventBox> scrim;
    std::unique_ptr<Gtk::EventBox> sheet;
    Glib::RefPtr<Gtk::GestureDrag> drag;
    double progress = 0;  // 0 below the window .. 1 fully up
    double dragOffset = 0;
    bool closing = false;
    std::optional<ScrollMotion> motion;
    GtkWidget* previousFocus = nullptr;  // weak: cleared by GObject when it dies
    std::int64_t lastDragUs = 0;
    double lastDragY = 0;
    double dragVelocity = 0;

    ~Entry() {
        if (previousFocus) g_object_remove_weak_pointer(G_OBJECT(previousFocus), reinterpret_cast<gpointer*>(&previousFocus));
    }
};

gboolean sheetHostKeyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) {
    return static_cast<SheetHost*>(self)->onCapturedKey(keyval, state) ? TRUE : FALSE;
}

SheetHost::SheetHost() {
    set_name("sheet_host");
    installComponentCss(*this);
    // The overlay needs a main child; the sheets and their scrims lie over it.
    auto* base = Gtk::make_managed<Gtk::Box>();
    _base = base;
    add(*base);
    base->show();
    set_no_show_all(true);
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { installKeyCapture(); });
}

SheetHost::~SheetHost() {
    *_alive = false;
    if (_keyCapture) g_object_unref(_keyCapture);
    if (_grabbed) gtk_grab_remove(GTK_WIDGET(gobj()));
    if (_tickId) remove_tick_callback(_tickId);
    for (auto& e : _entries) {
        // The results are owed: a host going away counts as a dismissal.
        if (auto h = e->handle.lock()) h->dismiss();
    }
    _entries.clear();
}

void SheetHost::installKeyCapture() {
    auto* toplevel = GTK_WIDGET(get_toplevel()->gobj());
    if (!GTK_IS_WINDOW(toplevel) || toplevel == _captureWindow) return;
    if (_keyCapture) g_object_unref(_keyCapture);
    _captureWindow = toplevel;
    // Capture phase on the window: Esc and Tab reach the sheet before any
    // key handler of the window or the pages under it.
    _keyCapture = gtk_event_controller_key_new(toplevel);
    gtk_event_controller_set_propagation_phase(_keyCapture, GTK_PHASE_CAPTURE);
    g_signal_connect(_keyCapture, "key-pressed", G_CALLBACK(sheetHostKeyPressed), this);
}

std::function<void()> SheetHost::open(Gtk::Widget& content, const SheetOptions& options,
                                      std::weak_ptr<SheetHandle> handle) {
    auto locked = handle.lock();
    if (!locked || !locked->isOpen()) {
        // Closed while it was being built: nothing to show. The content is ours to drop.
        if (!content.get_parent()) delete &content;
        return [] {};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = _nextId++;
    entry->options = options;
    entry->handle = handle;

    entry->scrim = std::make_unique<Gtk::EventBox>();
    entry->scrim->set_name("sheet_scrim");
    // Input-only event boxes: the boxes inside paint, with their rounded corners.
    entry->scrim->set_visible_window(false);
    auto* shade = Gtk::make_managed<Gtk::Box>();
    shade->get_style_context()->add_class("bramet-sheet-scrim");
    entry->scrim->add(*shade);
    entry->scrim->signal_button_release_event().connect([this, raw = entry.get()](GdkEventButton* event) {
        if (event->button == GDK_BUTTON_PRIMARY && raw == _entries.back().get() && raw->options.isDismissible) {
            closeEntry(raw);
        }
        return true;
    });
    entry->scrim->signal_button_press_event().connect([](GdkEventButton*) { return true; });

    entry->sheet = std::make_unique<Gtk::EventBox>();
    entry->sheet->set_name("sheet");
    entry->sheet->set_visible_window(false);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->get_style_context()->add_class("bramet-sheet");
    if (options.dragHandle) {
        auto* grip = Gtk::make_managed<Gtk::Box>();
        grip->set_name("sheet_drag_handle");
        grip->get_style_context()->add_class("bramet-sheet-handle");
        grip->set_size_request(32, 4);
        grip->set_halign(Gtk::ALIGN_CENTER);
        grip->set_margin_top(16);
        grip->set_margin_bottom(8);
        column->pack_start(*grip, Gtk::PACK_SHRINK);
    }
    column->pack_start(content, Gtk::PACK_EXPAND_WIDGET);
    entry->sheet->add(*column);
    // Clicks inside the sheet must not fall through to the scrim under it.
    entry->sheet->signal_button_press_event().connect([](GdkEventButton*) { return true; });
    entry->sheet->signal_button_release_event().connect([](GdkEventButton*) { return true; });

    if (options.enableDrag) {
        auto* raw = entry.get();
        entry->drag = Gtk::GestureDrag::create(*entry->sheet);
        entry->drag->set_button(GDK_BUTTON_PRIMARY);
        entry->drag->signal_drag_begin().connect([raw](double, double) {
            raw->lastDragUs = static_cast<std::int64_t>(gtk_get_current_event_time()) * 1000;
            raw->lastDragY = 0;
            raw->dragVelocity = 0;
        });
        entry->drag->signal_drag_update().connect([this, raw](double, double dy) {
            const std::int64_t now = static_cast<std::int64_t>(gtk_get_current_event_time()) * 1000;
            if (now > raw->lastDragUs) raw->dragVelocity = (dy - raw->lastDragY) * 1e6 / static_cast<double>(now - raw->lastDragUs);
            raw->lastDragUs = now;
            raw->lastDragY = dy;
            raw->dragOffset = std::max(0.0, dy);
            queue_resize();
        });
        entry->drag->signal_drag_end().connect([this, raw](double, double dy) {
            const double height = raw->sheet->get_allocated_height();
            if (!raw->closing && (dy > height * kDismissShare || raw->dragVelocity > kDismissVelocity)) {
                closeEntry(raw);
                return;
            }
            raw->dragOffset = 0;
            queue_resize();
        });
    }

    // Focus comes back here when the sheet closes.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        if (auto* focus = window->get_focus()) {
            entry->previousFocus = GTK_WIDGET(focus->gobj());
            g_object_add_weak_pointer(G_OBJECT(entry->previousFocus), reinterpret_cast<gpointer*>(&entry->previousFocus));
        }
    }

    add_overlay(*entry->scrim);
    add_overlay(*entry->sheet);
    entry->scrim->show_all();
    entry->sheet->show_all();
    show();
    auto* raw = entry.get();
    _entries.push_back(std::move(entry));
    updateGrab();

    if (animationsOn(*this)) {
        raw->motion = ScrollMotion::glide(0, 1, kRiseUs);
        startTicking();
    } else {
        raw->progress = 1;
    }
    raw->scrim->set_opacity(raw->progress);
    queue_resize();
    // Into the sheet: the first focusable control, so keys work at once;
    // unless a field of the sheet took the focus as it showed, which keeps it.
    auto* toplevel = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = toplevel ? toplevel->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(*raw->sheet)) raw->sheet->child_focus(Gtk::DIR_TAB_FORWARD);

    return [alive = _alive, this, id = raw->id] {
        if (*alive) closeById(id);
    };
}

void SheetHost::closeById(unsigned id) {
    for (auto& e : _entries) {
        if (e->id == id) {
            closeEntry(e.get());
            return;
        }
    }
}

void SheetHost::closeEntry(Entry* entry) {
    if (entry->closing) return;
    entry->closing = true;
    entry->sheet->set_sensitive(false);
    // Tell the content's owner first: a dismissal completes with none.
    if (auto h = entry->handle.lock(); h && h->isOpen()) h->dismiss();
    // Focus goes back under the sheet before the sheet leaves, and the page
    // stays where it was: its focused row may have been built again while
    // the sheet was up and not be placed yet.
    if (entry->previousFocus && gtk_widget_get_mapped(entry->previousFocus)) {
        grabFocusInPlace(entry->previousFocus);
    }
    if (animationsOn(*this)) {
        entry->motion = ScrollMotion::glide(entry->progress, 0, kFallUs * static_cast<std::int64_t>(std::ceil(entry->progress * 100)) / 100);
        startTicking();
        return;
    }
    // Not from inside the sheet's own click handler: remove on the next idle.
    const unsigned id = entry->id;
    Glib::signal_idle().connect_once([alive = _alive, this, id] {
        if (!*alive) return;
        for (auto& e : _entries) {
            if (e->id == id) {
                removeEntry(e.get());
                return;
            }
        }
    });
}

void SheetHost::removeEntry(Entry* entry) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it == _entries.end()) return;
    Gtk::Container::remove(*entry->scrim);
    Gtk::Container::remove(*entry->sheet);
    _entries.erase(it);
    updateGrab();
    if (_entries.empty()) hide();
}

void SheetHost::updateGrab() {
    const bool want = !_entries.empty();
    if (want == _grabbed) return;
    _grabbed = want;
    if (want) {
        gtk_grab_add(GTK_WIDGET(gobj()));
    } else {
        gtk_grab_remove(GTK_WIDGET(gobj()));
    }
}

void SheetHost::startTicking() {
    if (_tickId == 0) _tickId = add_tick_callback(sigc::mem_fun(*this, &SheetHost::onTick));
}

bool SheetHost::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const std::int64_t now = clock->get_frame_time();
    bool running = false;
    std::vector<Entry*> finished;
    for (auto& e : _entries) {
        if (!e->motion) continue;
        if (!e->motion->started()) e->motion->start(now);
        e->progress = e->motion->valueAt(now);
        e->scrim->set_opacity(std::clamp(e->progress, 0.0, 1.0));
        if (e->motion->finishedAt(now)) {
            e->motion.reset();
            if (e->closing) finished.push_back(e.get());
        } else {
            running = true;
        }
    }
    for (auto* e : finished) removeEntry(e);
    queue_resize();
    if (!running) _tickId = 0;
    return running;
}

void SheetHost::setBottomInset(int pixels) {
    pixels = std::max(0, pixels);
    if (pixels == _bottomInset) return;
    _bottomInset = pixels;
    // Asked while the root lays out: the same allocation must still move the sheets.
    gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
}

bool SheetHost::on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
    const int width = get_allocated_width();
    const int fullHeight = get_allocated_height();
    // What the sheets may take: above a message shown at the bottom.
    const int height = std::max(0, fullHeight - _bottomInset);
    for (auto& e : _entries) {
        if (widget == e->scrim.get()) {
            allocation = Gdk::Rectangle(0, 0, width, fullHeight);
            return true;
        }
        if (widget != e->sheet.get()) continue;
        const int sheetWidth = std::min(width, static_cast<int>(e->options.maxWidth));
        int sheetHeight = 0;
        if (e->options.heightFraction > 0) {
            sheetHeight = static_cast<int>(std::round(height * std::min(1.0, e->options.heightFraction)));
        } else {
            int minimum = 0, natural = 0;
            widget->get_preferred_height_for_width(sheetWidth, minimum, natural);
            const int most = static_cast<int>(std::round(height * std::clamp(e->options.maxHeightFraction, 0.0, 1.0)));
            sheetHeight = std::min(most, std::max(minimum, natural));
        }
        // Rises from below the window to stand on the inset's top edge.
        const double shown = (sheetHeight + _bottomInset) * std::clamp(e->progress, 0.0, 1.0);
        const int y = static_cast<int>(std::round(fullHeight - shown + e->dragOffset));
        allocation = Gdk::Rectangle((width - sheetWidth) / 2, y, sheetWidth, sheetHeight);
        return true;
    }
    return Gtk::Overlay::on_get_child_position(widget, allocation);
}

bool SheetHost::hasOpenSheet() const {
    return std::any_of(_entries.begin(), _entries.end(), [](const auto& e) { return !e->closing; });
}

std::size_t SheetHost::openCount() const {
    return static_cast<std::size_t>(std::count_if(_entries.begin(), _entries.end(), [](const auto& e) { return !e->closing; }));
}

SheetHost::Entry* SheetHost::entryOf(const Gtk::Widget* widget) const {
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (!(*it)->closing && (*it)->sheet.get() == widget) return it->get();
    }
    return nullptr;
}

Gtk::Widget* SheetHost::topSheet() const {
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (!(*it)->closing) return (*it)->sheet.get();
    }
    return nullptr;
}

bool SheetHost::handleEscape() {
    auto* top = entryOf(topSheet());
    if (!top) return false;
    // The content's own back rule first (a sheet with pages goes back a page).
    if (top->options.onEscape && top->options.onEscape()) return true;
    // An undismissible sheet (a disclaimer) closes only through its own controls.
    if (top->options.isDismissible) closeEntry(top);
    return true;
}

void SheetHost::moveFocusInTop(bool backward) {
    auto* top = topSheet();
    if (!top) return;
    const auto direction = backward ? Gtk::DIR_TAB_BACKWARD : Gtk::DIR_TAB_FORWARD;
    if (top->child_focus(direction)) return;
    // Past the last control: wrap round to the first (or the other way).
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    top->child_focus(direction);
}

bool SheetHost::onCapturedKey(guint keyval, GdkModifierType state) {
    if (!hasOpenSheet()) return false;
    const auto mods = state & gtk_accelerator_get_default_mod_mask();
    try {
        switch (keyval) {
            case GDK_KEY_Escape:
                if (mods != 0) return false;
                return handleEscape();
            case GDK_KEY_Tab:
            case GDK_KEY_KP_Tab:
            case GDK_KEY_ISO_Left_Tab:
                if (mods & ~GDK_SHIFT_MASK) return false;
                moveFocusInTop(keyval == GDK_KEY_ISO_Left_Tab || (mods & GDK_SHIFT_MASK));
                return true;
            default:
                return false;
        }
    } catch (const std::exception& e) {
        AppLogger::error("Sheet key handling failed", e, "UI");
        return true;
    }
}

}  // namespace bramet
