/*
 * Asks what to do with unsaved changes in a bottom sheet with three stacked buttons. The answer
 * arrives through the returned Pending: true to save and leave, false to leave without saving, and
 * no value when the user cancels. Nothing is saved or closed here; the caller acts on the answer
 * and must tell false from an empty result.
 */
#include "features/editor/presentation/widgets/exit_warning_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

Pending<std::optional<bool>> showExitWarning(SheetHost& sheets, AppMessages& messages, bool canSave) {
    const AppLocalizations& l = messages.current();
    // Runs while the locals it captures by reference are still alive, so it must be called before
    // this function returns.
    return showBrametBottomSheet<bool>(sheets, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        // Creates a button and packs it at once, so the order of the calls below is the order on
        // screen.
        const auto button = [&](const std::string& name, const std::string& text, const std::string& icon,
                                const std::string& css) {
            auto* b = Gtk::make_managed<Gtk::Button>(text);
            b->set_name(name);
            if (!icon.empty()) {
                b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
                // GTK may hide images on buttons that also have text, depending on its settings.
                b->set_always_show_image(true);
            }
            b->get_style_context()->add_class(css);
            // At least 44 px high; -1 leaves the width to the layout.
            b->set_size_request(-1, 44);
            body->pack_start(*b, Gtk::PACK_SHRINK);
            return b;
        };
        auto* save = button("exit_warning_save", pick(l, {"Save and exit", "Guardar y salir", "Salva ed esci"}),
                            "document-save-symbolic", "bramet-filled-button");
        // When saving is not possible the button stays visible but greyed out, leaving discard and
        // cancel.
        save->set_sensitive(canSave);
        save->signal_clicked().connect([sheet] { sheet->close(true); });
        auto* discard = button("exit_warning_discard",
                               pick(l, {"Exit without saving", "Salir sin guardar", "Esci senza salvare"}),
                               "dialog-warning-symbolic", "bramet-tonal-button");
        discard->get_style_context()->add_class("bramet-error-button");
        discard->signal_clicked().connect([sheet] { sheet->close(false); });
        auto* cancel = button("exit_warning_cancel", pick(l, {"Cancel", "Cancelar", "Annulla"}), "",
                              "bramet-text-button");
        // Passes no value, unlike close(false), which would mean discarding the changes.
        cancel->signal_clicked().connect([sheet] { sheet->dismiss(); });
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{
                   .title = pick(l, {"Unsaved changes", "Cambios sin guardar", "Modifiche non salvate"}),
                   .subtitle = pick(l, {"Do you want to save before exiting?",
                                        "¿Quieres guardar los cambios antes de salir?",
                                        "Vuoi salvare le modifiche prima di uscire?"}),
                   .body = body});
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet
