#pragma once

// ReorderableList: a vertical list of widget rows for short lists (a
// setlist, the folders). The user moves a row by dragging its handle or
// with Alt+Up / Alt+Down on the focused row, and removes one by swiping it
// from the end edge (touch or touchpad) or with Delete. The list never
// changes its rows itself: it reports what the user did and the owner
// calls setRows with the new rows; a move the owner ignores springs back.
// In a scrolled window, a dragged row held near the top or bottom edge
// scrolls the list, faster the further the row reaches past the edge, and
// the wheel scrolls it too; the drop place follows each step.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/box.h>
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
    void buildMore(int rows);
    void place(std::vector<Gtk::Widget*>& order, ReorderableRowFrame& frame, int position);

    static constexpr int kFirstRows = 16;
    static constexpr int kRowsPerIdle = 24;

    Reorder _onReorder;
    std::vector<ReorderableRowFrame*> _frames;
    std::vector<ReorderableRowFrame*> _retired;
    std::unordered_map<std::string, ReorderableRowFrame*> _reusable;
    Builder _build;
    int _count = 0;
    sigc::connection _pending;
    sigc::connection _sweep;
    Gtk::Box _rows{Gtk::ORIENTATION_VERTICAL};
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
