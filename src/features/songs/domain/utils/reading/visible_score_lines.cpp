/*
 * Filters the parsed lines into what is drawn. `of` first computes the chorus flag and key of
 * every source line, then walks the lines once, dropping, relabelling or keeping each and holding
 * blank lines back until it knows what follows. `withoutChords` works on that result, not on the
 * document, and settles the blank lines again after its own removals. `hideTabsFor` runs `of` with
 * tabs kept, to weigh tab lines against plain ones, and its answer suits the `hideTabs` argument
 * of a later call. The helpers judge a directive by its lower-case name, so "{C: Verse}" and "{c:
 * Verse}" are treated alike.
 */
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/fingering_line.hpp"
#include "features/songs/domain/utils/chords/key_changes.hpp"
#include "features/songs/domain/utils/chordpro/source_note.hpp"

namespace bramet {

namespace {

// Metadata and chorus markers: read elsewhere, never shown as lines.
constexpr std::array<std::string_view, 29> kHiddenNames{
    "title",     "t",         "subtitle", "st",       "artist",    "a",
    "key",       "capo",      "bpm",      "tempo",    "time",      "duration",
    "metronome", "musicpath", "composer", "lyricist", "writer",    "arranger",
    "copyright", "year",      "album",    "meta",     "sorttitle", "sortartist",
    "tag",       "soc",       "eoc",      "start_of_chorus", "end_of_chorus"};
constexpr std::array<std::string_view, 6> kCommentNames{"c",       "ci",             "cb",
                                                        "comment", "comment_italic", "comment_box"};

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isHiddenName(std::string_view name) {
    return isOneOf(name, kHiddenNames) || name.starts_with("x_");
}
bool isCommentName(std::string_view name) { return isOneOf(name, kCommentNames); }
bool isHeadingName(std::string_view name) { return name == "c" || name == "comment"; }
// What the sheet draws of a directive line: headings (comments, a recalled
// chorus, a labelled tab), dividers and tab blocks. The many other
// directives other tools write (fonts, colours, columns, pages, images, new
// songs) mean nothing here and would show as stray labels.
bool isDrawnName(std::string_view name) {
    return isCommentName(name) || name == "chorus" || name == "divider" || name == "tab" ||
           name == "start_of_tab" || name == "sot";
}
bool isChorusStart(std::string_view name) { return name == "soc" || name == "start_of_chorus"; }

// The directive's name: its text before the first ":", trimmed, lower case.
std::string lineDirectiveName(const ChordProLine& line) {
    if (!line.directive) return {};
    const std::string_view d = *line.directive;
    // Without a colon, `find` gives npos and the whole text is the name.
    return text::toLower(text::trim(d.substr(0, d.find(':'))));
}

// The text after the first ":", or none without one.
std::optional<std::string_view> valueAfterColon(const ChordProLine& line) {
    // None means no directive or no colon; "{c:}" gives an empty value instead. The view points
    // into the line's own directive, so it must not outlive the line.
    if (!line.directive) return std::nullopt;
    const std::string_view d = *line.directive;
    const std::size_t colon = d.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return d.substr(colon + 1);
}

std::string joinedText(const ChordProLine& line) {
    std::string out;
    for (const auto& s : line.segments) out += s.text;
    return out;
}

bool hasDigit(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool lineContains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

const text::Regex& romanCapo() {
    // Anchored at both ends: "Capo: IV" matches, while "Capo IV chords" and "Capo 4" don't.
    static const text::Regex k(R"(^capo[:\s]+[ivx]+$)", text::RegexOption::caseInsensitive);
    return k;
}

bool isEmptyComment(const ChordProLine& line, std::string_view name) {
    if (!isCommentName(name)) return false;
    if (const auto value = valueAfterColon(line); value && !text::isBlank(*value)) return false;
    // Also true for a line without segments, so a bare "{c}" counts as empty.
    return std::all_of(line.segments.begin(), line.segments.end(), [](const ChordProSegment& s) {
        return (!s.chord || s.chord->empty()) && (!s.annotation || s.annotation->empty()) && text::isBlank(s.text);
    });
}

// Chorus flag of every line, read after the line: a start line is in the
// chorus, its end line is not; a "{c: Chorus}" heading also starts one.
std::vector<bool> chorusFlags(const std::vector<ChordProLine>& lines) {
    std::vector<bool> flags;
    flags.reserve(lines.size());
    bool inChorus = false;
    for (const auto& line : lines) {
        if (line.directive) {
            // The whole directive is lowered, not just its name, so the search for "chorus" in a
            // heading ignores case too.
            const std::string d = text::toLower(text::trim(*line.directive));
            const std::size_t colon = d.find(':');
            const std::string name = text::trim(std::string_view(d).substr(0, colon));
            const std::string_view value =
                colon == std::string::npos ? std::string_view() : std::string_view(d).substr(colon + 1);
            if (name == "soc" || name == "start_of_chorus") {
                inChorus = true;
            } else if (name == "eoc" || name == "end_of_chorus") {
                inChorus = false;
            } else if (name == "c" || name == "comment") {
                if (lineContains(value, "chorus")) {
                    inChorus = true;
                } else if (!value.empty()) {
                    // A chorus opened by "{c: Chorus}" has no end line, so the next heading, such
                    // as "{c: Verse 2}", closes it. A heading with no value leaves the flag as it
                    // was.
                    inChorus = false;
                }
            }
        }
        flags.push_back(inChorus);
    }
    return flags;
}

// Whether a chorus start already has a heading: the last shown line, or the
// first non-empty line after it.
bool headerAround(const std::vector<ChordProLine>& lines, const std::vector<VisibleScoreLine>& shown,
                  std::size_t i) {
    // Blank lines held back by `of` aren't in `shown` yet, so a heading with such a gap before the
    // chorus start still counts.
    if (!shown.empty() && shown.back().line.directive && isHeadingName(lineDirectiveName(shown.back().line))) {
        return true;
    }
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
        if (lines[j].isEmpty()) continue;
        // The first non-empty line decides alone; a heading further down belongs to something
        // later.
        return lines[j].directive && isHeadingName(lineDirectiveName(lines[j]));
    }
    return false;
}

// Whether the heading at i is followed by tab blocks only, up to the next
// content or heading.
bool onlyTabsFollow(const std::vector<ChordProLine>& lines, std::size_t i) {
    bool tabSeen = false;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
        const auto& line = lines[j];
        // Neither blank lines nor capo notes count as content, so they can't keep a heading alive.
        if (line.isEmpty() || VisibleScoreLines::isCapoLine(line)) continue;
        if (line.tabLines) {
            tabSeen = true;
            continue;
        }
        if (!line.directive) return false;
        // Chorus markers and metadata may stand between a heading and its tabs without ending the
        // section.
        if (isHiddenName(lineDirectiveName(line))) continue;
        // Another directive, such as the next heading, ends the section. "{c: Solo}", a tab block,
        // "{c: Verse}" gives true; a heading with no tab block before the next one gives false and
        // stays.
        break;
    }
    return tabSeen;
}

// Builds a "c:" directive, so later checks take the label for an ordinary heading: "{soc: Chorus
// 2}" becomes "c: Chorus 2", and a bare "{soc}" becomes "c: Chorus".
ChordProLine chorusLabel(const ChordProLine& line) {
    std::string label;
    if (const auto value = valueAfterColon(line)) label = text::trim(*value);
    if (label.empty()) label = "Chorus";
    return ChordProLine{{}, "c: " + label, std::nullopt};
}

bool isCommentDirective(const ChordProLine& line) {
    return line.directive && !line.tabLines && isCommentName(lineDirectiveName(line));
}

bool isLyric(const ChordProLine& line) {
    return !line.directive && !line.isEmpty() && !line.isChordOnly() && !text::isBlank(joinedText(line));
}

ChordProLine cleanedLine(const ChordProLine& line) {
    const bool annotated = std::any_of(line.segments.begin(), line.segments.end(),
                                       [](const ChordProSegment& s) { return s.annotation && !s.annotation->empty(); });
    // Rebuilding the line from its text would lose the annotations, so an annotated line is
    // returned as it is, chords included.
    if (annotated) return line;
    static const text::Regex kBlankRun(R"([ \t]{2,})");
    // Padding that made room for chords would leave wide gaps once they are gone: "Hello", two
    // blanks, a chord, two blanks and "world" becomes "Hello world".
    const std::string joined = kBlankRun.replaceAll(joinedText(line), " ");
    return ChordProLine{{ChordProSegment{std::nullopt, std::nullopt, text::trim(joined)}}, std::nullopt, std::nullopt};
}

}  // namespace

