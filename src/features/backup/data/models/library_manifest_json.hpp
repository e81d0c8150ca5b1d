#pragma once

// library.json and the conversions between the library's records and the
// entries of a backup archive, both ways. Pure functions; any thread.
//
// Writers emit keys in a fixed order (ordered_json); readers apply the
// strict, lenient and skip rules of each record: a strict failure throws
// backup_json::FormatError and makes the whole archive unreadable.

#include <chrono>
#include <map>
#include <optional>
#include <string>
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

// Time conversions between the library's records and the entries.
DateTime utcDateTimeOf(std::chrono::system_clock::time_point time);
DateTime localDateTimeOf(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point timePointOf(const DateTime& time);

}  // namespace bramet
