/*
 * Shows the Google Drive connection and lets the user change it. The frame with title and subtitle
 * is built once; rebuild() replaces the body below it whenever the cloud state or the app settings
 * change. The controls do not alter the sheet directly: they call the controller or the settings
 * notifier, and the resulting change signal brings the new body. The body has three forms, for
 * checking access, for no account and for a connected account, each followed by the error sentence
 * if there is one.
 */
#include "features/backup/presentation/cloud/cloud_backup_sheet.hpp"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "core/data/network/soup_http_client.hpp"
#include "core/presentation/widgets/keep_provider_scope.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/presentation/cloud/cloud_account_row.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/cloud/cloud_error_message.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "core/presentation/widgets/import_toggle_tile.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The priority is one above the application level, so this rule wins over application styles that
// set the same property.
void addSheetStyles(Gtk::Widget& widget) {
    installScreenCss(widget, "bramet-cloud-sheet-css", ".cloud-error { color: @error; }\n",
                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// The returned button is managed: it belongs to the container it is packed into, so the caller has
// to pack it. Icon and label sit in a centred row of their own, which keeps them together in the
// middle when the button expands horizontally.
Gtk::Button* outlinedButton(const std::string& name, const std::string& icon, const std::string& text) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    button->add(*row);
    button->get_style_context()->add_class("import-outlined");
    button->set_hexpand(true);
    return button;
}

}  // namespace

CloudBackupSheetContent::CloudBackupSheetContent(ProviderScope& scope)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _controller(scope.get(cloudBackupProvider)),
      _settings(scope.get(appSettingsProvider)),
      _messages(scope.get(appMessagesProvider)),
      _photos(std::make_shared<SoupHttpClient>()) {
    set_name("cloud_backup_sheet");
    addSheetStyles(*this);
    const AppLocalizations& l = _messages.current();
    _frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{
        .title = std::string("Google Drive"),
        .subtitle = pick(l, {"Backups go into a \"Bramet\" folder in your Drive, which you can also open from a computer",
                             "Las copias van a una carpeta «Bramet» de tu Drive, que también puedes abrir desde un "
                             "ordenador",
                             "I backup finiscono in una cartella «Bramet» nel tuo Drive, che puoi aprire anche dal "
                             "computer"})});
    pack_start(*_frame, Gtk::PACK_EXPAND_WIDGET);
    // Either source triggers a complete rebuild, because the body mixes both: account, progress
    // and error come from the controller, the Wi-Fi choice from the settings.
    _stateWatch = _controller.state().signalChanged().connect([this](const auto&) { rebuild(); });
    _settingsWatch = _settings.state().signalChanged().connect([this](const auto&) { rebuild(); });
    rebuild();
}

// A sigc::connection does not disconnect when it is destroyed, and a lambda capturing this is not
// tracked. Without these calls a later change would run rebuild() on a destroyed sheet.
CloudBackupSheetContent::~CloudBackupSheetContent() {
    _stateWatch.disconnect();
    _settingsWatch.disconnect();
}

