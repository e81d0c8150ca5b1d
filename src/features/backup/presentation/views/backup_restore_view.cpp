/*
 * Runs the backup page: it wires the page to its services, reacts to their signals and carries out
 * the backup, restore, export, maintenance and reset actions. The constructor subscribes, starts
 * the first loads and builds the body; later signals and finished tasks update a few members and
 * call scheduleRebuild(). Taps go the other way: a handler starts work in the backup controller,
 * and onStateChanged() announces the outcome. Work that ends later checks the shared _alive flag
 * before touching the page. Messages that must appear even after the page has closed go through
 * pointers to the hosts.
 */
#include "features/backup/presentation/views/backup_restore_view.hpp"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/label.h>

#include <map>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/providers/post_back.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/services/database_maintenance_service.hpp"
#include "core/data/services/extension_file_picker.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/data/services/private_files.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/route_state.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/presentation/backup_error_texts.hpp"
#include "features/backup/presentation/cloud/backup_cloud_hooks.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/widgets/auto_backup_sheet.hpp"
#include "features/backup/presentation/widgets/backup_export_sheet.hpp"
#include "features/backup/presentation/widgets/backup_point_actions.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/backup/presentation/widgets/chordpro_scope_sheet.hpp"
#include "features/backup/presentation/widgets/factory_reset_sheet.hpp"
#include "features/backup/presentation/widgets/restore_sheet.hpp"
#include "features/collections/data/collection_repository.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/viewer/presentation/versions/version_display.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/stats/application/play_session_repository_provider.hpp"
#include "features/stats/data/play_session_repository.hpp"
#include "features/sync/presentation/library_services_sheet.hpp"
#include "features/sync/presentation/restore_flow.hpp"
#include "features/sync/presentation/sync_account_row.hpp"
#include "features/sync/presentation/sync_report_sharer.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_invite_sheet.hpp"
#include "features/sync/presentation/sync_update_opener.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "features/sync/presentation/turn_on_library_online.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr LogTag kBackupRestoreViewTag = "BackupRestoreView";
constexpr std::chrono::milliseconds kShort{4000};
// One second longer than kShort, for the bar that carries the Share action.
constexpr std::chrono::milliseconds kWithShare{5000};

