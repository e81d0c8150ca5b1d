#include "features/songs/domain/parsers/chordpro_parser.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/fingering_line.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"

namespace bramet {

namespace {

// The parser works on one UTF-16 copy of the text and passes views of it
// from step to step; a step that rewrites a line writes into a buffer the
// caller owns. Hand scans stand in for the simple patterns (same meaning:
// lines hold no line terminators once the endings are normalised); the
// patterns with real structure run through the regex engine behind a cheap
// test of their literal start.
using View = std::u16string_view;

bool isChordProSpace(char16_t c) { return text::isEcmaScriptSpace(c); }

std::size_t skipSpaces(View s, std::size_t i) {
    while (i < s.size() && isChordProSpace(s[i])) ++i;
    return i;
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// ASCII case-insensitive test for a lower-case ASCII `word` at `at`.
bool hasWordAt(View s, std::size_t at, std::u16string_view word) {
    if (at > s.size() || s.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (asciiLower(s[at + k]) != word[k]) return false;
    }
    return true;
}

bool equalsIgnoringAsciiCase(View s, std::u16string_view word) {
    return s.size() == word.size() && hasWordAt(s, 0, word);
}

std::size_t findWord(View s, std::size_t from, std::u16string_view word) {
    while (from < s.size()) {
        const std::size_t brace = s.find(word[0], from);
        if (brace == View::npos) return View::npos;
        if (hasWordAt(s, brace, word)) return brace;
        from = brace + 1;
    }
    return View::npos;
}

// The index after "{" when the line, after blanks, starts with "{".
std::optional<std::size_t> braceStart(View line) {
    const std::size_t i = skipSpaces(line, 0);
    if (i < line.size() && line[i] == u'{') return i + 1;
    return std::nullopt;
}

// Every `\{soh\}(.*?)\{eoh\}` (case-insensitive) in order. When a "{soh}"
// has no "{eoh}" after it, no later one can have either, so the scan stops.
template <typename OnMatch>
void forEachHighlight(View line, OnMatch onMatch) {
    std::size_t from = 0;
    while (true) {
        const std::size_t open = findWord(line, from, u"{soh}");
        if (open == View::npos) return;
        const std::size_t close = findWord(line, open + 5, u"{eoh}");
        if (close == View::npos) return;
        onMatch(open, close + 5, line.substr(open + 5, close - open - 5));
        from = close + 5;
    }
}

std::u16string commentLine(View label) {
    std::u16string out = u"{c: ";
    out.append(label);
    out += u'}';
    return out;
}

// LinkeSoft Songbook writes "{inline: ...}", part markers and "{soh}...{eoh}"
// highlight groups; they become ordinary lines, comment lines or nothing.
std::optional<View> linkesoftLine(View line, std::u16string& storage) {
    if (line.find(u'{') == View::npos) return line;

    if (const auto name = braceStart(line)) {
        if (hasWordAt(line, *name, u"inline")) {
            static const text::Regex kInline(R"(^\s*\{inline\s*:(.*)\}\s*$)", text::RegexOption::caseInsensitive);
            if (const auto m = kInline.matchAt(line)) return text::trim(*m->group(1));
        } else if (hasWordAt(line, *name, u"start_of_part")) {
            static const text::Regex kStartOfPart(R"(^\s*\{start_of_part\s*(?::(.*))?\}\s*$)",
                                                  text::RegexOption::caseInsensitive);
            if (const auto m = kStartOfPart.matchAt(line)) {
                const View label = m->group(1) ? text::trim(*m->group(1)) : View();
                if (label.empty()) return std::nullopt;
                storage = commentLine(label);
                return View(storage);
            }
        } else if (hasWordAt(line, *name, u"end_of_part")) {
            static const text::Regex kEndOfPart(R"(^\s*\{end_of_part\}\s*$)", text::RegexOption::caseInsensitive);
            if (kEndOfPart.matchAt(line)) return std::nullopt;
        } else if (hasWordAt(line, *name, u"soh}")) {
            // Linear form of "^\s*(\{soh\}.*?\{eoh\}\s*)+$": the same lines,
            // without the exponential backtracking on a line that fails.
            static const text::Regex kOnlyHighlights(R"(^\s*\{soh\}.*\{eoh\}\s*$)",
                                                     text::RegexOption::caseInsensitive);
            if (kOnlyHighlights.matchAt(line)) {
                std::u16string joined;
                forEachHighlight(line, [&](std::size_t, std::size_t, View inside) {
                    const View label = text::trim(inside);
                    if (label.empty()) return;
                    if (!joined.empty()) joined += u' ';
                    joined.append(label);
                });
                if (joined.empty()) return std::nullopt;
                storage = commentLine(joined);
                return View(storage);
            }
        }
    }

    // Highlights inside other text keep their inside unchanged.
    std::u16string out;
    std::size_t last = 0;
    bool changed = false;
    forEachHighlight(line, [&](std::size_t start, std::size_t end, View inside) {
        out.append(line.substr(last, start - last));
        out.append(inside);
        last = end;
        changed = true;
    });
    if (!changed) return line;
    out.append(line.substr(last));
    storage = std::move(out);
    return View(storage);
}

std::u16string environmentName(View name) {
    std::u16string lower = text::toLower(name);
    if (lower == u"sov" || lower == u"eov") return u"verse";
    if (lower == u"sob" || lower == u"eob") return u"bridge";
    if (lower == u"sog" || lower == u"eog") return u"grid";
    return lower;
}

struct SectionStart {
    View name;  // the environment as written
    View rest;  // what follows the name and its separator, untrimmed
};

bool isNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// `^\s*\{\s*(?:start_of_([a-z0-9_]+)|(sov|sob|sog))(?:(?:\s*:\s*|\s+)(.*?))?\s*\}\s*$`
// (case-insensitive), scanned by hand: the engine takes quadratic time on a
// long line of blanks without the closing brace. The brace must be the last
// non-blank character; the name run cannot give characters back, as what
// follows it must be a blank, ":" or that brace.
std::optional<SectionStart> matchSectionStart(View line) {
    const auto brace = braceStart(line);
    if (!brace) return std::nullopt;
    std::size_t end = line.size();
    while (end > 0 && isChordProSpace(line[end - 1])) --end;
    if (end == 0 || line[end - 1] != u'}') return std::nullopt;
    const std::size_t close = end - 1;

    const std::size_t at = skipSpaces(line, *brace);
    SectionStart result;
    std::size_t p = 0;
    if (hasWordAt(line, at, u"start_of_")) {
        p = at + 9;
        while (p < close && isNameChar(line[p])) ++p;
        if (p == at + 9) return std::nullopt;
        result.name = line.substr(at + 9, p - at - 9);
    } else if (hasWordAt(line, at, u"sov") || hasWordAt(line, at, u"sob") || hasWordAt(line, at, u"sog")) {
        p = at + 3;
        result.name = line.substr(at, 3);
    } else {
        return std::nullopt;
    }
    if (p > close) return std::nullopt;

    const std::size_t q = skipSpaces(line, p);
    if (q < close && line[q] == u':') {
        result.rest = line.substr(q + 1, close - q - 1);
    } else if (q == close) {
        result.rest = View();
    } else if (q > p) {
        result.rest = line.substr(q, close - q);
    } else {
        return std::nullopt;
    }
    return result;
}

bool isPlainBlockEnvironment(const std::u16string& env) {
    return env == u"grid" || env == u"abc" || env == u"ly" || env == u"svg" || env == u"textblock";
}

// Section environments other than chorus and tab become comment lines that
// name them; their end lines, and blocks shown as plain lines, go.
std::optional<View> sectionLine(View line, std::u16string& storage) {
    if (line.find(u'{') == View::npos) return line;
    const auto brace = braceStart(line);
    if (!brace) return line;
    const std::size_t nameAt = skipSpaces(line, *brace);
    if (nameAt >= line.size()) return line;
    const char16_t first = asciiLower(line[nameAt]);

    if (first == u's') {
        const auto start = matchSectionStart(line);
        if (!start) return line;
        const std::u16string env = environmentName(start->name);
        if (env == u"chorus" || env == u"tab") return line;
        const View rest = text::trim(start->rest);

        static const text::Regex kLabelAttribute(R"(label\s*=\s*["']([^"']*)["'])",
                                                 text::RegexOption::caseInsensitive);
        if (const auto label = kLabelAttribute.search(rest)) {
            const View value = text::trim(*label->group(1));
            if (value.empty()) return std::nullopt;
            storage = commentLine(value);
            return View(storage);
        }
        if (isPlainBlockEnvironment(env)) return std::nullopt;
        if (!rest.empty()) {
            storage = commentLine(rest);
            return View(storage);
        }
        std::u16string title = env;
        for (char16_t& c : title) {
            if (c == u'_') c = u' ';
        }
        if (!title.empty() && title[0] >= u'a' && title[0] <= u'z') title[0] = static_cast<char16_t>(title[0] - 32);
        storage = commentLine(title);
        return View(storage);
    }

    if (first == u'e') {
        static const text::Regex kSectionEnd(R"(^\s*\{\s*(?:end_of_([a-z0-9_]+)|(eov|eob|eog))\s*\}\s*$)",
                                             text::RegexOption::caseInsensitive);
        const auto m = kSectionEnd.matchAt(line);
        if (!m) return line;
        const std::u16string env = environmentName(m->group(1) ? *m->group(1) : *m->group(2));
        if (env == u"chorus" || env == u"tab") return line;
        return std::nullopt;
    }
    return line;
}

// The inside of a trimmed "{...}" line, trimmed; none for other lines.
std::optional<View> bracedInside(View line) {
    const View t = text::trim(line);
    if (t.size() < 2 || t.front() != u'{' || t.back() != u'}') return std::nullopt;
    return text::trim(t.substr(1, t.size() - 2));
}

bool isTabStart(View line) {
    const auto inside = bracedInside(line);
    return inside && (equalsIgnoringAsciiCase(*inside, u"start_of_tab") || equalsIgnoringAsciiCase(*inside, u"sot"));
}

// ChordPro's text markup (a part of Pango's: bold, italic, underline,
// spans ...) as other tools write it. The tags of the known kinds come out
// of the text and become marks over the text they enclose; any other "<" is
// text. Tags stay open across the segments of their line, so a tag a chord
// cuts off still styles the text after the chord. Only the look is taken
// from a tag (never colours or fonts by name), so a file styles its words
// and nothing else.
std::optional<int> readInt(View digits);

const text::Regex& markupTagPattern() {
    static const text::Regex kTag(
        R"(<(/?)(b|i|u|s|tt|sub|sup|big|small|span)((?:\s+[a-z_]+\s*=\s*(?:"[^"<>]*"|'[^'<>]*'))*)\s*(/?)>)",
        text::RegexOption::caseInsensitive);
    return kTag;
}

// The look one opening tag asks for.
ChordProMark lookOfTag(View name, View attributes) {
    ChordProMark look;
    const auto is = [&](std::u16string_view n) { return equalsIgnoringAsciiCase(name, n); };
    if (is(u"b")) look.bold = true;
    if (is(u"i")) look.italic = true;
    if (is(u"u")) look.underline = true;
    if (is(u"s")) look.strikethrough = true;
    if (is(u"tt")) look.monospace = true;
    if (is(u"sup")) look.rise = 1;
    if (is(u"sub")) look.rise = -1;
    if (is(u"big")) look.sizeSteps = 1;
    if (is(u"small")) look.sizeSteps = -1;
    if (!is(u"span")) return look;
    static const text::Regex kAttribute(R"re(([a-z_]+)\s*=\s*(?:"([^"]*)"|'([^']*)'))re", text::RegexOption::caseInsensitive);
    for (const auto& m : kAttribute.all(attributes)) {
        const View key = *m.group(1);
        const View value = text::trim(m.group(2) ? *m.group(2) : m.group(3).value_or(View()));
        const auto keyIs = [&](std::u16string_view k) { return equalsIgnoringAsciiCase(key, k); };
        const auto valueIs = [&](std::u16string_view v) { return equalsIgnoringAsciiCase(value, v); };
        if (keyIs(u"weight") || keyIs(u"font_weight")) {
            const auto number = readInt(value);
            look.bold = valueIs(u"bold") || valueIs(u"semibold") || valueIs(u"ultrabold") || valueIs(u"heavy") ||
                        valueIs(u"ultraheavy") || (number && *number >= 600);
        } else if (keyIs(u"style") || keyIs(u"font_style")) {
            look.italic = valueIs(u"italic") || valueIs(u"oblique");
        } else if (keyIs(u"underline")) {
            look.underline = !valueIs(u"none") && !valueIs(u"false");
        } else if (keyIs(u"strikethrough")) {
            look.strikethrough = valueIs(u"true");
        } else if (keyIs(u"font_family") || keyIs(u"face")) {
            look.monospace = valueIs(u"monospace") || valueIs(u"mono");
        } else if (keyIs(u"size") || keyIs(u"font_size")) {
            if (valueIs(u"larger") || valueIs(u"large") || valueIs(u"x-large") || valueIs(u"xx-large")) look.sizeSteps = 1;
            if (valueIs(u"smaller") || valueIs(u"small") || valueIs(u"x-small") || valueIs(u"xx-small")) look.sizeSteps = -1;
        }
    }
    return look;
}

// The tags open so far on a line, innermost last.
struct OpenMarkup {
    struct Tag {
        std::u16string name;
        ChordProMark look;
    };
    std::vector<Tag> tags;

    ChordProMark look() const {
        ChordProMark all;
        for (const auto& t : tags) {
            all.bold = all.bold || t.look.bold;
            all.italic = all.italic || t.look.italic;
            all.underline = all.underline || t.look.underline;
            all.strikethrough = all.strikethrough || t.look.strikethrough;
            all.monospace = all.monospace || t.look.monospace;
            all.rise = std::clamp(all.rise + t.look.rise, -2, 2);
            all.sizeSteps = std::clamp(all.sizeSteps + t.look.sizeSteps, -2, 2);
        }
        return all;
    }
    void apply(const text::RegexMatch& tag) {
        const View name = *tag.group(2);
        if (!tag.group(4)->empty()) return;  // "<b/>" opens nothing
        if (tag.group(1)->empty()) {
            tags.push_back({text::toLower(name), lookOfTag(name, *tag.group(3))});
            return;
        }
        // A closing tag ends the innermost open one of its name; one that
        // closes nothing is dropped.
        const std::u16string lower = text::toLower(name);
        for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
            if (it->name == lower) {
                tags.erase(std::next(it).base());
                return;
            }
        }
    }
};

// The text without its markup tags, and the marks of what they style.
ChordProSegment markedSegment(std::optional<std::string> chord, std::optional<std::string> annotation, View text,
                              OpenMarkup& open) {
    ChordProSegment segment{std::move(chord), std::move(annotation), {}};
    if (text.find(u'<') == View::npos && open.tags.empty()) {
        segment.text = text::toUtf8(text);
        return segment;
    }
    const auto emit = [&](View piece) {
        if (piece.empty()) return;
        const std::size_t begin = segment.text.size();
        segment.text += text::toUtf8(piece);
        ChordProMark look = open.look();
        if (look.plain()) return;
        if (!segment.marks.empty() && segment.marks.back().end == begin && segment.marks.back().sameLook(look)) {
            segment.marks.back().end = segment.text.size();
            return;
        }
        look.begin = begin;
        look.end = segment.text.size();
        segment.marks.push_back(look);
    };
    std::size_t at = 0;
    for (const auto& tag : markupTagPattern().all(text)) {
        emit(text.substr(at, tag.start() - at));
        open.apply(tag);
        at = tag.end();
    }
    emit(text.substr(at));
    return segment;
}

std::string withoutMarkup(View text) {
    OpenMarkup open;
    return markedSegment(std::nullopt, std::nullopt, text, open).text;
}

ChordProSegment textSegment(View text) { return ChordProSegment{std::nullopt, std::nullopt, text::toUtf8(text)}; }

// Segments of a lyric text: the text before the first "[", then one segment
// per `\[([^\]]+)\]([^\[]*)`. An unclosed "[" or an empty "[]" is dropped up
// to the next group that matches.
void appendSegments(View text, std::vector<ChordProSegment>& out) {
    OpenMarkup open;
    std::size_t first = text.find(u'[');
    if (first == View::npos) {
        out.push_back(markedSegment(std::nullopt, std::nullopt, text, open));
        return;
    }
    if (first > 0) out.push_back(markedSegment(std::nullopt, std::nullopt, text.substr(0, first), open));
    std::size_t at = first;
    while (at != View::npos) {
        const std::size_t close = text.find(u']', at + 1);
        // Without a "]" after this "[", none of the later ones has one either.
        if (close == View::npos) return;
        if (close == at + 1) {
            at = text.find(u'[', at + 1);
            continue;
        }
        const View inside = text.substr(at + 1, close - at - 1);
        std::size_t next = text.find(u'[', close + 1);
        const View after = text.substr(close + 1, (next == View::npos ? text.size() : next) - close - 1);
        std::optional<std::string> chord, annotation;
        if (inside.front() == u'*') {
            annotation = text::toUtf8(text::trim(inside.substr(1)));
        } else {
            chord = text::toUtf8(inside);
        }
        out.push_back(markedSegment(std::move(chord), std::move(annotation), after, open));
        at = next;
    }
}

// `^[-\s=_*]+$` on the trimmed line, with at least 4 characters that are not
// U+0020: "----" and "= = = =" are dividers, "---" is text.
bool isDivider(View line) {
    const View t = text::trim(line);
    if (t.empty()) return false;
    std::size_t counted = 0;
    for (char16_t c : t) {
        if (!(c == u'-' || c == u'=' || c == u'_' || c == u'*' || isChordProSpace(c))) return false;
        if (c != u' ') ++counted;
    }
    return counted >= 4;
}

ChordProLine parseLine(View line) {
    ChordProLine result;
    if (line.empty()) return result;
    if (isDivider(line)) {
        result.directive = "divider";
        return result;
    }
    if (const auto fingering = parseFingeringLine(line)) {
        if (!fingering->indent.empty()) result.segments.push_back(textSegment(fingering->indent));
        result.segments.push_back(
            ChordProSegment{text::toUtf8(fingering->chord), std::nullopt, text::toUtf8(fingering->spacing)});
        if (fingering->dash) {
            result.segments.push_back(ChordProSegment{std::nullopt, text::toUtf8(text::trim(*fingering->dash)), " "});
        }
        result.segments.push_back(ChordProSegment{std::nullopt, text::toUtf8(fingering->frets), ""});
        return result;
    }

    // `^[ \t]*\{([^}]+)\}(.*)$`
    std::size_t i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i < line.size() && line[i] == u'{') {
        const std::size_t close = line.find(u'}', i + 1);
        if (close != View::npos && close > i + 1) {
            result.directive = withoutMarkup(line.substr(i + 1, close - i - 1));
            const View rest = line.substr(close + 1);
            if (!text::isBlank(rest)) appendSegments(rest, result.segments);
            return result;
        }
    }
    appendSegments(line, result.segments);
    return result;
}

std::optional<int> readInt(View digits) {
    std::string ascii(digits.begin(), digits.end());
    int value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

// The byte scan of the usual lines. Most lines of a song are lyrics with
// bracketed chords or a plain "{name: value}" directive: they are cut into
// segments straight from the UTF-8 text. Any line that one of the dialect
// rewrites, a section, a tab block, markup or a fingering could touch goes
// through the general path above on its UTF-16 form, so both read a line
// alike. The white-space sets are those of that path: `\s` (ECMAScript)
// inside the patterns, Unicode White_Space plus U+FEFF for trims.
using Bytes = std::string_view;

// The byte length of the white space at `i` (0 for none).
std::size_t chordProWhiteAt(Bytes s, std::size_t i, bool ecmaScript) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
    std::size_t next = i;
    const char32_t cp = text::decodeUtf8(s, next);
    const bool white = ecmaScript ? text::isEcmaScriptSpace(cp) : text::isWhiteSpace(cp);
    return white ? next - i : 0;
}

Bytes chordProTrimBytes(Bytes s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const std::size_t n = chordProWhiteAt(s, begin, false);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        if (chordProWhiteAt(s, start, false) != end - start) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool chordProBlankBytes(Bytes s) { return chordProTrimBytes(s).empty(); }

// Whether every byte decodes to itself (no byte would become U+FFFD).
bool chordProValidUtf8(Bytes s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Songs are mostly ASCII: eight bytes at a time while they are.
        while (s.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            if ((word & 0x8080808080808080ULL) != 0) break;
            i += 8;
        }
        if (i == s.size()) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        if (text::decodeUtf8(s, i) == 0xFFFD && i - at == 1) return false;
    }
    return true;
}

bool chordProEqualsWord(Bytes s, Bytes word) {
    if (s.size() != word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const char c = s[k] >= 'A' && s[k] <= 'Z' ? static_cast<char>(s[k] + 32) : s[k];
        if (c != word[k]) return false;
    }
    return true;
}

std::optional<Bytes> chordProBracedBytes(Bytes line) {
    const Bytes t = chordProTrimBytes(line);
    if (t.size() < 2 || t.front() != '{' || t.back() != '}') return std::nullopt;
    return chordProTrimBytes(t.substr(1, t.size() - 2));
}

// The cheap test of the fingering pattern (see fingering_line.cpp) on bytes.
bool chordProMayBeFingering(Bytes line) {
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t n = chordProWhiteAt(line, i, false);
        if (n == 0) break;
        i += n;
    }
    if (i == line.size() || line[i] != '[') return false;
    const std::size_t close = line.find(']', i + 1);
    if (close == Bytes::npos) return false;
    std::size_t j = close + 1;
    while (j < line.size()) {
        const std::size_t n = chordProWhiteAt(line, j, false);
        if (n == 0) break;
        j += n;
    }
    if (j == line.size()) return true;
    // What follows the first "]" is blanks, "-" and fret characters alone;
    // a byte beyond ASCII may be a blank of `\s`, and is left to the pattern.
    for (std::size_t k = j; k < line.size(); ++k) {
        const auto c = static_cast<unsigned char>(line[k]);
        const bool fret = c == '-' || c == 'x' || c == 'X' || c == 'o' || c == 'O' || (c >= '0' && c <= '9');
        if (!fret && c != ' ' && !(c >= 0x09 && c <= 0x0D) && c < 0x80) return false;
    }
    return true;
}

