/*
 * Builds two modal questions: the factory reset confirmation and the notice about a damaged
 * database. The reset sheet runs the caller's task itself and stays open until that task ends,
 * then closes with whether it succeeded. Its handlers share two heap flags, one for a running
 * reset and one for keeping the history, because they outlive the function that creates them. The
 * damaged database sheet runs nothing and only waits for OK.
 */
#include "features/backup/presentation/widgets/factory_reset_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "features/backup/presentation/widgets/backup_sheet_parts.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Wrapping needs the width limit too: without it a long text would ask for its full length on one
// line and widen the sheet.
Gtk::Label* wrapped(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    return label;
}

}  // namespace

Pending<std::optional<bool>> showFactoryResetSheet(SheetHost& host, const AppLocalizations& l, bool hasPlayHistory,
                                                   std::function<Task<>(bool)> reset) {
    // True from the click on confirm until the task ends. The Esc handler and the confirm handler
    // both read it, so it is shared rather than local.
    auto deleting = std::make_shared<bool>(false);
    SheetOptions options;
    // With dismissing and dragging off, the sheet is left through Cancel, Esc or the end of the
    // reset.
    options.isDismissible = false;
    options.enableDrag = false;
    // Esc closes the question, never a running reset.
    auto handleSlot = std::make_shared<std::weak_ptr<Sheet<bool>>>();
    // The options are built before the sheet exists, so Esc reaches it through a slot that the
    // builder fills in. The slot holds a weak pointer, so the options do not keep the sheet alive;
    // if the sheet is gone, Esc does nothing.
    options.onEscape = [deleting, handleSlot] {
        if (!*deleting) {
            if (auto sheet = handleSlot->lock()) sheet->dismiss();
        }
        // The answer is true even when the key was ignored during a reset, the same as when it
        // closed the sheet.
        return true;
    };
    return showBrametBottomSheet<bool>(
        host,
        [&l, hasPlayHistory, reset, deleting, handleSlot](SheetRef<bool> sheet) -> Gtk::Widget& {
            *handleSlot = sheet;
            auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{
                .title = pick(l, {"Confirm reset", "Confirmar restablecimiento", "Conferma ripristino"})});
            frame->set_name("factory_reset_sheet");
            auto& body = frame->body();
            body.pack_start(
                *wrapped(pick(l, {"All scores, setlists, and settings will be deleted. Your .bramet backups stay "
                                  "available for restoring, and you can delete them one by one from the backup list. "
                                  "This action cannot be undone.",
                                  "Se eliminarán todas las canciones, setlists y ajustes. Tus copias .bramet siguen "
                                  "disponibles para restaurar, y puedes eliminarlas una a una desde la lista de copias. "
                                  "Esta acción no se puede deshacer.",
                                  "Tutti i brani, le scalette e le impostazioni verranno eliminati. I tuoi backup "
                                  ".bramet restano disponibili per il ripristino e puoi eliminarli uno per uno "
                                  "dall'elenco dei backup. L'operazione non si può annullare."}),
                         "factory_reset_text"),
                Gtk::PACK_SHRINK);
            // Stays false when there is no history and so no check box, which makes the reset run
            // with false.
            auto keep = std::make_shared<bool>(false);
            // Stays null without a play history; the confirm handler tests it before greying it
            // out.
            Gtk::CheckButton* check = nullptr;
            if (hasPlayHistory) {
                check = Gtk::make_managed<Gtk::CheckButton>(pick(
                    l, {"Keep my playing history", "Conservar el historial de lo que has tocado",
                        "Conserva lo storico di quanto hai suonato"}));
                check->set_name("factory_reset_keep_history");
                // The choice is copied out at each toggle, so the confirm handler reads the flag
                // and not the widget.
                check->signal_toggled().connect([keep, check] { *keep = check->get_active(); });
                body.pack_start(*check, Gtk::PACK_SHRINK);
                auto* hint = wrapped(
                    pick(l, {"The heatmap and the hours you have played stay. The songs go with the library, so the "
                             "per-song ranking starts over.",
                             "El mapa de calor y las horas que has tocado se quedan. Las canciones se van con la "
                             "biblioteca, así que la clasificación por canción empieza de cero.",
                             "La heatmap e le ore che hai suonato restano. I brani se ne vanno con la libreria, quindi "
                             "la classifica per brano riparte da zero."}),
                    "factory_reset_keep_hint");
                hint->get_style_context()->add_class("import-secondary");
                hint->set_margin_start(28);
                body.pack_start(*hint, Gtk::PACK_SHRINK);
            }
            auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            buttons->set_margin_top(8);
            auto* cancel = backupOutlinedButton(pick(l, {"Cancel", "Cancelar", "Annulla"}), "factory_reset_cancel");
            auto* confirm = backupFilledButton(pick(l, {"Reset everything", "Restablecer todo", "Ripristina tutto"}),
                                               "factory_reset_confirm");
            confirm->get_style_context()->add_class("destructive-action");
            // Worked out now, because the click handler keeps no reference to the localizations.
            const std::string deletingText = pick(l, {"Deleting…", "Eliminando…", "Eliminazione…"});
            // Dismissing gives no value, which tells a cancelled question apart from a reset that
            // failed (false).
            cancel->signal_clicked().connect([sheet] { sheet->dismiss(); });
            confirm->signal_clicked().connect([sheet, reset, keep, deleting, cancel, confirm, check, deletingText] {
                // A second click while the reset runs must not start it again. The flag is set
                // before the task starts, so Esc is blocked from its first step.
                if (*deleting) return;
                *deleting = true;
                cancel->set_sensitive(false);
                confirm->set_sensitive(false);
                confirm->set_label(deletingText);
                if (check) check->set_sensitive(false);
                // The check box is already greyed out here, so the value passed on is the one the
                // user sees while the reset runs.
                auto task = reset(*keep);
                // Runs after success and after failure alike, so a failed reset does not leave the
                // sheet stuck on its deleting text.
                task.onDone([sheet, task, deleting] {
                    *deleting = false;
                    // A task that failed closes the sheet with false, one that succeeded with
                    // true.
                    sheet->close(!task.failed());
                });
            });
            // pack_end fills from the far edge inwards: confirm, packed first, is outermost and
            // Cancel sits beside it.
            buttons->pack_end(*confirm, Gtk::PACK_SHRINK);
            buttons->pack_end(*cancel, Gtk::PACK_SHRINK);
            body.pack_start(*buttons, Gtk::PACK_SHRINK);
            frame->show_all();
            return *frame;
        },
        options);
}

