/*
 * Runs a modal progress sheet and keeps apart the two ways it can close: by its caller or by the
 * user. Both factories go through open, which builds the content on the sheet host and, when a
 * cancel action was given, attaches that action to the sheet's result. close lowers a shared flag
 * before it dismisses the sheet, so the action runs only for a close the user made. The destructor
 * calls close, so the sheet stays up no longer than the returned pointer lives.
 */
#include "features/import/presentation/widgets/import_progress_dialog.hpp"

#include <atkmm/object.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include "core/presentation/widgets/progress_ring.hpp"

namespace bramet {

namespace {

// The dialog's content: it follows the holder for as long as it lives.
class ProgressContent : public Gtk::Box {
public:
    // The label decides whether there is a button: without one the row stands alone with a bottom
    // margin of 24, with one the margin is 12 and the button follows the row.
    ProgressContent(const std::string& message, const std::optional<std::string>& cancelLabel,
                    std::function<void()> onCancel)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
        set_name("import_progress_dialog");
        set_margin_start(24);
        set_margin_end(24);
        set_margin_top(16);
        set_margin_bottom(cancelLabel ? 12 : 24);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
        auto* spinner = Gtk::make_managed<ProgressRing>();
        spinner->start();
        spinner->set_size_request(32, 32);
        row->pack_start(*spinner, Gtk::PACK_SHRINK);
        _label.set_name("import_progress_message");
        _label.set_line_wrap(true);
        _label.set_xalign(0);
        _label.set_max_width_chars(40);
        row->pack_start(_label, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*row, Gtk::PACK_SHRINK);
        if (cancelLabel) {
            auto* cancel = Gtk::make_managed<Gtk::Button>(*cancelLabel);
            cancel->set_name("import_progress_cancel");
            cancel->set_halign(Gtk::ALIGN_END);
            cancel->get_style_context()->add_class("flat");
            cancel->signal_clicked().connect(std::move(onCancel));
            pack_start(*cancel, Gtk::PACK_SHRINK);
        }
        get_accessible()->set_role(Atk::ROLE_NOTIFICATION);
        setMessage(message);
        show_all();
    }
    // Sets the visible text and the accessible name together, so assistive tools get the same
    // message. It is also the slot that follows the holder.
    void setMessage(const std::string& message) {
        _label.set_text(message);
        get_accessible()->set_name(message);
    }

private:
    Gtk::Label _label;
};

}  // namespace

std::unique_ptr<ImportProgressDialog> ImportProgressDialog::show(SheetHost& host, const std::string& message,
                                                                 std::optional<ImportProgressCancel> cancel) {
    // The constructor is private, which std::make_unique could not reach, hence the plain new.
    std::unique_ptr<ImportProgressDialog> dialog(new ImportProgressDialog());
    dialog->open(host, message, std::move(cancel));
    return dialog;
}

std::unique_ptr<ImportProgressDialog> ImportProgressDialog::showLive(SheetHost& host,
                                                                     std::shared_ptr<Observable<std::string>> message,
                                                                     std::optional<ImportProgressCancel> cancel) {
    std::unique_ptr<ImportProgressDialog> dialog(new ImportProgressDialog());
    // The holder must not be null, and it is stored before open, which connects to it at its end.
    dialog->_holder = std::move(message);
    dialog->open(host, dialog->_holder->get(), std::move(cancel));
    return dialog;
}

void ImportProgressDialog::open(SheetHost& host, const std::string& message,
                                std::optional<ImportProgressCancel> cancel) {
    SheetOptions options;
    // A read the user can stop closes like any sheet (Esc, a click outside).
    options.isDismissible = cancel.has_value();
    options.enableDrag = false;
    ProgressContent* content = nullptr;
    // The builder captures this function's locals by reference and fills in `content`, which is
    // read after the call, so it has to run during the call.
    auto result = showBrametBottomSheet<bool>(
        host,
        [&](SheetRef<bool> sheet) -> Gtk::Widget& {
            _sheet = sheet;
            std::optional<std::string> label;
            if (cancel) label = cancel->label;
            // The button closes through the sheet handle and does not run the action itself; the
            // action follows from the sheet's result, as it does for Esc or a click outside.
            content = Gtk::make_managed<ProgressContent>(message, label, [sheet] { sheet->close(false); });
            return *content;
        },
        options);
    if (cancel) {
        // The handler owns the action and shares the flag instead of capturing `this`, so it does
        // not depend on the dialog still existing. The action is moved out only here, after the
        // builder has read the label.
        result.then([mayCancel = _userMayCancel, run = std::move(cancel->run)](const std::optional<bool>&) {
            // The result's value is ignored: what counts is whether the flag is still up.
            if (!*mayCancel) return;
            *mayCancel = false;
            if (run) run();
        });
    }
    // The connection goes with the content (a trackable widget).
    if (_holder && content) _holder->signalChanged().connect(sigc::mem_fun(*content, &ProgressContent::setMessage));
}

// The flag goes down first, or the handler attached in open would take this dismissal for the
// user's cancel. A second call finds no sheet and changes nothing.
void ImportProgressDialog::close() {
    *_userMayCancel = false;
    if (_sheet) _sheet->dismiss();
    _sheet.reset();
}

ImportProgressDialog::~ImportProgressDialog() { close(); }

}  // namespace bramet
