/*
 * Two GObject types registered by hand let a screen reader walk cells that exist only as drawing.
 * The rail accessible counts its children from the widget's letters and builds cell objects up to
 * the index asked for. A cell stores its index and two text buffers, and goes back through its
 * parent to the live widget for its name, states, box and action. Once the widget is gone that
 * lookup yields null, and a cell still held by a reader answers with empty texts, a defunct state
 * and a refused action.
 */
#include "features/library/presentation/alphabet_scrollbar_accessible.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <string>

#include "features/library/presentation/alphabet_scrollbar.hpp"

namespace bramet {
namespace {

// ---- one cell ---------------------------------------------------------------

struct CellAccessible {
    // GObject needs the parent's instance data first, so that a pointer to the cell is also a
    // valid AtkObject pointer.
    AtkObject parent;
    // Set once by railChild. The letters can be replaced by a shorter list later, so the readers
    // of name, description and states compare it with the current count.
    int index;
    // Held by pointer because GObject allocates the struct without running C++ constructors:
    // cellInit creates both strings and cellFinalize deletes them.
    std::string* name;
    std::string* description;
};
struct CellAccessibleClass {
    AtkObjectClass parent_class;
};

GType cellAccessibleType();

CellAccessible* asCell(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, cellAccessibleType(), CellAccessible);
}

// The rail behind a cell; none once the widget is gone.
AlphabetScrollbar* railOf(AtkObject* cell) {
    // The chain runs from cell to parent accessible to GTK widget to C++ wrapper. A link that is
    // missing or of another type ends it with null.
    AtkObject* parent = atk_object_get_parent(cell);
    if (!parent || !GTK_IS_ACCESSIBLE(parent)) return nullptr;
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(parent));
    if (!widget) return nullptr;
    // Passing false takes no extra reference, so the pointer is meant for the current call and
    // should not be stored.
    return dynamic_cast<AlphabetScrollbar*>(Glib::wrap(widget, false));
}

// The text is rebuilt at each ask, so a new language or letter list shows up. The returned pointer
// belongs to the cell and lasts until its name is asked for again.
const gchar* cellName(AtkObject* object) {
    CellAccessible* cell = asCell(object);
    AlphabetScrollbar* rail = railOf(object);
    if (!rail || cell->index >= static_cast<int>(rail->rail().letters().size())) return "";
    *cell->name = rail->rail().cellLabel(static_cast<std::size_t>(cell->index), rail->localeName());
    return cell->name->c_str();
}

// Uses a buffer separate from the name's, so a caller can hold both texts at once.
const gchar* cellDescription(AtkObject* object) {
    CellAccessible* cell = asCell(object);
    AlphabetScrollbar* rail = railOf(object);
    if (!rail || cell->index >= static_cast<int>(rail->rail().letters().size())) return "";
    *cell->description = rail->rail().cellHint(static_cast<std::size_t>(cell->index), rail->localeName());
    return cell->description->c_str();
}

gint cellIndexInParent(AtkObject* object) { return asCell(object)->index; }

// The caller owns the returned set. It is built from nothing without asking the parent class, so a
// state not added here is not reported.
AtkStateSet* cellStates(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    CellAccessible* cell = asCell(object);
    AlphabetScrollbar* rail = railOf(object);
    // Cells stay in the rail's array when the letters shrink: after a cut from 27 labels to 10,
    // cell 15 reports itself defunct.
    if (!rail || cell->index >= static_cast<int>(rail->rail().letters().size())) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    // Visible follows the widget's own flag, while showing needs it to be mapped as well, as on a
    // page that is really displayed.
    if (rail->get_visible()) atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (rail->get_mapped()) atk_state_set_add_state(states, ATK_STATE_SHOWING);
    if (rail->rail().isActive(static_cast<std::size_t>(cell->index))) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
        if (rail->rail().currentIndex() == cell->index) atk_state_set_add_state(states, ATK_STATE_SELECTED);
    }
    return states;
}