// Builds the body from scratch instead of adjusting widgets, so no control can keep a value or
// sensitivity from an earlier state. Anything kept only in a body widget is lost at the next
// change; lasting state belongs in the controller or the settings.
void CloudBackupSheetContent::rebuild() {
    const AppLocalizations& l = _messages.current();
    const CloudBackupState& state = _controller.value();
    // Removing the managed box from its container releases it with all its children, so pointers
    // to widgets of the old body must not be kept across a rebuild. On the first call there is
    // nothing to remove.
    if (_body) _frame->body().remove(*_body);
    _body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    _body->set_name("cloud_sheet_body");

    // Only for work without a known account. When an account is present and the controller is
    // busy, the account view stays and its controls are made insensitive instead.
    if (state.busy && !state.account) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("cloud_checking");
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        row->pack_start(*spinner, Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>(
                            pick(l, {"Checking your access…", "Comprobando el acceso…", "Controllo l'accesso…"})),
                        Gtk::PACK_SHRINK);
        _body->pack_start(*row, Gtk::PACK_SHRINK);
    } else if (!state.account) {
        auto* connect = outlinedButton("cloud_connect", "network-server-symbolic",
                                       pick(l, {"Connect Google Drive", "Conectar Google Drive", "Collega Google Drive"}));
        // The task is stored in the sheet. Connect and disconnect share this one member, so
        // starting either replaces the task held before.
        connect->signal_clicked().connect([this] { _running = _controller.connect(); });
        _body->pack_start(*connect, Gtk::PACK_SHRINK);
    } else {
        // The theme's text colour, as the row finds it once in the sheet.
        auto photos = _photos;
        // Loads the account picture for the row. The callback captures the shared HTTP client
        // rather than this, so it does not depend on the sheet's members.
        auto* account = Gtk::make_managed<CloudAccountRow>(*state.account, std::nullopt, [photos](std::string url) -> Task<std::string> {
            HttpRequest request;
            request.url = std::move(url);
            // Limits the picture to 2 MiB, that is 2,097,152 bytes.
            request.maxBodyBytes = 2 * 1024 * 1024;
            auto fetching = photos->get(std::move(request));
            HttpResponse response = co_await fetching;
            // A status other than 200 or a body over the limit gives an empty string, so an error
            // page or a truncated picture is not passed on as image data.
            co_return response.status == 200 && !response.bodyTooLarge ? response.body : std::string();
        });
        _body->pack_start(*account, Gtk::PACK_SHRINK);

        // The settings may not be available yet; the tile then shows Wi-Fi only as switched on,
        // the more restrictive choice.
        const auto& settings = _settings.state().get().value();
        auto* wifi = Gtk::make_managed<ImportToggleTile>(ImportToggleTile::Parts{
            .iconName = "network-wireless-symbolic",
            .title = pick(l, {"Wi-Fi only", "Solo con Wi-Fi", "Solo su Wi-Fi"}),
            .subtitle = pick(l, {"Turn it off if you want backups to go out away from home too",
                                 "Desactívalo si quieres que las copias salgan también fuera de casa",
                                 "Spegnilo se vuoi che i backup partano anche fuori casa"}),
            .value = settings ? settings->cloudBackupWifiOnly : true,
            .onChanged = [this](bool value) { _settings.setCloudBackupWifiOnly(value); }});
        wifi->set_name("cloud_wifi_only");
        // Locked while the controller is busy, like the disconnect button below; the rebuild that
        // follows the end of the work unlocks both.
        wifi->set_sensitive(!state.busy);
        _body->pack_start(*wifi, Gtk::PACK_SHRINK);

        auto* disconnect = outlinedButton("cloud_disconnect", "system-log-out-symbolic",
                                          pick(l, {"Disconnect", "Desconectar", "Scollega"}));
        disconnect->set_sensitive(!state.busy);
        disconnect->signal_clicked().connect([this] { _running = _controller.disconnect(); });
        _body->pack_start(*disconnect, Gtk::PACK_SHRINK);
    }
    // Independent of the branch above: after a failed connection attempt, for example, the connect
    // button and the reason appear together, so the user can try again.
    if (state.error) {
        auto* error = Gtk::make_managed<Gtk::Label>(cloudErrorMessage(*state.error, l));
        error->set_name("cloud_error");
        error->set_xalign(0);
        error->set_line_wrap(true);
        error->get_style_context()->add_class("cloud-error");
        _body->pack_start(*error, Gtk::PACK_SHRINK);
    }
    _frame->body().pack_start(*_body, Gtk::PACK_SHRINK);
    // New GTK 3 widgets start hidden, so each freshly built body has to be shown explicitly.
    _body->show_all();
}

// The content is managed and passes to the sheet that receives it. The sheet's own handle is
// ignored because nothing in the content closes it or returns a result.
void showCloudBackupSheet(ProviderScope& scope) {
    showBrametBottomSheet<bool>(scope, [](ProviderScope& s, SheetRef<bool>) -> Gtk::Widget& {
        auto* content = Gtk::make_managed<CloudBackupSheetContent>(s);
        content->show_all();
        return *content;
    });
}

}  // namespace bramet
