#pragma once

// Shows an import sheet at the bottom of the root overlay, above a dimmed
// barrier, and the modal progress dialog of imports. A tap on the barrier
// closes a dismissible sheet; Esc goes to the sheet's own back rule. The
// progress dialog ignores Esc and clicks: only its caller closes it.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include "core/providers/observable.hpp"

namespace bramet {

class RootOverlay;
class WindowKeys;

class ImportSheetLayer {
public:
    struct Options {
        bool dismissible = true;
        // Esc while the sheet is open; answers true when it handled it
        // (else the sheet closes).
        std::function<bool()> onEscape;
        std::function<void()> onClosed;
    };
    // `content` is Gtk::manage'd; the layer owns it from here.
    ImportSheetLayer(RootOverlay& overlay, WindowKeys& keys, Gtk::Widget& content, Options options);
    ~ImportSheetLayer();
    ImportSheetLayer(const ImportSheetLayer&) = delete;
    ImportSheetLayer& operator=(const ImportSheetLayer&) = delete;

    void close();
    bool isOpen() const { return _open; }
    Gtk::Widget& sheet() { return _card; }

private:
    RootOverlay& _overlay;
    WindowKeys& _keys;
    Options _options;
    Gtk::EventBox _barrier;
    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box _card{Gtk::ORIENTATION_VERTICAL, 8};
    int _keyHandler = 0;
    bool _open = true;
};

class ImportProgressDialog {
public:
    // A fixed message, or one that follows the holder.
    ImportProgressDialog(RootOverlay& overlay, WindowKeys& keys, const std::string& message);
    ImportProgressDialog(RootOverlay& overlay, WindowKeys& keys, std::shared_ptr<Observable<std::string>> message);
    ~ImportProgressDialog();
    ImportProgressDialog(const ImportProgressDialog&) = delete;
    ImportProgressDialog& operator=(const ImportProgressDialog&) = delete;

    std::string message() const { return _label.get_text(); }

private:
    void build(const std::string& message);
    void setMessage(const std::string& message);

    RootOverlay& _overlay;
    WindowKeys& _keys;
    Gtk::EventBox _barrier;
    Gtk::Label _label;
    std::shared_ptr<Observable<std::string>> _holder;
    sigc::connection _follow;
    int _keyHandler = 0;
};

}  // namespace bramet
