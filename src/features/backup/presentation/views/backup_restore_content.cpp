// BackupRestoreView's page body: the library-online card, the backups and
// their archive, the file, maintenance and reset sections, and the progress
// card over them while a backup or restore runs. Main thread only.

#include "features/backup/presentation/views/backup_restore_view.hpp"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinner.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/backup/presentation/cloud/backup_cloud_hooks.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/widgets/backup_points_list.hpp"
#include "features/settings/presentation/widgets/settings_badge.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_incoming_tile.hpp"
#include "features/sync/presentation/sync_update_opener.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr LogTag kBackupContentTag = "BackupRestoreView";

// A failure to open the update is shown, not only logged.
Task<void> backupOpenSyncUpdate(std::shared_ptr<std::function<Task<bool>()>> opener, SnackBarHost* snackBars,
                                TimerSource* timers, std::shared_ptr<const AppLocalizations> l10n) {
    // Stays false both when the opener answers false and when it throws, so the single check after
    // the try block covers both outcomes.
    bool opened = false;
    try {
        // The coroutine frame holds its own copy of the shared_ptr, so the function and whatever
        // it captured stay alive across the suspension even if the page that passed it is
        // destroyed meanwhile.
        auto opening = (*opener)();
        opened = co_await opening;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("update not opened: ") + e.what(), kBackupContentTag);
    }
    // The snack bar host and the timers are raw pointers used after the await, so both have to
    // outlive the opening. The texts are held by a shared_ptr and need no such promise.
    if (!opened) showAutoSnackBar(*snackBars, *timers, SnackBar{.text = syncUpdateNotOpenedText(*l10n)});
}

}  // namespace

// Builds the dimming layer and its card, and keeps the count, hint and bar in members so that
// showProgress() can update them in place. The main text is chosen once, from the controller's
// state at this moment. A later change of state shows through the rebuild that onStateChanged()
// schedules.
Gtk::Widget* BackupRestoreView::progressOverlay(const AppLocalizations& l) {
    auto* scrim = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    scrim->set_name("backup-progress-overlay");
    scrim->get_style_context()->add_class("backup-scrim");
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->set_name("backup-progress-card");
    card->get_style_context()->add_class("import-dialog");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->set_vexpand(true);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(48, 48);
    spinner->start();
    card->pack_start(*spinner, Gtk::PACK_SHRINK);
    auto* fraction = Gtk::make_managed<Gtk::ProgressBar>();
    fraction->set_name("backup-progress-fraction");
    // show_all() passes over widgets marked this way, so the bar stays hidden until showProgress()
    // shows it. The count and the hint below are marked for the same reason.
    fraction->set_no_show_all(true);
    card->pack_start(*fraction, Gtk::PACK_SHRINK);
    // Only restoringExecuting gets the restore wording. Whatever other state counts as busy reads
    // as a backup being created.
    const bool restoring = _services.controller.value() == BackupState::restoringExecuting;
    auto* text = Gtk::make_managed<Gtk::Label>(
        restoring ? pick(l, {"Restoring…", "Restaurando…", "Ripristino in corso…"})
                  : pick(l, {"Creating backup…", "Creando copia…", "Creazione backup in corso…"}));
    text->set_name("backup-progress-text");
    text->get_style_context()->add_class("title-medium");
    card->pack_start(*text, Gtk::PACK_SHRINK);
    _progressCount = Gtk::make_managed<Gtk::Label>();
    _progressCount->set_name("backup-progress-count");
    _progressCount->set_no_show_all(true);
    _progressCount->get_style_context()->add_class("tabular-figures");
    card->pack_start(*_progressCount, Gtk::PACK_SHRINK);
    _progressHint = Gtk::make_managed<Gtk::Label>(pick(l, {"Please stay in the app until it finishes.",
                                                           "No salgas de la app hasta que termine.",
                                                           "Non uscire dall'app finché non ha finito."}));
    _progressHint->set_name("backup-progress-hint");
    _progressHint->set_no_show_all(true);
    card->pack_start(*_progressHint, Gtk::PACK_SHRINK);
    // The member's declared type is wider than ProgressBar, and showProgress() casts it back with
    // static_cast. Apart from nullptr, nothing but a Gtk::ProgressBar may be stored here.
    _progressFraction = fraction;
    scrim->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
    scrim->show_all();
    // The page can be built again halfway through a restore, so the new widgets take the latest
    // known progress now and don't wait for the next signal. This has to follow the assignment of
    // all three members, which showProgress() dereferences.
    showProgress();
    return scrim;
}

