#include "features/songs/domain/utils/library/score_search_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

constexpr std::size_t kLeadContext = 24;
constexpr std::size_t kTrailContext = 72;
constexpr char16_t kEllipsis = u'\u2026';

// Replaces every tab block by one blank: from "{start_of_tab}"/"{sot}" (no
// label) through the nearest "{end_of_tab}"/"{eot}", or through the end of
// the text when the block is never closed. Scanned by hand rather than with
// one lazy ".*?" pattern, whose backtracking count grows with the text and
// could hit the engine's limit on a long unclosed block.
std::u16string withoutTabBlocks(std::u16string_view text) {
    static const text::Regex kStart(R"(\{\s*(start_of_tab|sot)\s*\})", text::RegexOption::caseInsensitive);
    static const text::Regex kEnd(R"(\{\s*(end_of_tab|eot)\s*\})", text::RegexOption::caseInsensitive);
    std::u16string out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto start = kStart.search(text, pos);
        if (!start) break;
        out.append(text.substr(pos, start->start() - pos));
        out.push_back(u' ');
        const auto end = kEnd.search(text, start->end());
        if (!end) return out;
        pos = end->end();
    }
    if (pos < text.size()) out.append(text.substr(pos));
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

std::u16string collapseSearchWhiteSpace(std::u16string_view text) {
    static const text::Regex kWhitespaceRun(R"(\s+)");
    return std::u16string(text::trim(std::u16string_view(kWhitespaceRun.replaceAll(text, u" "))));
}

std::optional<std::u16string> readable16(std::optional<std::string_view> chordPro) {
    if (!chordPro) return std::nullopt;
    static const text::Regex kDirective(R"(\{[^}]*\})");
    static const text::Regex kChord(R"(\[[^\]]*\])");
    std::u16string t = withoutTabBlocks(text::toUtf16(*chordPro));
    t = kDirective.replaceAll(t, u" ");
    t = kChord.replaceAll(t, u"");
    t = collapseSearchWhiteSpace(t);
    if (t.empty()) return std::nullopt;
    return t;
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
    const auto t = readable16(chordPro);
    if (!t) return std::nullopt;
    return text::toUtf8(*t);
}

std::optional<std::string> ScoreSearchText::of(std::optional<std::string_view> chordPro) {
    const auto t = readable16(chordPro);
    if (!t) return std::nullopt;
    return text::toUtf8(fold(*t));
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