// No "<", and at most one "{", which then opens the line after blanks and
// tabs only and is followed by a letter: the lines whose only dialect or
// section reading can come from the name after that "{". Gives the name's
// place, or npos for a line without "{"; none for other lines.
std::optional<std::size_t> chordProSimpleBraceName(Bytes line) {
    if (line.find('<') != Bytes::npos) return std::nullopt;
    const std::size_t brace = line.find('{');
    if (brace == Bytes::npos) return Bytes::npos;
    if (line.find('{', brace + 1) != Bytes::npos || brace + 1 >= line.size()) return std::nullopt;
    for (std::size_t k = 0; k < brace; ++k) {
        if (line[k] != ' ' && line[k] != '\t') return std::nullopt;
    }
    const char c = line[brace + 1];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
    return brace + 1;
}

bool chordProNameStartsWith(Bytes name, Bytes word) {
    return name.size() >= word.size() && chordProEqualsWord(name.substr(0, word.size()), word);
}

// A line no rewrite, section, tab start, markup or fingering touches: a
// simple line (above) whose name is none of the dialect and section names
// ("inline", "start_of_...", "so[vbgth]", "end_of_...", "eo[vbg]"), in any
// letter case.
bool isPlainChordProLine(Bytes line) {
    const auto nameAt = chordProSimpleBraceName(line);
    if (!nameAt) return false;
    if (*nameAt != Bytes::npos) {
        const Bytes name = line.substr(*nameAt);
        if (chordProNameStartsWith(name, "so") || chordProNameStartsWith(name, "start_of_") ||
            chordProNameStartsWith(name, "eo") || chordProNameStartsWith(name, "end_of_") ||
            chordProNameStartsWith(name, "inline")) {
            return false;
        }
    }
    return !chordProMayBeFingering(line);
}

