/*
 * Turns library table rows into the plain rows that sync works with, replacing local integer ids
 * by uuids and file paths by blob keys. Collections, tags and folders go straight from the
 * database row to the plain row. Songs, scores, media links, setlists and items are read into
 * records first, because their references resolve only through id-to-uuid maps. Those maps must
 * therefore be filled, and the score settings sealed, before the row builders run. The builders
 * move values out of the records, so a record serves for one row only. One text cache can be
 * passed through all the readers.
 */
#include "features/sync/data/library_plain_rows.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/data/database/app_database.hpp"
#include "core/data/database/enum_storage_codec.hpp"
#include "core/domain/score_enums.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet::library_rows {

namespace {

// Every device writes the default collection's creation as the epoch: the
// row is made on each device at its own first start, so the stored time
// differs from device to device and would otherwise never settle.
constexpr std::string_view kPlainRowsEpoch = "1970-01-01T00:00:00.000Z";

using Field = PlainRow::Field;

// An absent value becomes JSON null, which keeps it distinct from an empty string. This overload
// empties its argument.
JsonValue plainText(std::optional<std::string>&& text) {
    if (!text) return nullptr;
    return JsonValue(std::move(*text));
}

// Copies instead of moving, for values that are only borrowed, such as the settings scoreRow
// receives through a const pointer.
JsonValue plainText(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return JsonValue(*text);
}

// The column is picked by position alone, so `i` must match the order of the caller's SELECT. The
// table and column names are labels that go along with the checked read.
JsonValue plainInt(const RowView& row, int i, std::string_view table, std::string_view column) {
    auto value = row.optional<std::int64_t>(i, table, column);
    if (!value) return nullptr;
    return JsonValue(*value);
}

JsonValue plainInt(const std::optional<std::int64_t>& value) {
    if (!value) return nullptr;
    return JsonValue(*value);
}

// Any non-zero number counts as true, so 2 and 1 give the same plain row.
bool plainBool(const RowView& row, int i, std::string_view table, std::string_view column) {
    return row.required<std::int64_t>(i, table, column) != 0;
}

// Copies the text out of the row, so the result can be kept in a record after the row itself is
// gone.
std::optional<std::string> plainOptionalText(const RowView& row, int i) {
    auto view = row.textView(i);
    if (!view) return std::nullopt;
    return std::string(*view);
}

// An id without a known uuid gives null and the row is still built. That differs from mediaRows
// and itemRows, which drop a row whose parent is unknown.
JsonValue plainUuidOf(const IdUuids& uuids, std::int64_t id) {
    auto it = uuids.find(id);
    if (it == uuids.end()) return nullptr;
    return it->second;
}

JsonValue plainKey(std::optional<std::string>&& key) { return plainText(std::move(key)); }

// A NOT NULL text column as a value, read the checked way.
JsonValue plainRequiredText(const RowView& row, int i, std::string_view table, std::string_view column) {
    return JsonValue(row.required<std::string>(i, table, column));
}

}  // namespace

// Text that passes isSyncText takes the trusted route into the value; everything else goes through
// the ordinary constructor. The check has to come first, since trustedText is told to rely on it.
JsonValue plainTextValue(std::string_view text) {
    if (synctext::isSyncText(text)) return JsonValue::trustedText(text);
    return JsonValue(std::string(text));
}

// An upper bound, not the exact number: mediaRows and itemRows leave some stored rows out. The
// score_settings table is not counted because its values become fields of score rows, not rows of
// their own.
std::size_t plainRowsUpperBound(DatabaseSession& session) {
    std::int64_t rows = 0;
    session.forEachRow(
        "SELECT (SELECT count(*) FROM collections) + (SELECT count(*) FROM songs) + (SELECT count(*) FROM tags) + "
        "(SELECT count(*) FROM scores) + (SELECT count(*) FROM song_tags) + (SELECT count(*) FROM song_media_links) + "
        "(SELECT count(*) FROM setlist_tags) + (SELECT count(*) FROM setlists) + "
        "(SELECT count(*) FROM setlist_items) + (SELECT count(*) FROM setlist_tag_links)",
        {}, [&](const RowView& row) { rows = row.required<std::int64_t>(0, "library", "rows"); });
    // Clamped before the cast, as a negative number would turn into a huge unsigned size.
    return static_cast<std::size_t>(std::max<std::int64_t>(rows, 0));
}

