#pragma once

// ReorderableList: a vertical list of widget rows (a setlist, the
// folders). The user moves a row by dragging its handle or
// with Alt+Up / Alt+Down on the focused row, and removes one by swiping it
// from the end edge (touch or touchpad) or with Delete. The list never
// changes its rows itself: it reports what the user did and the owner
// calls setRows with the new rows; a move the owner ignores springs back.
// In a scrolled window, a dragged row held near the top or bottom edge
// scrolls the list, faster the further the row reaches past the edge, and
// the wheel scrolls it too; the drop place follows each step. Only the rows
// near the part of the scrolled window that shows are laid out and painted.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>

namespace Gtk {
class ScrolledWindow;
}

namespace bramet {

// How fast (pixels a second, negative: up) a list scrolls under a row held
// at `pointerY` of a viewport `viewportHeight` tall: 50 times how far the
// row, `rowHeight` tall, would reach past the nearer edge.
double reorderEdgeScrollSpeed(double pointerY, double viewportHeight, double rowHeight);

class Animator;
class ReorderableRowFrame;

// OnScreenColumn: a vertical column of widget rows, one under the other at
// their natural height, that lays out, maps and paints only the rows near
// the part of its scrolled window that shows (a page above and below it).
// The other rows keep their place in the column's height but stay unmapped,
// so a row that never came on screen never realises its contents,
// and moving one row re-lays out a screenful instead of every row. Outside
// a scrolled window every row is laid out. The focused row is always laid
// out, so the focus never sits in a row that is not there, and so is a
// pinned row (a row held by the pointer); Tab and the arrows walk every row
// in order, laying out the one that takes the focus. Main thread only.
class OnScreenColumn : public Gtk::Container {
public:
    OnScreenColumn();
    ~OnScreenColumn() override;

    // Adds `row` (managed) at the end.
    void append(Gtk::Widget& row);
    // Moves `row` to `position` (clamped), counting hidden rows too.
    void moveTo(Gtk::Widget& row, int position);
    const std::vector<Gtk::Widget*>& rows() const { return _rows; }

    // Where `row` sits in the column as last laid out, with its height, also
    // for a row that is off screen; none for a hidden or unknown row.
    struct Span {
        int top = 0;
        int height = 0;
    };
    std::optional<Span> spanOf(const Gtk::Widget& row) const;
    // Keeps `row` laid out wherever it is (none: no row), as a held row must be.
    void pin(Gtk::Widget* row) { _pinned = row; }

protected:
    void on_add(Gtk::Widget* widget) override;
    void on_remove(Gtk::Widget* widget) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_focus(Gtk::DirectionType direction) override;

private:
    void watch(Glib::RefPtr<Gtk::Adjustment> adjustment);
    void scrolled();
    // The part of the column to lay out, in its own coordinates.
    std::optional<std::pair<int, int>> wanted(const Gtk::Allocation& allocation);
    void placeRow(std::size_t index);

    std::vector<Gtk::Widget*> _rows;
    std::vector<Span> _spans;  // per row, as last laid out
    Gtk::Widget* _pinned = nullptr;
    Glib::RefPtr<Gtk::Adjustment> _adjustment;
    sigc::connection _scrolled;
    // What the last layout covered (column coordinates), when it was a part.
    std::optional<std::pair<int, int>> _covered;
};

class ReorderableList : public Gtk::Box {
public:
    struct Row {
        // Managed; the list owns it from now on. None with the key of a row
        // the list shows: that row stays as it is (the owner knows it is current).
        Gtk::Widget* widget = nullptr;
        // An event box inside `widget` (see dragHandle()); none: the row stays put.
        Gtk::EventBox* handle = nullptr;
        // Names the row's frame "dismiss_" + key, so a swipe follows the entry
        // and not its position; also keeps the focus on a moved row.
        std::string key;
        std::function<void()> onDismiss;  // none: the row cannot be swiped away
        std::function<void()> onActivate;  // Enter, Space
        std::function<void()> onMenu;      // Menu, Shift+F10
    };
    using Builder = std::function<Row(int index)>;
    // `to` counts in the list without the moved row: its index after the move.
    using Reorder = std::function<void(int from, int to)>;