// isDivider on bytes.
bool isChordProDividerBytes(Bytes line) {
    const Bytes t = chordProTrimBytes(line);
    if (t.empty()) return false;
    std::size_t counted = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        const char32_t c = text::decodeUtf8(t, i);
        if (!(c == U'-' || c == U'=' || c == U'_' || c == U'*' || text::isEcmaScriptSpace(c))) return false;
        if (c != U' ') ++counted;
    }
    return counted >= 4;
}

// appendSegments on bytes, for text without markup.
void appendPlainSegments(Bytes text, std::vector<ChordProSegment>& out) {
    std::size_t first = text.find('[');
    if (first == Bytes::npos) {
        out.push_back(ChordProSegment{std::nullopt, std::nullopt, std::string(text)});
        return;
    }
    // At most one segment per "[" and the text before the first.
    out.reserve(out.size() + 1 + static_cast<std::size_t>(std::count(text.begin() + first, text.end(), '[')));
    if (first > 0) out.push_back(ChordProSegment{std::nullopt, std::nullopt, std::string(text.substr(0, first))});
    std::size_t at = first;
    while (at != Bytes::npos) {
        const std::size_t close = text.find(']', at + 1);
        if (close == Bytes::npos) return;
        if (close == at + 1) {
            at = text.find('[', at + 1);
            continue;
        }
        const Bytes inside = text.substr(at + 1, close - at - 1);
        const std::size_t next = text.find('[', close + 1);
        const Bytes after = text.substr(close + 1, (next == Bytes::npos ? text.size() : next) - close - 1);
        ChordProSegment& segment = out.emplace_back();
        if (inside.front() == '*') {
            segment.annotation.emplace(chordProTrimBytes(inside.substr(1)));
        } else {
            segment.chord.emplace(inside);
        }
        segment.text.assign(after);
        at = next;
    }
}

