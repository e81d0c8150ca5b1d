/*
 * Builds the note editor as a bottom sheet: a multi-line field holding the present note, with a
 * Save button under it, inside a titled frame. Save closes the sheet with the trimmed text, and
 * that value completes the Pending that show returned.
 */
#include "features/setlists/presentation/stage_note_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/text/text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The texts are in the order English, Spanish, Italian, and pick chooses by the current language.
constexpr TriText kTitle{"Stage notes", "Notas de escena", "Note di regia"};
constexpr TriText kSubtitle{
    "You read them at the top of the song when you open it from this setlist. The song in your library stays as it "
    "is.",
    "Las lees arriba de la canción cuando la abres desde esta setlist. La canción de la biblioteca no cambia.",
    "Le leggi in cima al brano quando lo apri da questa scaletta. Il brano in libreria non cambia."};
constexpr TriText kHint{"Piano intro, 4 bars", "Intro solo de piano, 4 compases", "Intro solo piano, 4 battute"};
constexpr TriText kSave{"Save", "Guardar", "Salva"};
constexpr int kMaxLength = 280;

}  // namespace

Pending<std::optional<std::string>> StageNoteSheet::show(SheetHost& sheets, const AppLocalizations& l10n,
                                                         const std::optional<std::string>& note) {
    // The builder captures note and l10n by reference, so it must run before show returns.
    return showBrametBottomSheet<std::string>(sheets, [&](SheetRef<std::string> sheet) -> Gtk::Widget& {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        auto* field = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
            .label = pick(l10n, kTitle),
            .hint = pick(l10n, kHint),
            .minLines = 3,
            .maxLines = 6,
            .maxLength = kMaxLength,
            .autofocus = true,
        });
        field->set_name("stage_note_field");
        field->setText(note.value_or(""));
        auto* save = Gtk::make_managed<Gtk::Button>(pick(l10n, kSave));
        save->set_name("stage_note_save");
        save->get_style_context()->add_class("suggested-action");
        // sheet and field are captured by value because the builder's locals are gone by the time
        // of the click. A field of spaces closes with an empty string, which is still a value and
        // so differs from a dismissal.
        save->signal_clicked().connect([sheet, field] { sheet->close(text::trim(field->text())); });
        column->pack_start(*field, Gtk::PACK_SHRINK);
        column->pack_start(*save, Gtk::PACK_SHRINK);
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l10n, BrametBottomSheetFrame::Parts{.title = pick(l10n, kTitle), .subtitle = pick(l10n, kSubtitle),
                                                .body = column});
        // Widgets made in code start hidden; this shows the frame with its contents.
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet
