/*
 * Walks the user through a restore in one sheet whose body is rebuilt for each step: reading the
 * archive, choosing parts, checking the summary and settling conflicts. The controller holds the
 * opened backup, the preview and the resolutions; the widget holds the current step, the switches
 * and the index of the conflict on show. Each step needs what the one before left in the
 * controller, so the order is fixed. Tasks report back through callbacks that may come after the
 * sheet has closed. Closing with true means the restore was started, with false that it was given
 * up or failed earlier.
 */
#include "features/backup/presentation/widgets/restore_sheet.hpp"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <set>

#include "core/logging/app_logger.hpp"
#include "features/backup/domain/models/backup_point.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/presentation/widgets/backup_sheet_parts.hpp"
#include "features/backup/presentation/cloud/restore_sync_notice.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr LogTag kRestoreSheetTag = "RestoreSheet";

// Steps run in this order and never go back; conflicts is entered only when the preview has some.
enum class Step { reading, options, preview, conflicts };

// Songs of the backup's versions; a version without a song stands for one.
int songCountOf(const LibraryManifest& library) {
    // The set counts a song once however many versions it has. Three versions, two sharing one
    // songUuid and one without any, give 1 + 1 = 2 songs.
    std::set<std::string> songs;
    int alone = 0;
    for (const auto& e : library.scores) {
        if (e.songUuid) songs.insert(*e.songUuid);
        else ++alone;
    }
    return static_cast<int>(songs.size()) + alone;
}

// Zero and one have wordings of their own; from two on the number is put before the plural, so 3
// gives "3 sessions played".
std::string restoreSessionCountText(const AppLocalizations& l, int n) {
    if (n == 0) return pick(l, {"No sessions", "Ninguna sesión", "Nessuna sessione"});
    if (n == 1) return pick(l, {"1 session played", "1 sesión tocada", "1 sessione suonata"});
    return fmt::format("{}{}", n, pick(l, {" sessions played", " sesiones tocadas", " sessioni suonate"}));
}

// One sheet; rebuilds its body for each step.
class RestoreSheetContent : public Gtk::Box {
public:
    // The reading step is built before the read starts, so the spinner is in place whenever the
    // result arrives. The fields have their initial values by then, _alive included, which
    // startReading copies.
    RestoreSheetContent(std::function<const AppLocalizations&()> l10n, BackupController& controller,
                        RestoreSheetRequest request, SheetRef<bool> sheet)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _l10n(std::move(l10n)), _controller(controller), _request(std::move(request)),
          _sheet(std::move(sheet)) {
        set_name("restore_sheet");
        show();
        build();
        startReading();
    }
    // Task callbacks hold their own copy of this pointer, so they can still read the flag after
    // the widget is gone.
    ~RestoreSheetContent() override { *_alive = false; }

private:
    bool shown() const { return *_alive && _sheet->isOpen(); }
    // The texts of the language in use now: a language switch while the sheet
    // is open replaces the set the sheet was opened with.
    const AppLocalizations& l() const { return _l10n(); }
    // pick chooses by language, so giving it the codes themselves yields the code of the language
    // in use, as the shared count and date texts expect it.
    std::string langCode() const { return pick(l(), {"en", "es", "it"}); }

    void startReading() {
        auto alive = _alive;
        // The task's end does not say whether the archive could be opened; the controller's state
        // does. Only restoringPreview leads on to the options, any other state closes the sheet
        // with false.
        auto task = _controller.readBackup(_request.archivePath);
        task.onDone([this, alive] {
            // The flag has to be tested first: _sheet is a field of this widget and may be read
            // only while the widget exists.
            if (!*alive || !_sheet->isOpen()) return;
            if (_controller.value() == BackupState::restoringPreview) {
                _step = Step::options;
                build();
            } else {
                _sheet->close(false);
            }
        });
    }

    void clear() {
        // get_children returns a list of its own, so removing children does not disturb the loop.
        for (auto* child : get_children()) remove(*child);
    }