ChordProLine parsePlainLine(Bytes line) {
    ChordProLine result;
    if (line.empty()) return result;
    if (isChordProDividerBytes(line)) {
        result.directive = "divider";
        return result;
    }
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '{') {
        const std::size_t close = line.find('}', i + 1);
        if (close != Bytes::npos && close > i + 1) {
            result.directive.emplace(line.substr(i + 1, close - i - 1));
            const Bytes rest = line.substr(close + 1);
            if (!chordProBlankBytes(rest)) appendPlainSegments(rest, result.segments);
            return result;
        }
    }
    appendPlainSegments(line, result.segments);
    return result;
}

// What a section start or end line comes to on the byte path.
enum class ChordProSectionOutcome { general, dropped, line };

std::size_t chordProEndWithoutSpaces(Bytes s, std::size_t begin) {
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        if (chordProWhiteAt(s, start, true) != end - start) break;
        end = start;
    }
    return end;
}

std::size_t chordProSkipSpaces(Bytes s, std::size_t i) {
    while (i < s.size()) {
        const std::size_t n = chordProWhiteAt(s, i, true);
        if (n == 0) break;
        i += n;
    }
    return i;
}

bool isChordProNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string chordProLowerName(Bytes name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    if (lower == "sov" || lower == "eov") return "verse";
    if (lower == "sob" || lower == "eob") return "bridge";
    if (lower == "sog" || lower == "eog") return "grid";
    return lower;
}

