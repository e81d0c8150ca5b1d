#include "features/songs/domain/utils/library/score_search_text.hpp"

#include <initializer_list>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

constexpr std::size_t kLeadContext = 24;
constexpr std::size_t kTrailContext = 72;
constexpr char16_t kEllipsis = u'\u2026';

// The text with every byte that is no part of a well-formed UTF-8
// sequence as U+FFFD, as a trip through UTF-16 would give it; most texts
// are well-formed and come back as they are.
std::string searchTextWellFormed(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        text::decodeUtf8(text, i);
        if (i == at + 1) return text::toUtf8(text::toUtf16(text));
    }
    return std::string(text);
}

bool isSearchSpaceAt(std::string_view text, std::size_t i, std::size_t& next) {
    next = i;
    const char32_t c = text::decodeUtf8(text, next);
    return text::isEcmaScriptSpace(c);
}

// The end of a "{start_of_tab}"-like directive opening at `at` (a "{"),
// or npos: blanks, one of the names in any case ("s" also as U+017F, as
// Unicode's case folding has it), blanks, "}".
std::size_t searchTabDirectiveEnd(std::string_view text, std::size_t at,
                                  std::initializer_list<std::string_view> names) {
    auto skipBlanks = [&](std::size_t i) {
        std::size_t next = i;
        while (i < text.size() && isSearchSpaceAt(text, i, next)) i = next;
        return i;
    };
    const std::size_t nameAt = skipBlanks(at + 1);
    for (const std::string_view name : names) {
        std::size_t i = nameAt;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            const char want = name[k];
            if (i < text.size() && (text[i] == want || (want >= 'a' && want <= 'z' && text[i] == want - ('a' - 'A')))) {
                ++i;
            } else if (want == 's' && text.substr(i, 2) == "\xC5\xBF") {
                i += 2;
            } else {
                same = false;
            }
        }
        if (!same) continue;
        const std::size_t close = skipBlanks(i);
        if (close < text.size() && text[close] == '}') return close + 1;
    }
    return std::string_view::npos;
}

// The first directive of those names at or after `from`: its start and end.
std::optional<std::pair<std::size_t, std::size_t>> searchTabDirective(std::string_view text, std::size_t from,
                                                                      std::initializer_list<std::string_view> names) {
    for (std::size_t i = text.find('{', from); i != std::string_view::npos; i = text.find('{', i + 1)) {
        const std::size_t end = searchTabDirectiveEnd(text, i, names);
        if (end != std::string_view::npos) return std::pair{i, end};
    }
    return std::nullopt;
}

// Replaces every tab block by one blank: from "{start_of_tab}"/"{sot}" (no
// label) through the nearest "{end_of_tab}"/"{eot}", or through the end of
// the text when the block is never closed. Scanned by hand: every version
// of a synced library goes through here, and a scan stays linear however
// long an unclosed block runs.
std::string withoutTabBlocks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto start = searchTabDirective(text, pos, {"start_of_tab", "sot"});
        if (!start) break;
        out.append(text.substr(pos, start->first - pos));
        out.push_back(' ');
        const auto end = searchTabDirective(text, start->second, {"end_of_tab", "eot"});
        if (!end) return out;
        pos = end->second;
    }
    if (pos < text.size()) out.append(text.substr(pos));
    return out;
}

// Each group from `open` through the nearest `close` becomes `blank` (or
// goes, when `blank` is 0); an `open` with no `close` after it stays, and so
// does the rest.
std::string withoutSearchGroups(std::string_view text, char open, char close, char blank) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find(open, pos);
        if (start == std::string_view::npos) break;
        const std::size_t end = text.find(close, start + 1);
        if (end == std::string_view::npos) break;
        out.append(text.substr(pos, start - pos));
        if (blank != 0) out.push_back(blank);
        pos = end + 1;
    }
    if (pos < text.size()) out.append(text.substr(pos));
    return out;
}

// White-space runs (ECMAScript's set) to one blank, then trimmed.
std::string collapseSearchWhiteSpace8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t next = i + 1;
        if (c < 0x80) {
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                if (!inRun) out.push_back(' ');
                inRun = true;
            } else {
                inRun = false;
                out.push_back(static_cast<char>(c));
            }
            i = next;
            continue;
        }
        if (isSearchSpaceAt(text, i, next)) {
            if (!inRun) out.push_back(' ');
            inRun = true;
        } else {
            inRun = false;
            out.append(text.data() + i, next - i);
        }
        i = next;
    }
    // Trimmed as text::trim does, from the ends only: a run is one blank
    // now, and U+0085 and U+FEFF may stand beside it.
    std::size_t end = out.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80) --start;
        std::size_t next = start;
        if (!text::isWhiteSpace(text::decodeUtf8(out, next))) break;
        end = start;
    }
    std::size_t begin = 0;
    while (begin < end) {
        std::size_t next = begin;
        if (!text::isWhiteSpace(text::decodeUtf8(out, next))) break;
        begin = next;
    }
    out.erase(end);
    out.erase(0, begin);
    return out;
}

