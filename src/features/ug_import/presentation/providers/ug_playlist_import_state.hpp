#pragma once

// Where a playlist import stands: the playlist read from its link, one status
// per entry, the entries the user chose and the setlist the run collects the
// songs into. An immutable value, replaced on every change. Any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/ug_page_data.hpp"

namespace bramet {

enum class UgPlaylistImportPhase { loading, loadFailed, ready, running, interrupted, done };
enum class UgPlaylistItemStatus { waiting, importing, imported, inLibrary, unsupported, failed };

// "UgPlaylistImportPhase.ready", "UgPlaylistItemStatus.waiting" and so on.
std::string toString(UgPlaylistImportPhase phase);
std::string toString(UgPlaylistItemStatus status);

struct UgPlaylistImportState {
    UgPlaylistImportPhase phase = UgPlaylistImportPhase::loading;
    std::optional<UGPlaylist> playlist;
    std::vector<UgPlaylistItemStatus> statuses;
    std::set<int> selected;
    bool createSetlist = true;
    std::optional<std::string> setlistUuid;
    std::optional<UgImportFailure> failure;
    std::optional<int> failureStatusCode;

    int count(UgPlaylistItemStatus status) const;
    // The chosen positions, ascending, that a start or a resume imports:
    // still waiting, or failed before.
    std::vector<int> pending() const;
    // Chosen positions that have reached a result.
    int processed() const;
    UgPlaylistItemStatus statusAt(int position) const;

    bool operator==(const UgPlaylistImportState&) const = default;
};

}  // namespace bramet
