/*
 * Holds the values twice: _opened stays as it was given while _local takes each edit, so the two
 * can be compared at the end. The offered versions and used tag ids are fixed at construction, but
 * the section rules combine them with the current selection, so their answers can change after an
 * edit. Nothing here announces a change; the caller has to ask again after calling a setter.
 */
#include "features/library/presentation/filters/library_filters_sheet_state.hpp"

#include <algorithm>

#include "features/songs/domain/library_filters.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

int LibrarySortAndFilters::activeFilterCount() const {
    LibraryFilters filters{selectedKeys, selectedVersionFilter, selectedTags};
    return filters.activeCount();
}

// The copy into _opened has to happen before the move into _local. Members initialise in
// declaration order, so _opened must stay declared first.
LibraryFiltersSheetState::LibraryFiltersSheetState(LibrarySortAndFilters opened,
                                                   std::vector<VersionFilter> versionFilters,
                                                   std::set<std::string> usedTagIds, bool numbered)
    : _opened(opened),
      _local(std::move(opened)),
      _versionFilters(std::move(versionFilters)),
      _usedTagIds(std::move(usedTagIds)),
      _numbered(numbered) {}

std::vector<std::string> LibraryFiltersSheetState::sortSegments() const {
    std::vector<std::string> segments;
    if (_numbered) segments.emplace_back("number");
    for (const char* field : {"title", "artist", "date"}) segments.emplace_back(field);
    return segments;
}

void LibraryFiltersSheetState::toggleKey(int pitchClass) {
    // erase returns the number of elements removed, so 0 means the key was not selected: {2, 7}
    // becomes {2} for 7 and {2, 4, 7} for 4.
    if (!_local.selectedKeys.erase(pitchClass)) _local.selectedKeys.insert(pitchClass);
}

bool LibraryFiltersSheetState::versionSectionShown() const {
    // With 0 or 1 filters offered, a selection alone keeps the section up, so an active filter
    // does not vanish from view.
    return _versionFilters.size() >= 2 || _local.selectedVersionFilter.has_value();
}

std::vector<Tag> LibraryFiltersSheetState::shownTags(const std::vector<Tag>& tagList) const {
    std::vector<Tag> shown;
    std::copy_if(tagList.begin(), tagList.end(), std::back_inserter(shown), [this](const Tag& tag) {
        // A selected tag that no song carries stays listed so that it can be deselected; after
        // that it drops out of the next result.
        return _usedTagIds.contains(tag.uuid) || _local.selectedTags.contains(tag.uuid);
    });
    return shown;
}

void LibraryFiltersSheetState::setTag(const std::string& uuid, bool selected) {
    if (selected) {
        _local.selectedTags.insert(uuid);
    } else {
        _local.selectedTags.erase(uuid);
    }
}

void LibraryFiltersSheetState::clearFilters() {
    _local.selectedKeys.clear();
    _local.selectedVersionFilter.reset();
    _local.selectedTags.clear();
}

std::optional<LibrarySortAndFilters> LibraryFiltersSheetState::changes() const {
    // The comparison is by content, so selecting a key and deselecting it again counts as no
    // change.
    if (_local == _opened) return std::nullopt;
    return _local;
}

std::array<std::string_view, 12> keyChipNames(ChordNotation notation, PreferredAccidentals accidentals) {
    // The number notations name their keys with letters.
    if (notation == ChordNotation::nashville || notation == ChordNotation::roman) notation = ChordNotation::angloSaxon;
    return accidentals == PreferredAccidentals::flat ? ChordTransposer::getFlatNotes(notation)
                                                      : ChordTransposer::getSharpNotes(notation);
}

}  // namespace bramet
