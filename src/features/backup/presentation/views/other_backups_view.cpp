/*
 * Shows local and cloud backups merged into one list of points, with a tile above it that asks for
 * Drive access when that is known to be missing. The constructor draws the page at once, then
 * starts separate lookups for the local list, the Drive sign-in and this device's id. Each answer,
 * in whatever order it comes, is stored in a member and schedules a rebuild, and buildContent
 * draws from those members and the current values of the two controllers. Task callbacks test the
 * shared _alive flag before they touch the page, because a task can finish after the page is gone.
 */
#include "features/backup/presentation/views/other_backups_view.hpp"

#include <gtkmm/box.h>

#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/presentation/widgets/backup_points_list.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/cloud/cloud_error_message.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// The page keeps references to services taken from the scope, and the sign-in check keeps the
// scope itself, so the scope has to outlive the page. The clock is not passed, which leaves the
// default local time.
Gtk::Widget* buildOtherBackupsRoutePage(const RouteState&, ProviderScope& scope) {
    return Gtk::make_managed<OtherBackupsView>(
        SettingsPageDeps{scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider),
                         scope.get(appRouterProvider), scope.lifetime()},
        OtherBackupsView::Services{.controller = scope.get(backupProvider),
                                   .cloud = scope.get(cloudBackupProvider),
                                   .sheets = scope.get(sheetHostProvider),
                                   .snackBars = scope.get(snackBarHostProvider),
                                   .timers = scope.get(timerSourceProvider),
                                   .deviceIdentity = scope.share(deviceIdentityServiceProvider),
                                   .sync = &scope.get(syncControllerProvider),
                                   .driveBackupsReachable = &scope.get(driveBackupsReachableProvider),
                                   .isDriveAuthorized = [&scope] {
                                       // Looked up when asked, not when the page is built, so the
                                       // authenticator is not requested if checkDriveFile returns
                                       // early.
                                       return scope.share(driveAuthenticatorProvider)->isAuthorized();
                                   }});
}

OtherBackupsView::OtherBackupsView(SettingsPageDeps deps, Services services)
    : SettingsPage(deps, "other_backups_view",
                   [](const AppLocalizations& l) {
                       return pick(l, {"Backup archive", "Archivo de copias", "Archivio backup"});
                   }),
      _services(std::move(services)) {
    // Both controllers are watched because buildContent reads the busy state of each, plus the
    // cloud entries and the name being uploaded.
    _subscriptions.add(_services.controller.state().signalChanged().connect([this](BackupState) { scheduleRebuild(); }));
    _subscriptions.add(
        _services.cloud.state().signalChanged().connect([this](const CloudBackupState&) { scheduleRebuild(); }));
    // Drawn before the lookups start, so the page has content while they are pending; until then
    // the local list is empty and the device id unset.
    rebuildNow();
    loadLocalBackups();
    checkDriveFile();
    if (_services.deviceIdentity) {
        // The callback holds its own copy of the flag, so the test stays valid even when `this` no
        // longer is. On failure the id stays unset and the list is still shown.
        auto alive = _alive;
        auto task = _services.deviceIdentity->ensure();
        task.onDone([this, alive, task] {
            if (!*alive || task.failed()) return;
            _ownDeviceId = task.result().id;
            scheduleRebuild();
        });
    }
}

// Writes through the pointer instead of just dropping it: pending callbacks share the same bool
// and must see it turn false.
OtherBackupsView::~OtherBackupsView() { *_alive = false; }

// Replaces the whole list, so it can run again at any time; the row actions do so through
// `reload`.
void OtherBackupsView::loadLocalBackups() {
    auto alive = _alive;
    auto task = _services.controller.getLocalBackups();
    task.onDone([this, alive, task] {
        if (!*alive) return;
        _localBackups = task.result();
        scheduleRebuild();
    });
}

// Either controller is enough: a cloud operation blocks the page even while the local controller
// is idle.
bool OtherBackupsView::busy() const {
    return isBackupBusy(_services.controller.value()) || _services.cloud.value().busy;
}

