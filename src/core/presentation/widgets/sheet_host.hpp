#pragma once

// SheetHost: the one place where the app's modal bottom sheets open, a layer
// of the root overlay above the tab shell and both panes. Main thread only.
//
// How to open a sheet:
//
//   showBrametBottomSheet<Key>(host, [](SheetRef<Key> sheet) -> Gtk::Widget& {
//       auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(...);
//       button->signal_clicked().connect([sheet] { sheet->close(Key::a); });
//       return *frame;
//   }).then(*this, [this](const std::optional<Key>& chosen) { if (chosen) ...; });
//
// The sheet rises over a scrim (250 ms, falls in 200 ms), at most 640 px wide
// and centred, as tall as its content up to the window. A click on the scrim,
// a downward drag or Esc closes it with none, unless the options forbid it;
// sheet->close(v) closes it with v. Tab stays inside the top sheet while it is
// open, and focus goes back where it was when it closes. A sheet may open
// another sheet over itself (a confirmation).

#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/providers/pending.hpp"

namespace Gtk {
class EventBox;
class GestureDrag;
}  // namespace Gtk

namespace bramet {

struct SheetOptions {
    bool isDismissible = true;  // a click on the scrim (and Esc) closes it with none
    bool enableDrag = true;     // a downward drag closes it with none
    double maxWidth = 640;
    // 0: as tall as the content (up to the window); else this share of the window.
    double heightFraction = 0;
    // With heightFraction 0: the most of the window's height the content may take.
    double maxHeightFraction = 1;
    // False: the content draws its own grip at its top (a full-bleed cover).
    bool dragHandle = true;
    // Esc asks this first; true: the content handled it (went back a page) and the sheet stays.
    std::function<bool()> onEscape;
};

class SheetHost;

// The handle a sheet's content closes its sheet with. Safe to call after the
// sheet has gone: the first close wins, later ones do nothing.
class SheetHandle {
public:
    virtual ~SheetHandle() = default;
    // Closes the sheet with none (the user backed out).
    virtual void dismiss() = 0;
    virtual bool isOpen() const = 0;
};

template <typename T>
class Sheet final : public SheetHandle {
public:
    explicit Sheet(std::function<void()> closeWidget) : _closeWidget(std::move(closeWidget)) {}
    void close(T value) {
        if (_result.complete(std::optional<T>(std::move(value)))) _closeWidget();
    }
    void dismiss() override {
        if (_result.complete(std::nullopt)) _closeWidget();
    }
    bool isOpen() const override { return !_result.isComplete(); }
    const Pending<std::optional<T>>& result() const { return _result; }

private:
    std::function<void()> _closeWidget;
    Pending<std::optional<T>> _result;
};

template <typename T>
using SheetRef = std::shared_ptr<Sheet<T>>;

class SheetHost : public Gtk::Overlay {
public:
    SheetHost();
    ~SheetHost() override;

    // Puts a built sheet on top. `content` is a managed widget; `handle` is
    // told to dismiss when the user closes the sheet by scrim, drag or Esc.
    // Returns what takes the sheet away (safe to call late, or twice).
    std::function<void()> open(Gtk::Widget& content, const SheetOptions& options, std::weak_ptr<SheetHandle> handle);

    bool hasOpenSheet() const;
    std::size_t openCount() const;
    // Esc: dismisses the top sheet if it may be dismissed. True when a sheet
    // was open (the key is spent either way: nothing under a modal sheet moves).
    bool handleEscape();
    // The top sheet's own widget (for tests and focus handling), or none.
    Gtk::Widget* topSheet() const;
    // Sheets stand this many pixels above the bottom (a message shows there);
    // the scrim still covers the whole window.
    void setBottomInset(int pixels);
    int bottomInset() const { return _bottomInset; }

protected:
    bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override;

private:
    struct Entry;
    void closeEntry(Entry* entry);
    void closeById(unsigned id);
    void removeEntry(Entry* entry);
    void startTicking();
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void installKeyCapture();
    bool onCapturedKey(guint keyval, GdkModifierType state);
    void moveFocusInTop(bool backward);
    void updateGrab();
    Entry* entryOf(const Gtk::Widget* widget) const;

    std::vector<std::unique_ptr<Entry>> _entries;
    Gtk::Widget* _base = nullptr;
    guint _tickId = 0;
    unsigned _nextId = 1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _grabbed = false;
    int _bottomInset = 0;
    GtkWidget* _captureWindow = nullptr;
    GtkEventController* _keyCapture = nullptr;

    friend gboolean sheetHostKeyPressed(GtkEventControllerKey*, guint, guint, GdkModifierType, gpointer);
};

// Opens `build`'s content as a sheet on `host`; completes with the value the
// content closes it with, or none when the user dismisses it.
template <typename T>
Pending<std::optional<T>> showBrametBottomSheet(SheetHost& host, const std::function<Gtk::Widget&(SheetRef<T>)>& build,
                                                SheetOptions options = {}) {
    // The closer is known only once the host holds the widget.
    auto closer = std::make_shared<std::function<void()>>();
    auto sheet = std::make_shared<Sheet<T>>([closer] {
        if (*closer) (*closer)();
    });
    Gtk::Widget& content = build(sheet);
    *closer = host.open(content, options, sheet);
    return sheet->result();
}

}  // namespace bramet