    explicit ReorderableList(Reorder onReorder);
    ~ReorderableList() override;

    // Shows `count` rows, in order: the first screenful now, the rest from
    // idle callbacks (rowCount() counts the rows built so far).
    void setRows(int count, const Builder& build);
    int rowCount() const { return static_cast<int>(_frames.size()); }
    bool allRowsBuilt() const { return rowCount() >= _count; }
    // Whether a builder may keep the row of `key` (return it without a
    // widget): the list shows it and it has not been given a place in the
    // rows being built yet.
    bool holdsRow(const std::string& key) const;
    // The frame around row `index` (named "dismiss_" + key), or none.
    Gtk::Widget* frameAt(int index) const;
    // Free space after the last row.
    void setTrailingSpace(int pixels);

    // The standard handle: a grip icon in a generous touch area.
    static Gtk::EventBox* dragHandle();

    sigc::signal<void()>& signalDragStarted() { return _dragStarted; }
    sigc::signal<void()>& signalDragEnded() { return _dragEnded; }

    // What the user's gestures do, callable directly (keys and tests use them).
    void moveRow(int from, int to);
    // Slides the row out and collapses it, then runs its onDismiss.
    void dismissRow(int index);
    // Shows the row slid toward the start by this share of its width (0: in
    // place), over its delete background: a hint that rows can be swiped.
    void peekRow(int index, double share);

private:
    friend class ReorderableRowFrame;

    int indexOf(const ReorderableRowFrame* frame) const;
    void beginDrag(ReorderableRowFrame* frame);
    void updateDrag(double listY);
    void endDrag();
    // The drop place under the pointer, which stays where it is on the
    // screen while the list scrolls under it.
    void followPointer();
    void scrollBy(double pixels);
    bool onEdgeTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    bool onDragScroll(GdkEventScroll* event);
    bool onRowKey(ReorderableRowFrame* frame, GdkEventKey* event);
    int targetFor(double listY) const;
    void retire(std::vector<ReorderableRowFrame*> frames);
    // What the first batch of rows must fill: down to `bottom` (list
    // coordinates) with rows measured at `width`.
    struct Screen {
        int width = 0;
        int bottom = 0;
    };
    std::optional<Screen> firstScreen() const;
    // Builds up to `rows` more rows; with a screen, stops once they fill it.
    void buildMore(int rows, std::optional<Screen> screen = std::nullopt);
    void place(std::vector<Gtk::Widget*>& order, ReorderableRowFrame& frame, int position);

    // The first batch: this many rows where the list cannot tell what
    // shows yet, else the rows that fill what shows, up to the most.
    static constexpr int kFirstRows = 16;
    static constexpr int kMostFirstRows = 64;
    static constexpr int kRowsPerIdle = 24;

    Reorder _onReorder;
    std::vector<ReorderableRowFrame*> _frames;
    std::vector<ReorderableRowFrame*> _retired;
    std::unordered_map<std::string, ReorderableRowFrame*> _reusable;
    Builder _build;
    int _count = 0;
    sigc::connection _pending;
    sigc::connection _sweep;
    // Lays out and paints only the rows near the screen.
    OnScreenColumn* _rows = nullptr;
    Gtk::Box _trailing{Gtk::ORIENTATION_VERTICAL};
    ReorderableRowFrame* _dragged = nullptr;
    Gtk::ScrolledWindow* _scroller = nullptr;  // the dragged row's, while it is dragged
    double _pointerInScroller = 0;
    guint _edgeTick = 0;
    gint64 _lastFrame = 0;
    int _dragFrom = -1;
    int _dragTo = -1;
    std::string _focusKey;
    sigc::signal<void()> _dragStarted;
    sigc::signal<void()> _dragEnded;
};

}  // namespace bramet
