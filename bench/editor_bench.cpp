/*
 * Times three things a user does in the song editor: pasting a chord sheet, switching from
 * ChordPro to visual mode and typing one character. The first two call the text functions directly
 * and need no display. The typing benchmark drives a real highlight controller and its text
 * buffer, with a listener that passes each new text to a notifier, so GTK has to be started before
 * the controller is made. Inputs are prepared outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <string>

#include <gtkmm/main.h>

#include "bench_data.hpp"
#include "core/text/text.hpp"
#include "features/editor/domain/editor_session_text.hpp"
#include "features/editor/domain/paste_converters.hpp"
#include "features/editor/presentation/providers/editor_state_notifier.hpp"
#include "features/editor/presentation/widgets/chordpro_highlight_controller.hpp"

namespace {

using bramet::EditMode;
using bramet::TextEditValue;

// A plain chord sheet of `lines` lines: chord lines above their lyrics.
std::string chordSheet(int lines) {
    // Lines come in pairs, so 200 gives 100 chord lines and 100 lyric lines, and an odd count is
    // rounded down: 5 gives 4.
    std::string out;
    for (int i = 0; i < lines / 2; ++i) {
        out += "G        D/F#      Em7       Cadd9\n";
        out += "Walking down the river where the light is low\n";
    }
    return out;
}

void BM_EditorPasteChordSheet(benchmark::State& state) {
    const std::u16string sheet = bramet::text::toUtf16(chordSheet(200));
    const TextEditValue before = TextEditValue::withCaret(u"", 0);
    // Offsets here count UTF-16 units, so the caret at sheet.size() sits just past the pasted
    // text. Against the empty value before it, the filters see the whole sheet arrive as one
    // change.
    const TextEditValue pasted = TextEditValue::withCaret(sheet, static_cast<int>(sheet.size()));
    bramet::EditorInputFilters filters;
    for (auto _ : state) {
        auto kept = filters.apply(before, pasted);
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations());  // pastes
}
BENCHMARK(BM_EditorPasteChordSheet)->Unit(benchmark::kMicrosecond);

// Covers the whole switch: converting the text, then finding where a caret from the middle of the
// song belongs in the result. Converting the visual text to UTF-16 for that lookup is inside the
// timed part as well.
void BM_EditorModeSwitch(benchmark::State& state) {
    const std::string song = bramet::bench::benchSongText();
    const std::u16string song16 = bramet::text::toUtf16(song);
    for (auto _ : state) {
        const std::string visual = bramet::convertForModeSwitch(song, EditMode::chordPro, EditMode::visual);
        const int caret = bramet::caretAfterModeSwitch(song16, static_cast<int>(song16.size() / 2),
                                                       bramet::text::toUtf16(visual), EditMode::visual);
        benchmark::DoNotOptimize(caret);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditorModeSwitch)->Unit(benchmark::kMicrosecond);

// One typed character in a 500-line song: the user action, the filters, the
// re-tagging of the touched line and the screen's text listener.
void BM_EditorKeystroke(benchmark::State& state) {
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("needs a display");
        return;
    }
    Gtk::Main::init_gtkmm_internals();
    std::string song;
    const std::string base = bramet::bench::benchSongText();
    while (bramet::text::splitLines(song).size() < 500) song += base + "\n";
    bramet::ChordProHighlightController controller(EditMode::chordPro, song);
    bramet::EditorControllerNotifier holder;
    std::string lastText = controller.text();
    // Fetches the whole text on each signal, as part of the keystroke's cost, and stops early when
    // nothing has changed. It captures locals by reference, so the controller must not signal
    // after they are gone.
    controller.signalTextChanged().connect([&] {
        std::string text = controller.text();
        if (text == lastText) return;
        lastText = text;
        holder.set(std::move(text));
    });
    auto buffer = controller.buffer();
    // Lines count from 0, so the caret goes to the 251st line, near the middle of the song. It
    // stays behind each inserted letter, so all passes type into that same line.
    buffer->place_cursor(buffer->get_iter_at_line(250));
    for (auto _ : state) {
        buffer->begin_user_action();
        buffer->insert_interactive_at_cursor("a");
        buffer->end_user_action();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditorKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
