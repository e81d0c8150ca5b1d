/*
 * Opens one chord in a modal sheet by handing a builder to the bottom-sheet helper. The builder
 * parses the chord name, picks a body for the instrument, or a plain message when the name can't
 * be read, and wraps it in a framed column with title and subtitle. A small shared record links
 * the builder with the Esc handler, which is made before any body exists.
 */
#include "features/viewer/presentation/widgets/chord_diagram_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/services/chord_diagram_repository.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "features/viewer/presentation/chords/chord_sheet_bodies.hpp"
#include "features/viewer/presentation/chords/chord_sheet_names.hpp"
#include "features/viewer/presentation/chords/chord_texts.hpp"
#include "features/viewer/presentation/chords/fretboard_body.hpp"

namespace bramet {

void showChordDiagramSheet(ChordDiagramServices& services, ChordDiagramRequest request) {
    // The sheet reaches the fretboard body (if any) for Esc: the editor closes first.
    struct Fretboard {
        // Not owned. The pointer may dangle once the widget is gone, so it is read only while the
        // flag beside it still says true.
        FretboardBody* body = nullptr;
        std::shared_ptr<bool> alive;
    };
    // Shared because the Esc handler and the builder each keep a copy that outlives this function;
    // the builder fills it in later.
    auto fretboard = std::make_shared<Fretboard>();
    SheetOptions options;
    options.onEscape = [fretboard] {
        // The order of the tests matters: with no fretboard the flag is a null pointer, and with a
        // destroyed one the body must not be touched.
        return fretboard->body && *fretboard->alive && fretboard->body->leaveEditor();
    };
    showBrametBottomSheet<bool>(
        services.host,
        [&services, request, fretboard](SheetRef<bool>) -> Gtk::Widget& {
            const auto& l10n = services.messages.current();
            std::optional<MusicalChord> chord;
            // A name that can't be parsed is an expected case: the chord stays empty, and the
            // sheet still opens with its title and a message.
            try {
                chord = ChordParser::parse(request.diagramName);
            } catch (const InvalidChordSymbolError&) {
            }
            std::string title = chordSheetTitle(request.shown, request.notation);
            Gtk::Widget* body = nullptr;
            std::optional<std::string> subtitle;
            if (!chord) {
                auto* label = Gtk::make_managed<Gtk::Label>(pick(l10n, chord_texts::unreadable));
                label->set_name("chord_unreadable");
                label->set_margin_top(24);
                label->set_margin_bottom(24);
                body = label;
            } else {
                ChordBodyInputs in{*chord, title, chordNoteNames(*chord, request.notation)};
                // Notes C, E and G give "C · E · G"; with no notes the subtitle stays unset
                // instead of being an empty line.
                if (in.notes && !in.notes->empty()) subtitle = text::join(*in.notes, " · ");
                auto fretted = frettedInstrument(request.instrument);
                if (request.instrument == InstrumentMode::bass) {
                    body = Gtk::make_managed<BassBody>(services, in);
                } else if (fretted) {
                    auto* board = Gtk::make_managed<FretboardBody>(services, in, *fretted, request.capo, request.authored);
                    *fretboard = Fretboard{board, board->aliveFlag()};
                    body = board;
                } else {
                    body = makePianoBody(services, in);
                }
            }
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            column->set_name("chord_diagram_body");
            column->set_margin_bottom(24);
            column->pack_start(*body, Gtk::PACK_SHRINK);
            return *Gtk::make_managed<BrametBottomSheetFrame>(
                l10n, BrametBottomSheetFrame::Parts{.title = title, .subtitle = subtitle, .body = column});
        },
        options);
}

}  // namespace bramet
