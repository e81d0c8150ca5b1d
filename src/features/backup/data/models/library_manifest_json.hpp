#pragma once

// library.json and the conversions between the library's records and the
// entries of a backup archive, both ways. Pure functions; any thread.
//
// Writers emit keys in a fixed order (ordered_json); readers apply the
// strict, lenient and skip rules of each record: a strict failure throws
// backup_json::FormatError and makes the whole archive unreadable.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/backup/domain/models/app_settings_entry.hpp"
#include "features/backup/domain/models/library_manifest.hpp"
#include "features/collections/domain/collection.hpp"
#include "features/songs/domain/models/chord_diagram/custom_chord_shape.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/songs/domain/models/song.hpp"
#include "features/songs/domain/models/tag.hpp"
#include "features/settings/domain/app_settings.hpp"
#include "features/setlists/domain/setlist.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

// The local hour of an instant (play sessions without a usable hour).
int playLocalHourOf(const DateTime& instant);

// Pretty-printed with two spaces, the form of every JSON document of an archive.
std::string encodeBackupJson(const nlohmann::ordered_json& document);

class LibraryManifestJson {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static nlohmann::ordered_json toJson(const LibraryManifest& manifest);
    static LibraryManifest fromJson(const nlohmann::json& object);

    // Records -> entries (exports).
    static ScoreEntry scoreToEntry(const Score& score, const ListenCueEntries& cues);
    static SongEntry songToEntry(const Song& song);
    static TagEntry scoreTagToEntry(const Tag& tag);
    static CollectionEntry collectionToEntry(const Collection& collection);
    // `createdAt` of a shape is held as local time and written so.
    static CustomChordShapeEntry customChordShapeToEntry(const CustomChordShape& shape);
    static SetlistEntry setlistToEntry(const Setlist& setlist);
    static SetlistItemEntry itemToEntry(const SetlistItem& item, const std::string& setlistUuid);
    static FolderEntry tagToFolderEntry(const SetlistTag& tag);
    static ScoreSettingsEntry settingsToEntry(const ScoreSettings& settings);
    static PlaySessionEntry playSessionToEntry(const PlaySession& session);
    static PlayDeviceEntry playDeviceToEntry(const PlayDevice& device);
    static AppSettingsEntry appSettingsToEntry(const AppSettings& settings);

    // Entries -> records (restore).
    struct ScoreOptions {
        std::optional<std::string> uuid;        // none: the entry's
        bool keepVersionLabel = true;           // false: `versionLabel` below
        std::optional<std::string> versionLabel;
        bool keepSourceUrl = true;              // false: no source URL
        std::optional<TimePoint> createdAt;     // none: the entry's
        std::optional<TimePoint> updatedAt;
        std::optional<TimePoint> lastAccessedAt;
    };
    static Score entryToScore(const ScoreEntry& entry, const Song& song, const ScoreOptions& options);
    static Score entryToScore(const ScoreEntry& entry, const Song& song) { return entryToScore(entry, song, {}); }
    static ScoreContent contentOf(const ScoreEntry& entry);
    static ScoreSettings entryToScoreSettings(const ScoreSettingsEntry& entry, TimePoint now);
    static AppSettings entryToAppSettings(const AppSettingsEntry& entry, const AppSettings& current, DateTime now);
    static PlaySession entryToPlaySession(const PlaySessionEntry& entry);
    static PlayDevice entryToPlayDevice(const PlayDeviceEntry& entry);

    // The song a version entry belongs to.
    static std::string songUuidOf(const ScoreEntry& entry);
    static Song songOf(const ScoreEntry& entry, const SongEntry* songEntry, const std::string& songUuid,
                       const std::map<std::string, std::string>& tagUuidMap = {});
    static std::vector<ScoreMediaLink> entryMediaLinks(const std::vector<MediaLinkEntry>& links);
    static std::vector<std::string> resolveTagIds(const std::vector<std::string>& ids,
                                                  const std::map<std::string, std::string>& tagUuidMap);

    // Tolerant readers of member names: absent text gives none (or the
    // first member where the enumeration has no "none"), a foreign name the
    // listed default.
    static AppThemeMode parseThemeMode(const std::optional<std::string>& text);
    static AppContrastMode parseContrastMode(const std::optional<std::string>& text);
    static AppFontFamily parseFontFamily(const std::optional<std::string>& text);
    static std::optional<ChordNotation> parseChordNotation(const std::optional<std::string>& text);
    static std::optional<InstrumentMode> parseInstrumentMode(const std::optional<std::string>& text);
    static std::optional<PreferredAccidentals> parseAccidentals(const std::optional<std::string>& text);
};

// library.json written entry by entry, as a large library is read, in the
// very bytes encodeBackupJson(LibraryManifestJson::toJson(...)) gives for the
// same entries: nothing of the document is held but the entry at hand. The
// lists go out in the document's order (songs, scores, setlists,
// setlistItems, scoreSettings, folders, tags, tombstones, playSessions,
// playDevices, customChordShapes, collections); an entry of a list before the
// current one throws std::logic_error. Lists without entries are written
// empty, but for the two written only when they have some.
class LibraryJsonStream {
public:
    using Sink = std::function<void(std::string_view)>;
    explicit LibraryJsonStream(Sink sink);

    void song(const SongEntry& entry);
    void score(const ScoreEntry& entry);
    void setlist(const SetlistEntry& entry);
    void setlistItem(const SetlistItemEntry& entry);
    void scoreSettings(const ScoreSettingsEntry& entry);
    void folder(const FolderEntry& entry);
    void tag(const TagEntry& entry);
    void tombstone(const TombstoneEntry& entry);
    void playSession(const PlaySessionEntry& entry);
    void playDevice(const PlayDeviceEntry& entry);
    void customChordShape(const CustomChordShapeEntry& entry);
    void collection(const CollectionEntry& entry);
    // Closes the document; nothing may follow.
    void finish();

private:
    void open(int list);
    void closeCurrent();
    void moveTo(int list);
    void entry(int list, const nlohmann::ordered_json& value);

    Sink _sink;
    std::string _buffer;
    int _current = -1;  // the open list
    int _last = -1;     // the furthest list reached
    int _opened = 0;
    std::size_t _entries = 0;
    bool _finished = false;
};

// Time conversions between the library's records and the entries.
DateTime utcDateTimeOf(std::chrono::system_clock::time_point time);
DateTime localDateTimeOf(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point timePointOf(const DateTime& time);

}  // namespace bramet