// "12.3" with the language's decimal mark.
std::string megabytes(const AppLocalizations& l, std::int64_t bytes) {
    // 1048576 is 1024 times 1024, so 15728640 bytes give "15.0". This format always writes a
    // point, whatever the process locale, which is why the next step swaps it for Spanish and
    // Italian. The text has no thousands separators, so there is just one point to swap.
    auto text = fmt::format("{:.1f}", static_cast<double>(bytes) / 1048576.0);
    if (pick(l, {".", ",", ","}) == ",") std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// The priority sits one above the application level, so these rules win over equally specific ones
// installed at that level.
void addBackupStyles(Gtk::Widget& widget) {
    installScreenCss(widget, "bramet-backup-css",
                     ".backup-scrim { background-color: rgba(0,0,0,0.26); }\n"
                     ".backup-danger label#tile_title, .backup-danger label#tile_subtitle { color: @error; }\n",
                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

}  // namespace

Gtk::Widget* buildBackupRestoreRoutePage(const RouteState& state, ProviderScope& scope) {
    std::optional<std::string> archive;
    // The pointer form of any_cast gives null for a missing value or another type and doesn't
    // throw. A route opened without a path therefore shows the page with no restore waiting.
    if (const auto* path = std::any_cast<std::string>(&state.extra)) archive = *path;
    return Gtk::make_managed<BackupRestoreView>(
        SettingsPageDeps{scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider),
                         scope.get(appRouterProvider), scope.lifetime()},
        BackupRestoreView::Services{
            .controller = scope.get(backupProvider),
            .progress = scope.get(restoreProgressProvider),
            .snackBars = scope.get(snackBarHostProvider),
            .timers = scope.get(timerSourceProvider),
            .sheets = scope.get(sheetHostProvider),
            .chooser = scope.share(backupFileChooserProvider),
            .collections = scope.share(collectionRepositoryProvider),
            .playSessions = scope.share(playSessionRepositoryProvider),
            .database = scope.get(appDatabaseProvider),
            .cloud = scope.get(cloudBackupProvider),
            .driveAvailable = scope.get(driveAvailableProvider),
            .deviceIdentity = scope.share(deviceIdentityServiceProvider),
            .cloudHooks = backupCloudHooks(scope),
            .sync = &scope.get(syncControllerProvider),
            .openSyncUpdate = scope.share(syncUpdateOpenerProvider),
            .syncMemory = scope.share(syncUiMemoryStoreProvider).get(),
            .syncClock = scope.share(syncClockProvider),
            .driveBackupsReachable = &scope.get(driveBackupsReachableProvider),
            .syncAccount = scope.share(syncAccountSourceProvider),
        },
        archive);
}

// _lastState starts from the controller's present state, so an outcome reached before the page
// opened isn't announced as new. Subscriptions come before the loads, so that a change made by a
// load is not missed.
BackupRestoreView::BackupRestoreView(SettingsPageDeps deps, Services services, std::optional<std::string> archivePath)
    : SettingsPage(deps, "backup_restore_view",
                   [](const AppLocalizations& l) {
                       return pick(l, {"Backup and devices", "Copias y dispositivos", "Backup e dispositivi"});
                   },
                   true),
      _services(std::move(services)),
      _archivePath(std::move(archivePath)),
      _lastState(_services.controller.value()) {
    // The callbacks in _subscriptions capture the page without checking _alive, so these
    // connections must not outlive it.
    _subscriptions.add(
        _services.controller.state().signalChanged().connect([this](BackupState s) { onStateChanged(s); }));
    // Progress goes straight to the labels. A rebuild for each step would recreate the whole page
    // again and again during a restore.
    _subscriptions.add(_services.progress.state().signalChanged().connect(
        [this](const std::optional<RestoreProgressValue>&) { showProgress(); }));
    _subscriptions.add(_services.driveAvailable.signalChanged().connect([this](bool) { scheduleRebuild(); }));
    _subscriptions.add(_services.cloud.state().signalChanged().connect([this](const CloudBackupState&) {
        scheduleRebuild();
    }));
    if (_services.sync) {
        // The card follows the sync state by itself; the page builds again
        // only when what its own sections show changed.
        _syncShown = syncPageView(_services.sync->value());
        _subscriptions.add(_services.sync->state().signalChanged().connect([this](const SyncUiState& state) {
            auto shown = syncPageView(state);
            if (shown == _syncShown) return;
            _syncShown = std::move(shown);
            scheduleRebuild();
        }));
    }
    if (_services.driveBackupsReachable) {
        _subscriptions.add(
            _services.driveBackupsReachable->signalChanged().connect([this](bool) { scheduleRebuild(); }));
    }
    _subscriptions.add(_deps.router.signalChanged().connect([this] {
        // Back from the "Backup archive" page: a backup deleted there goes.
        if (!_archiveOpen || _deps.router.location() != "/settings/backup") return;
        // Cleared before the reload, so later router signals at this location don't list the files
        // again. While the archive page is open the location differs, the handler returns early
        // and the flag stays set.
        _archiveOpen = false;
        loadLocalBackups();
    }));
    // The hook is optional. Its connection is kept apart from _subscriptions, and the destructor
    // closes it by hand.
    if (_services.cloudHooks.watch) _cloudWatch = _services.cloudHooks.watch([this] { scheduleRebuild(); });
    addImportStyles(*this);
    addBackupStyles(*this);
    // What these change at once (a cloud load marks itself busy, a known
    // device id) is in the first body: a change after it would build the
    // whole page again on its way to the screen.
    loadDeviceId();
    _services.cloud.load();
    rebuildNow();
    // Started after the first build so the page doesn't wait for the files to be read. The
    // finished list schedules a rebuild of its own.
    loadLocalBackups();
    auto alive = _alive;
    if (_services.sync) {
        // The restore points, once the sync state is there.
        postToMainLoop([this, alive] {
            if (!*alive) return;
            // The shared pointer keeps the controller alive until loading has ended, even if the
            // page closes first. In that case the versions are not refreshed.
            auto controller = _services.sync->shared_from_this();
            auto loading = controller->load();
            loading.onDone([alive, controller] {
                if (*alive) controller->refreshVersions();
            });
        });
    }
    if (_archivePath) {
        // After the first frame, so the sheet rises over the page.
        postToMainLoop([this, alive] {
            if (!*alive || !_archivePath) return;
            // The path is moved out and the member emptied, so the archive passed by the route is
            // offered only once.
            auto path = std::move(*_archivePath);
            _archivePath.reset();
            startRestoreFlow(path);
        });
    }
}

// Pending callbacks hold their own copy of the shared_ptr to the flag. The flag therefore outlives
// the page, and they can still read from it that the page has gone.
BackupRestoreView::~BackupRestoreView() {
    *_alive = false;
    _cloudWatch.disconnect();
}

const AppLocalizations& BackupRestoreView::l10n() const { return _deps.messages.current(); }

// Asks the controller for the local backups again and replaces the whole list. It serves the first
// load, the return from the archive page, a finished export, a factory reset and the reload
// offered to the point actions.
void BackupRestoreView::loadLocalBackups() {
    auto alive = _alive;
    auto task = _services.controller.getLocalBackups();
    // The task is captured by value so that its result can be read once it is done, after this
    // method has returned.
    task.onDone([this, alive, task] {
        if (!*alive) return;
        _localBackups = task.result();
        _loaded = true;
        scheduleRebuild();
    });
}

void BackupRestoreView::openSyncVersion(const SyncVersion& version) {
    if (!_services.sync) return;
    // The namespace is spelled out because the class has a startRestoreFlow() of its own, taking
    // an archive path, which would hide the free function in this scope.
    bramet::startRestoreFlow(RestoreFlowServices{.controller = _services.sync->shared_from_this(),
                                         .sheets = _services.sheets,
                                         .snackBars = _services.snackBars,
                                         .timers = _services.timers,
                                         .messages = _deps.messages,
                                         .clock = _services.syncClock,
                                         .mounted = _alive},
                     version);
}

namespace {

// A free coroutine that never refers to the page. The controller and the chooser are kept alive by
// shared pointers, and the failure text arrives already translated. The snack bar host and the
// timers are references, so they have to outlive the whole run.
Task<void> backupSendSyncReport(std::shared_ptr<SyncController> controller, std::shared_ptr<FileChooser> chooser,
                                SnackBarHost& snackBars, TimerSource& timers, std::string failed) {
    // Filled whether building the report fails, the chooser is missing or the sharing throws, so
    // all three end in the same log entry and bar. The log gets the exception's text; the user
    // sees only the translated sentence.
    std::optional<std::string> failure;
    try {
        auto building = controller->clipboardReport();
        std::string text = co_await building;
        if (!chooser) throw std::runtime_error("nessun selettore di file");
        // Preparing the private folder is handed over as a function, so it takes place inside the
        // sharing step and a failure there lands in the same catch.
        auto sharing = shareSyncReport(*chooser, std::move(text),
                                       [] { return ensurePrivateTempFolder(privateTemporaryFolder()); });
        co_await sharing;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Success shows no message of its own.
    if (!failure) co_return;
    AppLogger::error("Sync: rapporto non riuscito: " + *failure, kBackupRestoreViewTag);
    // The host taken at the press: the page may have gone.
    showAutoSnackBar(snackBars, timers, SnackBar{.text = failed, .duration = kShort});
}

}  // namespace

void BackupRestoreView::sendSyncReport() {
    if (!_services.sync) return;
    // The sentence is picked now because the coroutine can't ask the page for its language later.
    backupSendSyncReport(_services.sync->shared_from_this(), _services.chooser, _services.snackBars, _services.timers,
                         pick(l10n(), {"Couldn't prepare the report.", "No he podido preparar el informe.",
                                       "Non sono riuscito a preparare il rapporto."}));
}

// False when there is no sync controller, so a true answer also means that _services.sync may be
// dereferenced. buildContent() relies on this when it reads the versions.
bool BackupRestoreView::syncOn() const { return _services.sync && _services.sync->value().enabled; }

// Reduces the sync state to what the page's own sections depend on, so that the constructor's
// subscription can compare two views and skip needless rebuilds. While sync is off the versions
// are left empty, and a change in them alone compares as equal.
BackupRestoreView::SyncPageView BackupRestoreView::syncPageView(const SyncUiState& state) {
    return SyncPageView{.enabled = state.enabled,
                        .versions = state.enabled ? state.versions : std::vector<SyncVersion>{},
                        .pending = state.pending};
}

void BackupRestoreView::openBackupArchive() {
    // Set before the push, so that it is in place whatever signals the router sends while changing
    // pages.
    _archiveOpen = true;
    _deps.router.push("/settings/backup/other");
}

// The bar is shown by the host, not by the page, and can outlast it. An onAction that touches the
// page must therefore check _alive itself.
void BackupRestoreView::showSnack(std::string text, std::chrono::milliseconds duration, std::string action,
                                  std::function<void()> onAction) {
    SnackBar bar;
    bar.text = std::move(text);
    bar.duration = duration;
    bar.actionLabel = std::move(action);
    bar.onAction = std::move(onAction);
    showAutoSnackBar(_services.snackBars, _services.timers, std::move(bar));
}

// Turns the controller's current error into a sentence in the page's language. Pressing OK resets
// the controller; the handler captures only the controller, so it works after the page has closed.
void BackupRestoreView::showErrorSnack() {
    const auto& l = l10n();
    auto* controller = &_services.controller;
    auto alive = _alive;
    // The raw text is logged where the failure happened.
    showSnack(backupErrorSentence(_services.controller.error(), l.localeName()), kShort, "OK",
              [controller] { controller->reset(); });
}

// Announces an outcome once, on the change into that state; a repeated signal with the same state
// is dropped. Each real change ends in a rebuild, because the progress card and the enabled rows
// depend on it.
void BackupRestoreView::onStateChanged(BackupState state) {
    if (state == _lastState) return;
    _lastState = state;
    const auto& l = l10n();
    switch (state) {
        case BackupState::exportDone: {
            afterExport();
            const auto& held = _deps.settings.state().get().value();
            // Settings that have not loaded yet count as cloud backup off, which gives the plain
            // message without mention of Drive.
            const bool cloudOn = held && held->cloudBackupEnabled;
            auto* controller = &_services.controller;
            showSnack(cloudOn ? pick(l, {"Backup saved on the device. Uploading to Drive...",
                                         "Copia guardada en el dispositivo. Subiendo a Drive...",
                                         "Backup salvato sul dispositivo. Caricamento su Drive in corso..."})
                              : pick(l, {"The library backup has been created successfully.",
                                         "La copia de la biblioteca se ha creado correctamente.",
                                         "Il backup della libreria è stato creato con successo."}),
                      kWithShare, pick(l, {"Share", "Compartir", "Condividi"}), [this, controller, alive = _alive] {
                          // Sharing goes through the captured controller, so the button still
                          // works with the page closed. The invitation belongs to the page and is
                          // left out then.
                          auto sharing = controller->shareExport();
                          sharing.onDone([this, alive] {
                              if (*alive) offerSyncInvite("share");
                          });
                      });
            break;
        }
        case BackupState::exportError:
        case BackupState::restoreError: showErrorSnack(); break;
        case BackupState::exportChordProDone: onChordProExportDone(); break;
        case BackupState::restoreDone:
            showSnack(pick(l, {"Data has been restored successfully.", "Los datos se han restaurado correctamente.",
                               "I dati sono stati ripristinati con successo."}));
            offerSyncInvite("restore");
            break;
        // The remaining states have no message, yet they still reach the rebuild below. That is
        // how the progress card appears when work starts.
        default: break;
    }
    scheduleRebuild();
}

// The flow runs on the hosts and not on the page. The sheet lambda holds pointers to the sheet
// host, the messages and the theme, and reads language and theme when the sheet opens, not at the
// tap. Without a sync controller an already finished task is returned.
Task<void> BackupRestoreView::turnOnSync() {
    if (!_services.sync) return readyTask();
    auto* messages = &_deps.messages;
    auto* sheets = &_services.sheets;
    auto* theme = &_deps.theme;
    // Nothing of the page is needed once the flow has started.
    return turnOnLibraryOnline(*_services.sync, _services.snackBars, _services.timers, messages->current(),
                               [sheets, messages, theme] {
                                   return showLibraryServicesSheet(*sheets, messages->current(), theme->get().get());
                               });
}

// Gathers what the invitation needs and leaves the decision to show it to maybeShowSyncInvite().
// The key names the occasion: "share" after a shared backup, "restore" after a restore.
void BackupRestoreView::offerSyncInvite(std::string key) {
    if (!_services.sync || !_services.syncMemory || !_services.sync->hasEngine()) return;
    auto alive = _alive;
    auto* sync = _services.sync;
    auto* snackBars = &_services.snackBars;
    auto* timers = &_services.timers;
    auto* messages = &_deps.messages;
    auto* sheets = &_services.sheets;
    auto* theme = &_deps.theme;
    // Kept as a pointer and read inside a function, so the invitation sees whether Drive is
    // available when it asks, not when it was offered.
    auto* drive = &_services.driveAvailable;
    maybeShowSyncInvite(
        SyncInviteServices{
            .controller = *sync,
            .memory = *_services.syncMemory,
            .sheets = _services.sheets,
            .l10n = messages->get(),
            .driveAvailable = [drive] { return drive->get(); },
            .mounted = [alive] { return *alive; },
            .turnOn =
                [sync, snackBars, timers, messages, sheets, theme] {
                    // Doesn't capture the page, so turning sync on can carry on after the page has
                    // closed.
                    return turnOnLibraryOnline(*sync, *snackBars, *timers, messages->current(),
                                               [sheets, messages, theme] {
                                                   return showLibraryServicesSheet(*sheets, messages->current(),
                                                                                   theme->get().get());
                                               });
                },
        },
        std::move(key));
}

// Called from onStateChanged() for each finished export. The list is read again in any case; the
// upload also needs a recorded export and a hook to take it.
void BackupRestoreView::afterExport() {
    auto alive = _alive;
    loadLocalBackups();
    // The hooks upload only while cloud backup is on, and tell a refusal.
    if (const auto& last = _services.controller.lastExport(); last && _services.cloudHooks.uploadArchive) {
        _services.cloudHooks.uploadArchive(last->path);
    }
}

void BackupRestoreView::onChordProExportDone() {
    const auto& last = _services.controller.lastChordProExport();
    // Text songs and PDFs count together: 0 texts and 3 PDFs are shared, while 0 and 0 show the
    // message. A missing result is treated like an empty one.
    if (!last || last->textCount + last->pdfCount == 0) {
        showSnack(pick(l10n(), {"No songs to export", "No hay canciones para exportar", "Nessun brano da esportare"}));
        return;
    }
    _services.controller.shareChordProExport();
}

void BackupRestoreView::backUpNow() {
    if (busy()) return;
    auto alive = _alive;
    showBackupExportSheet(_services.sheets, l10n())
        .then(*this, [this, alive](const std::optional<BackupExportChoice>& choice) {
            // An empty choice means the sheet closed without a confirmation, so nothing is
            // exported.
            if (!choice || !*alive) return;
            // The outcome isn't read here. It comes back as exportDone or exportError through
            // onStateChanged().
            _services.controller.exportBackup({.includeAudio = choice->includeAudio,
                                               .includeScores = choice->includeScores,
                                               .includeSetlists = choice->includeSetlists,
                                               .includeAppSettings = choice->includeAppSettings,
                                               .includePlayHistory = choice->includePlayHistory});
        });
}

void BackupRestoreView::restoreFromFile() {
    if (busy() || !_services.chooser) return;
    auto alive = _alive;
    // The last callback captures this pointer and so keeps the picker alive while the file dialog
    // is open. A local object would be destroyed as soon as this method returned.
    auto picker = std::make_shared<ExtensionFilePicker>(*_services.chooser,
                                                        [this, alive] { return *alive ? l10n().localeName() : ""; });
    auto* snackBars = &_services.snackBars;
    auto* timers = &_services.timers;
    // Messages from the picker go to the hosts and may appear after the page has closed, while the
    // chosen file is used only if the page is still there.
    picker->pick(
        {"bramet", "zip"},
        [snackBars, timers](const std::string& text, std::chrono::milliseconds duration) {
            SnackBar bar;
            bar.text = text;
            bar.duration = duration;
            showAutoSnackBar(*snackBars, *timers, std::move(bar));
        },
        [this, alive, picker](std::optional<ChosenFile> file) {
            // A cancelled choice brings no file, and a file may come without a path. Both end here
            // without a message.
            if (!*alive || !file || !file->path) return;
            startRestoreFlow(*file->path);
        });
}

// Makes a new helper for each use. The device id and the reload are functions, so an action gets
// the id known at that moment and not an earlier copy. These functions capture the page, so they
// may be called only while alive is true.
BackupPointActions BackupRestoreView::pointActions() {
    return BackupPointActions{
        .controller = _services.controller,
        .cloud = _services.cloud,
        .sheets = _services.sheets,
        .snackBars = _services.snackBars,
        .timers = _services.timers,
        .host = *this,
        .alive = _alive,
        .l10n = [this]() -> const AppLocalizations& { return l10n(); },
        .clock = _services.clock,
        .ownDeviceId = [this] { return _ownDeviceId; },
        .reload = [this] { loadLocalBackups(); },
        .sync = _services.sync};
}

// Both the archive passed by the route and a file picked by the user come through here, so they
// follow the same steps.
void BackupRestoreView::startRestoreFlow(const std::string& archivePath, bool catchUp) {
    pointActions().startRestoreFlow(archivePath, catchUp);
}

// Works out the scope in three steps: read the collections, find the current one, then ask whether
// to export that one or all of them. Each step may end after the page has closed, so each checks
// the flag again.
void BackupRestoreView::exportChordPro() {
    if (busy() || !_services.collections) return;
    auto alive = _alive;
    _services.collections->getCollections([this, alive](Outcome<std::vector<Collection>> got) {
        if (!*alive) return;
        if (!got.ok()) {
            showErrorSnack();
            return;
        }
        auto collections = got.value();
        // With no collection or just one there is nothing to choose. The sheet is skipped and the
        // request names neither folders nor a single collection.
        if (collections.size() < 2) {
            runChordProExport({});
            return;
        }
        _services.collections->getCurrentCollectionUuid(
            [this, alive, collections](Outcome<std::string> current) {
                if (!*alive) return;
                // The first collection stands in when the current one can't be read or matches
                // none in the list. At least two exist at this point, so front() is valid.
                const Collection* chosen = &collections.front();
                if (current.ok()) {
                    for (const auto& c : collections) {
                        if (c.uuid() == current.value()) chosen = &c;
                    }
                }
                const auto& l = l10n();
                // Copied out because chosen points into this callback's own list, which may be
                // gone when the sheet answers.
                const std::string uuid = chosen->uuid();
                showChordProScopeSheet(_services.sheets, l, collectionDisplayName(l.localeName(), *chosen))
                    .then(*this, [this, alive, collections, uuid](const std::optional<bool>& all) {
                        // The answer has three forms: empty when the sheet was dismissed, true for
                        // all collections, false for the chosen one alone.
                        if (!all || !*alive) return;
                        ChordProLibraryRequest request;
                        if (*all) {
                            // Maps each collection's uuid to its folder name. A collection without
                            // a name gets "My scores" in the page's language.
                            std::map<std::string, std::string> names;
                            for (const auto& c : collections) {
                                names[c.uuid()] =
                                    c.name().value_or(pick(l10n(), {"My scores", "Mis partituras", "I miei spartiti"}));
                            }
                            request.collectionFolders = std::move(names);
                        } else {
                            request.collectionUuid = uuid;
                        }
                        runChordProExport(std::move(request));
                    });
            });
    });
}

// Adds what an export needs whatever its scope: the label for songs without an artist and the
// version names, both in the current language. The result comes back as exportChordProDone or as
// an error state.
void BackupRestoreView::runChordProExport(ChordProLibraryRequest request) {
    const auto& l = l10n();
    request.unknownArtist = pick(l, {"Unknown artist", "Sin artista", "Senza artista"});
    request.versionNames = versionNames(l);
    _services.controller.exportChordProLibrary(std::move(request));
}

// Starts the work and returns at once. _optimizing blocks a second start and drives the row's
// spinner, so each way out must clear it while the page is alive; otherwise the row would stay
// disabled.
void BackupRestoreView::optimizeDatabase() {
    if (_optimizing || busy()) return;
    _optimizing = true;
    scheduleRebuild();
    auto alive = _alive;
    // The failure bar goes to the host taken now, even if the page has gone.
    auto* snackBars = &_services.snackBars;
    auto* timers = &_services.timers;
    const std::string failedText = pick(l10n(), {"Optimization failed. Try again later.",
                                                 "No se pudo optimizar. Inténtalo más tarde.",
                                                 "Ottimizzazione non riuscita. Riprova più tardi."});
    auto service = std::make_shared<DatabaseMaintenanceService>(_services.database);
    // A std::future can only be moved, so it is wrapped in a shared_ptr to keep the worker's
    // lambda copyable. The service is captured along with it and stays alive until the result is
    // in.
    auto future = std::make_shared<std::future<DatabaseOptimizationResult>>(service->optimize());
    // get() blocks until the optimization has ended. Waiting on a worker thread keeps the main
    // loop running.
    auto task = runOnWorkerThread([future, service] { return future->get(); });
    task.onDone([this, alive, task, snackBars, timers, failedText] {
        if (task.failed()) {
            try {
                // Called for its exception alone: reading the result of a failed task throws, and
                // so the reason reaches the log.
                task.result();
            } catch (const std::exception& e) {
                AppLogger::error("Database optimization failed", e, kBackupRestoreViewTag);
            }
            // Only the page's own state depends on the flag. The failure bar below is shown either
            // way.
            if (*alive) {
                _optimizing = false;
                scheduleRebuild();
            }
            SnackBar bar;
            bar.text = failedText;
            showAutoSnackBar(*snackBars, *timers, std::move(bar));
            return;
        }
        // Unlike a failure, a good result is announced only while the page is open.
        if (!*alive) return;
        _optimizing = false;
        scheduleRebuild();
        const auto& result = task.result();
        const auto& l = l10n();
        if (result.isHealthy()) {
            // With 15728640 bytes before and 12582912 after, this reads "Database optimized: from
            // 15.0 MB to 12.0 MB".
            showSnack(pick(l, {"Database optimized: from ", "Base de datos optimizada: de ", "Database a posto: da "}) +
                      megabytes(l, result.bytesBefore) + pick(l, {" MB to ", " MB a ", " MB a "}) +
                      megabytes(l, result.bytesAfter) + " MB");
        } else {
            // A damaged database is not a failed task: the run completed and its result reports
            // the damage.
            showDamagedDatabaseSheet(_services.sheets, l);
        }
    });
}

void BackupRestoreView::confirmFactoryReset() {
    if (busy() || !_services.playSessions) return;
    auto alive = _alive;
    // The sessions are counted first because the sheet has to know, before it opens, whether there
    // is any play history.
    _services.playSessions->countSessions([this, alive](Outcome<std::int64_t> count) {
        if (!*alive) return;
        const bool hasHistory = count.ok() && count.value() > 0;
        auto* controller = &_services.controller;
        showFactoryResetSheet(_services.sheets, l10n(), hasHistory,
                              [controller](bool keep) { return controller->factoryReset(keep); })
            .then(*this, [this, alive](const std::optional<bool>& outcome) {
                // An empty outcome means the sheet closed without a reset, and no message follows.
                // True means everything was deleted, false that some private data remained.
                if (!outcome || !*alive) return;
                const auto& l = l10n();
                if (*outcome) {
                    showSnack(pick(l, {"Library and settings have been deleted. Your backups are still available.",
                                       "Se han eliminado la biblioteca y los ajustes. Tus copias siguen disponibles.",
                                       "Libreria e impostazioni sono state eliminate. I backup sono ancora disponibili."}));
                } else {
                    showSnack(pick(
                        l, {"Some private data could not be deleted. Try again or remove Bramet's data folder.",
                            "No se pudieron eliminar algunos datos privados. Inténtalo de nuevo o elimina la carpeta "
                            "de datos de Bramet.",
                            "Non è stato possibile eliminare alcuni dati privati. Riprova oppure elimina la cartella "
                            "dei dati di Bramet."}));
                }
                // The list is read again after a partial reset too, since the backup files are
                // meant to survive it.
                loadLocalBackups();
            });
    });
}

void BackupRestoreView::editAutoBackup() {
    const auto& held = _deps.settings.state().get();
    // The stored settings are empty until they have loaded, and the sheet needs them for its
    // starting values.
    if (busy() || !held.value()) return;
    auto* settings = &_deps.settings;
    auto alive = _alive;
    showAutoBackupSheet(_services.sheets, l10n(), *held.value())
        .then(*this, [settings, alive](const std::optional<AutoBackupChoice>& choice) {
            // An empty choice leaves the settings as they were.
            if (!choice || !*alive) return;
            settings->updateAutoBackupSettings(choice->enabled, choice->intervalDays, choice->includeScores,
                                               choice->includeSetlists, choice->includeAppSettings,
                                               choice->includeAudio);
        });
}

void BackupRestoreView::onPointAction(const BackupPoint& point, BackupPointAction action) {
    pointActions().run(point, action);
}

void BackupRestoreView::loadDeviceId() {
    if (!_services.deviceIdentity) return;
    auto alive = _alive;
    auto task = _services.deviceIdentity->ensure();
    task.onDone([this, alive, task] {
        // After a failure _ownDeviceId keeps its earlier value and no rebuild follows; the list
        // goes on showing the points as they were grouped.
        if (!*alive || task.failed()) return;
        _ownDeviceId = task.result().id;
        scheduleRebuild();
    });
}

}  // namespace bramet
