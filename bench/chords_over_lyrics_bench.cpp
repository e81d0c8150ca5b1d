/*
 * Rewrites the bench song as a plain chords-over-lyrics sheet, then times ChordsOverLyrics turning
 * that sheet into ChordPro and into the visual form. A third benchmark takes the ChordPro text to
 * the visual form and back without the sheet. Input is prepared before each timed loop, so the
 * cost of building it stays out of the results.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"

namespace {

// The bench song as a plain chord sheet: chord lines above lyrics, sections
// named by heading lines, header and tab directives kept as they are.
std::string chordsOverLyricsForm(const std::string& chordPro) {
    std::string out;
    for (const auto& line : bramet::text::splitLines(bramet::chordProToVisual(chordPro))) {
        std::string plain;
        if (line.starts_with("{start_of_verse: ")) {
            // The prefix is 17 characters long and the closing brace is one more, hence size - 18:
            // "{start_of_verse: Verse 1}" has 25 characters, so 7 are copied and the line becomes
            // "[Verse 1]".
            plain.append("[").append(line, 17, line.size() - 18).append("]");
        } else if (line.starts_with("{start_of_chorus")) {
            plain = "Chorus:";
        } else if (line.starts_with("{start_of_bridge")) {
            plain = "Bridge";
        } else if (line.starts_with("{end_of_verse") || line.starts_with("{end_of_chorus") ||
                   line.starts_with("{end_of_bridge")) {
            // Skips the newline below as well, so an end directive leaves no empty line behind.
            continue;
        } else if (line.starts_with("{comment: ")) {
            // Ten characters of prefix and one brace go: "{comment: Softly}" has 17, which leaves
            // the 6 of "Softly".
            plain.assign(line, 10, line.size() - 11);
        } else if (bramet::isChordLine(line)) {
            // "[G]  [D]" to "G    D": each chord keeps its column.
            for (char c : line) {
                if (c == '[') continue;
                if (c == ']') {
                    // One bracket dropped and two spaces for the other keep the line's width, so a
                    // chord's first letter lands where its opening bracket stood; in the example D
                    // stays at column 5.
                    plain.append(2, ' ');
                } else {
                    plain.push_back(c);
                }
            }
            // Removes the two spaces that the last closing bracket left.
            plain = bramet::text::trimRight(plain);
        } else {
            plain = line;
        }
        out += plain;
        out += '\n';
    }
    return out;
}

void BM_ChordsOverLyricsToChordPro(benchmark::State& state) {
    const std::string song = bramet::bench::benchSongText();
    if (song.empty()) {
        state.SkipWithError("bench-song.cho not found");
        return;
    }
    const std::string sheet = chordsOverLyricsForm(song);
    // Without chord lines the loop would time a conversion that has no chords to place.
    if (!bramet::ChordsOverLyrics::hasChordLines(sheet)) {
        state.SkipWithError("the sheet form has no chord lines");
        return;
    }
    for (auto _ : state) {
        auto chordPro = bramet::ChordsOverLyrics::toChordPro(sheet);
        benchmark::DoNotOptimize(chordPro);
    }
    state.SetItemsProcessed(state.iterations());  // songs
}
BENCHMARK(BM_ChordsOverLyricsToChordPro)->Unit(benchmark::kMicrosecond);

void BM_ChordsOverLyricsToVisual(benchmark::State& state) {
    const std::string sheet = chordsOverLyricsForm(bramet::bench::benchSongText());
    for (auto _ : state) {
        auto visual = bramet::ChordsOverLyrics::toVisual(sheet);
        benchmark::DoNotOptimize(visual);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChordsOverLyricsToVisual)->Unit(benchmark::kMicrosecond);

void BM_VisualRoundTrip(benchmark::State& state) {
    const std::string song = bramet::bench::benchSongText();
    for (auto _ : state) {
        auto back = bramet::visualToChordPro(bramet::chordProToVisual(song));
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VisualRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