// The usual section lines, "{start_of_verse: Verse 1}" or "{end_of_verse}",
// read on the bytes as sectionLine reads them. Anything it is not sure of
// (a label attribute, a tab start, a name or a shape off the usual) goes
// to the general path, which reads every line.
ChordProSectionOutcome chordProSectionBytes(Bytes line, std::size_t nameAt, std::string& storage) {
    const Bytes name = line.substr(nameAt);
    if (chordProNameStartsWith(name, "start_of_part") || chordProNameStartsWith(name, "end_of_part") ||
        chordProNameStartsWith(name, "soh") || chordProNameStartsWith(name, "sot") ||
        chordProNameStartsWith(name, "start_of_tab")) {
        return ChordProSectionOutcome::general;
    }
    const std::size_t end = chordProEndWithoutSpaces(line, nameAt);
    if (end == nameAt || line[end - 1] != '}') return ChordProSectionOutcome::general;
    const std::size_t close = end - 1;

    const bool starting = chordProNameStartsWith(name, "start_of_") || chordProNameStartsWith(name, "so");
    std::size_t nameBegin = nameAt;
    std::size_t p = nameAt;
    if (chordProNameStartsWith(name, "start_of_") || chordProNameStartsWith(name, "end_of_")) {
        nameBegin = nameAt + (starting ? 9 : 7);
        p = nameBegin;
        while (p < close && isChordProNameByte(line[p])) ++p;
        if (p == nameBegin) return ChordProSectionOutcome::general;
    } else if (chordProNameStartsWith(name, "sov") || chordProNameStartsWith(name, "sob") ||
               chordProNameStartsWith(name, "sog") || chordProNameStartsWith(name, "eov") ||
               chordProNameStartsWith(name, "eob") || chordProNameStartsWith(name, "eog")) {
        p = nameAt + 3;
    } else {
        return ChordProSectionOutcome::general;
    }
    if (p > close) return ChordProSectionOutcome::general;
    const std::string env = chordProLowerName(line.substr(nameBegin, p - nameBegin));
    const bool kept = env == "chorus" || env == "tab";

    const std::size_t q = chordProSkipSpaces(line, p);
    if (!starting) {
        // Nothing but blanks may stand between the name and the brace.
        if (q != close) return ChordProSectionOutcome::general;
        return kept ? ChordProSectionOutcome::line : ChordProSectionOutcome::dropped;
    }
    Bytes rest;
    if (q < close && line[q] == ':') {
        rest = line.substr(q + 1, close - q - 1);
    } else if (q == close) {
        rest = Bytes();
    } else if (q > p) {
        rest = line.substr(q, close - q);
    } else {
        return ChordProSectionOutcome::general;
    }
    if (kept) return ChordProSectionOutcome::line;
    rest = chordProTrimBytes(rest);
    for (std::size_t k = 0; k + 5 <= rest.size(); ++k) {
        if (chordProEqualsWord(rest.substr(k, 5), "label")) return ChordProSectionOutcome::general;
    }
    if (env == "grid" || env == "abc" || env == "ly" || env == "svg" || env == "textblock") {
        return ChordProSectionOutcome::dropped;
    }
    storage = "{c: ";
    if (!rest.empty()) {
        storage.append(rest);
    } else {
        std::string title = env;
        for (char& c : title) {
            if (c == '_') c = ' ';
        }
        if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 32);
        storage += title;
    }
    storage += '}';
    return ChordProSectionOutcome::line;
}

