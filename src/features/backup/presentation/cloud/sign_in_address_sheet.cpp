/*
 * Shows a sheet with the sign-in address for copying when no browser could be opened, and reports
 * when the user gives up. show() opens the sheet and keeps a weak handle to it; hide() uses that
 * handle to close it. The boolean result separates the two endings: true comes from hide() and has
 * no further effect, while false or no result calls the stop callback given to show().
 */
#include "features/backup/presentation/cloud/sign_in_address_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>

#include "core/presentation/widgets/import_sheet_components.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/backup/presentation/widgets/backup_sheet_parts.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

SignInAddressSheet::SignInAddressSheet(SheetHost& sheets, AppMessages& messages)
    : _sheets(sheets), _messages(messages) {}

// Closing through hide() yields true, so destroying this object does not call the stop callback.
SignInAddressSheet::~SignInAddressSheet() {
    *_alive = false;
    hide();
}

// At most one sheet is tracked: an earlier one is closed first, without calling its stop callback.
// The new callback must hold a function, as it is called without a test.
void SignInAddressSheet::show(const std::string& url, std::function<void()> stop) {
    hide();
    const AppLocalizations& l = _messages.current();
    // Filled in by the builder below, which receives the sheet's handle. Being weak, it does not
    // keep a closed sheet alive.
    std::weak_ptr<SheetHandle> opened;
    auto result = showBrametBottomSheet<bool>(_sheets, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        opened = sheet;
        auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{
            .title = pick(l, {"Open this address in a browser", "Abre esta dirección en un navegador",
                              "Apri questo indirizzo in un browser"}),
            .subtitle = pick(l, {"No browser opened on this computer. Copy the sign-in address and open it in a "
                                 "browser: Bramet waits for Google's answer.",
                                 "No se ha abierto ningún navegador en este ordenador. Copia la dirección de acceso y "
                                 "ábrela en un navegador: Bramet espera la respuesta de Google.",
                                 "Su questo computer non si è aperto nessun browser. Copia l'indirizzo di accesso e "
                                 "aprilo in un browser: Bramet aspetta la risposta di Google."})});
        frame->set_name("sign_in_address_sheet");
        // An entry that cannot be edited: the whole address can be selected,
        // however long it is.
        auto* address = Gtk::make_managed<Gtk::Entry>();
        address->set_name("sign_in_address");
        address->set_text(url);
        address->set_editable(false);
        address->set_can_focus(true);
        frame->body().pack_start(*address, Gtk::PACK_SHRINK);

        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_margin_top(8);
        // Chosen now and captured by value, since the click comes after show() has returned; the
        // address is copied into the handler for the same reason.
        const std::string copiedText = pick(l, {"Copied", "Copiada", "Copiato"});
        auto* copy = backupFilledButton(pick(l, {"Copy the address", "Copiar la dirección", "Copia l'indirizzo"}),
                                        "sign_in_address_copy");
        copy->signal_clicked().connect([copy, url, copiedText] {
            Gtk::Clipboard::get()->set_text(url);
            copy->set_label(copiedText);
        });
        auto* cancel = backupOutlinedButton(pick(l, {"Cancel", "Cancelar", "Annulla"}), "sign_in_address_cancel");
        cancel->signal_clicked().connect([sheet] { sheet->close(false); });
        // pack_end fills from the end of the row, so the copy button packed first stands outermost
        // and cancel beside it.
        buttons->pack_end(*copy, Gtk::PACK_SHRINK);
        buttons->pack_end(*cancel, Gtk::PACK_SHRINK);
        frame->body().pack_start(*buttons, Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    });
    _open = opened;
    // Cancel, Esc or the scrim give up the sign-in; hide() after the sign-in
    // ended closes it with true, which stops nothing.
    result.then([stop = std::move(stop)](const std::optional<bool>& ended) {
        if (!ended || !*ended) stop();
    });
}

// The handle is reset before closing, so a nested call to hide() during the close finds nothing
// left to do. Calling it with no sheet, or with one already closed, has no effect.
void SignInAddressSheet::hide() {
    auto open = _open.lock();
    _open.reset();
    if (!open || !open->isOpen()) return;
    // The stored handle type does not carry the result type, so the cast recovers the sheet that
    // can be closed with a boolean.
    if (auto* sheet = dynamic_cast<Sheet<bool>*>(open.get())) sheet->close(true);
}

}  // namespace bramet