// Must run after the last entry is added and before the first find, whose binary search needs
// sorted entries. The sort is stable, so entries with the same score id keep the order they were
// added in.
void SortedScoreSettings::seal() {
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Returns null when the score has no settings. With duplicate ids, lower_bound stops at the first,
// so the entry added earliest wins. The pointer leads into the entries and holds only while they
// stay unchanged.
const ScoreSettingsValues* SortedScoreSettings::find(std::int64_t scoreId) const {
    auto it = std::lower_bound(_entries.begin(), _entries.end(), scoreId,
                               [](const auto& entry, std::int64_t id) { return entry.first < id; });
    return it != _entries.end() && it->first == scoreId ? &it->second : nullptr;
}

// Maps a text to one fixed slot of a cache. Different texts may share a slot, so callers must
// compare the stored text before using the value.
std::size_t PlainTexts::slotOf(std::string_view stored) {
    // FNV-1a: the texts are short, a slot is a guess that the compare checks.
    std::uint32_t h = 2166136261u;
    // The cast to unsigned char keeps bytes above 127 from being sign-extended, which would make
    // the hash depend on whether char is signed. The unsigned multiplication wraps by design.
    for (const char c : stored) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // The shift folds high bits into the low ones that the mask keeps. The mask covers all slots
    // only if kSlots is a power of two.
    return (h ^ (h >> 15)) & (kSlots - 1);
}

// A cache with one entry per slot: a text that repeats gets the value built before, and a
// different text landing on the same slot replaces it. Nothing is chained, so memory stays bounded
// however many texts pass through.
JsonValue PlainTexts::text(std::string_view text) {
    // Long texts bypass the cache, so they neither take up its memory nor push out short ones.
    if (text.size() > kLongestShared) return plainTextValue(text);
    Slot& slot = _texts[slotOf(text)];
    // The flag is needed besides the compare, because an unused slot's empty stored text would
    // match an empty input although no value has been built.
    if (!slot.used || slot.stored != text) {
        slot.stored.assign(text);
        slot.value = plainTextValue(text);
        slot.used = true;
    }
    return slot.value;
}

JsonValue PlainTexts::text(const RowView& row, int i) {
    const auto view = row.textView(i);
    if (!view) return nullptr;
    return text(*view);
}

// Caches the ISO form under the stored text, so a repeated time is parsed and formatted once. It
// uses its own slots, apart from those of text(), because the same stored text can give a
// different value when read as a time.
JsonValue PlainTexts::time(const RowView& row, int i, std::string_view table, std::string_view column) {
    const auto view = row.textView(i);
    if (!view) return nullptr;
    // Dereferencing the optional relies on the null check above: this runs only for a column that
    // holds text.
    const auto checked = [&] { return JsonValue(isoOf(*row.optional<DateTime>(i, table, column))); };
    if (view->size() > kLongestShared) return checked();
    Slot& slot = _times[slotOf(*view)];
    if (!slot.used || slot.stored != *view) {
        // Through the checked read first: a text that is no time fails here
        // and is never kept.
        JsonValue value = checked();
        slot.stored.assign(*view);
        slot.value = std::move(value);
        slot.used = true;
    }
    return slot.value;
}

// Keeps the first uuid given for an id; later calls with the same id change nothing and do not
// raise the count. Small ids index straight into a table, while negative or very large ones go to
// a map, so that one huge id cannot force a huge table.
void IdUuids::emplace(std::int64_t id, JsonValue uuid) {
    if (find(id) != nullptr) return;
    // The table may grow to a few times the entries it holds (and a floor
    // for small reads); ids beyond that go to the map.
    const auto limit = static_cast<std::uint64_t>(std::max<std::size_t>(4096, 4 * (_count + 1)));
    // With no entries the limit is 4096, so id 5000 goes to the map. With 2000 entries it is 8004,
    // and a new id 5000 goes into the table. An entry already in the map is not moved when the
    // limit grows.
    if (id >= 0 && static_cast<std::uint64_t>(id) < limit) {
        const auto at = static_cast<std::size_t>(id);
        if (at >= _dense.size()) {
            // Grows by doubling, so that rising ids do not cause a resize each time. For id 100
            // and an empty table, the size starts at 64 and doubles once to 128.
            std::size_t size = std::max<std::size_t>(_dense.size() * 2, 64);
            while (size <= at) size *= 2;
            // Gaps are filled with the absent marker in place of an id, so an untouched place is
            // not mistaken for a stored entry.
            _dense.resize(size, Entry(kIdUuidsAbsent, JsonValue()));
        }
        _dense[at] = Entry(id, std::move(uuid));
    } else {
        _sparse.emplace(id, Entry(id, std::move(uuid)));
    }
    ++_count;
}

// No path means no key, and the blob keys are not consulted at all.
std::optional<std::string> hashOfPath(LibraryBlobKeys& blobs, const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    return blobs.keyOfFile(*path);
}

// The default collection is recognised by its uuid, and its stored creation time is then not even
// read. A null uuid counts as an ordinary collection.
PlainRow collectionRow(const RowView& row, PlainTexts& texts) {
    const auto uuid = row.textView(kUuidColumn);
    JsonValue created = uuid && *uuid == AppDatabase::kDefaultCollectionUuid
                            ? JsonValue(kPlainRowsEpoch)
                            : texts.time(row, 5, "collections", "created_at");
    std::vector<Field> fields;
    fields.reserve(4);
    fields.emplace_back("name", texts.text(row, 2));
    fields.emplace_back("numbered", JsonValue(plainBool(row, 3, "collections", "numbered")));
    fields.emplace_back("position", plainInt(row, 4, "collections", "position"));
    fields.emplace_back("createdAt", std::move(created));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

// Keeps the collection as a local id and the cover as a path; songRow later resolves both. The
// texts are owned by the record, so it can wait until the collections have been read.
SongRecord songRecordOf(const RowView& row, PlainTexts& texts) {
    constexpr std::string_view table = "songs";
    return SongRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .uuid = row.required<std::string>(1, table, "uuid"),
        .title = plainRequiredText(row, 2, table, "title"),
        .artist = texts.text(row, 3),
        .collectionId = row.required<std::int64_t>(4, table, "collection_id"),
        .bookletNumber = texts.text(row, 5),
        .rightsSociety = texts.text(row, 6),
        .ccli = texts.text(row, 7),
        .coverPath = plainOptionalText(row, 8),
        .createdAt = texts.time(row, 9, table, "created_at"),
    };
}

// The cover travels as a blob key, never as the path, which means something only on this device. A
// song without a cover path gets null there.
PlainRow songRow(SongRecord&& song, const IdUuids& collections, LibraryBlobKeys& blobs) {
    std::vector<Field> fields;
    fields.reserve(8);
    fields.emplace_back("title", std::move(song.title));
    fields.emplace_back("artist", std::move(song.artist));
    fields.emplace_back("collection", plainUuidOf(collections, song.collectionId));
    fields.emplace_back("bookletNumber", std::move(song.bookletNumber));
    fields.emplace_back("rightsSociety", std::move(song.rightsSociety));
    fields.emplace_back("ccli", std::move(song.ccli));
    fields.emplace_back("cover", plainKey(hashOfPath(blobs, song.coverPath)));
    fields.emplace_back("createdAt", std::move(song.createdAt));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

PlainRow tagRow(const RowView& row) {
    std::vector<Field> fields;
    fields.reserve(2);
    const auto name = row.textView(2);
    fields.emplace_back("name", name ? plainTextValue(*name) : JsonValue());
    fields.emplace_back("colorIndex", plainInt(row, 3, "tags", "color_index"));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

PlainRow folderRow(const RowView& row, PlainTexts& texts) {
    std::vector<Field> fields;
    fields.reserve(4);
    fields.emplace_back("name", texts.text(row, 2));
    fields.emplace_back("sortOrder", plainInt(row, 3, "setlist_tags", "sort_order"));
    fields.emplace_back("iconName", texts.text(row, 4));
    fields.emplace_back("createdAt", texts.time(row, 5, "setlist_tags", "created_at"));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

// The score id comes first in the pair because SortedScoreSettings sorts and searches by it. The
// texts are copied, since the settings are kept until the scores are read.
std::pair<std::int64_t, ScoreSettingsValues> settingsOf(const RowView& row) {
    constexpr std::string_view table = "score_settings";
    return {row.required<std::int64_t>(0, table, "score_id"),
            ScoreSettingsValues{
                .transposeOffset = row.optional<std::int64_t>(1, table, "transpose_offset"),
                .capo = row.optional<std::int64_t>(2, table, "capo"),
                .bpm = row.optional<std::int64_t>(3, table, "bpm"),
                .preferredAccidentals = plainOptionalText(row, 4),
                .chordNotation = plainOptionalText(row, 5),
            }};
}

// The content type name comes from the enum member, not from the stored text, so the plain row
// does not depend on how the database spells it.
ScoreRecord scoreRecordOf(const RowView& row, PlainTexts& texts) {
    constexpr std::string_view table = "scores";
    const auto contentType = row.requiredEnum<ScoreContentType>(6, table, "content_type");
    return ScoreRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .uuid = row.required<std::string>(1, table, "uuid"),
        .songId = row.required<std::int64_t>(2, table, "song_id"),
        .versionLabel = texts.text(row, 3),
        .musicalKey = texts.text(row, 4),
        .bpm = row.optional<std::int64_t>(5, table, "bpm"),
        .contentType = contentType,
        .contentTypeName = texts.text(enumName(contentType)),
        .sourceUrl = texts.text(row, 7),
        .pdfRemoteUrl = texts.text(row, 8),
        .instrument = texts.text(row, 9),
        .durationSec = row.optional<std::int64_t>(10, table, "duration_sec"),
        .timeSignature = texts.text(row, 11),
        .notes = texts.text(row, 12),
        .createdAt = texts.time(row, 13, table, "created_at"),
        .pdfLocalPath = plainOptionalText(row, 14),
        .text = row.textView(15),
    };
}

// Joins a score with its settings. A null `settings` gives null in the last five fields, exactly
// as a settings row whose columns are all null would, so the two cases look the same to sync. The
// score's own tempo is "bpm"; the one from the settings is "playBpm".
PlainRow scoreRow(ScoreRecord&& score, const JsonValue& songUuid, const ScoreSettingsValues* settings,
                  LibraryBlobKeys& blobs) {
    // A missing PDF, a text version without text and an unloaded version all
    // read as no content, so that a file this device lacks is never taken
    // for new content.
    std::optional<std::string> content;
    if (score.contentType == ScoreContentType::pdf) {
        content = hashOfPath(blobs, score.pdfLocalPath);
    } else if (score.contentType == ScoreContentType::text && score.text) {
        // The text is a view into the database row, not a copy, so the score row has to be built
        // while that row is still current.
        content = blobs.keyOfText(score.uuid, *score.text);
    }
    std::vector<Field> fields;
    fields.reserve(17);
    fields.emplace_back("song", songUuid);
    fields.emplace_back("versionLabel", std::move(score.versionLabel));
    fields.emplace_back("musicalKey", std::move(score.musicalKey));
    fields.emplace_back("bpm", plainInt(score.bpm));
    fields.emplace_back("contentType", std::move(score.contentTypeName));
    fields.emplace_back("sourceUrl", std::move(score.sourceUrl));
    fields.emplace_back("pdfRemoteUrl", std::move(score.pdfRemoteUrl));
    fields.emplace_back("instrument", std::move(score.instrument));
    fields.emplace_back("durationSec", plainInt(score.durationSec));
    fields.emplace_back("timeSignature", std::move(score.timeSignature));
    fields.emplace_back("notes", std::move(score.notes));
    fields.emplace_back("createdAt", std::move(score.createdAt));
    fields.emplace_back("transposeOffset", settings ? plainInt(settings->transposeOffset) : JsonValue());
    fields.emplace_back("capo", settings ? plainInt(settings->capo) : JsonValue());
    fields.emplace_back("playBpm", settings ? plainInt(settings->bpm) : JsonValue());
    fields.emplace_back("preferredAccidentals", settings ? plainText(settings->preferredAccidentals) : JsonValue());
    fields.emplace_back("chordNotation", settings ? plainText(settings->chordNotation) : JsonValue());
    return PlainRow::trusted(std::move(fields), std::move(content));
}

// Serves both link tables, which works only if their queries put the parent id and the tag id in
// the same two columns. The ids are still local; the caller looks up their uuids.
LinkPair linkPairOf(const RowView& row, std::string_view table, std::string_view parentColumn) {
    return LinkPair{row.required<std::int64_t>(kLinkParentColumn, table, parentColumn),
                    row.required<std::int64_t>(kLinkTagColumn, table, "tag_id")};
}

PlainRow songTagRow(const JsonValue& songUuid, const JsonValue& tagUuid) {
    std::vector<Field> fields;
    fields.reserve(2);
    fields.emplace_back("song", songUuid);
    fields.emplace_back("tag", tagUuid);
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

// The folder goes under the field name "tag", as in a song tag row, although it refers to a row of
// setlist_tags.
PlainRow folderLinkRow(const JsonValue& setlistUuid, const JsonValue& folderUuid) {
    std::vector<Field> fields;
    fields.reserve(2);
    fields.emplace_back("setlist", setlistUuid);
    fields.emplace_back("tag", folderUuid);
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

MediaRecord mediaRecordOf(const RowView& row, PlainTexts& texts) {
    constexpr std::string_view table = "song_media_links";
    // The kind's member name, not the stored text: an unknown stored kind
    // reads as "other" everywhere, and the link's uuid is made from the name.
    const auto kind = scoreMediaKindFromStorage(row.required<std::string>(2, table, "kind"));
    return MediaRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .songId = row.required<std::int64_t>(1, table, "song_id"),
        .localAudio = kind == ScoreMediaKind::localAudio,
        .kind = std::string(enumName(kind)),
        .url = row.required<std::string>(3, table, "url"),
        .label = texts.text(row, 4),
        .position = row.required<std::int64_t>(5, table, "position"),
        .createdAt = texts.time(row, 6, table, "created_at"),
    };
}

// Emits one row per distinct link, under a uuid made from the song's uuid, the kind and the url.
// The records must come in id order, since the first one wins: if links 4 and 9 share all three,
// the row takes its label, position and creation time from link 4. Local audio and links of
// unknown songs are skipped.
void mediaRows(std::vector<MediaRecord>& byId, const IdUuids& songs,
               const std::function<void(RowId, PlainRow)>& onRow) {
    std::unordered_set<std::string> seen;
    for (auto& link : byId) {
        if (link.localAudio) continue;
        auto song = songs.find(link.songId);
        if (song == songs.end()) continue;
        // Has to be computed before the kind and the url are moved into the fields below.
        std::string uuid = BrametSyncIds::mediaLink(song->second.asString(), link.kind, link.url);
        // The set takes a copy, which leaves `uuid` intact to be moved into the row id later.
        if (!seen.insert(uuid).second) continue;
        std::vector<Field> fields;
        fields.reserve(6);
        fields.emplace_back("song", song->second);
        fields.emplace_back("kind", JsonValue(std::move(link.kind)));
        fields.emplace_back("url", JsonValue(std::move(link.url)));
        fields.emplace_back("label", std::move(link.label));
        fields.emplace_back("position", JsonValue(link.position));
        fields.emplace_back("createdAt", std::move(link.createdAt));
        onRow(RowId("media_link", std::move(uuid)), PlainRow::trusted(std::move(fields), std::nullopt));
    }
}

// The collection stays a local id and the cover a path until setlistRow resolves them. The date
// may be null, while the name may not.
SetlistRecord setlistRecordOf(const RowView& row, PlainTexts& texts) {
    constexpr std::string_view table = "setlists";
    return SetlistRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .uuid = row.required<std::string>(1, table, "uuid"),
        .name = plainRequiredText(row, 2, table, "name"),
        .description = texts.text(row, 3),
        .date = texts.time(row, 4, table, "date"),
        .isArchived = plainBool(row, 5, table, "is_archived"),
        .venue = texts.text(row, 6),
        .lyricsOnly = plainBool(row, 7, table, "lyrics_only"),
        .coverPath = plainOptionalText(row, 8),
        .collectionId = row.required<std::int64_t>(9, table, "collection_id"),
        .createdAt = texts.time(row, 10, table, "created_at"),
    };
}

// `items` is written in the order given, so the caller must have gathered it in playing order, the
// order itemRows emits. A setlist without items gets an empty list, not null.
PlainRow setlistRow(SetlistRecord&& setlist, const IdUuids& collections, std::vector<JsonValue> items,
                    LibraryBlobKeys& blobs) {
    std::vector<Field> fields;
    fields.reserve(10);
    fields.emplace_back("name", std::move(setlist.name));
    fields.emplace_back("description", std::move(setlist.description));
    fields.emplace_back("date", std::move(setlist.date));
    fields.emplace_back("isArchived", JsonValue(setlist.isArchived));
    fields.emplace_back("venue", std::move(setlist.venue));
    fields.emplace_back("lyricsOnly", JsonValue(setlist.lyricsOnly));
    fields.emplace_back("cover", plainKey(hashOfPath(blobs, setlist.coverPath)));
    fields.emplace_back("collection", plainUuidOf(collections, setlist.collectionId));
    fields.emplace_back("createdAt", std::move(setlist.createdAt));
    fields.emplace_back("items", JsonValue::list(std::move(items)));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

ItemRecord itemRecordOf(const RowView& row, PlainTexts& texts) {
    constexpr std::string_view table = "setlist_items";
    return ItemRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .uuid = row.required<std::string>(1, table, "uuid"),
        .setlistId = row.required<std::int64_t>(2, table, "setlist_id"),
        .scoreId = row.optional<std::int64_t>(3, table, "score_id"),
        .sortOrder = row.required<std::int64_t>(4, table, "sort_order"),
        .kind = row.required<std::string>(5, table, "kind"),
        .label = texts.text(row, 6),
        .durationSec = row.optional<std::int64_t>(7, table, "duration_sec"),
        .transposition = row.optional<std::int64_t>(8, table, "transposition"),
        .capo = row.optional<std::int64_t>(9, table, "capo"),
        .bpm = row.optional<std::int64_t>(10, table, "bpm"),
        .notes = texts.text(row, 11),
        .preferredAccidentals = texts.text(row, 12),
    };
}

// Emits items by sort order, with the id breaking ties: (order 2, id 5), (1, 9), (1, 7) come out
// as 7, 9, 5. The sort runs across all setlists at once, which also leaves each one's own items in
// order. The setlist's local id is passed along so that the caller can group them.
void itemRows(std::vector<ItemRecord>& items, const IdUuids& setlists, const IdUuids& scores,
              const std::function<void(std::int64_t, RowId, PlainRow)>& onRow) {
    // Their places are sorted, not the records themselves, which are large.
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint32_t>(k);
    std::sort(order.begin(), order.end(), [&items](std::uint32_t x, std::uint32_t y) {
        const ItemRecord& a = items[x];
        const ItemRecord& b = items[y];
        // The id makes the order total; without it, items with equal sort order could come out
        // differently from run to run, as std::sort is not stable.
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.id < b.id;
    });
    for (const std::uint32_t at : order) {
        ItemRecord& item = items[at];
        auto setlist = setlists.find(item.setlistId);
        if (setlist == setlists.end()) continue;
        JsonValue score;
        if (item.scoreId) {
            auto found = scores.find(*item.scoreId);
            // An item that names an unknown score is dropped whatever its kind, rather than
            // emitted with a null score.
            if (found == scores.end()) continue;
            score = found->second;
        } else if (item.kind == "song") {
            // A song item needs a score. Items of other kinds may lack one and keep null in that
            // field.
            continue;
        }
        std::vector<Field> fields;
        fields.reserve(10);
        fields.emplace_back("setlist", setlist->second);
        fields.emplace_back("score", std::move(score));
        fields.emplace_back("transposition", plainInt(item.transposition));
        fields.emplace_back("capo", plainInt(item.capo));
        fields.emplace_back("bpm", plainInt(item.bpm));
        fields.emplace_back("notes", std::move(item.notes));
        fields.emplace_back("preferredAccidentals", std::move(item.preferredAccidentals));
        // The kind "song" is written as null and other kinds by name, so whoever reads the row
        // must take null to mean a song.
        fields.emplace_back("kind", item.kind == "song" ? JsonValue() : JsonValue(item.kind));
        fields.emplace_back("label", std::move(item.label));
        fields.emplace_back("durationSec", plainInt(item.durationSec));
        onRow(item.setlistId, RowId("setlist_item", std::move(item.uuid)),
              PlainRow::trusted(std::move(fields), std::nullopt));
    }
}

}  // namespace bramet::library_rows
