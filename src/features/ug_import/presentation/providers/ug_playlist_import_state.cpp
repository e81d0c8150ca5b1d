/*
 * Answers questions about an import state by counting over the chosen positions and their
 * statuses, and names the enum values as text. Nothing here changes the state.
 */
#include "features/ug_import/presentation/providers/ug_playlist_import_state.hpp"

#include <algorithm>

namespace bramet {

std::string toString(UgPlaylistImportPhase phase) {
    // Indexed by the enum's value, so the order must match the declaration: ready is 2 and gives
    // "UgPlaylistImportPhase.ready".
    static constexpr std::string_view kNames[] = {"loading", "loadFailed", "ready", "running", "interrupted", "done"};
    return "UgPlaylistImportPhase." + std::string(kNames[static_cast<int>(phase)]);
}

std::string toString(UgPlaylistItemStatus status) {
    static constexpr std::string_view kNames[] = {"waiting",   "importing",   "imported",
                                                  "inLibrary", "unsupported", "failed"};
    return "UgPlaylistItemStatus." + std::string(kNames[static_cast<int>(status)]);
}

// Counts over all entries, chosen or not.
int UgPlaylistImportState::count(UgPlaylistItemStatus status) const {
    return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
}

UgPlaylistItemStatus UgPlaylistImportState::statusAt(int position) const {
    // A position outside the list reads as unsupported, so pending() leaves it out.
    if (position < 0 || position >= static_cast<int>(statuses.size())) return UgPlaylistItemStatus::unsupported;
    return statuses[position];
}

std::vector<int> UgPlaylistImportState::pending() const {
    std::vector<int> out;
    for (int position : selected) {
        const auto status = statusAt(position);
        if (status == UgPlaylistItemStatus::waiting || status == UgPlaylistItemStatus::failed) out.push_back(position);
    }
    return out;
}

// A failed entry counts here and in pending() too: chosen entries imported, failed and waiting
// give 2 processed and 2 pending.
int UgPlaylistImportState::processed() const {
    int done = 0;
    for (int position : selected) {
        const auto status = statusAt(position);
        if (status != UgPlaylistItemStatus::waiting && status != UgPlaylistItemStatus::importing) ++done;
    }
    return done;
}

}  // namespace bramet
