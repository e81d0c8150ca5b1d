/*
 * Puts a sheet or a progress card inside an event box and adds that box to the root overlay as a
 * layer. Each registers a key handler while it is up and takes the focus once its layer is shown.
 * A press on the barrier, Esc and the owner all end a sheet through close, which calls onClosed at
 * most once; the progress dialog ends with its destructor. Both keep references to the overlay and
 * the window keys, which must outlive them.
 */
#include "features/import/presentation/widgets/import_sheet_host.hpp"

#include <algorithm>

#include <atkmm/object.h>
#include <gtkmm/spinner.h>

#include "core/presentation/root_overlay.hpp"
#include "core/router/keys.hpp"
#include "features/import/presentation/widgets/import_sheet_components.hpp"

namespace bramet {

namespace {

bool isEscape(const GdkEventKey& event) { return event.keyval == GDK_KEY_Escape; }

void showOnOverlay(RootOverlay& overlay, Gtk::Widget& layer) {
    overlay.addLayer(layer);
    layer.show_all();
}

}  // namespace

ImportSheetLayer::ImportSheetLayer(RootOverlay& overlay, WindowKeys& keys, Gtk::Widget& content, Options options)
    : _overlay(overlay), _keys(keys), _options(std::move(options)) {
    addImportStyles(overlay);
    _barrier.set_name("import_sheet_barrier");
    _barrier.get_style_context()->add_class("import-barrier");
    // Keeps the event box's own window below its child, so buttons inside the content still get
    // their clicks.
    _barrier.set_above_child(false);
    _barrier.add(_column);
    _column.set_valign(Gtk::ALIGN_END);
    _column.set_halign(Gtk::ALIGN_CENTER);
    // Holds the width between 320 and 640: an overlay 200 wide gives 320, 500 gives 500 and 1000
    // gives 640. It is worked out once here, so a later resize does not change it.
    _column.set_size_request(std::min(640, std::max(320, overlay.get_allocated_width())), -1);
    _card.set_name("import_sheet");
    _card.get_style_context()->add_class("import-sheet");
    _card.get_style_context()->add_class("ink-outline");
    auto* handle = Gtk::manage(new Gtk::Box());
    handle->get_style_context()->add_class("import-handle");
    handle->set_halign(Gtk::ALIGN_CENTER);
    _card.pack_start(*handle, Gtk::PACK_SHRINK);
    _card.pack_start(content, Gtk::PACK_EXPAND_WIDGET);
    _column.pack_end(_card, Gtk::PACK_SHRINK);
    markAsPopup(_barrier);
    _barrier.signal_button_press_event().connect([this](GdkEventButton* event) {
        // A press on the barrier itself (outside the card) dismisses.
        if (_options.dismissible && event->window == _barrier.get_window()->gobj()) close();
        // Ends the press here, whether or not the sheet closed, so it does not go on to the
        // barrier's parents. No member is read after close, since its callback may destroy the
        // layer.
        return true;
    });
    // Other keys are left to other handlers, but an open sheet consumes Esc in each case. onEscape
    // is asked first; if it declines, a dismissible sheet closes and any other stays open.
    _keyHandler = _keys.add([this](const GdkEventKey& event) {
        if (!isEscape(event) || !_open) return false;
        if (_options.onEscape && _options.onEscape()) return true;
        if (_options.dismissible) close();
        return true;
    });
    showOnOverlay(overlay, _barrier);
    // A box does not take focus by default, so this must be allowed first. The layer is added
    // before, because focus belongs to the window a widget is in.
    _card.set_can_focus(true);
    _card.grab_focus();
}

// Takes the layer down without calling onClosed. After a close the handler id is 0 and the barrier
// has no parent, so both steps are skipped.
ImportSheetLayer::~ImportSheetLayer() {
    _open = false;
    if (_keyHandler) _keys.remove(_keyHandler);
    if (auto* parent = _barrier.get_parent()) parent->remove(_barrier);
}

void ImportSheetLayer::close() {
    if (!_open) return;
    // Lowered before anything else, so a second call, even one made from onClosed, returns at
    // once.
    _open = false;
    _keys.remove(_keyHandler);
    _keyHandler = 0;
    _barrier.hide();
    if (auto* parent = _barrier.get_parent()) parent->remove(_barrier);
    // The callback comes last, with the layer already off the overlay, and is moved to a local so
    // that it outlives the options it came from.
    if (_options.onClosed) {
        // The owner may drop this layer from its callback.
        auto onClosed = std::move(_options.onClosed);
        onClosed();
    }
}

ImportProgressDialog::ImportProgressDialog(RootOverlay& overlay, WindowKeys& keys, const std::string& message)
    : _overlay(overlay), _keys(keys) {
    build(message);
}

ImportProgressDialog::ImportProgressDialog(RootOverlay& overlay, WindowKeys& keys,
                                           std::shared_ptr<Observable<std::string>> message)
    : _overlay(overlay), _keys(keys), _holder(std::move(message)) {
    // The holder must not be null. Its present text is shown first, and later changes arrive
    // through the connection.
    build(_holder->get());
    _follow = _holder->signalChanged().connect([this](const std::string& text) { setMessage(text); });
}

void ImportProgressDialog::build(const std::string& message) {
    addImportStyles(_overlay);
    _barrier.set_name("import_progress_dialog");
    _barrier.get_style_context()->add_class("import-barrier");
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    card->get_style_context()->add_class("import-dialog");
    card->get_style_context()->add_class("ink-outline");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    spinner->set_size_request(32, 32);
    card->pack_start(*spinner, Gtk::PACK_SHRINK);
    _label.set_name("import_progress_message");
    _label.set_line_wrap(true);
    _label.set_max_width_chars(40);
    card->pack_start(_label, Gtk::PACK_EXPAND_WIDGET);
    _barrier.add(*card);
    // Clicks on the barrier and Esc leave the dialog open.
    _barrier.signal_button_press_event().connect([](GdkEventButton*) { return true; });
    markAsPopup(_barrier);
    // Consumes Esc and does nothing with it; other keys pass on.
    _keyHandler = _keys.add([](const GdkEventKey& event) { return isEscape(event); });
    card->get_accessible()->set_role(Atk::ROLE_NOTIFICATION);
    // Must follow the packing of the label, because setMessage finds the card to name through the
    // label's parent.
    setMessage(message);
    showOnOverlay(_overlay, _barrier);
    _barrier.set_can_focus(true);
    _barrier.grab_focus();
}

void ImportProgressDialog::setMessage(const std::string& message) {
    _label.set_text(message);
    if (auto* card = _label.get_parent()) card->get_accessible()->set_name(message);
}

ImportProgressDialog::~ImportProgressDialog() {
    // The slot captures `this` and the holder is shared, so it may live longer than the dialog;
    // without the disconnect a later change would reach a destroyed label.
    _follow.disconnect();
    if (_keyHandler) _keys.remove(_keyHandler);
    if (auto* parent = _barrier.get_parent()) parent->remove(_barrier);
}

}  // namespace bramet
