#pragma once

// The three records of setlists: a setlist, one of its entries (a song, a
// break or a stage note) and a setlist folder. Built by the setlist
// repository from rows and by copying; carried by screens, live mode,
// backups, printing and imports. Immutable values; any thread.
//
//     auto renamed = setlist.copyWith({.name = "Gig", .description = std::nullopt});
//
// In copy-with an omitted member keeps the old value; for an optional field
// an explicit none clears it, for a required field none keeps it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/domain/date_time.hpp"
#include "core/utils/enum_names.hpp"
#include "core/utils/given.hpp"
#include "features/songs/domain/models/score.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

enum class SetlistItemKind { song, pause, note };

template <>
struct EnumNames<SetlistItemKind> {
    static constexpr std::string_view typeName = "SetlistItemKind";
    static constexpr std::array<std::string_view, 3> names{"song", "pause", "note"};
    static constexpr SetlistItemKind fallback = SetlistItemKind::note;
};

// The stored kind, read tolerantly: "" and "song" are a song, "pause" a
// break, every other text a stage note.
SetlistItemKind setlistItemKindFromStorage(std::string_view stored);

struct Setlist {
    std::string uuid;
    std::string name;
    std::optional<std::string> description;
    std::optional<DateTime> date;
    std::optional<std::string> venue;
    bool isArchived = false;
    bool lyricsOnly = false;
    std::vector<std::string> tags;  // names of the folders holding it, in link order
    std::optional<std::string> coverPath;
    std::optional<std::string> collectionUuid;  // none: the default collection
    DateTime createdAt{};
    DateTime updatedAt{};

    struct Changes {
        Given<std::string> uuid;
        Given<std::string> name;
        Given<std::optional<std::string>> description;
        Given<std::optional<DateTime>> date;
        Given<std::optional<std::string>> venue;
        Given<bool> isArchived;
        Given<bool> lyricsOnly;
        Given<std::vector<std::string>> tags;
        Given<std::optional<std::string>> coverPath;
        Given<std::optional<std::string>> collectionUuid;
        Given<DateTime> createdAt;
        Given<DateTime> updatedAt;
    };

    Setlist copyWith(const Changes& changes) const;
    std::string toString() const;
    // Written only (nothing reads it back); times in UTC.
    nlohmann::json toJson() const;
    std::size_t hash() const;
    bool operator==(const Setlist&) const = default;
};

struct SetlistItem {
    std::string uuid;
    std::string setlistUuid;
    // None for breaks and notes; the empty text for a song read without its version.
    std::optional<std::string> scoreUuid;
    int sortOrder = 0;
    // The entry's own settings; none: the version's own over the app defaults.
    std::optional<int> transposition;
    std::optional<int> capo;
    std::optional<double> autoscrollSpeed;
    std::optional<int> bpm;
    std::optional<std::string> notes;  // the stage note of a song entry
    std::optional<double> fontSize;
    std::optional<bool> showChords;
    std::optional<bool> showChordDiagrams;
    std::optional<PreferredAccidentals> preferredAccidentals;
    std::optional<InstrumentMode> instrumentMode;
    std::optional<bool> fitToScreen;
    SetlistItemKind kind = SetlistItemKind::song;
    std::optional<std::string> label;
    // Seconds: for a song it replaces the version's own; for a break its length.
    std::optional<int> durationSec;
    // The version a song entry plays, joined on read; never stored in the entry's row.
    std::optional<Score> score;

    struct Changes {
        Given<std::string> uuid;
        Given<std::string> setlistUuid;
        Given<std::optional<std::string>> scoreUuid;
        Given<int> sortOrder;
        Given<std::optional<int>> transposition;
        Given<std::optional<int>> capo;
        Given<std::optional<double>> autoscrollSpeed;
        Given<std::optional<int>> bpm;
        Given<std::optional<std::string>> notes;
        Given<std::optional<double>> fontSize;
        Given<std::optional<bool>> showChords;
        Given<std::optional<bool>> showChordDiagrams;
        Given<std::optional<PreferredAccidentals>> preferredAccidentals;
        Given<std::optional<InstrumentMode>> instrumentMode;
        Given<std::optional<bool>> fitToScreen;
        Given<SetlistItemKind> kind;
        Given<std::optional<std::string>> label;
        Given<std::optional<int>> durationSec;
        Given<std::optional<Score>> score;
    };

    SetlistItem copyWith(const Changes& changes) const;
    std::string toString() const;
    nlohmann::json toJson() const;
    std::size_t hash() const;
    bool operator==(const SetlistItem&) const = default;
};

// A setlist folder. Deleted folders are never read into records.
struct SetlistTag {
    std::string uuid;
    std::string name;  // unique among live folders; setlists refer to it
    int sortOrder = 0;
    std::string iconName = "folder";
    DateTime createdAt{};

    std::string toString() const;
    nlohmann::json toJson() const;
    std::size_t hash() const;
    bool operator==(const SetlistTag&) const = default;
};

}  // namespace bramet
