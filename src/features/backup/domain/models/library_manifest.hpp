#pragma once

// The library as it travels inside a backup archive (library.json): plain
// lists of entry records, detached from the database. Importers of other
// apps' backups build these records directly, so every entry is a plain
// aggregate. Immutable values; any thread.
//
// Times are DateTime values: most travel in UTC, but tombstones and custom
// chord shapes keep the zone they were held in, so the flag matters.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/songs/domain/models/listen_cue.hpp"

namespace bramet {

struct MediaLinkEntry {
    std::string kind;  // a ScoreMediaKind member name, not checked
    std::string url;   // for localAudio: a file path on the writing device
    std::optional<std::string> label;
    int position = 0;
    bool operator==(const MediaLinkEntry&) const = default;
};

// Media URL -> the cues of the version for that recording, in map order.
using ListenCueEntries = std::vector<std::pair<std::string, std::vector<ListenCue>>>;

struct SongEntry {
    std::string uuid;
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> coverArtPath;
    std::vector<std::string> tagIds;
    std::vector<MediaLinkEntry> mediaLinks;
    std::optional<std::string> collectionUuid;
    std::optional<std::string> bookletNumber;
    std::optional<std::string> rightsSociety;
    std::optional<std::string> ccli;
    DateTime createdAt;
    DateTime updatedAt;
    bool operator==(const SongEntry&) const = default;
};

struct ScoreEntry {
    std::string uuid;
    std::optional<std::string> songUuid;
    std::optional<std::string> versionLabel;
    std::optional<std::string> instrument;  // kept only for bass and ukulele
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> musicalKey;
    std::optional<int> bpm;
    std::optional<int> durationSec;
    std::optional<std::string> timeSignature;
    std::optional<std::string> notes;
    std::optional<std::string> sourceUrl;
    std::optional<std::string> coverArtPath;
    std::string contentType;  // "pdf", "text" or "unloaded"
    std::optional<std::string> pdfLocalPath;
    std::optional<std::string> pdfRemoteUrl;
    std::optional<std::string> textRawChordPro;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<DateTime> lastAccessedAt;
    std::vector<std::string> tagIds;
    std::vector<MediaLinkEntry> mediaLinks;
    ListenCueEntries listenCues;
    bool operator==(const ScoreEntry&) const = default;
};

struct TagEntry {
    std::string uuid;
    std::string name;
    int colorIndex = 0;
    bool operator==(const TagEntry&) const = default;
};

struct CollectionEntry {
    std::string uuid;
    std::optional<std::string> name;  // none: the default collection's default name
    bool numbered = false;
    int position = 0;
    DateTime createdAt;
    DateTime updatedAt;
    bool operator==(const CollectionEntry&) const = default;
};

struct TombstoneEntry {
    std::string kind;  // "score", "song", "setlist" or "collection"; not checked on read
    std::string uuid;
    DateTime deletedAt;  // in the zone it was held in
    bool operator==(const TombstoneEntry&) const = default;
};

struct CustomChordShapeEntry {
    std::string id;
    std::string chord;
    std::string instrument;
    std::string frets;
    std::string fingers;
    DateTime createdAt;  // in the zone it was held in
    bool operator==(const CustomChordShapeEntry&) const = default;
};

struct SetlistEntry {
    std::string uuid;
    std::string name;
    std::optional<std::string> description;
    std::optional<DateTime> date;
    std::optional<std::string> venue;
    std::vector<std::string> tags;  // names of the folders it is in
    std::optional<std::string> coverPath;
    bool isArchived = false;
    bool lyricsOnly = false;
    std::optional<std::string> collectionUuid;
    DateTime createdAt;
    DateTime updatedAt;
    // The object had a "venue" key: its venue (none included) replaces the local one.
    bool knowsVenue = true;
    bool operator==(const SetlistEntry&) const = default;
};

struct SetlistItemEntry {
    std::string setlistUuid;
    std::optional<std::string> scoreUuid;  // none for pauses and notes
    std::string kind = "song";
    std::optional<std::string> label;
    std::optional<int> durationSec;
    int sortOrder = 0;
    int transposition = 0;
    std::optional<int> capo;
    std::optional<double> autoscrollSpeed;
    std::optional<int> bpm;
    std::optional<std::string> notes;
    std::optional<double> fontSize;
    std::optional<bool> showChords;
    std::optional<bool> showChordDiagrams;
    std::optional<std::string> preferredAccidentals;
    std::optional<std::string> instrumentMode;
    std::optional<bool> fitToScreen;
    bool operator==(const SetlistItemEntry&) const = default;
};

struct FolderEntry {
    std::string name;
    std::string iconName = "folder";
    int sortOrder = 0;
    bool operator==(const FolderEntry&) const = default;
};

struct ScoreSettingsEntry {
    std::string scoreUuid;
    std::optional<double> fontSize;
    std::optional<int> transposeOffset;
    std::optional<bool> showChords;
    std::optional<std::string> preferredAccidentals;
    std::optional<std::string> chordNotation;  // "nashville", "roman" or "letters"
    std::optional<std::string> instrumentMode;
    std::optional<int> capo;
    std::optional<double> autoscrollSpeed;
    std::optional<int> bpm;
    std::optional<bool> showChordDiagrams;
    std::optional<bool> fitToScreen;
    std::optional<bool> pdfContinuous;
    std::optional<DateTime> updatedAt;
    // The entry carried the five keys from autoscrollSpeed on; an older
    // archive did not, and then the local values of those five stay.
    bool knowsExtendedFields = true;
    bool operator==(const ScoreSettingsEntry&) const = default;
};

struct PlaySessionEntry {
    std::string uuid;
    std::optional<std::string> scoreUuid;
    std::optional<std::string> deviceUuid;
    DateTime startedAt;
    std::string localDay;
    int localHour = 0;
    int durationSec = 0;
    bool usedAutoscroll = false;
    bool usedMetronome = false;
    std::string source = "viewer";
    std::optional<std::string> setlistUuid;
    bool operator==(const PlaySessionEntry&) const = default;
};

struct PlayDeviceEntry {
    std::string uuid;
    std::string name;
    DateTime lastSeenAt;
    bool operator==(const PlayDeviceEntry&) const = default;
};

struct LibraryManifest {
    std::vector<SongEntry> songs;
    std::vector<ScoreEntry> scores;
    std::vector<SetlistEntry> setlists;
    std::vector<SetlistItemEntry> setlistItems;
    std::vector<ScoreSettingsEntry> scoreSettings;
    std::vector<FolderEntry> folders;
    std::vector<TagEntry> tags;
    std::vector<PlaySessionEntry> playSessions;
    std::vector<PlayDeviceEntry> playDevices;
    std::vector<CustomChordShapeEntry> customChordShapes;
    std::vector<TombstoneEntry> tombstones;
    std::vector<CollectionEntry> collections;
    // Whether the archive speaks about collections at all; none: it does
    // when it carries some.
    std::optional<bool> collectionsKnown;

    bool knowsCollections() const { return collectionsKnown.value_or(!collections.empty()); }
    bool isEmpty() const { return scores.empty() && setlists.empty(); }
    bool operator==(const LibraryManifest&) const = default;
};

}  // namespace bramet
