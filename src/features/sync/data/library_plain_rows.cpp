#include "features/sync/data/library_plain_rows.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/data/database/app_database.hpp"
#include "core/data/database/enum_storage_codec.hpp"
#include "core/domain/score_enums.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet::library_rows {

namespace {

// Every device writes the default collection's creation as the epoch: the
// row is made on each device at its own first start, so the stored time
// differs from device to device and would otherwise never settle.
constexpr std::string_view kEpoch = "1970-01-01T00:00:00.000Z";

using Field = PlainRow::Field;

JsonValue textValue(const RowView& row, int i) {
    auto view = row.textView(i);
    if (!view) return nullptr;
    return JsonValue(std::string(*view));
}

JsonValue textValue(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return JsonValue(*text);
}

JsonValue intValue(const RowView& row, int i, std::string_view table, std::string_view column) {
    auto value = row.optional<std::int64_t>(i, table, column);
    if (!value) return nullptr;
    return JsonValue(*value);
}

JsonValue intValue(const std::optional<std::int64_t>& value) {
    if (!value) return nullptr;
    return JsonValue(*value);
}

bool boolOf(const RowView& row, int i, std::string_view table, std::string_view column) {
    return row.required<std::int64_t>(i, table, column) != 0;
}

std::optional<std::string> timeOf(const RowView& row, int i, std::string_view table, std::string_view column) {
    return isoOf(row.optional<DateTime>(i, table, column));
}

std::optional<std::string> optionalText(const RowView& row, int i) {
    auto view = row.textView(i);
    if (!view) return std::nullopt;
    return std::string(*view);
}

JsonValue uuidOf(const IdUuids& uuids, std::int64_t id) {
    auto it = uuids.find(id);
    if (it == uuids.end()) return nullptr;
    return JsonValue(it->second);
}

JsonValue keyValue(const std::optional<std::string>& key) { return textValue(key); }

}  // namespace

std::optional<std::string> hashOfPath(LibraryBlobKeys& blobs, const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    return blobs.keyOfFile(*path);
}

PlainRow collectionRow(const RowView& row) {
    const auto uuid = row.textView(kUuidColumn);
    JsonValue created = uuid && *uuid == AppDatabase::kDefaultCollectionUuid
                            ? JsonValue(kEpoch)
                            : textValue(timeOf(row, 5, "collections", "created_at"));
    std::vector<Field> fields;
    fields.reserve(4);
    fields.emplace_back("name", textValue(row, 2));
    fields.emplace_back("numbered", JsonValue(boolOf(row, 3, "collections", "numbered")));
    fields.emplace_back("position", intValue(row, 4, "collections", "position"));
    fields.emplace_back("createdAt", std::move(created));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

SongRecord songRecordOf(const RowView& row) {
    constexpr std::string_view table = "songs";
    return SongRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .uuid = row.required<std::string>(1, table, "uuid"),
        .title = row.required<std::string>(2, table, "title"),
        .artist = optionalText(row, 3),
        .collectionId = row.required<std::int64_t>(4, table, "collection_id"),
        .bookletNumber = optionalText(row, 5),
        .rightsSociety = optionalText(row, 6),
        .ccli = optionalText(row, 7),
        .coverPath = optionalText(row, 8),
        .createdAt = timeOf(row, 9, table, "created_at"),
    };
}