template <typename String, typename OnLine>
void forEachRawLine(const String& text, OnLine onLine) {
    using V = std::basic_string_view<typename String::value_type>;
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = text.find(typename String::value_type('\n'), start);
        if (lf == String::npos) {
            onLine(V(text).substr(start));
            return;
        }
        onLine(V(text).substr(start, lf - start));
        start = lf + 1;
    }
}

}  // namespace

namespace chordpro_detail {

ChordProDocument parseEveryLineAsUtf16(std::string_view input) {
    const std::u16string text = normalizeLineEndings(std::u16string_view(text::toUtf16(input)));

    std::vector<View> raw;
    raw.reserve(64);
    forEachRawLine(text, [&](View line) { raw.push_back(line); });

    ChordProDocument document;
    document.lines.reserve(raw.size());
    std::u16string linkesoftBuffer;
    std::u16string sectionBuffer;
    std::size_t i = 0;
    while (i < raw.size()) {
        if (!raw[i].empty() && raw[i].front() == u'#') {
            ++i;
            continue;
        }
        const auto afterLinkesoft = linkesoftLine(raw[i], linkesoftBuffer);
        ++i;
        if (!afterLinkesoft) continue;
        const auto line = sectionLine(*afterLinkesoft, sectionBuffer);
        if (!line) continue;
        if (!isTabStart(*line)) {
            document.lines.push_back(parseLine(*line));
            continue;
        }
        // A tab block runs to its end line, to any other "{...}" line (which
        // is then read as usual) or to the end of the text.
        std::vector<std::string> tabLines;
        while (i < raw.size()) {
            if (const auto inside = bracedInside(raw[i])) {
                if (equalsIgnoringAsciiCase(*inside, u"end_of_tab") || equalsIgnoringAsciiCase(*inside, u"eot")) ++i;
                break;
            }
            tabLines.push_back(text::toUtf8(raw[i]));
            ++i;
        }
        ChordProLine block;
        block.directive = "tab";
        block.tabLines = std::move(tabLines);
        document.lines.push_back(std::move(block));
    }
    return document;
}

}  // namespace chordpro_detail