// Copies the latest restore progress into the card. It runs on each progress signal and at the end
// of progressOverlay(), and does nothing while no card exists. Only _progressCount is tested for
// null, so the three progress pointers must be set and cleared together.
void BackupRestoreView::showProgress() {
    if (!_progressCount) return;
    const auto& value = _services.progress.state().get();
    // The details appear from a total of 100 upwards. With a total of 99 the card keeps just its
    // spinner and text; with 50 done of 250 it reads "Song 50 of 250" and the bar stands at 0.2.
    // The backup direction has no counted progress here.
    const bool counted = _services.controller.value() == BackupState::restoringExecuting && value && value->total >= 100;
    _progressCount->set_visible(counted);
    _progressHint->set_visible(counted);
    _progressFraction->set_visible(counted);
    if (!counted) return;
    const auto& l = l10n();
    _progressCount->set_text(fmt::format("{}{}{}{}", pick(l, {"Song ", "Canción ", "Brano "}), value->done,
                                         pick(l, {" of ", " de ", " di "}), value->total));
    // The threshold above guarantees a total of at least 100, so the division can't meet zero.
    // Both operands are converted first because an integer division would stay at 0 until the last
    // song.
    static_cast<Gtk::ProgressBar*>(_progressFraction)
        ->set_fraction(static_cast<double>(value->done) / static_cast<double>(value->total));
}

