#include "features/import/presentation/widgets/import_progress_dialog.hpp"

#include <atkmm/object.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include "core/presentation/widgets/progress_ring.hpp"

namespace bramet {

namespace {

// The dialog's content: it follows the holder for as long as it lives.
class ProgressContent : public Gtk::Box {
public:
    explicit ProgressContent(const std::string& message) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16) {
        set_name("import_progress_dialog");
        set_margin_start(24);
        set_margin_end(24);
        set_margin_top(16);
        set_margin_bottom(24);
        auto* spinner = Gtk::make_managed<ProgressRing>();
        spinner->start();
        spinner->set_size_request(32, 32);
        pack_start(*spinner, Gtk::PACK_SHRINK);
        _label.set_name("import_progress_message");
        _label.set_line_wrap(true);
        _label.set_xalign(0);
        _label.set_max_width_chars(40);
        pack_start(_label, Gtk::PACK_EXPAND_WIDGET);
        get_accessible()->set_role(Atk::ROLE_NOTIFICATION);
        setMessage(message);
        show_all();
    }
    void setMessage(const std::string& message) {
        _label.set_text(message);
        get_accessible()->set_name(message);
    }

private:
    Gtk::Label _label;
};

}  // namespace

std::unique_ptr<ImportProgressDialog> ImportProgressDialog::show(SheetHost& host, const std::string& message) {
    std::unique_ptr<ImportProgressDialog> dialog(new ImportProgressDialog());
    dialog->open(host, message);
    return dialog;
}

std::unique_ptr<ImportProgressDialog> ImportProgressDialog::showLive(SheetHost& host,
                                                                     std::shared_ptr<Observable<std::string>> message) {
    std::unique_ptr<ImportProgressDialog> dialog(new ImportProgressDialog());
    dialog->_holder = std::move(message);
    dialog->open(host, dialog->_holder->get());
    return dialog;
}

void ImportProgressDialog::open(SheetHost& host, const std::string& message) {
    SheetOptions options;
    options.isDismissible = false;
    options.enableDrag = false;
    ProgressContent* content = nullptr;
    showBrametBottomSheet<bool>(
        host,
        [&](SheetRef<bool> sheet) -> Gtk::Widget& {
            _sheet = sheet;
            content = Gtk::make_managed<ProgressContent>(message);
            return *content;
        },
        options);
    // The connection goes with the content (a trackable widget).
    if (_holder && content) _holder->signalChanged().connect(sigc::mem_fun(*content, &ProgressContent::setMessage));
}

void ImportProgressDialog::close() {
    if (_sheet) _sheet->dismiss();
    _sheet.reset();
}

ImportProgressDialog::~ImportProgressDialog() { close(); }

}  // namespace bramet
