/*
 * Lets a test describe a library as a target, have the real snapshot writer bring a temporary
 * database to it, and look at the resulting rows. TargetBuilder collects rows and build() turns
 * them into a LibrarySnapshot; the fixture's apply() hands that to a fresh LibrarySnapshotWriter
 * inside a database session. The writer calls back into the fixture for the current state, blobs,
 * clock and local state, so the maps, writeTime, onStep and joinOpenTransaction have to be set
 * before the apply they should affect. Tests then compare the ApplyReport with what text(),
 * number(), read() or libraryDump() find in the tables.
 */
#pragma once

// A temporary schema-31 library with a snapshot writer over it, fake blob
// sources that hand out what a test put in them, a fixed write time, and a
// builder of plain targets with every field of each kind present.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database_test_support.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_schema.hpp"

namespace bramet::test {

// song() and setlist() refer to this uuid unless the caller gives another collection. They add no
// collection row for it; a target that needs one calls collection().
inline constexpr const char* kWriterDefaultCollection = "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21";

// A plain row of `kind` with every field of the schema, null unless given.
inline PlainRow plainRowOf(const std::string& kind, std::vector<PlainRow::Field> given,
                           std::optional<std::string> content = std::nullopt) {
    const KindSchema* schema = brametSyncSchema().find(kind);
    // A kind the schema does not know keeps its fields as given: no nulls are filled in and
    // repeated names stay.
    if (!schema) return PlainRow(std::move(given), std::move(content));
    std::vector<PlainRow::Field> fields;
    for (const auto& name : schema->fields()) {
        JsonValue value;
        for (const auto& [k, v] : given) {
            // There is no break, so the last value given for a name wins. The builder depends on
            // this: it puts defaults in front of the caller's fields, and a song given
            // {"collection", "c-2"} ends up in c-2, not in the default collection.
            if (k == name) value = v;
        }
        fields.emplace_back(name, value);
    }
    // Fields outside the schema stay too (a peer may send them).
    for (const auto& [k, v] : given) {
        // These follow the schema's fields, in the order given, and the last-one-wins rule does
        // not apply to them: a name given twice appears twice.
        if (!schema->hasField(k)) fields.emplace_back(k, v);
    }
    return PlainRow(std::move(fields), std::move(content));
}

// Builds a target row by row through chained calls. Apart from media() and folder(), which check
// some names first, the methods insert their defaults at the front of `fields` so that plainRowOf
// lets the caller's later value override them. Ids are not checked for repeats.
class TargetBuilder {
public:
    TargetBuilder& add(const std::string& kind, const std::string& uuid, std::vector<PlainRow::Field> fields,
                       std::optional<std::string> content = std::nullopt) {
        _rows.emplace_back(RowId(kind, uuid), plainRowOf(kind, std::move(fields), std::move(content)));
        return *this;
    }
    // A name is not defaulted: without one in `fields` the row carries null there.
    TargetBuilder& collection(const std::string& uuid, std::vector<PlainRow::Field> fields = {}) {
        fields.insert(fields.begin(), {"numbered", false});
        fields.insert(fields.begin(), {"position", 0});
        return add("collection", uuid, std::move(fields));
    }
    // Because the title too goes in at the front, a "title" in `fields` replaces the argument.
    TargetBuilder& song(const std::string& uuid, const std::string& title, std::vector<PlainRow::Field> fields = {}) {
        fields.insert(fields.begin(), {"title", title});
        // The reader names collection 1 for a song of no other collection.
        fields.insert(fields.begin(), {"collection", kWriterDefaultCollection});
        fields.insert(fields.begin(), {"createdAt", "2025-01-01T00:00:00.000Z"});
        return add("song", uuid, std::move(fields));
    }
    // `key`: the text's key, as FakeWriterBlobs::addText gives it.
    TargetBuilder& textVersion(const std::string& uuid, const std::string& song, const std::string& key,
                               std::vector<PlainRow::Field> fields = {}) {
        fields.insert(fields.begin(), {"song", song});
        fields.insert(fields.begin(), {"contentType", "text"});
        fields.insert(fields.begin(), {"createdAt", "2025-01-01T00:00:00.000Z"});
        return add("score", uuid, std::move(fields), key);
    }
    // The general form of textVersion, for other content types and for a version without content:
    // `content` is a blob key, or nullopt for none.
    TargetBuilder& version(const std::string& uuid, const std::string& song, const std::string& type,
                           std::optional<std::string> content, std::vector<PlainRow::Field> fields = {}) {
        fields.insert(fields.begin(), {"song", song});
        fields.insert(fields.begin(), {"contentType", type});
        fields.insert(fields.begin(), {"createdAt", "2025-01-01T00:00:00.000Z"});
        return add("score", uuid, std::move(fields), std::move(content));
    }
    TargetBuilder& tag(const std::string& uuid, const std::string& name, int color = 0) {
        return add("tag", uuid, {{"name", name}, {"colorIndex", color}});
    }
    // The row id is derived from the two uuids, so the same song and tag give the same id in
    // whichever target they are built.
    TargetBuilder& songTag(const std::string& song, const std::string& tag) {
        return add("song_tag", BrametSyncIds::songTag(song, tag), {{"song", song}, {"tag", tag}});
    }
    TargetBuilder& media(const std::string& song, const std::string& kind, const std::string& url,
                         std::vector<PlainRow::Field> fields = {}) {
        fields.insert(fields.begin(), {"song", song});
        fields.insert(fields.begin(), {"kind", kind});
        fields.insert(fields.begin(), {"url", url});
        // Appended at the end, this default would beat the caller's value, hence the check that
        // the name is absent. The check looks at names, not values: {"createdAt", nullptr} counts
        // as present and the target keeps a null creation time.
        if (std::none_of(fields.begin(), fields.end(), [](const auto& f) { return f.first == "createdAt"; })) {
            fields.emplace_back("createdAt", "2025-01-01T00:00:00.000Z");
        }
        if (std::none_of(fields.begin(), fields.end(), [](const auto& f) { return f.first == "position"; })) {
            fields.emplace_back("position", 0);
        }
        // The URL is part of what the id is made from, so changing it makes a different link
        // instead of an edit of the old one.
        return add("media_link", BrametSyncIds::mediaLink(song, kind, url), std::move(fields));
    }
    TargetBuilder& setlist(const std::string& uuid, const std::string& name, std::vector<std::string> items = {},
                           std::vector<PlainRow::Field> fields = {}) {
        // The item strings become one JSON list in the setlist's own row. Rows of kind
        // setlist_item are separate and come from item().
        std::vector<JsonValue> list(items.begin(), items.end());
        fields.insert(fields.begin(), {"items", JsonValue::list(std::move(list))});
        fields.insert(fields.begin(), {"name", name});
        fields.insert(fields.begin(), {"collection", kWriterDefaultCollection});
        fields.insert(fields.begin(), {"isArchived", false});
        fields.insert(fields.begin(), {"lyricsOnly", false});
        fields.insert(fields.begin(), {"createdAt", "2025-01-01T00:00:00.000Z"});
        return add("setlist", uuid, std::move(fields));
    }
    TargetBuilder& folder(const std::string& uuid, JsonValue name, std::vector<PlainRow::Field> fields = {}) {
        fields.insert(fields.begin(), {"name", std::move(name)});
        fields.insert(fields.begin(), {"sortOrder", 0});
        fields.insert(fields.begin(), {"createdAt", "2025-01-01T00:00:00.000Z"});
        // As in media(), an appended default must not follow a value the caller gave, or it would
        // replace it.
        if (std::none_of(fields.begin(), fields.end(), [](const auto& f) { return f.first == "iconName"; })) {
            fields.emplace_back("iconName", "folder");
        }
        return add("setlist_tag", uuid, std::move(fields));
    }
    TargetBuilder& folderLink(const std::string& setlist, const std::string& folder) {
        return add("setlist_tag_link", BrametSyncIds::setlistTagLink(setlist, folder),
                   {{"setlist", setlist}, {"tag", folder}});
    }
    // `score` is a JsonValue so that a test can pass null as well as a uuid. Unlike most other
    // kinds here, no creation time is filled in.
    TargetBuilder& item(const std::string& uuid, const std::string& setlist, JsonValue score,
                        std::vector<PlainRow::Field> fields = {}) {
        fields.insert(fields.begin(), {"setlist", setlist});
        fields.insert(fields.begin(), {"score", std::move(score)});
        return add("setlist_item", uuid, std::move(fields));
    }
    // Replaces the row of an id (or adds it), keeping its place.
    TargetBuilder& without(const RowId& id) {
        // Drops the entries with this id and adds nothing in their place; the others keep their
        // order, and an unknown id changes nothing.
        std::erase_if(_rows, [&](const auto& e) { return e.first == id; });
        return *this;
    }

