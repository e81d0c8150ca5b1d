/*
 * Builds the help sheet as a fixed list of icon and advice rows. The table carries each text in
 * English, Spanish and Italian, and the current language is picked while the rows are built. The
 * finished rows get the pedal styles and go into the common sheet frame. Nothing here listens for
 * changes, so the text stays in the language it was built with.
 */
#include "features/pedals/presentation/widgets/pedal_help_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/theme/app_icon.hpp"
#include "features/pedals/presentation/widgets/pedal_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// The builder keeps `l10n` by reference, so it must stay alive until the sheet's widgets have been
// built. The bool result is never set by the content, which offers only text to read.
Pending<std::optional<bool>> showPedalHelpSheet(SheetHost& sheets, const AppLocalizations& l10n) {
    return showBrametBottomSheet<bool>(sheets, [&l10n](SheetRef<bool>) -> Gtk::Widget& {
        // Local to the builder, as each entry is used up within the loop below.
        struct Item {
            const char* icon;
            TriText text;
        };
        // The rows appear in this order, from pairing, through modes and missing keys, to MIDI and
        // where the pedal works. An entry added here needs no other change, but it must bring all
        // three languages in the same order as the others.
        const Item items[] = {
            {"bluetooth",
             {"Pair the pedal in your phone's Bluetooth settings, not in Bramet. To the phone it is a keyboard.",
              "Empareja el pedal desde los ajustes Bluetooth del teléfono, no desde Bramet. Para el teléfono es un "
              "teclado.",
              "Abbina il pedale dalle impostazioni Bluetooth del telefono, non da Bramet. Per il telefono è una "
              "tastiera."}},
            {"tune",
             {"Many pedals have modes (iOS, Android, keyboard) that you choose by holding a button while switching "
              "them on. If nothing lights up on the drawn pedal, try another mode: the manual says which.",
              "Muchos pedales tienen varios modos (iOS, Android, teclado), que se eligen manteniendo pulsado un botón "
              "mientras los enciendes. Si en el pedal dibujado no se ilumina nada, prueba otro modo: el manual dice "
              "cuál.",
              "Molti pedali hanno più modalità (iOS, Android, tastiera), che si scelgono tenendo premuto un tasto "
              "mentre li accendi. Se sul pedale disegnato non si illumina niente, prova un'altra modalità: il "
              "manuale dice quale."}},
            {"keyboard",
             {"If the pedal lights up nothing but the caption names a key, open an action and add that key.",
              "Si el texto bajo el pedal nombra una tecla pero no se ilumina nada, abre una acción y añade esa tecla.",
              "Se la scritta sotto il pedale nomina un tasto ma non si illumina niente, apri un'azione e aggiungi "
              "quel tasto."}},
            {"piano",
             {"MIDI pedals and controllers connect with a USB cable: Bramet hears them on its own. A pedal in toggle "
              "mode turns every other press: set it to momentary.",
              "Los pedales y controladores MIDI se conectan con cable USB, y Bramet los detecta solo. Un pedal en "
              "modo «toggle» cambia una pulsación sí y otra no: ponlo en «momentary».",
              "I pedali e i controller MIDI si collegano con il cavo USB, e Bramet li sente da solo. Un pedale in "
              "modalità «toggle» gira una pressione sì e una no: impostalo su «momentary»."}},
            {"music_note",
             {"The pedal works in live mode and in an open song. While you type in a text field, the keys belong to "
              "the field.",
              "El pedal funciona en modo directo y en la canción abierta. Mientras escribes en un campo de texto, "
              "las teclas son del campo.",
              "Il pedale funziona in live mode e nel brano aperto. Mentre scrivi in un campo di testo, i tasti "
              "restano al campo."}},
        };
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        body->set_name("pedal_help_sheet");
        for (const auto& item : items) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
            // The icon is packed at its own size and held to the top, so beside a text of several
            // lines it stays level with the first one.
            auto* icon = Gtk::make_managed<AppIcon>(item.icon, 24);
            icon->get_style_context()->add_class("pedal-primary");
            icon->set_valign(Gtk::ALIGN_START);
            row->pack_start(*icon, Gtk::PACK_SHRINK);
            auto* text = Gtk::make_managed<Gtk::Label>(pick(l10n, item.text));
            text->set_name("pedal_help_item");
            text->set_xalign(0);
            text->set_line_wrap(true);
            // Caps the natural width at about 60 characters. Without it a wrapping label asks for
            // its whole text on one line, and a long piece of advice would ask for a very wide
            // sheet.
            text->set_max_width_chars(60);
            row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            body->pack_start(*row, Gtk::PACK_SHRINK);
        }
        body->set_margin_bottom(16);
        // Called once all the rows are in, since it reaches only the widgets already inside the
        // body.
        addPedalCss(*body);
        return *Gtk::make_managed<BrametBottomSheetFrame>(
            l10n, BrametBottomSheetFrame::Parts{
                      .title = pick(l10n, {"Pedal not responding?", "¿El pedal no responde?", "Il pedale non risponde?"}),
                      .body = body});
    });
}

}  // namespace bramet
