#pragma once

// The editing state of the Filter & Sort sheet, without GTK: the sheet edits
// copies of the sort and filters it was opened with and hands back all five
// values once, when it closes, only when one of them differs. Also the
// rules of what the sheet offers (sort segments, the version and tag
// sections) and the names of its key chips. Main thread only.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/score_enums.hpp"
#include "features/songs/domain/models/tag.hpp"
#include "features/songs/domain/utils/library/version_filter.hpp"

namespace bramet {

// The list's sort and filters as the sheet hands them back.
struct LibrarySortAndFilters {
    std::string sortBy = "title";  // "number", "title", "artist" or "date"
    bool sortAscending = true;
    std::set<int> selectedKeys;                         // pitch classes 0 to 11
    std::optional<std::string> selectedVersionFilter;  // a VersionFilter key
    std::set<std::string> selectedTags;                 // tag uuids

    // Filter criteria in use (0 to 3); the sort never counts.
    int activeFilterCount() const;
    bool operator==(const LibrarySortAndFilters&) const = default;
};

class LibraryFiltersSheetState {
public:
    LibraryFiltersSheetState(LibrarySortAndFilters opened, std::vector<VersionFilter> versionFilters,
                             std::set<std::string> usedTagIds, bool numbered);

    const LibrarySortAndFilters& local() const { return _local; }

    // The sort segments offered, in order: "number" only in a numbered collection.
    std::vector<std::string> sortSegments() const;
    void chooseSort(const std::string& field) { _local.sortBy = field; }
    void flipDirection() { _local.sortAscending = !_local.sortAscending; }

    // A tap on key chip `pitchClass`: removes it when selected, else adds it.
    void toggleKey(int pitchClass);
    void clearKeys() { _local.selectedKeys.clear(); }

    // Hidden when fewer than two filters are offered and none is selected.
    bool versionSectionShown() const;
    const std::vector<VersionFilter>& versionFilters() const { return _versionFilters; }
    void chooseVersion(std::optional<std::string> id) { _local.selectedVersionFilter = std::move(id); }

    // The tags of `tagList`, in its order, that a song carries or that are
    // selected; empty hides the section.
    std::vector<Tag> shownTags(const std::vector<Tag>& tagList) const;
    void setTag(const std::string& uuid, bool selected);
    void clearTags() { _local.selectedTags.clear(); }

    // "Clear filters": keys, version and tags; the sort stays.
    void clearFilters();

    // What the sheet hands back when it closes: none when nothing differs
    // from the values it was opened with.
    std::optional<LibrarySortAndFilters> changes() const;

private:
    LibrarySortAndFilters _opened;
    LibrarySortAndFilters _local;
    std::vector<VersionFilter> _versionFilters;
    std::set<std::string> _usedTagIds;
    bool _numbered;
};

// The names of the twelve key chips for the settings' notation and
// accidentals (flat names for flat, sharp names for sharp and automatic).
std::array<std::string_view, 12> keyChipNames(ChordNotation notation, PreferredAccidentals accidentals);

}  // namespace bramet
