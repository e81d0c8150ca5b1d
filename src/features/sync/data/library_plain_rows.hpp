#pragma once

// How the library's table rows become plain rows of sync, shared by the full
// read and the partial read so that both build every row alike: the columns
// each read selects (by place), the records kept between reads, and one
// builder per kind. Field names and value forms are those of the sync
// schema; times go through isoOf, enumerations by member name, files and
// texts as blob keys. Database worker only (RowViews).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/data/database/row_view.hpp"
#include "core/domain/score_enums.hpp"
#include "features/sync/data/library_blob_keys.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/row_id.hpp"

namespace bramet::library_rows {

// Row id to uuid, the uuid as a JSON text that the rows naming it share.
// A full read looks up tens of thousands of ids, and row ids are mostly
// small and dense: those sit in a table indexed by id, the rare far ones in
// a hash map. The first uuid given for an id stays, as a map's emplace.
class IdUuids {
public:
    using Entry = std::pair<std::int64_t, JsonValue>;

    // The entry of `id`, or end().
    const Entry* find(std::int64_t id) const {
        if (id >= 0 && static_cast<std::uint64_t>(id) < _dense.size()) {
            const Entry& slot = _dense[static_cast<std::size_t>(id)];
            return slot.first == id ? &slot : nullptr;
        }
        if (_sparse.empty()) return nullptr;
        auto it = _sparse.find(id);
        return it == _sparse.end() ? nullptr : &it->second;
    }
    const Entry* end() const { return nullptr; }
    bool contains(std::int64_t id) const { return find(id) != nullptr; }
    void emplace(std::int64_t id, JsonValue uuid);
    // Every entry, in no particular order.
    template <typename F>
    void forEach(F&& visit) const {
        for (const Entry& slot : _dense) {
            if (slot.first != kIdUuidsAbsent) visit(slot.first, slot.second);
        }
        for (const auto& [id, entry] : _sparse) visit(entry.first, entry.second);
    }

private:
    static constexpr std::int64_t kIdUuidsAbsent = -1;
    std::vector<Entry> _dense;  // slot i holds id i, or kIdUuidsAbsent
    std::unordered_map<std::int64_t, Entry> _sparse;
    std::size_t _count = 0;
};

// The JSON values of one read's short optional texts and times. Most such
// columns repeat a few texts (keys, labels, kinds, an import's creation
// time) across thousands of rows: each distinct stored text becomes one
// value the rows share, so a row costs neither an allocation nor a time
// parse per field. A value is immutable, so sharing it changes nothing a
// reader sees. Keyed by the stored bytes: a time is parsed and written
// once, the first time its text is met, through the checked read.
class PlainTexts {
public:
    // The column as a JSON text (numbers in their SQL text form), null for NULL.
    JsonValue text(const RowView& row, int i);
    // The column as the canonical UTC time text (isoOf), null for NULL.
    JsonValue time(const RowView& row, int i, std::string_view table, std::string_view column);
    // A text not read from a row (an enumeration's member name).
    JsonValue text(std::string_view text);

private:
    static constexpr std::size_t kLongestShared = 40;
    static constexpr std::size_t kSlots = 1024;
    struct Slot {
        std::string stored;
        JsonValue value;
        bool used = false;
    };
    static std::size_t slotOf(std::string_view stored);
    std::vector<Slot> _texts = std::vector<Slot>(kSlots);
    std::vector<Slot> _times = std::vector<Slot>(kSlots);
};

// SELECT lists, each read by the builder of its kind.
inline constexpr std::string_view kCollectionColumns =
    "SELECT id, uuid, name, numbered, position, created_at, deleted_at FROM collections";
inline constexpr std::string_view kSongColumns =
    "SELECT id, uuid, title, artist, collection_id, booklet_number, rights_society, ccli, cover_art_path, "
    "created_at FROM songs";
inline constexpr std::string_view kTagColumns = "SELECT id, uuid, name, color_index FROM tags";
inline constexpr std::string_view kSettingsColumns =
    "SELECT score_id, transpose_offset, capo, bpm, preferred_accidentals, chord_notation FROM score_settings";
inline constexpr std::string_view kScoreColumns =
    "SELECT id, uuid, song_id, version_label, musical_key, bpm, content_type, source_url, pdf_remote_url, "
    "instrument, duration_sec, time_signature, notes, created_at, pdf_local_path, text_raw_chord_pro FROM scores";
inline constexpr std::string_view kSongTagColumns = "SELECT song_id, tag_id FROM song_tags";
inline constexpr std::string_view kMediaColumns =
    "SELECT id, song_id, kind, url, label, position, created_at FROM song_media_links";
inline constexpr std::string_view kFolderColumns =
    "SELECT id, uuid, name, sort_order, icon_name, created_at FROM setlist_tags";
inline constexpr std::string_view kSetlistColumns =
    "SELECT id, uuid, name, description, date, is_archived, venue, lyrics_only, cover_path, collection_id, "
    "created_at FROM setlists";
inline constexpr std::string_view kItemColumns =
    "SELECT id, uuid, setlist_id, score_id, sort_order, kind, label, duration_sec, transposition, capo, bpm, "
    "notes, preferred_accidentals FROM setlist_items";
inline constexpr std::string_view kFolderLinkColumns = "SELECT setlist_id, tag_id FROM setlist_tag_links";

// Column places shared by the reads.
inline constexpr int kIdColumn = 0;
inline constexpr int kUuidColumn = 1;
inline constexpr int kCollectionDeletedColumn = 6;
inline constexpr int kSongCollectionColumn = 4;
inline constexpr int kScoreSongColumn = 2;
inline constexpr int kLinkParentColumn = 0;
inline constexpr int kLinkTagColumn = 1;

// The text as a JSON value, equal to JsonValue(std::string(text)) but built
// straight from the view (one allocation) when the text is valid already.
JsonValue plainTextValue(std::string_view text);

// The upper bound of the rows a whole read makes: every row of the eleven
// tables, deleted ones included; sizes the read's map once.
std::size_t plainRowsUpperBound(DatabaseSession& session);

// The blob key of a file path; none for no path, without asking the store.
std::optional<std::string> hashOfPath(LibraryBlobKeys& blobs, const std::optional<std::string>& path);

PlainRow collectionRow(const RowView& row, PlainTexts& texts);
PlainRow tagRow(const RowView& row);
PlainRow folderRow(const RowView& row, PlainTexts& texts);

// The synced columns of a version's settings row.
struct ScoreSettingsValues {
    std::optional<std::int64_t> transposeOffset;
    std::optional<std::int64_t> capo;
    std::optional<std::int64_t> bpm;
    std::optional<std::string> preferredAccidentals;
    std::optional<std::string> chordNotation;
};
using SettingsByScore = std::unordered_map<std::int64_t, ScoreSettingsValues>;
// The same for a whole read: sorted by score id, looked up by halving
// (thousands of rows, no node of their own).
class SortedScoreSettings {
public:
    void add(std::pair<std::int64_t, ScoreSettingsValues> entry) { _entries.push_back(std::move(entry)); }
    // Sorts what was added; the first row of a repeated id stays, as a map's insert.
    void seal();
    const ScoreSettingsValues* find(std::int64_t scoreId) const;

private:
    std::vector<std::pair<std::int64_t, ScoreSettingsValues>> _entries;
};
// (score id, values) of a kSettingsColumns row.
std::pair<std::int64_t, ScoreSettingsValues> settingsOf(const RowView& row);

// Records hold their fields' values as the rows will (null for none), the
// texts that name files or make ids as texts.
struct SongRecord {
    std::int64_t id;
    std::string uuid;
    JsonValue title;
    JsonValue artist;
    std::int64_t collectionId;
    JsonValue bookletNumber;
    JsonValue rightsSociety;
    JsonValue ccli;
    std::optional<std::string> coverPath;
    JsonValue createdAt;
};
SongRecord songRecordOf(const RowView& row, PlainTexts& texts);
// Builders take their record's values; the uuid stays for the caller.
PlainRow songRow(SongRecord&& song, const IdUuids& collections, LibraryBlobKeys& blobs);

struct ScoreRecord {
    std::int64_t id;
    std::string uuid;
    std::int64_t songId;
    JsonValue versionLabel;
    JsonValue musicalKey;
    std::optional<std::int64_t> bpm;
    ScoreContentType contentType;
    JsonValue contentTypeName;
    JsonValue sourceUrl;
    JsonValue pdfRemoteUrl;
    JsonValue instrument;
    std::optional<std::int64_t> durationSec;
    JsonValue timeSignature;
    JsonValue notes;
    JsonValue createdAt;
    std::optional<std::string> pdfLocalPath;
    // The ChordPro text in place: valid while the read's row is, unless the
    // caller points it at a copy of its own.
    std::optional<std::string_view> text;
};
ScoreRecord scoreRecordOf(const RowView& row, PlainTexts& texts);
// A version with its settings row (or none) and its content key.
PlainRow scoreRow(ScoreRecord&& score, const JsonValue& songUuid, const ScoreSettingsValues* settings,
                  LibraryBlobKeys& blobs);

// The ids of a link table row (song_tags, setlist_tag_links).
struct LinkPair {
    std::int64_t parentId;
    std::int64_t tagId;
};
LinkPair linkPairOf(const RowView& row, std::string_view table, std::string_view parentColumn);
PlainRow songTagRow(const JsonValue& songUuid, const JsonValue& tagUuid);
PlainRow folderLinkRow(const JsonValue& setlistUuid, const JsonValue& folderUuid);

struct MediaRecord {
    std::int64_t id;
    std::int64_t songId;
    bool localAudio;
    std::string kind;
    std::string url;
    JsonValue label;
    std::int64_t position;
    JsonValue createdAt;
};
MediaRecord mediaRecordOf(const RowView& row, PlainTexts& texts);
// Over records in ascending id order: a link of a song in `songs`, not to
// local audio, and the first of its uuid (the lowest id) gives a row.
void mediaRows(std::vector<MediaRecord>& byId, const IdUuids& songs,
               const std::function<void(RowId, PlainRow)>& onRow);

struct SetlistRecord {
    std::int64_t id;
    std::string uuid;
    JsonValue name;
    JsonValue description;
    JsonValue date;
    bool isArchived;
    JsonValue venue;
    bool lyricsOnly;
    std::optional<std::string> coverPath;
    std::int64_t collectionId;
    JsonValue createdAt;
};
SetlistRecord setlistRecordOf(const RowView& row, PlainTexts& texts);
PlainRow setlistRow(SetlistRecord&& setlist, const IdUuids& collections, std::vector<JsonValue> items,
                    LibraryBlobKeys& blobs);

struct ItemRecord {
    std::int64_t id;
    std::string uuid;
    std::int64_t setlistId;
    std::optional<std::int64_t> scoreId;
    std::int64_t sortOrder;
    std::string kind;
    JsonValue label;
    std::optional<std::int64_t> durationSec;
    std::optional<std::int64_t> transposition;
    std::optional<std::int64_t> capo;
    std::optional<std::int64_t> bpm;
    JsonValue notes;
    JsonValue preferredAccidentals;
};
ItemRecord itemRecordOf(const RowView& row, PlainTexts& texts);
// Walks the items by sort order, ties by id, and makes a row of each whose
// setlist is in `setlists` and whose version, when it names one, is in
// `scores`; a song item without a version is left out. Rows come in that
// order with the id of their setlist.
void itemRows(std::vector<ItemRecord>& items, const IdUuids& setlists, const IdUuids& scores,
              const std::function<void(std::int64_t setlistId, RowId, PlainRow)>& onRow);

}  // namespace bramet::library_rows
