/*
 * Cuts one line into styled runs that follow each other without gaps. A fingering line is
 * recognised first in both modes; otherwise the scanner of the mode takes the line. The scanners
 * share two positions, the unit being read and the start of the plain text not yet added, and add
 * that plain text just before a styled group and once more at the end.
 */
#include "features/editor/domain/chordpro_highlighting.hpp"

#include "core/text/text.hpp"
#include "features/editor/domain/editor_lines.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"
#include "features/songs/domain/utils/chordpro/fingering_line.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"

namespace bramet {

namespace {

// Collects runs in the order they are added, so callers must go from left to right. Empty runs are
// dropped, and touching runs of one style are merged: "[C][G]" with two valid chords gives a
// single chord run of length 6.
class RunList {
public:
    void add(std::size_t start, std::size_t length, HighlightStyle style) {
        if (length == 0) return;
        if (!_runs.empty() && _runs.back().style == style && _runs.back().start + _runs.back().length == start) {
            _runs.back().length += length;
            return;
        }
        _runs.push_back({start, length, style});
    }
    // Moves the runs out, so the list is spent afterwards.
    std::vector<HighlightRun> take() { return std::move(_runs); }

private:
    std::vector<HighlightRun> _runs;
};

HighlightStyle bracketStyle(std::u16string_view content) {
    // Tested before the chord check, so text after a star is never marked as an invalid chord.
    if (!content.empty() && content.front() == u'*') return HighlightStyle::annotation;
    return isValidChord(text::toUtf8(content)) ? HighlightStyle::chord : HighlightStyle::invalidChord;
}

// The closing character of a group opened at `open`, when one or more
// other characters stand between them on the line.
std::size_t groupEnd(std::u16string_view line, std::size_t open, char16_t close) {
    const std::size_t end = line.find(close, open + 1);
    if (end == std::u16string_view::npos || end == open + 1) return std::u16string_view::npos;
    return end;
}

// A bracket group starting at `i`: the plain text before it and the group
// become runs, and `i` and `plainFrom` move past it.
bool takeBracketGroup(std::u16string_view line, std::size_t& i, std::size_t& plainFrom, RunList& runs) {
    // On failure nothing is added and neither position moves, which lets the caller try another
    // reading of the same bracket.
    const std::size_t close = groupEnd(line, i, u']');
    if (close == std::u16string_view::npos) return false;
    runs.add(plainFrom, i - plainFrom, HighlightStyle::plain);
    runs.add(i, close + 1 - i, bracketStyle(line.substr(i + 1, close - i - 1)));
    i = plainFrom = close + 1;
    return true;
}

// Both failing returns come before the first add. That matters because highlightRuns then passes
// the same list to another scanner, and a leftover run would cover the text twice.
bool fingeringRuns(std::u16string_view line, RunList& runs) {
    const auto parts = parseFingeringLine(line);
    if (!parts) return false;
    // Pointer subtraction gives the offset, which requires the parsed parts to be views into
    // `line` itself and not into a copy.
    const auto offsetOf = [&](std::u16string_view part) {
        return static_cast<std::size_t>(part.data() - line.data());
    };
    const std::size_t open = parts->indent.size();
    const std::size_t close = line.find(u']', open);
    if (close == std::u16string_view::npos) return false;
    runs.add(0, open, HighlightStyle::plain);
    const std::u16string_view written = line.substr(open + 1, close - open - 1);
    const HighlightStyle chordStyle =
        isValidChord(text::toUtf8(text::trim(written))) ? HighlightStyle::chord : HighlightStyle::invalidChord;
    runs.add(open, close + 1 - open, chordStyle);
    // Everything from the dash, or from the frets when there is no dash, to the line's end is one
    // annotation run; the gap after the bracket stays plain.
    const std::size_t restStart = parts->dash ? offsetOf(*parts->dash) : offsetOf(parts->frets);
    runs.add(close + 1, restStart - close - 1, HighlightStyle::plain);
    runs.add(restStart, line.size() - restStart, HighlightStyle::annotation);
    return true;
}

void chordProRuns(std::u16string_view line, RunList& runs) {
    std::size_t plainFrom = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        const char16_t c = line[i];
        if (c == u'[') {
            if (takeBracketGroup(line, i, plainFrom, runs)) continue;
            // Reached for "[]" as well, which stays plain because it has a closing bracket. A lone
            // "[" at the line's end stays plain too. In "Hi [Am" the units 0 to 2 are plain and 3
            // to 5 unclosed, and scanning stops there.
            if (line.find(u']', i + 1) == std::u16string_view::npos && i + 1 < line.size()) {
                runs.add(plainFrom, i - plainFrom, HighlightStyle::plain);
                runs.add(i, line.size() - i, HighlightStyle::unclosedBracket);
                return;
            }
        } else if (c == u'{') {
            // A brace without a partner, or "{}", falls through and remains part of the plain
            // text.
            const std::size_t close = groupEnd(line, i, u'}');
            if (close != std::u16string_view::npos) {
                runs.add(plainFrom, i - plainFrom, HighlightStyle::plain);
                runs.add(i, close + 1 - i, HighlightStyle::directive);
                i = plainFrom = close + 1;
                continue;
            }
        }
        ++i;
    }
    runs.add(plainFrom, line.size() - plainFrom, HighlightStyle::plain);
}

// Directive and lyric lines become one run each, so brackets in them get no style of their own. In
// chord lines an unclosed bracket stays plain, unlike in chordPro mode.
void visualRuns(std::u16string_view line, RunList& runs) {
    if (isDirectiveLine(line)) {
        runs.add(0, line.size(), HighlightStyle::directive);
        return;
    }
    if (!isChordLine(line)) {
        runs.add(0, line.size(), HighlightStyle::plain);
        return;
    }
    std::size_t plainFrom = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == u'[' && takeBracketGroup(line, i, plainFrom, runs)) continue;
        ++i;
    }
    runs.add(plainFrom, line.size() - plainFrom, HighlightStyle::plain);
}

}  // namespace

bool isValidChord(std::string_view chord) {
    try {
        ChordParser::parse(chord);
        return true;
    } catch (const InvalidChordSymbolError&) {
        // Reached when the parser refuses the text; the empty check must come first, since front()
        // needs at least one character. Other exceptions pass through to the caller.
        return !chord.empty() && chord.front() >= 'A' && chord.front() <= 'G';
    }
}

std::vector<HighlightRun> highlightRuns(std::u16string_view line, EditMode mode) {
    RunList runs;
    if (!fingeringRuns(line, runs)) {
        if (mode == EditMode::chordPro) {
            chordProRuns(line, runs);
        } else {
            visualRuns(line, runs);
        }
    }
    return runs.take();
}

}  // namespace bramet
