// What a key change on the open song costs before drawing: parse the text,
// choose the visible lines, move every chord by +2 and cut the lines into
// blocks for a two-column layout. The frame budget for the whole change,
// drawing included, is 5 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_data.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/reading/score_blocks.hpp"
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"

namespace {

// Monospace stand-in for the sheet's text measure: width per UTF-16 unit,
// one chord row above a lyric row when the line has chords.
double lineHeight(const bramet::ChordProLine& line, double columnWidth, double size) {
    if (line.tabLines) return static_cast<double>(line.tabLines->size()) * size;
    std::size_t units = 0;
    bool chords = false;
    for (const auto& s : line.segments) {
        units += bramet::text::utf16Length(s.text);
        chords = chords || s.chord.has_value();
    }
    const double rows = std::max(1.0, std::ceil(static_cast<double>(units) * size * 0.55 / columnWidth));
    return rows * size * (chords ? 2.2 : 1.2);
}

void BM_ReaderViewKeyChange(benchmark::State& state) {
    const std::string song = bramet::bench::benchSongText();
    if (song.empty()) {
        state.SkipWithError("bench-song.cho not found");
        return;
    }
    const double size = 16;
    const double leftWidth = 380;
    const double rightWidth = 360;
    for (auto _ : state) {
        const bramet::ChordProDocument document = bramet::ChordProParser::parse(song);
        const bool hideTabs = bramet::VisibleScoreLines::hideTabsFor(document, true, true);
        std::vector<bramet::VisibleScoreLine> lines = bramet::VisibleScoreLines::of(
            document, hideTabs, {.labelChoruses = true, .showKeyChanges = true});
        for (auto& v : lines) {
            for (auto& s : v.line.segments) {
                if (s.chord) s.chord = bramet::ChordTransposer::transposeChord(*s.chord, 2);
            }
        }
        const std::vector<bramet::ScoreBlock> blocks = bramet::scoreBlocks(lines);
        std::vector<double> left;
        std::vector<double> right;
        left.reserve(blocks.size());
        right.reserve(blocks.size());
        for (const auto& block : blocks) {
            double l = 0;
            double r = 0;
            for (int i = block.start; i < block.end; ++i) {
                l += lineHeight(lines[i].line, leftWidth, size);
                r += lineHeight(lines[i].line, rightWidth, size);
            }
            left.push_back(l);
            right.push_back(r);
        }
        const bramet::ColumnSplit split = bramet::bestSplit(left, right);
        benchmark::DoNotOptimize(split);
    }
}
BENCHMARK(BM_ReaderViewKeyChange)->Unit(benchmark::kMicrosecond);

}  // namespace