    // The rows are copied, so a builder can be built again, or extended and built again, without
    // touching a snapshot made earlier.
    LibrarySnapshot build() const { return LibrarySnapshot(_rows); }

private:
    std::vector<LibrarySnapshot::Entry> _rows;
};

// The blobs a test makes available to the writer.
struct FakeWriterBlobs {
    // Keyed by the hash of the text. Tests should fill it through addText, since a key typed by
    // hand may not match its text.
    std::map<std::string, std::string> texts;
    // There is no helper for paths: a test enters the content key and the path itself.
    std::map<std::string, std::string> paths;
    std::string addText(const std::string& text) {
        auto key = hashOfText(text);
        texts[key] = text;
        return key;
    }
};

// One call of the writer's saveLocalState, kept so that a test can see what would have been stored
// and how often.
struct SavedLocalState {
    std::string lastHlc;
    PendingWaitsValue pending;
};

class SnapshotWriterFixture : public ::testing::Test {
protected:
    SnapshotWriterFixture() {
        // Opens the library (and its default collection) before any write;
        // the marks of the opening are not the writer's.
        execute(*db, "DELETE FROM sync_dirty");
    }

    // The callbacks capture the fixture and read its members when called, so blobs added after
    // writer() are still found. Both blob lookups ask the test's map first and then the
    // folder-backed store; a key found in neither gives whatever the store answers.
    SnapshotWriterSources sources() {
        return {.readCurrent = [this](DatabaseSession& s) { return LibrarySnapshotReader(s, fileBlobs).read(); },
                .textOfHash =
                    [this](const std::string& key, DatabaseSession&) -> std::optional<std::string> {
                    auto found = blobs.texts.find(key);
                    if (found == blobs.texts.end()) return fileBlobs.textOfHash(key);
                    return found->second;
                },
                .pathOfHash =
                    [this](const std::string& key) -> std::optional<std::string> {
                    auto found = blobs.paths.find(key);
                    if (found != blobs.paths.end()) return found->second;
                    auto path = fileBlobs.pathOfHash(key);
                    if (!path) return std::nullopt;
                    return path->string();
                },
                .saveLocalState =
                    [this](DatabaseSession&, const std::string& hlc, const PendingWaitsValue& pending) {
                        // Recorded in memory, not written to the database, so the library tables
                        // show just the writer's own work.
                        saved.push_back({hlc, pending});
                    }};
    }