bool VisibleScoreLines::isFingeringLine(const ChordProLine& line) {
    if (!line.isChordOnly()) return false;
    return std::any_of(line.segments.begin(), line.segments.end(), [](const ChordProSegment& s) {
        return s.annotation && fretsAnnotationPattern().test(std::string_view(text::trim(*s.annotation)));
    });
}

bool VisibleScoreLines::isCommentLine(const ChordProLine& line) { return isCommentDirective(line); }

bool VisibleScoreLines::isCapoLine(const ChordProLine& line) {
    // Both forms need "capo" at the start: plain lyrics that merely mention a
    // fret ("Don't fret") must stay visible.
    if (line.directive) {
        // Only {c} and {comment} can state a capo here; the {capo} directive itself is dropped by
        // its hidden name.
        if (!isHeadingName(lineDirectiveName(line))) return false;
        const auto raw = valueAfterColon(line);
        const std::string value = raw ? text::toLower(text::trim(*raw)) : std::string();
        if (value.starts_with("capo") && (hasDigit(value) || lineContains(value, "tasto") || lineContains(value, "fret"))) {
            return true;
        }
        return romanCapo().test(std::string_view(value));
    }
    if (line.tabLines) return false;
    std::string joined = text::trim(joinedText(line));
    if (joined.empty()) return false;
    // Brackets left in the text are removed, so "[Capo 3]" is tested as "Capo 3". The second trim
    // is needed because blanks inside the brackets now stand at the ends, and the patterns are
    // anchored.
    joined.erase(std::remove_if(joined.begin(), joined.end(), [](char c) { return c == '[' || c == ']'; }),
                 joined.end());
    joined = text::trim(joined);
    static const text::Regex kCapoWord(R"(^capo\b)", text::RegexOption::caseInsensitive);
    const std::string lower = text::toLower(joined);
    if (kCapoWord.test(std::string_view(joined)) &&
        (hasDigit(joined) || lineContains(lower, "tasto") || lineContains(lower, "fret"))) {
        return true;
    }
    // "Capo: III" has no digit, so it fails the test above and is caught here.
    return romanCapo().test(std::string_view(joined));
}

