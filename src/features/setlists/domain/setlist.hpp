#pragma once

// A setlist and its entries as the importers and the setlist screens read
// them. Immutable values; any thread.

#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"

namespace bramet {

struct Setlist {
    std::string uuid;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> venue;
    bool isArchived = false;
    bool lyricsOnly = false;
    std::optional<std::string> coverPath;
    std::optional<std::string> collectionUuid;
    std::vector<std::string> tags;  // folder names
    DateTime createdAt{};
    DateTime updatedAt{};
    bool operator==(const Setlist&) const = default;
};

enum class SetlistItemKind { song, pause, note };

struct SetlistItem {
    std::string uuid;
    std::string setlistUuid;
    std::string scoreUuid;  // empty for breaks and notes, and for a song whose version is gone
    int sortOrder = 0;
    SetlistItemKind kind = SetlistItemKind::song;
    std::optional<std::string> label;
    std::optional<int> durationSec;
    // The entry's own reading of its song: semitones, capo fret and the stage
    // note shown above the song in live mode. None: the song's own.
    std::optional<int> transposition;
    std::optional<int> capo;
    std::optional<std::string> notes;
    bool operator==(const SetlistItem&) const = default;
};

}  // namespace bramet
