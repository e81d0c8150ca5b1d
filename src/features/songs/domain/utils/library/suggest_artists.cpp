/*
 * Offers library artists for a partly typed name. The constructor folds each artist name once and
 * suggest folds the typed text the same way, so the two can be compared as plain strings. Hits are
 * then ranked by song count and cut to three.
 */
#include "features/songs/domain/utils/library/suggest_artists.hpp"

#include <algorithm>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"

namespace bramet {

ArtistSuggestionIndex::ArtistSuggestionIndex(const std::vector<Score>& songs) {
    for (auto& artist : libraryArtists(songs)) {
        std::string folded = ScoreSearchText::normalizeQuery(artist.name);
        if (folded.empty()) continue;
        _entries.push_back({std::move(artist), " " + folded});
    }
}

std::vector<LibraryArtist> ArtistSuggestionIndex::suggest(std::string_view text) const {
    const std::string wanted = ScoreSearchText::normalizeQuery(text);
    // Counted in UTF-16 units after folding, so a letter of several UTF-8 bytes is still one
    // character and surrounding blanks do not count.
    if (text::toUtf16(wanted).size() < 2) return {};
    // The leading blank ties a hit to a word start: "bea" finds " the beatles", "eat" does not.
    const std::string needle = " " + wanted;
    // Pointers into _entries, so sorting moves no artists and only the few returned are copied.
    std::vector<const Entry*> found;
    for (const auto& entry : _entries) {
        // The artist is already typed: nothing to offer, not even other names.
        if (std::string_view(entry.spaced).substr(1) == wanted) return {};
        if (entry.spaced.find(needle) != std::string::npos) found.push_back(&entry);
    }
    // Stable: equal counts keep the alphabetical order of the index.
    std::stable_sort(found.begin(), found.end(),
                     [](const Entry* a, const Entry* b) { return a->artist.songCount > b->artist.songCount; });
    std::vector<LibraryArtist> out;
    for (std::size_t i = 0; i < found.size() && i < 3; ++i) out.push_back(found[i]->artist);
    return out;
}

std::vector<LibraryArtist> suggestArtists(const std::vector<Score>& songs, std::string_view text) {
    return ArtistSuggestionIndex(songs).suggest(text);
}

}  // namespace bramet