std::optional<ChordProLine> VisibleScoreLines::repeatNote(const ChordProLine& line) {
    if (line.directive || line.tabLines) return std::nullopt;
    for (const auto& s : line.segments) {
        // One chord or annotation is enough to refuse: the result has a single segment and
        // couldn't carry it.
        if ((s.chord && !s.chord->empty()) || (s.annotation && !s.annotation->empty())) return std::nullopt;
    }
    // The word boundary keeps lyrics such as "Repeated words" out.
    static const text::Regex kRepeat(R"(^\(?\s*repeat\b)", text::RegexOption::caseInsensitive);
    std::string note = text::trim(joinedText(line));
    if (!kRepeat.test(std::string_view(note))) return std::nullopt;
    // The note moves into the annotation and the text stays empty, so `isLyric` doesn't take the
    // result for sung text.
    return ChordProLine{{ChordProSegment{std::nullopt, std::move(note), ""}}, std::nullopt, std::nullopt};
}

// The order of the tests matters: chorus starts and {key} lines are on the hidden list, so their
// options must be handled before it is consulted. Dropped lines leave `pending` alone, so a blank
// line survives a hidden line between two lyrics; shown lines clear it.
std::vector<VisibleScoreLine> VisibleScoreLines::of(const ChordProDocument& document, bool hideTabs,
                                                    VisibleLineOptions options) {
    const auto& lines = document.lines;
    // Flags and keys are indexed by source line, so they stay matched to `i` however many lines
    // are dropped.
    const std::vector<bool> chorus = chorusFlags(lines);
    const std::vector<std::optional<std::string>> keys = KeyChanges::of(document);
    std::vector<VisibleScoreLine> shown;
    std::optional<std::size_t> pending;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ChordProLine& line = lines[i];
        const int index = static_cast<int>(i);
        if (line.isEmpty()) {
            if (options.keepEmptyLines) {
                shown.push_back({line, index, chorus[i], keys[i], false});
            } else if (!pending) {
                // Only the first blank of a run is remembered. One still pending at the end of the
                // song is never shown.
                pending = i;
            }
            continue;
        }
        if (hideTabs && line.tabLines) continue;
        if (hideTabs && !line.directive && isFingeringLine(line)) continue;
        if (isCapoLine(line)) continue;
        if (line.directive) {
            const std::string name = lineDirectiveName(line);
            if (options.labelChoruses && isChorusStart(name) && !headerAround(lines, shown, i)) {
                // The label stands for no source line of its own to show, so it has no source
                // index. It is a directive, and blank lines beside it are dropped.
                shown.push_back({chorusLabel(line), std::nullopt, true, keys[i], false});
                pending.reset();
                continue;
            }
            if (options.showKeyChanges && name == "key" && keys[i]) {
                // If the option is off or no key is set, the line falls through to the hidden
                // names and is dropped.
                shown.push_back({line, index, chorus[i], keys[i], true});
                pending.reset();
                continue;
            }
            if (isHiddenName(name)) continue;
            if (isEmptyComment(line, name)) continue;
            if (isCommentName(name) && SourceNote::creditOfDirective(*line.directive)) continue;
            if (name == "define" || name.starts_with("define-")) continue;
            if (hideTabs && isHeadingName(name) && onlyTabsFollow(lines, i)) continue;
            // A tab block passes whatever its directive is called.
            if (!line.tabLines && !isDrawnName(name)) continue;
        }
        // The held blank is shown only between two lines that aren't directives, so none appears
        // at the start or next to a heading.
        if (!line.directive && pending && !shown.empty() && !shown.back().line.directive) {
            const std::size_t p = *pending;
            // The blank is in the chorus only if both neighbours are; between a chorus line and a
            // verse line it is not.
            shown.push_back({lines[p], static_cast<int>(p), shown.back().inChorus && chorus[i], keys[p], false});
        }
        if (auto note = repeatNote(line)) {
            shown.push_back({std::move(*note), index, chorus[i], keys[i], false});
        } else {
            shown.push_back({line, index, chorus[i], keys[i], false});
        }
        pending.reset();
    }
    return shown;
}