// The parent class is found from the instance's actual class. This holds while no type derives
// from the cell: in a subclass the lookup would return this same function and recurse.
void cellFinalize(GObject* object) {
    CellAccessible* cell = asCell(object);
    delete cell->name;
    delete cell->description;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// Action: activating a cell jumps to its letter.
gint cellActionCount(AtkAction*) { return 1; }
const gchar* cellActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }
const gchar* cellActionDescription(AtkAction* action, gint i) {
    return i == 0 ? cellDescription(ATK_OBJECT(action)) : nullptr;
}
// Returns FALSE for an action number other than 0, for a widget that is gone and for an inactive
// letter.
gboolean cellDoAction(AtkAction* action, gint i) {
    CellAccessible* cell = asCell(action);
    AlphabetScrollbar* rail = railOf(ATK_OBJECT(action));
    if (i != 0 || !rail) return FALSE;
    return rail->activateCell(static_cast<std::size_t>(cell->index)) ? TRUE : FALSE;
}

void cellActionInit(gpointer table, gpointer) {
    auto* iface = static_cast<AtkActionIface*>(table);
    iface->get_n_actions = cellActionCount;
    iface->get_name = cellActionName;
    iface->get_description = cellActionDescription;
    iface->do_action = cellDoAction;
}

// Component: where the cell is drawn, so a reader can show and hit it.
void cellExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    CellAccessible* cell = asCell(component);
    AlphabetScrollbar* rail = railOf(ATK_OBJECT(component));
    AtkObject* parent = atk_object_get_parent(ATK_OBJECT(component));
    // The outputs are already zeroed, so leaving here reports an empty box.
    if (!rail || !parent || !ATK_IS_COMPONENT(parent)) return;
    gint px = 0, py = 0, pw = 0, ph = 0;
    // The parent's origin comes in the coordinate system asked for, and the cell's box is added to
    // it: a rail at 1000, 200 with a box at 4, 60 gives 1004, 260.
    atk_component_get_extents(ATK_COMPONENT(parent), &px, &py, &pw, &ph, coords);
    const Gdk::Rectangle box = rail->cellBox(static_cast<std::size_t>(cell->index));
    *x = px + box.get_x();
    *y = py + box.get_y();
    *width = box.get_width();
    *height = box.get_height();
}

void cellComponentInit(gpointer table, gpointer) { static_cast<AtkComponentIface*>(table)->get_extents = cellExtents; }

void cellClassInit(gpointer klass, gpointer) {
    G_OBJECT_CLASS(klass)->finalize = cellFinalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = cellName;
    atk->get_description = cellDescription;
    atk->get_index_in_parent = cellIndexInParent;
    atk->ref_state_set = cellStates;
}

// Index 0 stands until railChild writes the real one, right after creating the object.
void cellInit(GTypeInstance* instance, gpointer) {
    CellAccessible* cell = reinterpret_cast<CellAccessible*>(instance);
    cell->index = 0;
    cell->name = new std::string;
    cell->description = new std::string;
    ATK_OBJECT(instance)->role = ATK_ROLE_PUSH_BUTTON;
}

// The static initialiser runs once, as GObject refuses a second registration of the same name.
// Both interfaces are added before the type is returned, so no cell is created without them.
GType cellAccessibleType() {
    static const GType type = [] {
        const GTypeInfo info{sizeof(CellAccessibleClass), nullptr, nullptr, cellClassInit, nullptr, nullptr,
                             sizeof(CellAccessible), 0, cellInit, nullptr};
        const GType t = g_type_register_static(ATK_TYPE_OBJECT, "BrametAlphabetCellAccessible", &info, GTypeFlags(0));
        const GInterfaceInfo action{cellActionInit, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_ACTION, &action);
        const GInterfaceInfo component{cellComponentInit, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
        return t;
    }();
    return type;
}

// ---- the rail ---------------------------------------------------------------

struct RailAccessible {
    GtkWidgetAccessible parent;
    // Holds one reference to each cell, and a cell's position in the array equals its index.
    GPtrArray* cells;  // CellAccessible*, made on first ask
};
struct RailAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

RailAccessible* asRail(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, alphabetScrollbarAccessibleType(), RailAccessible);
}

