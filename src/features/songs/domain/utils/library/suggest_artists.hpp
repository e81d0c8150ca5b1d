#pragma once

// Artists of the library offered while an artist name is typed: up to three
// whose name, or a word of it, starts with the typed text, the largest first.
// The grouping and folding of the library is done once per library list
// (ArtistSuggestionIndex) and reused for every keystroke. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/utils/library/library_artists.hpp"

namespace bramet {

class ArtistSuggestionIndex {
public:
    ArtistSuggestionIndex() = default;
    explicit ArtistSuggestionIndex(const std::vector<Score>& songs);

    // At most 3 artists for `text`; none for fewer than 2 characters, or when
    // the text already names an artist of the library (case and accents aside).
    std::vector<LibraryArtist> suggest(std::string_view text) const;

    std::size_t size() const { return _entries.size(); }

private:
    struct Entry {
        LibraryArtist artist;
        std::string spaced;  // " " + the folded name, so a word start is " " + text
    };
    std::vector<Entry> _entries;  // folded name ascending; no empty names
};

std::vector<LibraryArtist> suggestArtists(const std::vector<Score>& songs, std::string_view text);

}  // namespace bramet