// The first pass picks lines by pointer into `lines`, without copying; the second collapses blank
// lines, since dropping chord-only lines can bring separate blanks together.
std::vector<VisibleScoreLine> VisibleScoreLines::withoutChords(const std::vector<VisibleScoreLine>& lines) {
    std::vector<const VisibleScoreLine*> kept;
    kept.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ChordProLine& line = lines[i].line;
        if (line.isChordOnly()) continue;
        if (isCommentDirective(line)) {
            bool lyricFollows = false;
            // Looks ahead only as far as the next comment. With "{c: Intro}", a chord-only line,
            // "{c: Verse}" and a lyric, the search for Intro stops at Verse, so Intro is dropped
            // and Verse stays.
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                if (isCommentDirective(lines[j].line)) break;
                if (isLyric(lines[j].line)) {
                    lyricFollows = true;
                    break;
                }
            }
            if (!lyricFollows) continue;
        }
        kept.push_back(&lines[i]);
    }

    std::vector<VisibleScoreLine> out;
    out.reserve(kept.size());
    const VisibleScoreLine* pending = nullptr;
    for (const VisibleScoreLine* v : kept) {
        if (v->line.isEmpty()) {
            if (!pending) pending = v;
            continue;
        }
        // The same rule as in `of`: a blank stays only between two lines that aren't directives.
        if (!v->line.directive && pending && !out.empty() && !out.back().line.directive) out.push_back(*pending);
        if (isLyric(v->line)) {
            // The copy keeps its source index, so it still points to the original line.
            out.push_back({cleanedLine(v->line), v->sourceIndex, v->inChorus, v->key, false});
        } else {
            out.push_back(*v);
        }
        pending = nullptr;
    }
    return out;
}

bool VisibleScoreLines::hideTabsFor(const ChordProDocument& document, bool fretted, bool chordsShown) {
    if (fretted && chordsShown) return false;
    std::size_t tabLines = 0;
    std::size_t lyricLines = 0;
    // Tabs must be kept here, or there would be none to count. Default options leave out the extra
    // blanks and labels.
    for (const auto& v : of(document, false)) {
        // Counts the rows inside each block, not the blocks, so one long tab can outweigh many
        // lyric lines.
        if (v.line.tabLines) tabLines += v.line.tabLines->size();
        if (!v.line.directive && !v.line.isEmpty() && !isFingeringLine(v.line)) ++lyricLines;
    }
    // 12 tab rows against 8 plain lines are shown if chords are shown and hidden if not; with no
    // plain lines, tabs are shown either way. A song without tabs gives true, which hides nothing
    // but fingering lines.
    const bool showTabs = tabLines > 0 && (lyricLines == 0 || (chordsShown && tabLines >= lyricLines));
    return !showTabs;
}

}  // namespace bramet