PlainRow songRow(const SongRecord& song, const IdUuids& collections, LibraryBlobKeys& blobs) {
    std::vector<Field> fields;
    fields.reserve(8);
    fields.emplace_back("title", JsonValue(song.title));
    fields.emplace_back("artist", textValue(song.artist));
    fields.emplace_back("collection", uuidOf(collections, song.collectionId));
    fields.emplace_back("bookletNumber", textValue(song.bookletNumber));
    fields.emplace_back("rightsSociety", textValue(song.rightsSociety));
    fields.emplace_back("ccli", textValue(song.ccli));
    fields.emplace_back("cover", keyValue(hashOfPath(blobs, song.coverPath)));
    fields.emplace_back("createdAt", textValue(song.createdAt));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

PlainRow tagRow(const RowView& row) {
    std::vector<Field> fields;
    fields.reserve(2);
    fields.emplace_back("name", textValue(row, 2));
    fields.emplace_back("colorIndex", intValue(row, 3, "tags", "color_index"));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

PlainRow folderRow(const RowView& row) {
    std::vector<Field> fields;
    fields.reserve(4);
    fields.emplace_back("name", textValue(row, 2));
    fields.emplace_back("sortOrder", intValue(row, 3, "setlist_tags", "sort_order"));
    fields.emplace_back("iconName", textValue(row, 4));
    fields.emplace_back("createdAt", textValue(timeOf(row, 5, "setlist_tags", "created_at")));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

std::pair<std::int64_t, ScoreSettingsValues> settingsOf(const RowView& row) {
    constexpr std::string_view table = "score_settings";
    return {row.required<std::int64_t>(0, table, "score_id"),
            ScoreSettingsValues{
                .transposeOffset = row.optional<std::int64_t>(1, table, "transpose_offset"),
                .capo = row.optional<std::int64_t>(2, table, "capo"),
                .bpm = row.optional<std::int64_t>(3, table, "bpm"),
                .preferredAccidentals = optionalText(row, 4),
                .chordNotation = optionalText(row, 5),
            }};
}

ScoreRecord scoreRecordOf(const RowView& row) {
    constexpr std::string_view table = "scores";
    return ScoreRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .uuid = row.required<std::string>(1, table, "uuid"),
        .songId = row.required<std::int64_t>(2, table, "song_id"),
        .versionLabel = optionalText(row, 3),
        .musicalKey = optionalText(row, 4),
        .bpm = row.optional<std::int64_t>(5, table, "bpm"),
        .contentType = row.requiredEnum<ScoreContentType>(6, table, "content_type"),
        .sourceUrl = optionalText(row, 7),
        .pdfRemoteUrl = optionalText(row, 8),
        .instrument = optionalText(row, 9),
        .durationSec = row.optional<std::int64_t>(10, table, "duration_sec"),
        .timeSignature = optionalText(row, 11),
        .notes = optionalText(row, 12),
        .createdAt = timeOf(row, 13, table, "created_at"),
        .pdfLocalPath = optionalText(row, 14),
        .text = optionalText(row, 15),
    };
}

PlainRow scoreRow(const ScoreRecord& score, const std::string& songUuid, const ScoreSettingsValues* settings,
                  LibraryBlobKeys& blobs) {
    // A missing PDF, a text version without text and an unloaded version all
    // read as no content, so that a file this device lacks is never taken
    // for new content.
    std::optional<std::string> content;
    if (score.contentType == ScoreContentType::pdf) {
        content = hashOfPath(blobs, score.pdfLocalPath);
    } else if (score.contentType == ScoreContentType::text && score.text) {
        content = blobs.keyOfText(*score.text);
    }
    std::vector<Field> fields;
    fields.reserve(17);
    fields.emplace_back("song", JsonValue(songUuid));
    fields.emplace_back("versionLabel", textValue(score.versionLabel));
    fields.emplace_back("musicalKey", textValue(score.musicalKey));
    fields.emplace_back("bpm", intValue(score.bpm));
    fields.emplace_back("contentType", JsonValue(enumName(score.contentType)));
    fields.emplace_back("sourceUrl", textValue(score.sourceUrl));
    fields.emplace_back("pdfRemoteUrl", textValue(score.pdfRemoteUrl));
    fields.emplace_back("instrument", textValue(score.instrument));
    fields.emplace_back("durationSec", intValue(score.durationSec));
    fields.emplace_back("timeSignature", textValue(score.timeSignature));
    fields.emplace_back("notes", textValue(score.notes));
    fields.emplace_back("createdAt", textValue(score.createdAt));
    fields.emplace_back("transposeOffset", settings ? intValue(settings->transposeOffset) : JsonValue());
    fields.emplace_back("capo", settings ? intValue(settings->capo) : JsonValue());
    fields.emplace_back("playBpm", settings ? intValue(settings->bpm) : JsonValue());
    fields.emplace_back("preferredAccidentals", settings ? textValue(settings->preferredAccidentals) : JsonValue());
    fields.emplace_back("chordNotation", settings ? textValue(settings->chordNotation) : JsonValue());
    return PlainRow::trusted(std::move(fields), std::move(content));
}

LinkPair linkPairOf(const RowView& row, std::string_view table, std::string_view parentColumn) {
    return LinkPair{row.required<std::int64_t>(kLinkParentColumn, table, parentColumn),
                    row.required<std::int64_t>(kLinkTagColumn, table, "tag_id")};
}

PlainRow songTagRow(const std::string& songUuid, const std::string& tagUuid) {
    std::vector<Field> fields;
    fields.reserve(2);
    fields.emplace_back("song", JsonValue(songUuid));
    fields.emplace_back("tag", JsonValue(tagUuid));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

PlainRow folderLinkRow(const std::string& setlistUuid, const std::string& folderUuid) {
    std::vector<Field> fields;
    fields.reserve(2);
    fields.emplace_back("setlist", JsonValue(setlistUuid));
    fields.emplace_back("tag", JsonValue(folderUuid));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

MediaRecord mediaRecordOf(const RowView& row) {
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
        .label = optionalText(row, 4),
        .position = row.required<std::int64_t>(5, table, "position"),
        .createdAt = timeOf(row, 6, table, "created_at"),
    };
}

void mediaRows(const std::vector<MediaRecord>& byId, const IdUuids& songs,
               const std::function<void(RowId, PlainRow)>& onRow) {
    std::unordered_set<std::string> seen;
    for (const auto& link : byId) {
        if (link.localAudio) continue;
        auto song = songs.find(link.songId);
        if (song == songs.end()) continue;
        std::string uuid = BrametSyncIds::mediaLink(song->second, link.kind, link.url);
        if (!seen.insert(uuid).second) continue;
        std::vector<Field> fields;
        fields.reserve(6);
        fields.emplace_back("song", JsonValue(song->second));
        fields.emplace_back("kind", JsonValue(link.kind));
        fields.emplace_back("url", JsonValue(link.url));
        fields.emplace_back("label", textValue(link.label));
        fields.emplace_back("position", JsonValue(link.position));
        fields.emplace_back("createdAt", textValue(link.createdAt));
        onRow(RowId("media_link", std::move(uuid)), PlainRow::trusted(std::move(fields), std::nullopt));
    }
}

SetlistRecord setlistRecordOf(const RowView& row) {
    constexpr std::string_view table = "setlists";
    return SetlistRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .uuid = row.required<std::string>(1, table, "uuid"),
        .name = row.required<std::string>(2, table, "name"),
        .description = optionalText(row, 3),
        .date = timeOf(row, 4, table, "date"),
        .isArchived = boolOf(row, 5, table, "is_archived"),
        .venue = optionalText(row, 6),
        .lyricsOnly = boolOf(row, 7, table, "lyrics_only"),
        .coverPath = optionalText(row, 8),
        .collectionId = row.required<std::int64_t>(9, table, "collection_id"),
        .createdAt = timeOf(row, 10, table, "created_at"),
    };
}

PlainRow setlistRow(const SetlistRecord& setlist, const IdUuids& collections, std::vector<JsonValue> items,
                    LibraryBlobKeys& blobs) {
    std::vector<Field> fields;
    fields.reserve(10);
    fields.emplace_back("name", JsonValue(setlist.name));
    fields.emplace_back("description", textValue(setlist.description));
    fields.emplace_back("date", textValue(setlist.date));
    fields.emplace_back("isArchived", JsonValue(setlist.isArchived));
    fields.emplace_back("venue", textValue(setlist.venue));
    fields.emplace_back("lyricsOnly", JsonValue(setlist.lyricsOnly));
    fields.emplace_back("cover", keyValue(hashOfPath(blobs, setlist.coverPath)));
    fields.emplace_back("collection", uuidOf(collections, setlist.collectionId));
    fields.emplace_back("createdAt", textValue(setlist.createdAt));
    fields.emplace_back("items", JsonValue::list(std::move(items)));
    return PlainRow::trusted(std::move(fields), std::nullopt);
}

ItemRecord itemRecordOf(const RowView& row) {
    constexpr std::string_view table = "setlist_items";
    return ItemRecord{
        .id = row.required<std::int64_t>(0, table, "id"),
        .uuid = row.required<std::string>(1, table, "uuid"),
        .setlistId = row.required<std::int64_t>(2, table, "setlist_id"),
        .scoreId = row.optional<std::int64_t>(3, table, "score_id"),
        .sortOrder = row.required<std::int64_t>(4, table, "sort_order"),
        .kind = row.required<std::string>(5, table, "kind"),
        .label = optionalText(row, 6),
        .durationSec = row.optional<std::int64_t>(7, table, "duration_sec"),
        .transposition = row.optional<std::int64_t>(8, table, "transposition"),
        .capo = row.optional<std::int64_t>(9, table, "capo"),
        .bpm = row.optional<std::int64_t>(10, table, "bpm"),
        .notes = optionalText(row, 11),
        .preferredAccidentals = optionalText(row, 12),
    };
}

void itemRows(std::vector<ItemRecord>& items, const IdUuids& setlists, const IdUuids& scores,
              const std::function<void(std::int64_t, RowId, PlainRow)>& onRow) {
    std::sort(items.begin(), items.end(), [](const ItemRecord& a, const ItemRecord& b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.id < b.id;
    });
    for (const auto& item : items) {
        auto setlist = setlists.find(item.setlistId);
        if (setlist == setlists.end()) continue;
        JsonValue score;
        if (item.scoreId) {
            auto found = scores.find(*item.scoreId);
            if (found == scores.end()) continue;
            score = JsonValue(found->second);
        } else if (item.kind == "song") {
            continue;
        }
        std::vector<Field> fields;
        fields.reserve(10);
        fields.emplace_back("setlist", JsonValue(setlist->second));
        fields.emplace_back("score", std::move(score));
        fields.emplace_back("transposition", intValue(item.transposition));
        fields.emplace_back("capo", intValue(item.capo));
        fields.emplace_back("bpm", intValue(item.bpm));
        fields.emplace_back("notes", textValue(item.notes));
        fields.emplace_back("preferredAccidentals", textValue(item.preferredAccidentals));
        fields.emplace_back("kind", item.kind == "song" ? JsonValue() : JsonValue(item.kind));
        fields.emplace_back("label", textValue(item.label));
        fields.emplace_back("durationSec", intValue(item.durationSec));
        onRow(item.setlistId, RowId("setlist_item", item.uuid), PlainRow::trusted(std::move(fields), std::nullopt));
    }
}

}  // namespace bramet::library_rows