// Leaves _driveAuthorized empty when archives are not reachable or there is no check to call, and
// an empty value keeps the tile hidden.
void OtherBackupsView::checkDriveFile() {
    if (!_services.driveBackupsReachable || !_services.driveBackupsReachable->get() || !_services.isDriveAuthorized) {
        return;
    }
    auto alive = _alive;
    auto task = _services.isDriveAuthorized();
    task.onDone([this, alive, task] {
        // A sign-in that cannot say leaves the row out.
        if (!*alive || task.failed()) return;
        _driveAuthorized = task.result();
        scheduleRebuild();
    });
}

// The guard repeats what the tile's disabled state says, since a rebuild is only scheduled and a
// tap can arrive before it.
void OtherBackupsView::showDriveBackups() {
    if (busy()) return;
    auto alive = _alive;
    auto task = _services.cloud.authorizeDriveFile();
    task.onDone([this, alive, task] {
        if (!*alive) return;
        // The reason comes from the cloud controller's state, not from the task, which only tells
        // whether access was granted.
        if (const auto& error = _services.cloud.value().error) {
            SnackBar bar;
            bar.text = cloudErrorMessage(*error, _deps.messages.current());
            bar.duration = std::chrono::milliseconds(4000);
            showAutoSnackBar(_services.snackBars, _services.timers, std::move(bar));
        }
        // Testing failed() first keeps result() from being read on a failed task. A granted access
        // hides the tile; a refusal leaves it there for another try.
        if (!task.failed() && task.result()) {
            _driveAuthorized = true;
            scheduleRebuild();
        }
    });
}

// Built anew for each action. The device id and the messages are passed as functions, so an action
// reads their values when it needs them and not those from when it started.
BackupPointActions OtherBackupsView::actions() {
    return BackupPointActions{.controller = _services.controller,
                              .cloud = _services.cloud,
                              .sheets = _services.sheets,
                              .snackBars = _services.snackBars,
                              .timers = _services.timers,
                              .host = *this,
                              .alive = _alive,
                              .l10n = [this]() -> const AppLocalizations& { return _deps.messages.current(); },
                              .clock = _services.clock,
                              .ownDeviceId = [this] { return _ownDeviceId; },
                              .reload = [this] { loadLocalBackups(); },
        .sync = _services.sync};
}

Gtk::Widget* OtherBackupsView::buildContent(const AppSettings&, const AppLocalizations& l) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("other_backups_content");
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(24);
    column->set_margin_bottom(64);
    const auto& cloud = _services.cloud.value();
    // Compares the optional with false on purpose: empty gives no tile, true gives no tile, only a
    // stored false shows it. A plain `!_driveAuthorized` would also be true while the answer is
    // pending.
    if (_driveAuthorized == false) {
        auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = pick(l, {"Show backups on Google Drive", "Mostrar copias en Google Drive",
                              "Mostra i backup su Google Drive"}),
            .subtitle = pick(l, {"The ones saved earlier in the Bramet folder",
                                 "Las guardadas antes en la carpeta Bramet",
                                 "Quelli salvati prima nella cartella Bramet"}),
            .iconName = "weather-overcast-symbolic",
            .onTap = busy() ? std::function<void()>() : std::function<void()>([this] { showDriveBackups(); })});
        tile->set_name("backup-show-drive-tile");
        tile->set_sensitive(!busy());
        column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{tile}), Gtk::PACK_SHRINK);
    }
    // Merging comes before grouping, so a group can hold local and cloud entries alike. The
    // expanded set belongs to the page because this widget is recreated on each rebuild and would
    // otherwise forget which entries were open.
    column->pack_start(
        *Gtk::make_managed<BackupPointsList>(
            l, BackupPointsList::Inputs{
                   .points = groupBackupPoints(mergeBackupPoints(_localBackups, cloud.entries), _ownDeviceId),
                   .busy = isBackupBusy(_services.controller.value()) || cloud.busy,
                   .now = _services.clock(),
                   .uploadingName = cloud.uploadingName,
                   .onAction = [this](const BackupPoint& p, BackupPointAction a) { actions().run(p, a); },
                   .expanded = &_expanded,
                   .onExpandedChanged = [this] { scheduleRebuild(); }}),
        Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<FadedScrollView>(*column);
    scroll->set_name("other_backups_list");
    return scroll;
}

}  // namespace bramet