// Relies on the instance being of exactly this type, as in cellFinalize.
GtkWidgetAccessibleClass* railParentClass(gpointer object) {
    return GTK_WIDGET_ACCESSIBLE_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)));
}

AlphabetScrollbar* widgetRail(AtkObject* object) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    return widget ? dynamic_cast<AlphabetScrollbar*>(Glib::wrap(widget, false)) : nullptr;
}

// The cells hold their parent, so the list is dropped with the widget to
// break the cycle.
void dropCells(RailAccessible* rail) {
    // Shrinking to zero runs the free function on the cells but keeps the array, so railFinalize
    // still has it to release.
    if (rail->cells) g_ptr_array_set_size(rail->cells, 0);
}

gint railChildCount(AtkObject* object) {
    AlphabetScrollbar* rail = widgetRail(object);
    return rail ? static_cast<gint>(rail->rail().letters().size()) : 0;
}

// Asking for child 5 first creates cells 0 to 5. They are kept, so the same index gives the same
// object while the widget lives, and the caller receives a reference of its own.
AtkObject* railChild(AtkObject* object, gint index) {
    if (index < 0 || index >= railChildCount(object)) return nullptr;
    RailAccessible* rail = asRail(object);
    if (!rail->cells) rail->cells = g_ptr_array_new_with_free_func(g_object_unref);
    while (rail->cells->len <= static_cast<guint>(index)) {
        auto* cell = static_cast<AtkObject*>(g_object_new(cellAccessibleType(), nullptr));
        asCell(cell)->index = static_cast<int>(rail->cells->len);
        // Needed before the cell is handed out, because railOf finds the widget through this
        // parent.
        atk_object_set_parent(cell, object);
        g_ptr_array_add(rail->cells, cell);
    }
    return ATK_OBJECT(g_object_ref(g_ptr_array_index(rail->cells, index)));
}

// The cells are let go before the parent class handles the unset; that class may have no handler,
// hence the check.
void railWidgetUnset(GtkAccessible* accessible) {
    dropCells(asRail(accessible));
    GtkAccessibleClass* parent = GTK_ACCESSIBLE_CLASS(railParentClass(accessible));
    if (parent->widget_unset) parent->widget_unset(accessible);
}

void railFinalize(GObject* object) {
    RailAccessible* rail = asRail(object);
    if (rail->cells) g_ptr_array_unref(rail->cells);
    G_OBJECT_CLASS(railParentClass(object))->finalize(object);
}

void railClassInit(gpointer klass, gpointer) {
    G_OBJECT_CLASS(klass)->finalize = railFinalize;
    ATK_OBJECT_CLASS(klass)->get_n_children = railChildCount;
    ATK_OBJECT_CLASS(klass)->ref_child = railChild;
    GTK_ACCESSIBLE_CLASS(klass)->widget_unset = railWidgetUnset;
}

void railInit(GTypeInstance* instance, gpointer) { reinterpret_cast<RailAccessible*>(instance)->cells = nullptr; }

}  // namespace

// Deriving from GtkWidgetAccessible keeps GTK's own extents for the rail, which cellExtents uses
// as its origin.
GType alphabetScrollbarAccessibleType() {
    static const GType type = [] {
        const GTypeInfo info{sizeof(RailAccessibleClass), nullptr, nullptr, railClassInit, nullptr, nullptr,
                             sizeof(RailAccessible), 0, railInit, nullptr};
        return g_type_register_static(GTK_TYPE_WIDGET_ACCESSIBLE, "BrametAlphabetScrollbarAccessible", &info,
                                      GTypeFlags(0));
    }();
    return type;
}

}  // namespace bramet
