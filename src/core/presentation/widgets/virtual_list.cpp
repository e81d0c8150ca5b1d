/*
 * Paints the rows that meet the clip and turns keys, clicks, holds and pointer motion into cursor
 * moves and signals. Row positions come from _geometry, so setRows, setRowExtent and setInsets all
 * end in applyGeometry to bring the canvas in line. Keys and taps move the cursor through
 * setCursor, which scrolls, repaints, stores the row's key and emits the change; setRows later
 * uses that key to find the same item again. onPressed, onReleased and onLongPressed share
 * _pressed and _longPressFired, so that a hold does not also activate its row. _keyboardInUse,
 * together with the focus, decides whether the ring shows.
 */
#include "core/presentation/widgets/virtual_list.hpp"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

#include <algorithm>

#include "core/presentation/widgets/focus_ring.hpp"
#include "core/presentation/widgets/style_colors.hpp"

namespace bramet {

VirtualList::VirtualList() : Glib::ObjectBase("BrametVirtualList") {
    set_can_focus(true);
    add_events(Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
    get_accessible()->set_role(Atk::ROLE_LIST);

    _click = Gtk::GestureMultiPress::create(*this);
    // Button 0 lets every mouse button through; onPressed tells them apart.
    _click->set_button(0);
    _click->signal_pressed().connect(sigc::mem_fun(*this, &VirtualList::onPressed));
    _click->signal_released().connect(sigc::mem_fun(*this, &VirtualList::onReleased));

    // A touch hold opens what a right click opens; mice use the right button.
    _hold = Gtk::GestureLongPress::create(*this);
    _hold->set_touch_only(true);
    _hold->signal_pressed().connect(sigc::mem_fun(*this, &VirtualList::onLongPressed));

    setPainter(sigc::mem_fun(*this, &VirtualList::paintRows));
}

// Defined here, where the gesture classes are complete: the header only forward-declares them, and
// releasing the RefPtr members needs their definitions.
VirtualList::~VirtualList() = default;

void VirtualList::applyGeometry() {
    setExtent(_geometry.extent());
    // The extent may come out the same, as when new rows replace an equal number of old ones, so
    // the repaint is asked for anyway.
    queue_draw();
}

// The stored key is looked up in the new rows first, trying the old index before the others; the
// clamp comes after and covers rows without keys and items that are gone. With the cursor on row
// 5, two rows inserted above its item move it to 7; if the item is gone and 3 rows remain, it goes
// to 2.
void VirtualList::setRows(Rows rows) {
    _rows = std::move(rows);
    _geometry.count = _rows.count;
    // A release after the swap must not activate whatever item now has the pressed index.
    _pressed.reset();
    if (_hovered && *_hovered >= _geometry.count) _hovered.reset();
    std::optional<std::size_t> cursor = _cursor;
    if (cursor && _cursorKey && _rows.keyOf) {
        if (auto moved = rowWithKey(*_cursorKey, *cursor)) cursor = moved;
    }
    if (cursor && *cursor >= _geometry.count) {
        cursor = _geometry.count == 0 ? std::nullopt : std::optional<std::size_t>(_geometry.count - 1);
    }
    if (cursor != _cursor) {
        _cursor = cursor;
        _cursorChanged.emit(_cursor);
    }
    // Read again even when the index stayed, since that row may now hold another item.
    rememberCursorKey();
    applyGeometry();
    announceCursor();
}

void VirtualList::setRowPainter(int kind, RowPainter painter) {
    _painters[kind] = std::move(painter);
    queue_draw();
}

void VirtualList::setRowExtent(double extent) {
    if (extent <= 0 || extent == _geometry.rowExtent) return;
    _geometry.rowExtent = extent;
    applyGeometry();
}

void VirtualList::setInsets(double top, double bottom) {
    _geometry.topInset = std::max(0.0, top);
    _geometry.bottomInset = std::max(0.0, bottom);
    applyGeometry();
}

RowGeometry::Range VirtualList::visibleRows() const {
    return _geometry.rowsMeeting(offset(), offset() + viewportHeight());
}

// Takes view coordinates and adds the scroll offset: with offset 100, y 30 asks for the row at
// content position 130. The right and bottom edges already count as outside.
std::optional<std::size_t> VirtualList::rowAtView(double x, double y) const {
    if (x < 0 || x >= viewportWidth() || y < 0 || y >= viewportHeight()) return std::nullopt;
    return _geometry.rowAt(offset() + y);
}

void VirtualList::scrollToRow(std::size_t row, RowAlign align, bool animate) {
    const double target = _geometry.offsetShowing(row, align, offset(), viewportHeight());
    if (animate) {
        animateTo(target);
    } else {
        jumpTo(target);
    }
}

void VirtualList::queueDrawRow(std::size_t row) {
    if (row >= _geometry.count) return;
    queueDrawContent({0, _geometry.rowTop(row), viewportWidth(), _geometry.rowExtent});
}

// A row past the end becomes the last one, and an empty list gives no cursor. Scrolling comes
// before the equality check, so choosing the current row again still scrolls to it but emits
// nothing.
void VirtualList::setCursor(std::optional<std::size_t> row, RowAlign reveal) {
    if (row && *row >= _geometry.count) row = _geometry.count == 0 ? std::nullopt : std::optional(_geometry.count - 1);
    if (row) scrollToRow(*row, reveal);
    if (row == _cursor) return;
    if (_cursor) queueDrawRow(*_cursor);
    _cursor = row;
    // Stored before the signal goes out: a handler may call setRows, which needs the new row's
    // key.
    rememberCursorKey();
    if (_cursor) queueDrawRow(*_cursor);
    _cursorChanged.emit(_cursor);
    announceCursor();
}

void VirtualList::rememberCursorKey() {
    _cursorKey.reset();
    if (_cursor && _rows.keyOf) _cursorKey = _rows.keyOf(*_cursor);
}

// Needs _rows.keyOf to be set, which setRows checks. Among duplicate keys the one at hint wins,
// then the lowest index; a miss costs a pass over the whole list.
std::optional<std::size_t> VirtualList::rowWithKey(const std::string& key, std::size_t hint) const {
    if (hint < _geometry.count && _rows.keyOf(hint) == key) return hint;
    for (std::size_t i = 0; i < _geometry.count; ++i) {
        if (_rows.keyOf(i) == key) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> VirtualList::focusRingRow() const {
    if (!_keyboardInUse || !has_focus()) return std::nullopt;
    return _cursor;
}

void VirtualList::announceCursor() {
    // A screen reader speaks the focused object's name when it changes: the
    // list's name is the row under the cursor.
    std::string name;
    if (_cursor && _rows.nameOf) name = _rows.nameOf(*_cursor);
    get_accessible()->set_name(name);
}

// Signed arithmetic lets a step go below zero before the clamp: from row 3, a page of -8 lands on
// 0. Without a cursor the step is ignored and the first visible row is taken.
void VirtualList::moveCursorBy(long delta) {
    if (_geometry.count == 0) return;
    long next;
    if (!_cursor) {
        next = static_cast<long>(visibleRows().first);
    } else {
        next = std::clamp(static_cast<long>(*_cursor) + delta, 0L, static_cast<long>(_geometry.count) - 1);
    }
    setCursor(static_cast<std::size_t>(next));
}

bool VirtualList::on_key_press_event(GdkEventKey* event) {
    // The mask drops lock keys such as Caps Lock, so they do not stop a key from counting as
    // plain.
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool plain = mods == 0;
    const long page = static_cast<long>(_geometry.rowsPerPage(viewportHeight()));
    // Repaints by itself because the cursor may not move, as with Up on row 0, and setCursor would
    // then leave the ring undrawn.
    const auto mark = [this] {
        if (!_keyboardInUse) {
            _keyboardInUse = true;
            if (_cursor) queueDrawRow(*_cursor);
        }
    };
    switch (event->keyval) {
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            if (!plain) break;
            mark();
            moveCursorBy(-1);
            return true;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            if (!plain) break;
            mark();
            moveCursorBy(1);
            return true;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            if (!plain) break;
            mark();
            moveCursorBy(-page);
            return true;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            if (!plain) break;
            mark();
            moveCursorBy(page);
            return true;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            if (!plain || _geometry.count == 0) break;
            mark();
            setCursor(0);
            return true;
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            if (!plain || _geometry.count == 0) break;
            mark();
            setCursor(_geometry.count - 1);
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_space:
            if (!plain || !_cursor) break;
            mark();
            _activated.emit(*_cursor);
            return true;
        case GDK_KEY_Menu:
            if (!plain || !_cursor) break;
            mark();
            _longPressed.emit(*_cursor);
            return true;
        case GDK_KEY_F10:
            if (mods != GDK_SHIFT_MASK || !_cursor) break;
            mark();
            _longPressed.emit(*_cursor);
            return true;
        default:
            break;
    }
    return ScrollCanvas::on_key_press_event(event);
}

bool VirtualList::on_focus_in_event(GdkEventFocus* event) {
    // Focus that arrives without a click (Tab) shows the ring on the first visible row.
    if (!_focusByPointer) {
        _keyboardInUse = true;
        if (!_cursor && _geometry.count > 0) setCursor(visibleRows().first);
    }
    if (_cursor) queueDrawRow(*_cursor);
    return ScrollCanvas::on_focus_in_event(event);
}

bool VirtualList::on_focus_out_event(GdkEventFocus* event) {
    if (_cursor) queueDrawRow(*_cursor);
    return ScrollCanvas::on_focus_out_event(event);
}

void VirtualList::setHovered(std::optional<std::size_t> row) {
    if (row == _hovered) return;
    if (_hovered) queueDrawRow(*_hovered);
    _hovered = row;
    if (_hovered) queueDrawRow(*_hovered);
}

bool VirtualList::on_motion_notify_event(GdkEventMotion* event) {
    setHovered(rowAtView(event->x, event->y));
    return ScrollCanvas::on_motion_notify_event(event);
}

bool VirtualList::on_leave_notify_event(GdkEventCrossing* event) {
    setHovered(std::nullopt);
    return ScrollCanvas::on_leave_notify_event(event);
}

void VirtualList::onPressed(int, double x, double y) {
    _longPressFired = false;
    const auto row = rowAtView(x, y);
    const auto button = _click->get_current_button();
    _pressed = row;
    if (_keyboardInUse) {
        _keyboardInUse = false;
        if (_cursor) queueDrawRow(*_cursor);
    }
    if (!has_focus()) {
        // grab_focus can run on_focus_in_event before it returns, so the flag is up just for this
        // call and keeps a click from turning the ring on or placing the cursor on the first
        // visible row.
        _focusByPointer = true;
        grab_focus();
        _focusByPointer = false;
    }
    if (!row) return;
    queueDrawRow(*row);
    if (button == GDK_BUTTON_SECONDARY) {
        setCursor(*row);
        // With no pressed row left, the button's release does not activate the row as well.
        _pressed.reset();
        queueDrawRow(*row);
        _longPressed.emit(*row);
        return;
    }
    if (button == GDK_BUTTON_PRIMARY) _rowPressed.emit(*row);
}

void VirtualList::onReleased(int, double x, double y) {
    const auto pressed = _pressed;
    _pressed.reset();
    if (!pressed) return;
    queueDrawRow(*pressed);
    if (_longPressFired) return;
    // A press that slid off its row is no tap.
    if (rowAtView(x, y) != pressed) return;
    setCursor(*pressed);
    _activated.emit(*pressed);
}

void VirtualList::onLongPressed(double x, double y) {
    const auto row = rowAtView(x, y);
    if (!row) return;
    // Keeps the release that ends the hold from activating the row; the next press clears it.
    _longPressFired = true;
    _pressed.reset();
    queueDrawRow(*row);
    setCursor(*row);
    _longPressed.emit(*row);
}

void VirtualList::paintRows(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) {
    const auto range = _geometry.rowsMeeting(clip.y, clip.bottom());
    RowState state;
    state.width = viewportWidth();
    state.height = _geometry.rowExtent;
    for (std::size_t i = range.first; i < range.last; ++i) {
        const int kind = _rows.kindOf ? _rows.kindOf(i) : 0;
        auto painter = _painters.find(kind);
        if (painter == _painters.end() || !painter->second) continue;
        state.hovered = _hovered == i;
        state.pressed = _pressed == i;
        state.cursor = _cursor == i;
        // The save and restore pair drops the row's translation and clip, and what the painter set
        // on the context, so they do not add up from row to row.
        cr->save();
        cr->translate(0, _geometry.rowTop(i));
        cr->rectangle(0, 0, state.width, state.height);
        cr->clip();
        painter->second(cr, i, state);
        cr->restore();
    }
}

void VirtualList::paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const Clip&) {
    const auto ring = focusRingRow();
    if (!ring) return;
    paintFocusRing(cr, styleColor(*this, "primary"), 0, _geometry.rowTop(*ring), viewportWidth(),
                   _geometry.rowExtent);
}

}  // namespace bramet
