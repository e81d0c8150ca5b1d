#pragma once

// What the library list shows, computed from the songs of the current
// collection, the filters and the sort preference: the filtered songs in
// display order (or the artist groups), the rail's letters and the row of
// each letter. Computed once per change of its inputs (the songs list by
// identity). Plain C++: `computeLibraryView` runs on any thread, the cache
// on its owner's.

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/library_filters.hpp"
#include "features/songs/domain/utils/library/library_artists.hpp"
#include "features/songs/presentation/score_list_controller.hpp"

namespace bramet {

enum class LibrarySortKey { title, artist, number, date, none };

// "title", "artist", "number", "date"; anything else sorts nothing.
LibrarySortKey librarySortKeyOf(const std::string& sortBy);

// The localized names the view hands to the version filters and rows.
struct LibraryNames {
    std::string pdf = "PDF";
    std::string chords = "Chords";
    std::string tabs = "Tabs";
    std::string bass = "Bass";
    std::string ukulele = "Ukulele";
    std::string unknownArtist = "Unknown Artist";
    bool operator==(const LibraryNames&) const = default;
};

struct LibraryViewInputs {
    LibraryList songs;
    std::string sortBy = "title";
    bool ascending = true;
    LibraryFilters filters;
    LibraryNames names;
    // The songs list compares by identity: a new list always recomputes.
    bool operator==(const LibraryViewInputs& o) const {
        return songs == o.songs && sortBy == o.sortBy && ascending == o.ascending && filters == o.filters &&
               names == o.names;
    }
};

// The rail's letters: '#' then 'A'..'Z'.
inline constexpr std::array<char, 27> kRailLetters = {'#', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
                                                      'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'};
std::size_t railIndexOf(char letter);

struct LibraryView {
    // Moved, never copied: the row names point into the rows it holds.
    LibraryView() = default;
    LibraryView(LibraryView&&) = default;
    LibraryView& operator=(LibraryView&&) = default;
    LibraryView(const LibraryView&) = delete;
    LibraryView& operator=(const LibraryView&) = delete;

    std::vector<Score> sorted;
    std::map<std::string, std::string> versionMatches;
    std::vector<VersionFilter> offered;
    std::optional<std::vector<LibraryArtist>> artists;  // sorted by artist only
    // Each row's name, read in place from `sorted` or `artists`.
    std::vector<std::string_view> rowNames;
    std::set<char> activeLetters;
    std::set<std::string> usedTags;
    std::size_t collectionSize = 0;
    // The row each rail letter jumps to, made once so a jump costs nothing.
    std::array<std::optional<std::size_t>, kRailLetters.size()> letterRows{};

    std::size_t rowCount() const { return artists ? artists->size() : sorted.size(); }
};

LibraryView computeLibraryView(const LibraryViewInputs& inputs);

// The view of the last inputs, recomputed only when they change.
class LibraryViewCache {
public:
    const LibraryView& get(const LibraryViewInputs& inputs);
    int computations() const { return _computations; }
    // The inputs of the view held; none before the first.
    const std::optional<LibraryViewInputs>& inputs() const { return _inputs; }
    // What the cache held before a `put`.
    struct Held {
        std::optional<LibraryViewInputs> inputs;
        std::shared_ptr<const LibraryView> view;
    };
    // Takes a view computed elsewhere from `inputs`, and gives back what it
    // held, for its owner to free where it likes (a large library's songs
    // take milliseconds to free).
    Held put(LibraryViewInputs inputs, std::shared_ptr<const LibraryView> view);

private:
    std::optional<LibraryViewInputs> _inputs;
    std::shared_ptr<const LibraryView> _view;
    int _computations = 0;
};

// '#' for a name that starts with anything but a Latin letter; none for a
// blank name.
std::optional<char> railLetterOf(std::string_view name);
// The row a letter jumps to (see LibraryView::letterRows), found by scanning.
std::optional<std::size_t> rowForLetter(const std::vector<std::string_view>& rowNames, char letter, bool ascending);
// The list offset that shows row `index` of `rowTotal` rows.
double letterJumpOffset(double maxExtent, double viewportHeight, std::size_t rowTotal, std::size_t index);

}  // namespace bramet
