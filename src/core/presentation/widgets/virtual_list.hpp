#pragma once

// VirtualList: a list of any number of rows of one fixed extent, painted row
// by row on a ScrollCanvas, so 10,000 songs cost what the ~15 visible rows
// cost. Main thread only.
//
// How to use it:
//
//   auto* list = Gtk::make_managed<VirtualList>();
//   list->setRowExtent(64);
//   list->setRowPainter(kSongRow, [](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
//                                    const VirtualList::RowState& state) {
//       // cr: origin at the row's top-left, clipped to the row
//       // (state.width × state.height); draw rows[index] there.
//   });
//   list->setModel(rows,                                   // shared_ptr<const vector<Row>>
//                  [](const Row& r) { return r.isHeader ? kHeaderRow : kSongRow; },
//                  [](const Row& r) { return r.title + ", " + r.artist; });  // screen-reader name
//   list->signalActivated().connect(...);   // click, Enter, Space
//   list->signalLongPressed().connect(...); // touch hold, right click, Menu, Shift+F10
//   box.pack_start(ScrollCanvas::inScroller(*list));
//
// Keys: Up/Down, Page Up/Down, Home/End move the cursor (with a focus ring
// while the keyboard is in use); Enter or Space activates it. The accessible
// name of the list follows the cursor row, so a screen reader reads the row
// the cursor lands on. Hover and press are handed to the painter through RowState.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/presentation/widgets/row_geometry.hpp"
#include "core/presentation/widgets/scroll_canvas.hpp"

namespace Gtk {
class GestureMultiPress;
class GestureLongPress;
}  // namespace Gtk

namespace bramet {

class VirtualList : public ScrollCanvas {
public:
    struct RowState {
        double width = 0;
        double height = 0;
        bool hovered = false;
        bool pressed = false;
        bool cursor = false;  // the keyboard cursor is on this row (ring or not)
    };
    using RowPainter =
        std::function<void(const Cairo::RefPtr<Cairo::Context>&, std::size_t index, const RowState& state)>;

    // What the list knows of the model: its size, the kind of each row (which
    // painter draws it), the name a screen reader says for it and what the
    // row stands for, so that the cursor stays with its item when rows come
    // and go above it.
    struct Rows {
        std::size_t count = 0;
        std::function<int(std::size_t)> kindOf;               // none: every row is kind 0
        std::function<std::string(std::size_t)> nameOf;       // none: rows have no name
        std::function<std::string(std::size_t)> keyOf;        // none: the cursor keeps its index
    };

    VirtualList();
    ~VirtualList() override;

    void setRows(Rows rows);
    template <typename Row>
    void setModel(std::shared_ptr<const std::vector<Row>> rows, std::function<int(const Row&)> kindOf,
                  std::function<std::string(const Row&)> nameOf,
                  std::function<std::string(const Row&)> keyOf = nullptr) {
        Rows next;
        next.count = rows ? rows->size() : 0;
        if (kindOf) next.kindOf = [rows, kindOf](std::size_t i) { return kindOf((*rows)[i]); };
        if (nameOf) next.nameOf = [rows, nameOf](std::size_t i) { return nameOf((*rows)[i]); };
        if (keyOf) next.keyOf = [rows, keyOf](std::size_t i) { return keyOf((*rows)[i]); };
        setRows(std::move(next));
    }
    std::size_t rowCount() const { return _geometry.count; }

    void setRowPainter(int kind, RowPainter painter);
    void setRowExtent(double extent);
    double rowExtent() const { return _geometry.rowExtent; }
    // Free room above the first and under the last row (for floating bars).
    void setInsets(double top, double bottom);
    const RowGeometry& geometry() const { return _geometry; }

    // The keyboard cursor; none until the list gets focus or a row is clicked.
    // New rows keep it on the same item where rows have keys (at its index
    // when the item is gone), inside the list in any case.
    std::optional<std::size_t> cursor() const { return _cursor; }
    void setCursor(std::optional<std::size_t> row, RowAlign reveal = RowAlign::nearest);
    // The row with a focus ring now, if any (the list has focus and the keyboard was used).
    std::optional<std::size_t> focusRingRow() const;

    void scrollToRow(std::size_t row, RowAlign align = RowAlign::start, bool animate = false);
    RowGeometry::Range visibleRows() const;
    std::optional<std::size_t> rowAtView(double x, double y) const;
    // Repaints one row (a cover arrived, a state changed).
    void queueDrawRow(std::size_t row);

    sigc::signal<void(std::size_t)>& signalActivated() { return _activated; }
    sigc::signal<void(std::size_t)>& signalLongPressed() { return _longPressed; }
    // A row went down under the pointer: time to prefetch what opening it needs.
    sigc::signal<void(std::size_t)>& signalRowPressed() { return _rowPressed; }
    sigc::signal<void(std::optional<std::size_t>)>& signalCursorChanged() { return _cursorChanged; }

protected:
    void paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;

private:
    void paintRows(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip);
    void onPressed(int nPress, double x, double y);
    void onReleased(int nPress, double x, double y);
    void onLongPressed(double x, double y);
    void moveCursorBy(long delta);
    void setHovered(std::optional<std::size_t> row);
    // Where the row of `key` is now: at `hint` if still there, else found by a scan.
    std::optional<std::size_t> rowWithKey(const std::string& key, std::size_t hint) const;
    void rememberCursorKey();
    void announceCursor();
    void applyGeometry();

    RowGeometry _geometry;
    Rows _rows;
    std::map<int, RowPainter> _painters;
    std::optional<std::size_t> _cursor;
    // The key of the cursor's row when it was put there.
    std::optional<std::string> _cursorKey;
    std::optional<std::size_t> _hovered;
    std::optional<std::size_t> _pressed;
    bool _keyboardInUse = false;
    bool _longPressFired = false;
    bool _focusByPointer = false;
    Glib::RefPtr<Gtk::GestureMultiPress> _click;
    Glib::RefPtr<Gtk::GestureLongPress> _hold;
    sigc::signal<void(std::size_t)> _activated;
    sigc::signal<void(std::size_t)> _longPressed;
    sigc::signal<void(std::size_t)> _rowPressed;
    sigc::signal<void(std::optional<std::size_t>)> _cursorChanged;
};

}  // namespace bramet
