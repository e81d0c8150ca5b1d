#include "features/backup/presentation/views/backup_restore_view.hpp"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "core/data/database/main_loop_post.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/data/services/picked_files.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/sync/presentation/sync_holds_provider.hpp"
#include "features/settings/presentation/widgets/settings_badge.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

constexpr LogTag kTag = "BackupService";
constexpr std::string_view kPrefix = "Bramet_backup_";
constexpr std::string_view kSuffix = ".bramet";

std::string countsText(const AppLocalizations& l, const BackupSummaryData& s) {
    auto songs = s.totalScores == 1 ? pick(l, {"1 song", "1 canción", "1 brano"})
                                    : fmt::format("{} {}", s.totalScores, pick(l, {"songs", "canciones", "brani"}));
    auto setlists = s.totalSetlists == 1
                        ? pick(l, {"1 setlist", "1 setlist", "1 scaletta"})
                        : fmt::format("{} {}", s.totalSetlists, pick(l, {"setlists", "setlists", "scalette"}));
    return songs + " · " + setlists;
}

}  // namespace

std::vector<LocalBackup> listLocalBackups(ZipBackupService& service, const fs::path& folder) {
    std::vector<LocalBackup> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) || !it->is_regular_file()) continue;
        auto stamp = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        out.push_back({it->path(), stamp, service.getZipContentSummary(it->path())});
    }
    // The stamps sort as their times do.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.stamp > b.stamp; });
    return out;
}

std::string backupStampText(const std::string& stamp) {
    // "2026-03-07_090503"
    if (stamp.size() < 17 || stamp[10] != '_') return stamp;
    return stamp.substr(0, 10) + " " + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

Gtk::Widget* buildBackupRestoreRoutePage(const RouteState&, ProviderScope& scope) {
    return Gtk::make_managed<BackupRestoreView>(
        SettingsPageDeps{scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider),
                         scope.get(appRouterProvider), scope.lifetime()},
        BackupRestoreView::Services{scope.share(backupServiceProvider), scope.share(backupWorkerProvider),
                                    scope.get(snackBarHostProvider), scope.get(timerSourceProvider),
                                    scope.get(sheetHostProvider), scope.get(syncHoldsProvider),
                                    scope.share(backupFileChooserProvider), backupCloudHooks(scope)});
}

BackupRestoreView::BackupRestoreView(SettingsPageDeps deps, Services services)
    : SettingsPage(deps, "backup_restore_view",
                   [](const AppLocalizations& l) {
                       return pick(l, {"Backup and devices", "Copias y dispositivos", "Backup e dispositivi"});
                   },
                   true),
      _services(std::move(services)) {
    if (_services.cloud.watch) _cloudWatch = _services.cloud.watch([this] { scheduleRebuild(); });
    rebuildNow();
    reload();
}

BackupRestoreView::~BackupRestoreView() {
    *_alive = false;
    _cloudWatch.disconnect();
}

const AppLocalizations& BackupRestoreView::l10n() const { return _deps.messages.current(); }

void BackupRestoreView::reload() {
    auto service = _services.backups;
    auto folder = service->options().appDataFolder / "backups";
    _services.worker->post([this, alive = _alive, service, folder] {
        auto list = listLocalBackups(*service, folder);
        postToMainContext(nullptr, [this, alive, list = std::move(list)]() mutable {
            if (!*alive) return;
            _backups = std::move(list);
            _loaded = true;
            scheduleRebuild();
        });
    });
}

void BackupRestoreView::backUpNow() {
    if (_busy) return;
    _busy = true;
    rebuildNow();
    auto service = _services.backups;
    _services.worker->post([this, alive = _alive, service] {
        std::optional<std::string> error;
        std::string written;
        try {
            written = service->exportBackup({}).path;
        } catch (const std::exception& e) {
            AppLogger::error("Backup failed", e, kTag);
            error = e.what();
        }
        postToMainContext(nullptr, [this, alive, error, written] {
            if (!*alive) return;
            _busy = false;
            if (!error && _services.cloud.uploadArchive) _services.cloud.uploadArchive(written);
            const auto& l = l10n();
            SnackBar bar;
            if (error) {
                bar.text = pick(l, {"Backup failed: ", "La copia ha fallado: ", "Backup non riuscito: "}) + *error;
                bar.actionLabel = "OK";
                bar.onAction = [] {};
            } else {
                bar.text = pick(l, {"Backup saved", "Copia guardada", "Backup salvato"});
            }
            showAutoSnackBar(_services.snackBars, _services.timers, std::move(bar));
            rebuildNow();
            reload();
        });
    });
}

void BackupRestoreView::showError(const std::string& en, const std::string& es, const std::string& it,
                                  const std::string& detail) {
    SnackBar bar;
    bar.text = pick(l10n(), {en, es, it}) + detail;
    bar.actionLabel = "OK";
    bar.onAction = [] {};
    showAutoSnackBar(_services.snackBars, _services.timers, std::move(bar));
}

void BackupRestoreView::restore(const LocalBackup& backup) { restorePath(backup.path); }