char16_t foldVowel(char16_t c) {
    switch (c) {
        case u'à': case u'á': case u'â': case u'ä': return u'a';
        case u'è': case u'é': case u'ê': case u'ë': return u'e';
        case u'ì': case u'í': case u'î': case u'ï': return u'i';
        case u'ò': case u'ó': case u'ô': case u'ö': return u'o';
        case u'ù': case u'ú': case u'û': case u'ü': return u'u';
        default: return c;
    }
}

// White-space runs (ECMAScript's set) to one blank, then trimmed.
std::u16string collapseSearchWhiteSpace(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    bool inRun = false;
    for (const char16_t c : text) {
        if (text::isEcmaScriptSpace(c)) {
            if (!inRun) out.push_back(u' ');
            inRun = true;
            continue;
        }
        inRun = false;
        out.push_back(c);
    }
    const std::u16string_view trimmed = text::trim(std::u16string_view(out));
    if (trimmed.size() == out.size()) return out;
    return std::u16string(trimmed);
}

// The readable text in UTF-8, worked on as bytes: every mark it looks for
// is ASCII.
std::optional<std::string> readable8(std::optional<std::string_view> chordPro) {
    if (!chordPro) return std::nullopt;
    std::string t = withoutTabBlocks(searchTextWellFormed(*chordPro));
    // Directives first, then chords: "[a{b]c}" keeps its "[a".
    t = withoutSearchGroups(t, '{', '}', ' ');
    t = withoutSearchGroups(t, '[', ']', 0);
    t = collapseSearchWhiteSpace8(t);
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<std::u16string> readable16(std::optional<std::string_view> chordPro) {
    auto t = readable8(chordPro);
    if (!t) return std::nullopt;
    return text::toUtf16(*t);
}

// The fold of a well-formed UTF-8 text, code point by code point as the
// UTF-16 fold does it.
std::string foldSearchText8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
            ++i;
            continue;
        }
        const char32_t code = text::decodeUtf8(text, i);
        const UChar32 lower = u_tolower(static_cast<UChar32>(code));
        if (U16_LENGTH(lower) != U16_LENGTH(static_cast<UChar32>(code))) {
            text::appendUtf8(out, code);
        } else if (U16_LENGTH(lower) == 1) {
            text::appendUtf8(out, foldVowel(static_cast<char16_t>(lower)));
        } else {
            text::appendUtf8(out, static_cast<char32_t>(lower));
        }
    }
    return out;
}

bool isTrailSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The character a reference between "&" and ";" stands for: the five of
// XML, "nbsp", and numeric ones ("&#233;", "&#xE9;") of a character that may
// stand in text; none for anything else, which then stays as written.
std::optional<UChar32> referencedCharacter(std::u16string_view name) {
    static const std::pair<std::u16string_view, UChar32> kNamed[] = {
        {u"lt", '<'}, {u"gt", '>'}, {u"quot", '"'}, {u"apos", '\''}, {u"amp", '&'}, {u"nbsp", ' '}};
    for (const auto& [named, plain] : kNamed) {
        if (name == named) return plain;
    }
    if (name.size() < 2 || name[0] != u'#') return std::nullopt;
    const bool hex = name[1] == u'x' || name[1] == u'X';
    const std::u16string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 7) return std::nullopt;
    UChar32 value = 0;
    for (char16_t d : digits) {
        int digit = -1;
        if (d >= u'0' && d <= u'9') digit = d - u'0';
        else if (hex && d >= u'a' && d <= u'f') digit = d - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F') digit = d - u'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF) return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || (value < 0x20 && value != '\t' && value != '\n')) {
        return std::nullopt;
    }
    return value;
}

// The text as a reader sees it: markup tags ("<span foreground='red'>",
// "</b>") go and character references become their characters, in one pass
// (so "&amp;lt;" reads "&lt;"). A "<" that opens no tag stays.
std::u16string searchTextWithoutMarkup(std::u16string_view text) {
    static const text::Regex kTag(R"(</?[A-Za-z][A-Za-z0-9]*(?:\s[^<>]*)?/?>)");
    const std::u16string tagless = kTag.replaceAll(text, u"");
    std::u16string out;
    out.reserve(tagless.size());
    for (std::size_t i = 0; i < tagless.size(); ++i) {
        if (tagless[i] == u'&') {
            const std::size_t end = tagless.find(u';', i + 1);
            if (end != std::u16string::npos && end - i <= 10) {
                if (const auto c = referencedCharacter(std::u16string_view(tagless).substr(i + 1, end - i - 1))) {
                    char16_t units[2];
                    std::size_t n = 0;
                    U16_APPEND_UNSAFE(units, n, *c);
                    out.append(units, n);
                    i = end;
                    continue;
                }
            }
        }
        out.push_back(tagless[i]);
    }
    return out;
}

}  // namespace