// Puts the whole body together from the state held right now and returns its root widget. The
// progress widgets and the library-online card update themselves afterwards; what the other
// sections show changes through scheduleRebuild() and a new call of this method.
Gtk::Widget* BackupRestoreView::buildContent(const AppSettings& settings, const AppLocalizations& l) {
    // These still point at widgets of the previous body. Clearing them first makes showProgress()
    // return early when this build adds no progress card, where it would otherwise write to labels
    // that are gone.
    _progressCount = nullptr;
    _progressHint = nullptr;
    _progressFraction = nullptr;
    const bool isBusy = busy();
    // Here pick() yields the language code itself, because backupArchiveSubtitle() takes a code
    // and not the localizations.
    const std::string lang = pick(l, {"en", "es", "it"});
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("backup_content");
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(24);
    column->set_margin_bottom(64);
    auto section = [&](const std::string& text) {
        column->pack_start(*Gtk::make_managed<SettingsSectionLabel>(text), Gtk::PACK_SHRINK);
    };
    // Makes one tile in the style the sections share, without packing it: the caller places it in
    // a TileGroup. A disabled row gets an empty callback as well as the insensitive state, so no
    // tap handler is attached to it at all.
    auto row = [&](const std::string& name, const std::string& title, std::optional<std::string> subtitle,
                   const char* badge, int hue, std::function<void()> onTap, bool enabled,
                   Gtk::Widget* trailing = nullptr) {
        auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = title,
            .subtitle = std::move(subtitle),
            .leading = makeSettingsBadge(badge, hue, theme()),
            .trailing = trailing,
            .onTap = enabled ? std::move(onTap) : std::function<void()>(),
            .chevron = false});
        tile->set_name(name);
        tile->set_sensitive(enabled);
        return tile;
    };

    // The library-online card leads the page wherever Drive is there and a
    // sync engine is bound.
    if (_services.sync && _services.sync->hasEngine() && _services.driveAvailable.get()) {
        auto* sync = _services.sync;
        // Taken out as plain pointers so that openUpdate can capture the hosts without capturing
        // the page. Opening an update may end after the page has closed, and its failure bar still
        // needs somewhere to go.
        auto* snackBars = &_services.snackBars;
        auto* timers = &_services.timers;
        auto* card = Gtk::make_managed<LibraryOnlineCard>(LibraryOnlineCard::Services{
            .controller = *sync,
            .clock = _services.syncClock ? _services.syncClock : std::make_shared<SyncClock>(_services.clock),
            .messages = _deps.messages,
            .theme = &_deps.theme,
            .snackBars = snackBars,
            .timers = timers,
            .turnOn = [this] { turnOnSync(); },
            .openUpdate =
                [opener = _services.openSyncUpdate, snackBars, timers, messages = &_deps.messages] {
                    // Nothing waits for the returned task, which is why the coroutine reports its
                    // own failure. The texts are fetched at the tap, so they follow a language
                    // changed since this build.
                    if (opener) backupOpenSyncUpdate(opener, snackBars, timers, messages->get());
                },
            .sheets = &_services.sheets,
            .account = _services.syncAccount,
            .mounted = _alive,
        });
        card->set_margin_bottom(8);
        column->pack_start(*card, Gtk::PACK_SHRINK);
    }
    // Files other devices announced that have not come yet.
    if (_services.sync) {
        // A null result means there is no tile to show, and the page then leaves no gap for it.
        if (auto* incoming = buildSyncIncomingTile(*_services.sync, _services.sheets, _deps.messages, theme())) {
            incoming->set_margin_bottom(8);
            column->pack_start(*incoming, Gtk::PACK_SHRINK);
        }
    }

    // Your backups
    section(pick(l, {"Your backups", "Tus copias", "I tuoi backup"}));
    const auto& cloud = _services.cloud.state().get();
    const bool sync = syncOn();
    // Local files and cloud entries become one list before grouping. Until loadDeviceId() has an
    // answer, _ownDeviceId is still at its initial value; the answer schedules a rebuild and the
    // points are grouped again.
    auto grouped = groupBackupPoints(mergeBackupPoints(_localBackups, cloud.entries), _ownDeviceId);
    // With the library synced, the list holds the sync's restore points and
    // the archives move to their own page.
    const auto archive = countBackupArchive(grouped);
    // This must stay after the count above. Emptied earlier, the groups would give a total of 0,
    // and the archive tile below would depend on Drive alone.
    if (sync) grouped = {};
    // The expanded state is passed by address because it belongs to the page: each rebuild
    // replaces this list, and the open groups would close if the widget kept them. Reading the
    // sync versions needs no null check, since syncOn() is true only when a sync controller
    // exists.
    column->pack_start(
        *Gtk::make_managed<BackupPointsList>(
            l, BackupPointsList::Inputs{
                   .points = std::move(grouped),
                   .busy = isBusy || cloud.busy,
                   // Restore points and backups are titled against the sync's clock.
                   .now = _services.syncClock && *_services.syncClock ? (*_services.syncClock)() : _services.clock(),
                   .uploadingName = cloud.uploadingName,
                   .waitingForNetwork = cloud.waitingForNetwork,
                   .onAction = [this](const BackupPoint& p, BackupPointAction a) { onPointAction(p, a); },
                   .expanded = &_expanded,
                   .onExpandedChanged = [this] { scheduleRebuild(); },
                   .versions = sync ? _services.sync->value().versions : std::vector<SyncVersion>{},
                   .onVersionTap = [this](const SyncVersion& version) { openSyncVersion(version); }}),
        Gtk::PACK_SHRINK);

    // A missing source counts as not reachable.
    const bool reachable = _services.driveBackupsReachable && _services.driveBackupsReachable->get();
    // One archive is enough to show the tile without Drive, and reachable Drive backups are enough
    // with none counted. While sync is off there is no such tile, because the list above already
    // holds the same archives.
    if (sync && (archive.total() > 0 || reachable)) {
        // Made without row(), so it stays pressable while a backup or restore is running.
        auto* tile = Gtk::make_managed<GroupedTile>(
            GroupedTile::Parts{.title = pick(l, {"Backup archive", "Archivo de copias", "Archivio backup"}),
                               .subtitle = backupArchiveSubtitle(lang, archive),
                               .leading = makeSettingsBadge("inventory_2", 8, theme()),
                               .onTap = [this] { openBackupArchive(); }});
        tile->set_name("backup-other-tile");
        column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{tile}), Gtk::PACK_SHRINK);
    }

    // Automatic backup and Drive: the sync keeps the library while it is on.
    if (!sync) {
        std::vector<GroupedTile*> automatic;
        // With an interval of 7 this reads "Automatic every 7 days". The interval is left out when
        // automatic backup is off, even if one is stored.
        const std::string autoSubtitle =
            settings.autoBackupEnabled
                ? fmt::format("{}{}{}", pick(l, {"Automatic every ", "Automática cada ", "Automatico ogni "}),
                              settings.autoBackupIntervalDays, pick(l, {" days", " días", " giorni"}))
                : pick(l, {"Automatic backup is off", "Copia automática desactivada", "Backup automatico spento"});
        automatic.push_back(row("backup-auto-tile",
                                pick(l, {"Automatic backup", "Copia automática", "Backup automatico"}), autoSubtitle,
                                "schedule", 3, [this] { editAutoBackup(); }, !isBusy));
        if (_services.cloudHooks.driveOffered()) {
            automatic.push_back(row("backup-drive-tile", "Google Drive", _services.cloudHooks.driveSubtitle(l), "cloud",
                                    5, _services.cloudHooks.openDriveSheet, !isBusy));
        }
        column->pack_start(*Gtk::make_managed<TileGroup>(automatic), Gtk::PACK_SHRINK);
    }

    // Backup to file
    section(pick(l, {"Backup to file", "Copia en archivo", "Backup su file"}));
    // isBusy is a snapshot from build time. The methods behind these three rows ask busy() again,
    // because an operation may start between this build and the tap.
    std::vector<GroupedTile*> toFile{
        row("backup-save-file-tile", pick(l, {"Back up now", "Hacer una copia ahora", "Fai un backup adesso"}),
            pick(l, {"Saves a .bramet file to keep wherever you want or send to someone",
                     "Guarda un archivo .bramet para conservarlo donde quieras o enviarlo a alguien",
                     "Salva un file .bramet da tenere dove vuoi o da mandare a qualcuno"}),
            "save", 8, [this] { backUpNow(); }, !isBusy),
        row("backup-restore-file-tile", pick(l, {"Restore from file", "Restaurar desde archivo", "Ripristina da file"}),
            std::nullopt, "upload_file", 8, [this] { restoreFromFile(); }, !isBusy),
        row("backup-chordpro-tile", pick(l, {"Export as ChordPro", "Exportar a ChordPro", "Esporta in ChordPro"}),
            pick(l, {"A .zip with one .cho file per song, in folders by artist",
                     "Un .zip con un archivo .cho por canción, en carpetas por artista",
                     "Uno .zip con un file .cho per brano, in cartelle per artista"}),
            "description", 8, [this] { exportChordPro(); }, !isBusy)};
    column->pack_start(*Gtk::make_managed<TileGroup>(toFile), Gtk::PACK_SHRINK);

    // Maintenance
    section(pick(l, {"Maintenance", "Mantenimiento", "Manutenzione"}));
    // Stays null unless an optimization is running, which leaves the row without a trailing
    // widget.
    Gtk::Widget* spinner = nullptr;
    if (_optimizing) {
        auto* s = Gtk::make_managed<Gtk::Spinner>();
        s->set_name("backup-optimize-spinner");
        s->start();
        spinner = s;
    }
    // The row is held back by _optimizing as well as isBusy, matching the test at the start of
    // optimizeDatabase(). That method schedules a rebuild when the flag changes, and so the
    // spinner comes and goes.
    column->pack_start(
        *Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{
            row("backup-optimize-db", pick(l, {"Optimize database", "Optimizar base de datos", "Ottimizza database"}),
                pick(l, {"Check that the database is intact and free up space it no longer needs",
                         "Comprueba que la base de datos está intacta y libera el espacio que ya no necesita",
                         "Controlla che il database sia integro e libera lo spazio che non gli serve più"}),
                "build", 6, [this] { optimizeDatabase(); }, !isBusy && !_optimizing, spinner)}),
        Gtk::PACK_SHRINK);

    // Reset
    section(pick(l, {"Reset", "Restablecer", "Reset"}));
    auto* reset = row("backup-factory-reset",
                      pick(l, {"Factory reset", "Restablecer valores de fábrica", "Ripristina condizioni iniziali"}),
                      pick(l, {"Delete library and settings, keep backups",
                               "Elimina la biblioteca y los ajustes, conserva las copias",
                               "Elimina libreria e impostazioni, conserva i backup"}),
                      "delete_forever", 0, [this] { confirmFactoryReset(); }, !isBusy);
    // The class selects the rule from addBackupStyles() that paints the tile's title and subtitle
    // in the theme's error colour.
    reset->get_style_context()->add_class("backup-danger");
    column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{reset}), Gtk::PACK_SHRINK);

    // What sync did, for whoever helps when something is wrong; always pressable.
    if (sync) {
        auto* report = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = pick(l, {"Something wrong? Send a report", "¿Algo no cuadra? Envía un informe",
                              "Qualcosa non torna? Invia un rapporto"}),
            .subtitle = pick(l, {"A text file with numbers, file names and errors. No songs inside.",
                                 "Un archivo de texto con números, nombres de archivo y errores. Ninguna canción dentro.",
                                 "Un file di testo con numeri, nomi di file ed errori. Nessun brano dentro."}),
            .leading = makeSettingsBadge("bug_report", 4, theme()),
            .onTap = [this] { sendSyncReport(); },
            .chevron = false});
        report->set_name("sync-send-report");
        column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{report}), Gtk::PACK_SHRINK);
    }

    auto* scroll = Gtk::make_managed<FadedScrollView>(*column);
    scroll->set_name("backup_list");
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*scroll);
    // Laid over the scroll view and not put in its place, so the sections stay visible but dimmed.
    // When the page is idle no layer is made and the progress pointers keep the nullptr set at the
    // top.
    if (isBusy) overlay->add_overlay(*progressOverlay(l));
    // This reaches the progress card too, but it respects the no-show-all marks and doesn't undo
    // what showProgress() has hidden.
    overlay->show_all();
    return overlay;
}

}  // namespace bramet