ChordProDocument ChordProParser::parse(std::string_view input) {
    // Bytes that are no UTF-8 read as U+FFFD, as the general path reads them.
    std::string valid;
    if (!chordProValidUtf8(input)) {
        valid = text::toUtf8(text::toUtf16(input));
        input = valid;
    }
    const std::string text = normalizeLineEndings(input);

    std::vector<Bytes> raw;
    raw.reserve(64);
    forEachRawLine(text, [&](Bytes line) { raw.push_back(line); });

    ChordProDocument document;
    document.lines.reserve(raw.size());
    std::u16string wide;
    std::string sectionBytes;
    std::u16string linkesoftBuffer;
    std::u16string sectionBuffer;
    std::size_t i = 0;
    while (i < raw.size()) {
        const Bytes bytes = raw[i];
        ++i;
        if (!bytes.empty() && bytes.front() == '#') continue;
        if (isPlainChordProLine(bytes)) {
            document.lines.push_back(parsePlainLine(bytes));
            continue;
        }
        if (const auto nameAt = chordProSimpleBraceName(bytes); nameAt && *nameAt != Bytes::npos) {
            sectionBytes.clear();
            const auto outcome = chordProSectionBytes(bytes, *nameAt, sectionBytes);
            if (outcome == ChordProSectionOutcome::dropped) continue;
            if (outcome == ChordProSectionOutcome::line) {
                document.lines.push_back(parsePlainLine(sectionBytes.empty() ? bytes : Bytes(sectionBytes)));
                continue;
            }
        }
        wide = text::toUtf16(bytes);
        const auto afterLinkesoft = linkesoftLine(wide, linkesoftBuffer);
        if (!afterLinkesoft) continue;
        const auto line = sectionLine(*afterLinkesoft, sectionBuffer);
        if (!line) continue;
        if (!isTabStart(*line)) {
            document.lines.push_back(parseLine(*line));
            continue;
        }
        // A tab block runs to its end line, to any other "{...}" line (which
        // is then read as usual) or to the end of the text.
        std::vector<std::string> tabLines;
        while (i < raw.size()) {
            if (const auto inside = chordProBracedBytes(raw[i])) {
                if (chordProEqualsWord(*inside, "end_of_tab") || chordProEqualsWord(*inside, "eot")) ++i;
                break;
            }
            tabLines.emplace_back(raw[i]);
            ++i;
        }
        ChordProLine block;
        block.directive = "tab";
        block.tabLines = std::move(tabLines);
        document.lines.push_back(std::move(block));
    }
    return document;
}

