/*
 * Judges by sets of words whether a result list holds the searched song. Query, titles and artist
 * names go through the same word splitting, so case, accents, apostrophes, word order and repeats
 * make no difference. The first group that passes settles the answer.
 */
#include "features/ug_import/domain/utils/exact_match.hpp"

#include <algorithm>
#include <array>

#include "core/text/text.hpp"

namespace bramet {

namespace {

char32_t baseLetter(char32_t c) {
    switch (c) {
        case U'à': case U'á': case U'â': case U'ä': case U'ã': case U'å': return U'a';
        case U'è': case U'é': case U'ê': case U'ë': return U'e';
        case U'ì': case U'í': case U'î': case U'ï': return U'i';
        case U'ò': case U'ó': case U'ô': case U'ö': case U'õ': return U'o';
        case U'ù': case U'ú': case U'û': case U'ü': return U'u';
        case U'ñ': return U'n';
        case U'ç': return U'c';
        default: return c;
    }
}

}  // namespace

std::set<std::string> exactMatchWords(std::string_view value) {
    const std::string lower = text::toLower(value);
    std::string folded;
    folded.reserve(lower.size());
    for (std::size_t i = 0; i < lower.size();) {
        const char32_t c = text::decodeUtf8(lower, i);
        // Skipped instead of folded, so "Don't" gives "dont" and not "don" and "t".
        if (c == U'\'' || c == U'\u2019' || c == U'`') continue;
        text::appendUtf8(folded, baseLetter(c));
    }
    std::set<std::string> words;
    std::string current;
    for (char c : folded) {
        // The bytes of a character outside ASCII fail both ranges, so such a character parts words
        // as a blank does.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            current += c;
        } else if (!current.empty()) {
            words.insert(std::move(current));
            // A moved-from string has unspecified content, so it must be cleared before the next
            // word.
            current.clear();
        }
    }
    if (!current.empty()) words.insert(std::move(current));
    return words;
}

bool hasExactMatch(std::string_view query, const std::vector<UGGroupedResult>& groups) {
    static const std::array<std::string_view, 10> kArtistFillers{"the", "and", "feat", "ft", "with",
                                                                 "band", "il",  "la",   "i",  "e"};
    const auto queryWords = exactMatchWords(query);
    if (queryWords.empty()) return true;
    for (const auto& group : groups) {
        const auto titleWords = exactMatchWords(group.title);
        // all_of holds on an empty set, so a title without words would otherwise count as
        // contained in the query.
        if (titleWords.empty()) continue;
        const bool titleInQuery = std::all_of(titleWords.begin(), titleWords.end(),
                                              [&](const std::string& w) { return queryWords.contains(w); });
        if (!titleInQuery) continue;
        // Together with the test above this means equal sets.
        const bool queryIsTitle = std::all_of(queryWords.begin(), queryWords.end(),
                                              [&](const std::string& w) { return titleWords.contains(w); });
        if (queryIsTitle) return true;
        // For the query "river road sam" and the title "River Road", an artist "Sam Singer" passes
        // through "sam"; one such word is enough.
        for (const auto& word : exactMatchWords(group.artistName)) {
            if (std::find(kArtistFillers.begin(), kArtistFillers.end(), word) != kArtistFillers.end()) continue;
            if (queryWords.contains(word)) return true;
        }
    }
    return false;
}

}  // namespace bramet
