/*
 * Wraps a child widget in an event box that acts as a button. A mouse release, a Return or Space
 * press and the accessible's action all end in tap(), which runs the callback. The ATK side is
 * plain C hooks, attached through an accessible type of its own; they find the C++ object again
 * through a pointer stored on the widget. setSemantics pushes label, hint and selection out, while
 * refStateSet reads the current selection when asked.
 */
#include "core/presentation/widgets/accessible_tap.hpp"

#include <atk/atk.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/style_colors.hpp"
#include "core/theme/cairo_color.hpp"

namespace bramet {

namespace {

constexpr const char* kSelfKey = "bramet-accessible-tap";

// Null when the accessible has outlived its widget, or when the constructor has not stored the
// pointer yet, so both callers test it.
AccessibleTap* tapOf(AtkObject* object) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    return widget ? static_cast<AccessibleTap*>(g_object_get_data(G_OBJECT(widget), kSelfKey)) : nullptr;
}

// The accessible of a tap target: a container accessible that also reports
// "selected" and carries the tap as its one action.
AtkStateSet* (*parentRefStateSet)(AtkObject*) = nullptr;

AtkStateSet* refStateSet(AtkObject* object) {
    AtkStateSet* set = parentRefStateSet(object);
    if (auto* tap = tapOf(object)) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
        if (tap->semantics().selected) atk_state_set_add_state(set, ATK_STATE_SELECTED);
    }
    return set;
}

gboolean doAction(AtkAction* action, gint index) {
    auto* tap = tapOf(ATK_OBJECT(action));
    if (!tap || index != 0) return FALSE;
    tap->tap();
    return TRUE;
}
gint actionCount(AtkAction*) { return 1; }
const gchar* actionName(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

void initActionInterface(gpointer iface, gpointer) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = doAction;
    action->get_n_actions = actionCount;
    action->get_name = actionName;
}

// GObject fills the class from its parent before this runs, so ref_state_set still holds the
// inherited function. It must be saved before it is overwritten, or refStateSet would call itself
// without end.
void initAccessibleClass(gpointer klass, gpointer) {
    auto* atkClass = ATK_OBJECT_CLASS(klass);
    parentRefStateSet = atkClass->ref_state_set;
    atkClass->ref_state_set = refStateSet;
}

// A type name can be registered once per process, hence the static. The sizes are the parent's
// because nothing is added to its structs.
GType tapAccessibleType() {
    static const GType type = [] {
        GTypeQuery query;
        g_type_query(GTK_TYPE_CONTAINER_ACCESSIBLE, &query);
        GTypeInfo info{};
        info.class_size = static_cast<guint16>(query.class_size);
        info.instance_size = static_cast<guint16>(query.instance_size);
        info.class_init = initAccessibleClass;
        const GType t = g_type_register_static(GTK_TYPE_CONTAINER_ACCESSIBLE, "BrametAccessibleTapAccessible", &info,
                                               GTypeFlags(0));
        const GInterfaceInfo actionInfo{initActionInterface, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_ACTION, &actionInfo);
        return t;
    }();
    return type;
}

void initWidgetClass(void* klass, void*) { gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), tapAccessibleType()); }

}  // namespace

// The name given to ObjectBase makes a GType for this class, so initWidgetClass changes the
// accessible type here and not for other event boxes.
AccessibleTap::AccessibleTap(Gtk::Widget& child, std::function<void()> onTap, Semantics semantics)
    : Glib::ObjectBase("BrametAccessibleTap"),
      Glib::ExtraClassInit(initWidgetClass),
      _onTap(std::move(onTap)), _semantics(std::move(semantics)) {
    set_data(kSelfKey, this);
    set_visible_window(false);
    // The whole area is the target, transparent parts of the child included.
    set_above_child(true);
    set_can_focus(true);
    add_events(Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    add(child);
    _press = Gtk::GestureMultiPress::create(*this);
    _press->set_button(GDK_BUTTON_PRIMARY);
    // A press can be dragged off before it is let go: on a 40 px wide target a release at x = 40
    // is outside and runs nothing, one at x = 39.5 counts.
    _press->signal_released().connect([this](int, double x, double y) {
        if (x >= 0 && y >= 0 && x < get_allocated_width() && y < get_allocated_height()) tap();
    });
    get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    // Old and new values are the same object here, so no selection change is announced; the call
    // fills in the name and description.
    setSemantics(_semantics);
}

void AccessibleTap::setSemantics(const Semantics& semantics) {
    const bool selectionChanged = semantics.selected != _semantics.selected;
    _semantics = semantics;
    auto accessible = get_accessible();
    accessible->set_name(_semantics.label);
    accessible->set_description(_semantics.hint);
    if (selectionChanged) {
        atk_object_notify_state_change(accessible->gobj(), ATK_STATE_SELECTED, _semantics.selected);
    }
}

void AccessibleTap::tap() {
    if (_onTap) _onTap();
}

bool AccessibleTap::on_key_press_event(GdkEventKey* event) {
    const guint key = event->keyval;
    if (key != GDK_KEY_Return && key != GDK_KEY_space) return Gtk::EventBox::on_key_press_event(event);
    // A held key repeats its press: only the first one counts.
    if (!_held.insert(key).second) return false;
    tap();
    return true;
}

bool AccessibleTap::on_key_release_event(GdkEventKey* event) {
    _held.erase(event->keyval);
    return Gtk::EventBox::on_key_release_event(event);
}

bool AccessibleTap::on_focus_out_event(GdkEventFocus* event) {
    // A release that went elsewhere must not leave the key "held".
    _held.clear();
    return Gtk::EventBox::on_focus_out_event(event);
}

bool AccessibleTap::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    Gtk::EventBox::on_draw(context);
    if (has_focus()) {
        const auto ring = styleColor(*this, "primary");
        cairo_t* cr = context->cobj();
        // Inset by 1 px, half the line width, so the 2 px stroke lies between 0 and 2 px from the
        // edge and is not clipped.
        roundedRectPath(cr, 1, 1, get_allocated_width() - 2, get_allocated_height() - 2, 8);
        cairo_set_source_rgba(cr, ring.get_red(), ring.get_green(), ring.get_blue(), ring.get_alpha());
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    return false;
}

}  // namespace bramet