    LibrarySnapshotWriter writer() {
        // The clock reads writeTime at each call, so a test can move time between two applies.
        // joinOpenTransaction is read here, when the writer is made.
        return LibrarySnapshotWriter(*db, sources(),
                                     {.clock = [this] { return writeTime; },
                                      .checkpoint =
                                          [this](std::string_view step) {
                                              // An empty std::function throws when called, so
                                              // steps are passed on just when a test has set
                                              // onStep.
                                              if (onStep) onStep(step);
                                          },
                                      .joinOpenTransaction = joinOpenTransaction});
    }

    // Applies `target` over the library as the snapshot reader sees it.
    ApplyReport apply(const LibrarySnapshot& target) {
        auto w = writer();
        // The lambda holds references to locals; get() waits for the session to finish before they
        // go out of scope, and rethrows what the work threw. The null last argument leaves the
        // writer to obtain the current state through readCurrent.
        return db->run([&](DatabaseSession& s) { return w.applyIn(s, target, "hlc", std::nullopt, nullptr); }).get();
    }
    LibrarySnapshot read() {
        return db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, fileBlobs).read(); }).get();
    }
    // Applies `target` as if `cur` were what the reader gave.
    ApplyReport apply(const LibrarySnapshot& target, const LibrarySnapshot& cur) {
        // `cur` need not match the tables, which lets a test have the writer compare against a
        // state that leaves some local rows out.
        auto w = writer();
        return db->run([&](DatabaseSession& s) { return w.applyIn(s, target, "hlc", std::nullopt, &cur); }).get();
    }
    std::vector<MissingBlob> missing(const LibrarySnapshot& target, const LibrarySnapshot& cur) {
        auto w = writer();
        return db->run([&](DatabaseSession& s) { return w.missingBlobsIn(s, target, &cur); }).get();
    }

    // The statements that write, run by one apply (SELECTs left out).
    std::vector<std::string> writesOf(const LibrarySnapshot& target, const LibrarySnapshot& cur, ApplyReport* report) {
        // SQLite's statement trace collects the SQL text as each statement starts. `report` is
        // written through and must not be null.
        auto w = writer();
        return db
            ->run([&](DatabaseSession& s) {
                std::vector<std::string> seen;
                sqlite3_trace_v2(
                    s.raw(), SQLITE_TRACE_STMT,
                    [](unsigned, void* ctx, void*, void* x) -> int {
                        // The callback has to be a plain function pointer and cannot capture, so
                        // the vector travels as the context pointer.
                        auto* out = static_cast<std::vector<std::string>*>(ctx);
                        std::string sql = static_cast<const char*>(x);
                        // A trigger's program is traced as "-- name": not a statement of ours.
                        if (sql.rfind("--", 0) == 0) return 0;
                        // A prefix test, case-sensitive: transaction statements such as BEGIN
                        // would stay in the list, so callers search it for the statement they
                        // mean.
                        if (sql.rfind("SELECT", 0) != 0) out->push_back(sql);
                        return 0;
                    },
                    &seen);
                try {
                    *report = w.applyIn(s, target, "hlc", std::nullopt, &cur);
                } catch (...) {
                    // `seen` dies with this lambda while the connection lives on. The trace must
                    // be removed on the throwing path too, or the next statement would write into
                    // a dead vector.
                    sqlite3_trace_v2(s.raw(), 0, nullptr, nullptr);
                    throw;
                }
                sqlite3_trace_v2(s.raw(), 0, nullptr, nullptr);
                return seen;
            })
            .get();
    }

    // The first column of the first row as text. A missing row and a null get different markers,
    // so a test can tell them apart; a double is printed with six decimals, 1.5 as "1.500000".
    std::string text(const std::string& sql, std::vector<SqlValue> args = {}) {
        auto r = rows(*db, sql, std::move(args));
        if (r.empty()) return "<no row>";
        const auto& v = r.front().at(std::size_t{0});
        if (std::holds_alternative<SqlNull>(v)) return "<null>";
        if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
        if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
        return std::get<std::string>(v);
    }
    std::int64_t number(const std::string& sql, std::vector<SqlValue> args = {}) { return count(*db, sql, std::move(args)); }

    // A digest of the whole library, to tell that nothing changed.
    std::string libraryDump() {
        std::string out;
        // Deleted songs and tags are included because nothing filters on deleted_at, and the last
        // two tables make a leftover dirty mark or trigger mute show up as a difference.
        for (const char* table : {"collections", "songs", "scores", "tags", "song_tags", "score_settings",
                                  "song_media_links", "setlists", "setlist_items", "setlist_tags", "setlist_tag_links",
                                  "sync_dirty", "sync_trigger_mute"}) {
            out += std::string(table) + ":";
            for (const auto& row : rows(*db, std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
                for (std::size_t i = 0; i < row.size(); ++i) out += describeSqlValue(row.at(i)) + "|";
                out += "\n";
            }
        }
        return out;
    }

    // Declaration order matters here: the database is opened from `file` and closed before it
    // goes, and blobFolder must exist before fileBlobs takes its path.
    LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    FakeWriterBlobs blobs;
    std::vector<SavedLocalState> saved;
    TempDir blobFolder;
    // The callback answers nullopt to whatever it is asked, so it never supplies a text of its
    // own.
    FileBlobStore fileBlobs{blobFolder.path(),
                            [](const std::string&, DatabaseSession*) -> std::optional<std::string> { return std::nullopt; }};
    std::function<void(std::string_view)> onStep;
    bool joinOpenTransaction = false;
    DateTime writeTime = DateTime::fromMillisecondsSinceEpoch(1'750'000'000'000, true);
    // The text form of the initial writeTime. It does not follow when a test assigns another time.
    const std::string writeTimeText = "2025-06-15T15:06:40.000Z";
};

}  // namespace bramet::test