std::optional<int> ChordProParser::extractCapo(std::string_view input) {
    using text::Regex;
    using text::RegexOption;
    // The blank runs are possessive ("*+"): nothing after a run can start
    // with a blank or ":", so giving characters back never finds another
    // match, and a long run of blanks cannot exhaust the engine's limit and
    // hide a later capo line.
    static const Regex kCapoDirective(R"(\{capo:\s*(\d+)\})", RegexOption::caseInsensitive);
    static const Regex kCapoComment(R"(\{c(?:omment)?:\s*+Capo[:\s]*+(?:on|al|the)?\s*+(?:the)?\s*+(\d+))",
                                    RegexOption::caseInsensitive);
    static const Regex kCapoLine(R"((?:^|\n)\s*+\[?Capo[:\s]*+(?:on|al|the)?\s*+(?:the)?\s*+(\d+))",
                                 RegexOption::caseInsensitive);
    const std::u16string text = text::toUtf16(input);
    for (const Regex* pattern : {&kCapoDirective, &kCapoComment, &kCapoLine}) {
        if (const auto m = pattern->search(text)) return readInt(*m->group(1));
    }
    return std::nullopt;
}

std::optional<std::string> ChordProParser::extractTimeSignature(std::string_view input) {
    static const text::Regex kTimeSignature(R"(\{(?:time|meter):\s*(\d{1,2})\s*/\s*(\d{1,2})\s*\})",
                                            text::RegexOption::caseInsensitive);
    const std::u16string text = text::toUtf16(input);
    const auto m = kTimeSignature.search(text);
    if (!m) return std::nullopt;
    return m->str(1) + "/" + m->str(2);
}

}  // namespace bramet