void BackupRestoreView::restoreFromFile() {
    if (_busy || !_services.chooser) return;
    _services.chooser->pickFile({"bramet", "zip"}, [this, alive = _alive](std::optional<ChosenFile> file) {
        if (!*alive || !file || !file->path) return;
        restorePath(*file->path);
    });
}

void BackupRestoreView::restorePath(const fs::path& archivePath) {
    if (_busy) return;
    _busy = true;
    rebuildNow();
    auto service = _services.backups;
    _services.worker->post([this, alive = _alive, service, path = archivePath] {
        std::optional<ZipContent> content;
        std::optional<RestorePreview> preview;
        std::optional<std::string> error;
        try {
            content = service->readBackupZip(path);
            // A transfer file joins the library; a backup is restored.
            preview = service->previewRestore(content->library, *content->zip, true,
                                              content->manifest.isSetlistTransfer());
        } catch (const std::exception& e) {
            AppLogger::error("Restore preview failed", e, kTag);
            error = e.what();
        }
        postToMainContext(nullptr, [this, alive, service, content = std::move(content), preview, error]() mutable {
            if (!*alive) return;
            _busy = false;
            rebuildNow();
            if (error) {
                showError("Could not open the backup: ", "No se pudo abrir la copia: ", "Impossibile aprire il backup: ",
                          *error);
                return;
            }
            const auto& l = l10n();
            const bool merge = content->manifest.isSetlistTransfer();
            const int songs = preview->newScores + preview->updatedScores + preview->addedVersions;
            std::string message =
                fmt::format("{}: {} · {}: {}",
                            merge ? pick(l, {"Songs to add", "Canciones que añadir", "Brani da aggiungere"})
                                  : pick(l, {"Songs to bring back", "Canciones que recuperar", "Brani da recuperare"}),
                            songs,
                            pick(l, {"New setlists", "Setlists nuevas", "Scalette nuove"}), preview->newSetlists);
            if (preview->hasConflicts()) {
                message += "\n" + pick(l, {"What you changed here after this backup stays as it is.",
                                            "Lo que cambiaste aquí después de esta copia se queda como está.",
                                            "Ciò che hai cambiato qui dopo questo backup resta com'è."});
            }
            auto shared = std::make_shared<ZipContent>(std::move(*content));
            showConfirmSheet(_services.sheets, l,
                             ConfirmSheet{.title = merge ? pick(l, {"Add this setlist?", "¿Añadir esta setlist?",
                                                                    "Aggiungere questa scaletta?"})
                                                         : pick(l, {"Restore this backup?", "¿Restaurar esta copia?",
                                                                    "Ripristinare questo backup?"}),
                                          .message = message,
                                          .confirmLabel = merge ? pick(l, {"Add", "Añadir", "Aggiungi"})
                                                                : pick(l, {"Restore", "Restaurar", "Ripristina"})})
                .then(*this, [this, alive, service, shared, merge](bool confirmed) {
                    if (!confirmed || !*alive || _busy) return;
                    _busy = true;
                    rebuildNow();
                    // Automatic sync must not start while the library is rewritten.
                    auto hold = std::make_shared<SyncHold>(_services.syncHolds.hold("ripristino in corso"));
                    const std::string shared_label = pick(l10n(), {"Shared", "Compartida", "Condivisa"});
                    _services.worker->post([this, alive, service, shared, hold, merge, shared_label] {
                        std::optional<std::string> failure;
                        try {
                            service->executeRestore(shared->library, *shared->zip, {}, {}, merge, shared_label);
                        } catch (const std::exception& e) {
                            AppLogger::error("Restore failed", e, kTag);
                            failure = e.what();
                        }
                        postToMainContext(nullptr, [this, alive, hold, failure, merge] {
                            hold->release();
                            if (!*alive) return;
                            _busy = false;
                            rebuildNow();
                            if (failure) {
                                showError("Restore failed: ", "La restauración ha fallado: ",
                                          "Ripristino non riuscito: ", *failure);
                                return;
                            }
                            SnackBar bar;
                            bar.text = merge ? pick(l10n(), {"Setlist added", "Setlist añadida", "Scaletta aggiunta"})
                                             : pick(l10n(), {"Backup restored", "Copia restaurada", "Backup ripristinato"});
                            showAutoSnackBar(_services.snackBars, _services.timers, std::move(bar));
                        });
                    });
                });
        });
    });
}