// Nothing depends on a choice here: OK closes with true, and the database is not touched from this
// sheet.
Pending<std::optional<bool>> showDamagedDatabaseSheet(SheetHost& host, const AppLocalizations& l) {
    return showBrametBottomSheet<bool>(host, [&l](SheetRef<bool> sheet) -> Gtk::Widget& {
        auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{
            .title = pick(l, {"The database has errors", "La base de datos tiene errores", "Il database ha degli errori"})});
        frame->set_name("damaged_database_sheet");
        frame->body().pack_start(
            *wrapped(pick(l, {"The check found damage in the library file, so it was left untouched. Restoring a "
                              "recent backup is the safest option.",
                              "La comprobación encontró daños en el archivo de la biblioteca, así que no se ha tocado. "
                              "Lo más seguro es restaurar una copia reciente.",
                              "Il controllo ha trovato dei danni nel file della libreria, e lo ha lasciato com'era. "
                              "Conviene ripristinare un backup recente."}),
                     "damaged_database_text"),
            Gtk::PACK_SHRINK);
        auto* ok = backupFilledButton("OK", "damaged_database_ok");
        ok->set_halign(Gtk::ALIGN_END);
        ok->signal_clicked().connect([sheet] { sheet->close(true); });
        frame->body().pack_start(*ok, Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet
