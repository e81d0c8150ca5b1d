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

// The text as a reader sees it: markup tags ("<span foreground='red'>",
// "</b>") go and the character references that stand for "<", ">", "&" and
// quotes become those characters again. A "<" that opens no tag stays.
std::u16string searchTextWithoutMarkup(std::u16string_view text) {
    static const text::Regex kTag(R"(</?[A-Za-z][A-Za-z0-9]*(?:\s[^<>]*)?/?>)");
    std::u16string out = kTag.replaceAll(text, u"");
    static const std::pair<std::u16string_view, char16_t> kReferences[] = {
        {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}, {u"&#39;", u'\''},
        {u"&nbsp;", u' '}, {u"&amp;", u'&'}};
    for (const auto& [reference, plain] : kReferences) {
        for (auto at = out.find(reference); at != std::u16string::npos; at = out.find(reference, at + 1)) {
            out.replace(at, reference.size(), 1, plain);
        }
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
