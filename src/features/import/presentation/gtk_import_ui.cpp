#include "features/import/presentation/gtk_import_ui.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/presentation/main_app.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/router/keys.hpp"
#include "features/import/presentation/widgets/import_sheet_components.hpp"

namespace bramet {

GtkImportUi::GtkImportUi(ProviderScope& scope, std::weak_ptr<void> alive)
    : _overlay(scope.get(rootOverlayProvider)),
      _keys(scope.get(windowKeysProvider)),
      _messages(scope.get(appMessagesProvider)),
      _alive(std::move(alive)),
      _snacks(scope.get(importSnackHostProvider)) {}

GtkImportUi::~GtkImportUi() = default;

const Provider<ImportSnackHost> importSnackHostProvider{"importSnackHost", [](ProviderScope& scope) {
    return std::make_shared<ImportSnackHost>(scope.get(rootOverlayProvider));
}};

std::string GtkImportUi::languageCode() const { return _messages.current().localeName(); }

void GtkImportUi::showProgress(const std::string& message) {
    _progress = std::make_unique<ImportProgressDialog>(_overlay, _keys, message);
}

void GtkImportUi::showLiveProgress(std::shared_ptr<Observable<std::string>> message) {
    _progress = std::make_unique<ImportProgressDialog>(_overlay, _keys, std::move(message));
}

void GtkImportUi::closeProgress() { _progress.reset(); }

void GtkImportUi::showMessage(const std::string& text, std::chrono::milliseconds duration,
                              std::optional<ImportSnackAction> action) {
    _snacks.show(text, duration, std::move(action));
}

void ImportSnackHost::drop() {
    _timer.disconnect();
    if (_snack != nullptr) {
        if (auto* parent = _snack->get_parent()) parent->remove(*_snack);
        delete _snack;
        _snack = nullptr;
    }
}

void ImportSnackHost::show(const std::string& text, std::chrono::milliseconds duration,
                           std::optional<ImportSnackAction> action) {
    drop();
    addImportStyles(_overlay);
    _snack = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12);
    _snack->set_name("import_snack_bar");
    _snack->get_style_context()->add_class("snack-bar");
    _snack->set_halign(Gtk::ALIGN_CENTER);
    _snack->set_valign(Gtk::ALIGN_END);
    _snack->set_margin_bottom(24);
    _snack->set_margin_bottom(24);
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    label->set_margin_start(16);
    label->set_margin_top(12);
    label->set_margin_bottom(12);
    label->set_margin_end(action ? 0 : 16);
    _snack->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    if (action) {
        auto* button = Gtk::manage(new Gtk::Button(action->label));
        button->set_name("snack_bar_action");
        button->set_relief(Gtk::RELIEF_NONE);
        button->get_style_context()->add_class("snack-bar-action");
        button->set_margin_end(8);
        button->signal_clicked().connect([this, run = action->run] {
            if (run) run();
            drop();
        });
        _snack->pack_start(*button, Gtk::PACK_SHRINK);
    }
    _text = text;
    _overlay.addLayer(*_snack);
    _overlay.set_overlay_pass_through(*_snack, false);
    _snack->show_all();
    _timer = Glib::signal_timeout().connect(
        [this] {
            drop();
            return false;
        },
        static_cast<unsigned>(duration.count()));
}

}  // namespace bramet