Gtk::Widget* BackupRestoreView::buildContent(const AppSettings&, const AppLocalizations& l) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("backup_content");
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(24);
    column->set_margin_bottom(64);

    if (_loaded) {
        column->pack_start(
            *Gtk::make_managed<SettingsSectionLabel>(pick(l, {"Your backups", "Tus copias", "I tuoi backup"})),
            Gtk::PACK_SHRINK);
    }
    std::vector<GroupedTile*> listed;
    if (_loaded && _backups.empty()) {
        auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = pick(l, {"No backups yet", "Aún no hay copias", "Ancora nessun backup"}),
            .subtitle = pick(l, {"Back up now to keep a copy of your library on this device",
                                 "Haz una copia ahora para guardar tu biblioteca en este dispositivo",
                                 "Fai un backup ora per tenere una copia della libreria su questo dispositivo"}),
            .leading = makeSettingsBadge("backup", 8, theme()),
            .chevron = false});
        tile->set_name("backup-empty");
        listed.push_back(tile);
    }
    for (const auto& b : _backups) {
        auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = backupStampText(b.stamp),
            .subtitle = countsText(l, b.summary) +
                        (b.summary.hasAppSettings ? pick(l, {" · settings", " · ajustes", " · impostazioni"}) : ""),
            .leading = makeSettingsBadge("description", 8, theme()),
            .onTap = _busy ? std::function<void()>() : std::function<void()>([this, b] { restore(b); }),
            .chevron = false});
        tile->set_sensitive(!_busy);
        tile->set_name("backup-local-" + b.stamp);
        listed.push_back(tile);
    }
    if (!listed.empty()) column->pack_start(*Gtk::make_managed<TileGroup>(listed), Gtk::PACK_SHRINK);

    column->pack_start(
        *Gtk::make_managed<SettingsSectionLabel>(pick(l, {"Backup to file", "Copia en archivo", "Backup su file"})),
        Gtk::PACK_SHRINK);
    Gtk::Widget* trailing = nullptr;
    if (_busy) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("backup-saving");
        spinner->start();
        trailing = spinner;
    }
    auto* save = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l, {"Back up now", "Hacer una copia ahora", "Fai un backup ora"}),
        .subtitle = _busy ? pick(l, {"Backing up…", "Haciendo la copia…", "Backup in corso…"})
                          : pick(l, {"Saves a .bramet file to keep wherever you want or send to someone",
                                     "Guarda un archivo .bramet para conservarlo donde quieras o enviarlo a alguien",
                                     "Salva un file .bramet da tenere dove vuoi o da mandare a qualcuno"}),
        .leading = makeSettingsBadge("save", 8, theme()),
        .trailing = trailing,
        .onTap = _busy ? std::function<void()>() : std::function<void()>([this] { backUpNow(); }),
        .chevron = false});
    save->set_name("backup-save-file-tile");
    save->set_sensitive(!_busy);
    auto* fromFile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l, {"Restore from file", "Restaurar desde archivo", "Ripristina da file"}),
        .leading = makeSettingsBadge("upload_file", 8, theme()),
        .onTap = _busy ? std::function<void()>() : std::function<void()>([this] { restoreFromFile(); }),
        .chevron = false});
    fromFile->set_name("backup-restore-file-tile");
    fromFile->set_sensitive(!_busy);
    column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{save, fromFile}), Gtk::PACK_SHRINK);

    if (_services.cloud.driveOffered()) {
        column->pack_start(*Gtk::make_managed<SettingsSectionLabel>(pick(l, {"Cloud", "Nube", "Cloud"})),
                           Gtk::PACK_SHRINK);
        auto* drive = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = "Google Drive",
            .subtitle = _services.cloud.driveSubtitle(l),
            .leading = makeSettingsBadge("cloud", 8, theme()),
            .onTap = _services.cloud.openDriveSheet});
        drive->set_name("backup-drive-tile");
        column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{drive}), Gtk::PACK_SHRINK);
        const auto entries = _services.cloud.driveEntries();
        if (!entries.empty()) {
            column->pack_start(*Gtk::make_managed<SettingsSectionLabel>(
                                   pick(l, {"In Google Drive", "En Google Drive", "Su Google Drive"})),
                               Gtk::PACK_SHRINK);
            std::vector<GroupedTile*> inDrive;
            for (const auto& entry : entries) {
                // Archives are named after their local stamp ("Bramet_backup_<stamp>.bramet").
                std::string title = entry.name;
                const std::string prefix = "Bramet_backup_";
                if (title.rfind(prefix, 0) == 0 && title.size() > prefix.size() + 7 &&
                    title.compare(title.size() - 7, 7, ".bramet") == 0) {
                    title = backupStampText(title.substr(prefix.size(), title.size() - prefix.size() - 7));
                }
                std::string subtitle;
                if (entry.metadata) {
                    subtitle = countsText(l, {entry.metadata->scores, entry.metadata->setlists, false});
                    if (!entry.metadata->deviceName.empty()) subtitle += " · " + entry.metadata->deviceName;
                }
                auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
                    .title = title,
                    .subtitle = subtitle.empty() ? std::nullopt : std::optional<std::string>(subtitle),
                    .leading = makeSettingsBadge("cloud", 8, theme()),
                    .onTap = _busy ? std::function<void()>() : std::function<void()>([this, entry] {
                        _services.cloud.downloadForRestore(entry, [this, alive = _alive](std::string path) {
                            if (*alive) restorePath(path);
                        });
                    }),
                    .chevron = false});
                tile->set_sensitive(!_busy);
                tile->set_name("backup-drive-" + entry.id);
                inDrive.push_back(tile);
            }
            column->pack_start(*Gtk::make_managed<TileGroup>(inDrive), Gtk::PACK_SHRINK);
        }
    }

    auto* scroll = Gtk::make_managed<FadedScrollView>(*column);
    scroll->set_name("backup_list");
    return scroll;
}

}  // namespace bramet
