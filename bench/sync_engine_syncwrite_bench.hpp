/*
 * Builds, in memory, the two library snapshots that the writer benchmarks apply, and the blob
 * store that takes their texts. syncWriteTarget makes the rows kind by kind through syncWriteRow,
 * which fills a row out to its schema's field list, and hands each version's chord sheet to the
 * store to get the key its row carries. Nothing here is random, so a plain and an edited call give
 * the same ids and differ only in the edited rows. The benchmarks give the writer the same store
 * that the target was built with, since the rows hold keys from it.
 */
#pragma once

// The library the snapshot writer's benchmarks write: 10,000 songs with two
// text versions of about 1.5 KB each, 20 tags, a tag and every third song a
// link, 500 setlists of 30 items (about 59,000 rows), as a plain view.

#include <optional>
#include <string>
#include <vector>

#include "core/data/database_test_support.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_schema.hpp"

namespace bramet {

inline constexpr int kSyncWriteSongs = 10'000;

// A chord sheet of about 1.5 KB.
inline std::string syncWriteSongText() {
    // The header is 43 characters and each of the 40 lines is 50, so the text is 2,043 characters
    // long before syncWriteTarget adds a suffix to it.
    std::string text = "{title: Bench}\n{artist: Someone}\n{key: G}\n\n";
    for (int line = 0; line < 40; ++line) text += "[G]Down by the [D]water [Em]where the [C]lanterns\n";
    return text;
}

// Walks the schema's fields, not the given ones, so the row has its kind's fields in schema order,
// and one that was not given keeps a default JsonValue. A given name that the schema lacks is
// dropped silently: a misspelt field shows up as a default value. The kind must be in the schema,
// because the result of find is dereferenced.
inline PlainRow syncWriteRow(const std::string& kind, std::vector<PlainRow::Field> given,
                      std::optional<std::string> content = std::nullopt) {
    std::vector<PlainRow::Field> fields;
    for (const auto& name : brametSyncSchema().find(kind)->fields()) {
        JsonValue value;
        // The search does not stop at a match, so if a name is given twice the last value wins.
        for (const auto& [k, v] : given) {
            if (k == name) value = v;
        }
        fields.emplace_back(name, value);
    }
    return PlainRow(std::move(fields), std::move(content));
}

// The library as a plain view; `edited` changes 100 rows of it (titles of
// 40 songs, keys of 40 versions, 20 setlist item transpositions).
inline LibrarySnapshot syncWriteTarget(BlobStore& blobs, bool edited) {
    const std::string song = syncWriteSongText();
    const std::string created = "2025-01-01T00:00:00.000Z";
    const std::string collection(AppDatabase::kDefaultCollectionUuid);
    std::vector<LibrarySnapshot::Entry> rows;
    // Enough for the 58,855 rows added below: 1 collection, 20 tags, 10,000 songs, 20,000
    // versions, 10,000 song tags, 3,334 links, 15,000 items and 500 setlists.
    rows.reserve(60'000);
    rows.emplace_back(RowId("collection", collection),
                      syncWriteRow("collection", {{"numbered", false}, {"position", 0}, {"createdAt", "1970-01-01T00:00:00.000Z"}}));
    for (int t = 0; t < 20; ++t) {
        rows.emplace_back(RowId("tag", "tag-" + std::to_string(t)),
                          syncWriteRow("tag", {{"name", "Tag " + std::to_string(t)}, {"colorIndex", t % 12}}));
    }
    for (int i = 0; i < kSyncWriteSongs; ++i) {
        const auto n = std::to_string(i);
        const std::string songUuid = "song-" + n;
        // Songs 0, 250, 500 and so on up to 9,750, which makes 40.
        const bool editSong = edited && i % 250 == 0;
        rows.emplace_back(RowId("song", songUuid),
                          syncWriteRow("song", {{"title", (editSong ? "Edited " : "Song ") + n},
                                                {"artist", "Artist " + std::to_string(i % 300)},
                                                {"collection", collection},
                                                {"createdAt", created}}));
        for (int v = 0; v < 2; ++v) {
            // The suffix, "# 7-1" for the second version of song 7, gives each version a text of
            // its own. It does not depend on the edited flag, so the 100 changes are in fields and
            // not in content.
            const std::string textKey = blobs.rememberText(song + "\n# " + n + "-" + std::to_string(v) + "\n");
            const bool editKey = edited && v == 1 && i % 250 == 0;
            rows.emplace_back(RowId("score", "version-" + n + "-" + std::to_string(v)),
                              syncWriteRow("score",
                                           {{"song", songUuid},
                                            {"contentType", "text"},
                                            {"musicalKey", editKey ? "D" : "G"},
                                            {"bpm", 96},
                                            {"createdAt", created}},
                                           textKey));
        }
        const std::string tag = "tag-" + std::to_string(i % 20);
        rows.emplace_back(RowId("song_tag", BrametSyncIds::songTag(songUuid, tag)),
                          syncWriteRow("song_tag", {{"song", songUuid}, {"tag", tag}}));
        if (i % 3 == 0) {
            const std::string url = "https://www.youtube.com/watch?v=" + n;
            rows.emplace_back(RowId("media_link", BrametSyncIds::mediaLink(songUuid, "youtube", url)),
                              syncWriteRow("media_link", {{"song", songUuid},
                                                          {"kind", "youtube"},
                                                          {"url", url},
                                                          {"position", 0},
                                                          {"createdAt", created}}));
        }
    }
    for (int l = 0; l < 500; ++l) {
        const std::string setlist = "setlist-" + std::to_string(l);
        std::vector<JsonValue> items;
        for (int k = 0; k < 30; ++k) {
            const std::string item = setlist + "-item-" + std::to_string(k);
            items.emplace_back(item);
            // The first item of setlists 0, 25, 50 and so on: 20 items, which with 40 titles and
            // 40 keys makes the 100 changed rows.
            const bool editItem = edited && k == 0 && l % 25 == 0;
            // Items take the first versions of the songs in turn. Item 10 of setlist 333 reaches
            // 10,000 and wraps to song 0, so songs 0 to 4,999 are used twice.
            rows.emplace_back(RowId("setlist_item", item),
                              syncWriteRow("setlist_item",
                                           {{"setlist", setlist},
                                            {"score", "version-" + std::to_string((l * 30 + k) % kSyncWriteSongs) + "-0"},
                                            {"transposition", editItem ? 2 : 0}}));
        }
        // Added after its items, because the list of their ids must be complete before it is moved
        // into the row.
        rows.emplace_back(RowId("setlist", setlist),
                          syncWriteRow("setlist", {{"name", "Setlist " + std::to_string(l)},
                                                   {"isArchived", false},
                                                   {"lyricsOnly", false},
                                                   {"collection", collection},
                                                   {"createdAt", created},
                                                   {"items", JsonValue::list(std::move(items))}}));
    }
    return LibrarySnapshot(std::move(rows));
}

struct SyncWriteBlobs {
    // Must stay above the store: members are built in the order they are declared, and the store's
    // initializer reads this folder's path.
    test::TempDir folder;
    FileBlobStore store{folder.path(),
                        [](const std::string&, DatabaseSession*) -> std::optional<std::string> { return std::nullopt; }};
};

}  // namespace bramet