std::u16string ScoreSearchText::fold(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Most of a song is ASCII, whose lower case needs no table.
        if (const char16_t unit = text[i]; unit < 0x80) {
            out.push_back(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit);
            ++i;
            continue;
        }
        const std::size_t at = i;
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        const UChar32 lower = u_tolower(c);
        // One unit for one unit: a mapping that would change the length
        // (none is known) keeps the character as it is.
        if (U16_LENGTH(lower) != static_cast<int>(i - at)) {
            out.append(text.substr(at, i - at));
        } else if (U16_LENGTH(lower) == 1) {
            out.push_back(foldVowel(static_cast<char16_t>(lower)));
        } else {
            out.push_back(U16_LEAD(lower));
            out.push_back(U16_TRAIL(lower));
        }
    }
    return out;
}

std::string ScoreSearchText::fold(std::string_view text) {
    return text::toUtf8(fold(std::u16string_view(text::toUtf16(text))));
}

std::optional<std::string> ScoreSearchText::readable(std::optional<std::string_view> chordPro) {
    return readable8(chordPro);
}

std::optional<std::string> ScoreSearchText::of(std::optional<std::string_view> chordPro) {
    const auto t = readable8(chordPro);
    if (!t) return std::nullopt;
    return foldSearchText8(*t);
}

std::string ScoreSearchText::normalizeQuery(std::string_view query) {
    bool ascii = true;
    for (unsigned char c : query) ascii = ascii && c < 0x80;
    if (ascii) {
        // The common case, without the regex and ICU: white-space runs (tab to
        // carriage return and space) become one space, the ends are trimmed,
        // letters are lower-cased; no ASCII letter has an accent to fold.
        std::string out;
        out.reserve(query.size());
        bool pendingSpace = false;
        for (char c : query) {
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                pendingSpace = !out.empty();
                continue;
            }
            if (pendingSpace) out.push_back(' ');
            pendingSpace = false;
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return out;
    }
    return text::toUtf8(fold(collapseSearchWhiteSpace(text::toUtf16(query))));
}

std::optional<ScoreTextMatch> ScoreSearchText::matchIn(std::optional<std::string_view> chordPro,
                                                       std::string_view query) {
    // The snippet quotes the song as its sheet reads, never its markup.
    auto readable = readable16(chordPro);
    if (!readable) return std::nullopt;
    readable = collapseSearchWhiteSpace(searchTextWithoutMarkup(*readable));
    if (readable->empty()) return std::nullopt;
    const std::u16string q = fold(collapseSearchWhiteSpace(text::toUtf16(query)));
    if (q.empty()) return std::nullopt;
    const std::size_t a = fold(*readable).find(q);
    if (a == std::u16string::npos) return std::nullopt;
    const std::size_t end = a + q.size();
    const std::u16string_view r = *readable;
    const std::size_t length = r.size();

    const bool cutStart = a > kLeadContext;
    const bool cutEnd = end + kTrailContext < length;
    std::size_t start = 0;
    if (cutStart) {
        start = a - kLeadContext;
        const std::size_t space = r.find(u' ', start);
        if (space != std::u16string_view::npos && space < a) {
            start = space + 1;
        } else if (isTrailSurrogate(r[start])) {
            --start;  // never begin inside a surrogate pair
        }
    }
    std::size_t stop = length;
    if (cutEnd) {
        stop = end + kTrailContext;
        const std::size_t space = r.rfind(u' ', stop);
        if (space != std::u16string_view::npos && space > end) {
            stop = space;
        } else if (stop > 0 && isTrailSurrogate(r[stop])) {
            --stop;  // never end inside a surrogate pair
        }
    }

    std::u16string snippet;
    if (cutStart) {
        snippet.push_back(kEllipsis);
        snippet.push_back(u' ');
    }
    snippet.append(text::trim(r.substr(start, stop - start)));
    if (cutEnd) {
        snippet.push_back(u' ');
        snippet.push_back(kEllipsis);
    }
    return ScoreTextMatch{text::toUtf8(snippet), text::toUtf8(r.substr(a, end - a))};
}

}  // namespace bramet