    // Starts a step by dropping the whole previous body, so widget pointers kept from an earlier
    // step must not be used after this call. Each step's build method calls it before adding
    // anything.
    ImportSheetFrame* frame(const std::string& title, std::optional<std::string> subtitle = std::nullopt) {
        clear();
        auto* f = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{.title = title, .subtitle = subtitle});
        pack_start(*f, Gtk::PACK_EXPAND_WIDGET);
        return f;
    }

    // Appends to the body, so a step calls it after its other content to have the buttons at the
    // bottom.
    Gtk::Box* buttonRow(ImportSheetFrame& f) {
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_margin_top(8);
        f.body().pack_start(*buttons, Gtk::PACK_SHRINK);
        return buttons;
    }

    // Makes a new button per call, since each rebuild drops the old one. It goes through
    // cancelRestore, so the controller is reset as well as the sheet closed.
    Gtk::Button* cancelButton() {
        auto* cancel = backupOutlinedButton(pick(l(), {"Cancel", "Cancelar", "Annulla"}), "restore_cancel");
        cancel->signal_clicked().connect([this] { cancelRestore(); });
        return cancel;
    }

    // Has to follow every change of _step, which does not redraw anything by itself. The closing
    // show_all is needed because GTK 3 widgets start hidden.
    void build() {
        switch (_step) {
            case Step::reading: buildReading(); break;
            case Step::options: buildOptions(); break;
            case Step::preview: buildPreview(); break;
            case Step::conflicts: buildConflict(); break;
        }
        show_all();
    }

    void buildReading() {
        auto* f = frame(pick(l(), {"Reading backup…", "Leyendo copia…", "Lettura backup…"}));
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("restore_reading_spinner");
        spinner->set_size_request(32, 32);
        spinner->start();
        spinner->set_margin_top(16);
        spinner->set_margin_bottom(16);
        f->body().pack_start(*spinner, Gtk::PACK_SHRINK);
    }

    void buildOptions() {
        // Without an opened backup all counts are zero and no settings are present, so the rows
        // are greyed out and the restore cannot start.
        const auto& opened = _controller.openedBackup();
        const int scores = opened ? static_cast<int>(opened->library.scores.size()) : 0;
        const int songs = opened ? songCountOf(opened->library) : 0;
        const int setlists = opened ? static_cast<int>(opened->library.setlists.size()) : 0;
        const int sessions = opened ? static_cast<int>(opened->library.playSessions.size()) : 0;
        const bool hasSettings = opened && opened->appSettings.has_value();
        const bool transfer = _controller.isSetlistTransfer();
        auto* f = transfer
                      ? frame(pick(l(), {"Import setlist", "Importar setlist", "Importa scaletta"}),
                              pick(l(), {"Identical songs will be reused; different versions are imported separately.",
                                        "Las canciones idénticas se reutilizarán; las versiones distintas se importan aparte.",
                                        "I brani identici verranno riutilizzati; le versioni diverse importate a parte."}))
                      : frame(pick(l(), {"What to restore", "Qué restaurar", "Cosa ripristinare"}));
        auto& body = f->body();
        const std::string lang = langCode();
        const std::string songsSub = pick(l(), {"ChordPro scores and settings", "Canciones ChordPro y sus ajustes",
                                               "Brani ChordPro e relative impostazioni"});
        const std::string setlistsSub =
            pick(l(), {"Setlists and their items", "Setlists y sus elementos", "Scalette e relativi elementi"});
        const std::string historySub =
            pick(l(), {"Adds to your own history. If this archive is someone else's, leave it off.",
                      "Se suma a tu historial. Si este archivo es de otra persona, déjalo desactivado.",
                      "Si somma al tuo storico. Se questo archivio è di un altro, lascialo spento."});
        auto* start = backupFilledButton(pick(l(), {"Start restore", "Iniciar restauración", "Avvia ripristino"}),
                                         "restore_start");
        // Start needs at least one part that is both in the backup and switched on. With 12 scores
        // and nothing else, switching the scores off greys it out, although the fields of the
        // missing parts are still true.
        auto refresh = [this, start, scores, setlists, sessions, hasSettings] {
            start->set_sensitive((scores > 0 && _restoreScores) || (setlists > 0 && _restoreSetlists) ||
                                 (hasSettings && _restoreSettings) || (sessions > 0 && _restorePlayHistory));
        };
        // Takes the field by reference to a member of this widget, so the toggle handler can go on
        // writing to it after addRow has returned.
        auto addRow = [&](const std::string& name, const std::string& title, const std::string* subtitle, bool present,
                          bool& field) {
            Gtk::Switch* sw = nullptr;
            // A missing part shows its switch off and locked, but its field is left as it was. The
            // starting value is set before the handler below is connected, so it does not write
            // back into the field.
            auto* row = backupSwitchRow(name, title, subtitle, present && field, sw);
            sw->set_sensitive(present);
            sw->property_active().signal_changed().connect([sw, &field, refresh] {
                field = sw->get_active();
                refresh();
            });
            body.pack_start(*row, Gtk::PACK_SHRINK);
        };
        addRow("backup_restore_scores_toggle", songsAndVersionsText(lang, songs, scores), &songsSub, scores > 0,
               _restoreScores);
        addRow("backup_restore_setlists_toggle", setlistCountText(lang, setlists), &setlistsSub, setlists > 0,
               _restoreSetlists);
        // A setlist transfer gets no settings row, not even the one saying they are not present.
        if (!transfer) {
            addRow("backup_restore_settings_toggle",
                   hasSettings ? pick(l(), {"App settings", "Ajustes de la app", "Impostazioni app"})
                               : pick(l(), {"Settings (not present)", "Ajustes (no incluidos)",
                                           "Impostazioni (non presenti)"}),
                   nullptr, hasSettings, _restoreSettings);
        }
        // The history row appears only when there are sessions, unlike scores and setlists, whose
        // rows stay visible and locked at zero.
        if (sessions > 0) {
            addRow("backup_restore_play_history_toggle", restoreSessionCountText(l(), sessions), &historySub, true,
                   _restorePlayHistory);
        }
        auto* buttons = buttonRow(*f);
        buttons->pack_end(*start, Gtk::PACK_SHRINK);
        buttons->pack_end(*cancelButton(), Gtk::PACK_SHRINK);
        start->signal_clicked().connect([this] { startRestore(); });
        // No switch has fired yet, so the first state of the start button has to be set by hand.
        refresh();
    }

    // The controller reads its choices from these fields, so they are all set before the preview
    // is asked for. The resolutions added later, in settle, belong to the preview made here.
    void startRestore() {
        _controller.includeScores = _restoreScores;
        _controller.includeSetlists = _restoreSetlists;
        _controller.includeAppSettings = _restoreSettings;
        _controller.includePlayHistory = _restorePlayHistory;
        _controller.respectTombstones = _request.catchUp;
        _controller.sharedVersionLabel = pick(l(), {"Shared", "Compartida", "Condivisa"});
        auto alive = _alive;
        // Locks the whole sheet body, Start and Cancel included, so no second preview can be
        // started and no choice changed while this one is computed.
        set_sensitive(false);
        auto task = _controller.previewRestore();
        task.onDone([this, alive, task] {
            bool failed = task.failed();
            if (failed) {
                try {
                    task.result();
                } catch (const std::exception& e) {
                    AppLogger::error("Restore preview failed", e, kRestoreSheetTag);
                    _failure = e.what();
                }
            }
            if (!*alive) return;
            set_sensitive(true);
            // A failed task, a missing preview and a closed sheet share one way out, since the
            // summary cannot be built without a preview. Only a failed task is reported through
            // onPreviewFailed, and a sheet that is already closed is not closed again.
            if (failed || !_controller.restorePreview() || !_sheet->isOpen()) {
                // The page shows the error and the sheet does not stay stuck.
                _controller.reset();
                if (failed && _request.onPreviewFailed) _request.onPreviewFailed(_failure);
                if (_sheet->isOpen()) _sheet->close(false);
                return;
            }
            _step = Step::preview;
            build();
        });
    }

    // Needs a preview in the controller; startRestore checks for it before moving to this step.
    // The reference is used only while building, and no handler keeps it.
    void buildPreview() {
        const auto& p = *_controller.restorePreview();
        auto* f = frame(pick(l(), {"Restore summary", "Resumen de la restauración", "Riepilogo ripristino"}));
        auto& body = f->body();
        auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        section->set_name("restore_summary");
        section->get_style_context()->add_class("import-card");
        // The key makes both widget names: "new" gives restore_row_new for the line and
        // restore_value_new for its number.
        auto row = [&](const std::string& key, const std::string& label, int value, bool highlight = false) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            line->set_name("restore_row_" + key);
            auto* name = Gtk::make_managed<Gtk::Label>(label);
            name->set_xalign(0);
            auto* number = Gtk::make_managed<Gtk::Label>(std::to_string(value));
            number->set_name("restore_value_" + key);
            if (highlight) number->get_style_context()->add_class("error");
            line->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
            line->pack_end(*number, Gtk::PACK_SHRINK);
            section->pack_start(*line, Gtk::PACK_SHRINK);
        };
        // Songs and versions of the backup; the rows below count its
        // versions, each once, so they add up to the versions row.
        row("songs", pick(l(), {"Songs", "Canciones", "Brani"}), p.backupSongs);
        row("backup_versions", pick(l(), {"Versions", "Versiones", "Versioni"}), p.backupVersions);
        row("new", pick(l(), {"New", "Nuevas", "Nuove"}), p.newScores);
        row("updated", pick(l(), {"Updated", "Actualizadas", "Aggiornate"}), p.updatedScores);
        row("identical", pick(l(), {"Identical", "Idénticas", "Identiche"}), p.identicalScores);
        // From here on, rows for special cases are left out at zero, while new, updated and
        // identical are shown even then.
        if (p.conflictingScores > 0) {
            row("newer_here", pick(l(), {"Changed on this device", "Cambiadas en este dispositivo",
                                        "Cambiate su questo dispositivo"}),
                p.conflictingScores);
        }
        if (p.reusedScores > 0) {
            row("reused", pick(l(), {"Already in library", "Ya en la biblioteca", "Già in libreria"}), p.reusedScores);
        }
        if (p.addedVersions > 0) {
            row("versions", pick(l(), {"Added as versions", "Añadidas como versiones", "Aggiunte come versioni"}),
                p.addedVersions);
        }
        if (p.buriedScores > 0) {
            row("buried", pick(l(), {"Deleted on this device", "Eliminadas en este dispositivo",
                                    "Cancellate su questo dispositivo"}),
                p.buriedScores);
        }
        row("setlists", pick(l(), {"New setlists", "Setlists nuevas", "Nuove scalette"}), p.newSetlists);
        row("settings", pick(l(), {"Score settings restored", "Ajustes de canción restaurados",
                                  "Impostazioni brano ripristinate"}),
            p.scoreSettingsCount);
        // The only highlighted row: its number is how many questions Continue will lead to.
        if (p.hasConflicts()) {
            row("conflicts", pick(l(), {"Conflicts to resolve", "Conflictos por resolver", "Conflitti da risolvere"}),
                static_cast<int>(p.conflicts.size()), true);
        }
        body.pack_start(*section, Gtk::PACK_SHRINK);
        // Adds setlists to the scores, so it can exceed the row above: 2 scores and 1 setlist show
        // 2 in that row and 3 items in this line.
        const int buried = p.buriedScores + p.buriedSetlists;
        if (buried > 0) {
            auto* line = Gtk::make_managed<Gtk::Label>(
                buried == 1 ? pick(l(), {"1 item will not come back: you deleted it after this backup",
                                        "1 elemento no volverá: lo eliminaste después de esta copia",
                                        "1 voce non tornerà: l\u2019hai cancellata dopo questo backup"})
                            : fmt::format("{}{}", buried,
                                          pick(l(), {" items will not come back: you deleted them after this backup",
                                                    " elementos no volverán: los eliminaste después de esta copia",
                                                    " voci non torneranno: le hai cancellate dopo questo backup"})));
            line->set_name("restore_buried");
            line->set_xalign(0);
            line->set_line_wrap(true);
            body.pack_start(*line, Gtk::PACK_SHRINK);
        }
        // Tells the user that a newer entry in the backup does not replace the local file when the
        // archive came without one.
        if (p.newerWithoutFile > 0) {
            const int n = p.newerWithoutFile;
            auto* line = Gtk::make_managed<Gtk::Label>(
                n == 1 ? pick(l(), {"1 song is newer in the backup but came without its file: the file on this device stays.",
                                   "1 canción es más reciente en la copia pero llegó sin su archivo: se conserva el "
                                   "archivo de este dispositivo.",
                                   "1 brano è più recente nel backup ma è arrivato senza il suo file: resta il file di "
                                   "questo dispositivo."})
                       : fmt::format("{}{}", n,
                                     pick(l(), {" songs are newer in the backup but came without their files: the files "
                                               "on this device stay.",
                                               " canciones son más recientes en la copia pero llegaron sin sus archivos: "
                                               "se conservan los archivos de este dispositivo.",
                                               " brani sono più recenti nel backup ma sono arrivati senza i loro file: "
                                               "restano i file di questo dispositivo."})));
            line->set_name("restore_kept_local_files");
            line->set_xalign(0);
            line->set_line_wrap(true);
            body.pack_start(*line, Gtk::PACK_SHRINK);
        }
        // The notice gets the function that returns the texts, not one set of them, so it can ask
        // for the language in use. Without sync in the request it is left out.
        if (_request.sync) body.pack_start(*Gtk::make_managed<RestoreSyncNotice>(*_request.sync, _l10n), Gtk::PACK_SHRINK);
        auto* buttons = buttonRow(*f);
        auto* next = backupFilledButton(pick(l(), {"Continue", "Continuar", "Continua"}), "restore_continue");
        next->signal_clicked().connect([this] { confirmSummary(); });
        buttons->pack_end(*next, Gtk::PACK_SHRINK);
        buttons->pack_end(*cancelButton(), Gtk::PACK_SHRINK);
    }

    void confirmSummary() {
        // The preview may be gone or the sheet closed by the time of the click; going on would
        // read an empty preview.
        if (!_controller.restorePreview() || !shown()) return;
        if (_controller.restorePreview()->hasConflicts()) {
            _step = Step::conflicts;
            // Conflicts are asked about one at a time, starting from the first.
            _conflictIndex = 0;
            build();
        } else {
            execute();
        }
    }

    // Needs a preview with _conflictIndex inside its list; at() throws if the index is past the
    // end. confirmSummary and settle keep it in range.
    void buildConflict() {
        const auto& conflict = _controller.restorePreview()->conflicts.at(_conflictIndex);
        auto* f = frame(pick(l(), {"Conflict", "Conflicto", "Conflitto"}), conflict.title);
        // Read once, so both dates are described relative to the same moment.
        const auto now = _request.clock();
        const auto lang = langCode();
        auto* card = Gtk::make_managed<ImportNoticeCard>(
            std::vector<std::string>{pick(l(), {"Backup: ", "Copia: ", "Backup: "}) +
                                         relativeDayText(lang, conflict.backupUpdatedAt, now),
                                     pick(l(), {"Local: ", "Local: ", "Locale: "}) +
                                         relativeDayText(lang, conflict.localUpdatedAt, now)},
            conflict.kind == "setlist" ? "view-list-symbolic" : "audio-x-generic-symbolic");
        card->set_name("restore_conflict_card");
        f->body().pack_start(*card, Gtk::PACK_SHRINK);
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        buttons->set_margin_top(8);
        // A song conflict offers no way to keep both, only the backup's or the local one.
        if (conflict.kind != "song") {
            auto* both = backupOutlinedButton(pick(l(), {"Keep both", "Mantener ambos", "Tieni entrambi"}),
                                              "restore_keep_both");
            both->signal_clicked().connect([this] { settle(ConflictResolution::duplicate); });
            buttons->pack_start(*both, Gtk::PACK_SHRINK);
        }
        auto* backup = backupFilledButton(pick(l(), {"Use backup", "Usar copia", "Usa backup"}), "restore_use_backup");
        backup->signal_clicked().connect([this] { settle(ConflictResolution::useBackup); });
        auto* local = backupOutlinedButton(pick(l(), {"Keep local", "Mantener local", "Tieni locale"}),
                                           "restore_keep_local");
        local->signal_clicked().connect([this] { settle(ConflictResolution::keepLocal); });
        buttons->pack_start(*backup, Gtk::PACK_SHRINK);
        buttons->pack_start(*local, Gtk::PACK_SHRINK);
        buttons->pack_start(*cancelButton(), Gtk::PACK_SHRINK);
        f->body().pack_start(*buttons, Gtk::PACK_SHRINK);
    }

    void settle(ConflictResolution choice) {
        const auto& conflicts = _controller.restorePreview()->conflicts;
        // Works on a copy, so the preview's own list stays as it was computed; the controller
        // receives the copy with the choice filled in.
        auto settled = conflicts.at(_conflictIndex);
        settled.resolution = choice;
        _controller.resolutions.push_back(std::move(settled));
        // Goes on while another conflict is left, then starts the restore. With 3 conflicts,
        // answers at index 0 and 1 show the next one and the answer at index 2 executes, by which
        // time resolutions has gained one entry for each.
        if (_conflictIndex + 1 < conflicts.size()) {
            ++_conflictIndex;
            build();
        } else {
            execute();
        }
    }

    void execute() {
        // Not awaited: the page follows the controller from here.
        _controller.executeRestore();
        // True says that the restore has begun, not that it has succeeded.
        _sheet->close(true);
    }

    // Gives up the opened backup and any preview before closing, so the page finds the controller
    // already reset when the sheet completes.
    void cancelRestore() {
        _controller.reset();
        _sheet->close(false);
    }

    std::function<const AppLocalizations&()> _l10n;
    BackupController& _controller;
    RestoreSheetRequest _request;
    SheetRef<bool> _sheet;
    Step _step = Step::reading;
    // The choices live here and not in the switches, because the switches are gone once the
    // options step is replaced.
    bool _restoreScores = true;
    bool _restoreSetlists = true;
    bool _restoreSettings = true;
    bool _restorePlayHistory = true;
    std::size_t _conflictIndex = 0;
    std::string _failure;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace

Pending<std::optional<bool>> showRestoreSheet(SheetHost& host, std::function<const AppLocalizations&()> l10n,
                                              BackupController& controller, RestoreSheetRequest request) {
    // The builder captures by reference and moves the request out, so it must run once only and
    // before this function returns. The content widget is managed and belongs to the sheet that
    // shows it.
    return showBrametBottomSheet<bool>(host, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<RestoreSheetContent>(l10n, controller, std::move(request), sheet);
    });
}

}  // namespace bramet
