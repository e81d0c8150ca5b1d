/*
 * Opens a library database in its own file, builds a score repository on it, and lets a test put
 * rows in directly while it drives the repository through callbacks. Rows go in by plain SQL, so a
 * test can set up states the repository itself need not offer, such as old tombstones. Answers
 * arrive on the main loop: the waiting helper turns that loop until the callback has run, and the
 * emission collector does the same for streams. Times are written with the production codec, so
 * the stored text can be compared directly.
 */
#pragma once

// A library file in a temp folder filled through plain SQL, a score
// repository over it, and bounded waits for its answers on the main loop.

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/database_test_support.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"

namespace bramet::test {

inline std::string stamp(std::int64_t ms) { return dateTimeToSql(utcTime(ms)); }
inline Score::TimePoint instant(std::int64_t ms) {
    return Score::TimePoint(std::chrono::milliseconds(ms));
}

// The one creation time also fills updated_at and, when deleted is set, deleted_at. With the
// defaults a deleted song therefore carries stamp(1'000) in all three columns.
struct SongSpec {
    std::string uuid;
    std::string title = "Song";
    std::optional<std::string> artist;
    std::optional<std::string> cover;
    std::int64_t collectionId = 1;
    bool deleted = false;
    std::int64_t createdMs = 1'000;
};

// Defaults describe a live text version without text. Optional fields left unset are stored as
// NULL, and a deleted version takes its creation time as its tombstone instant, like a song.
struct VersionSpec {
    std::string uuid;
    std::optional<std::string> label;
    std::optional<std::string> key;
    std::string type = "text";
    std::optional<std::string> text;
    std::optional<std::string> pdfPath;
    std::optional<std::string> pdfUrl;
    std::optional<std::string> searchText;
    std::optional<std::string> sourceUrl;
    std::optional<std::string> instrument;
    std::optional<std::int64_t> durationSec;
    std::int64_t createdMs = 1'000;
    std::optional<std::int64_t> accessedMs;
    bool hasTab = false;
    bool deleted = false;
};

inline SqlValue opt(const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(SqlNull{}); }
inline SqlValue opt(const std::optional<std::int64_t>& v) { return v ? SqlValue(*v) : SqlValue(SqlNull{}); }

class ScoreLibrary {
public:
    explicit ScoreLibrary(SqliteScoreRepository::Options options = {}) : _options(std::move(options)) {
        db = file.openMain();
        repo = std::make_unique<SqliteScoreRepository>(*db, _options);
    }

    // Declaration order matters: members are destroyed in reverse, so the repository goes before
    // the database it refers to, and the database before its file.
    LibraryFile file;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteScoreRepository> repo;

    void execute(const std::string& sql, std::vector<SqlValue> args = {}) { test::execute(*db, sql, std::move(args)); }
    std::vector<ResultRow> rows(const std::string& sql, std::vector<SqlValue> args = {}) {
        return test::rows(*db, sql, std::move(args));
    }
    std::int64_t insert(const std::string& sql, std::vector<SqlValue> args) {
        // The insert and the row id are handled in one run() call on the same session, so no other
        // write can come between them and change the last id.
        return db->run([sql, args](DatabaseSession& s) {
                     s.execute(sql, args);
                     return s.lastInsertRowId();
                 })
            .get();
    }

    std::int64_t addSong(const SongSpec& s) {
        return insert(
            "INSERT INTO songs (uuid, title, artist, cover_art_path, collection_id, created_at, updated_at, "
            "deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {s.uuid, s.title, opt(s.artist), opt(s.cover), s.collectionId, stamp(s.createdMs), stamp(s.createdMs),
             s.deleted ? SqlValue(stamp(s.createdMs)) : SqlValue(SqlNull{})});
    }
    std::int64_t addVersion(std::int64_t songId, const VersionSpec& v) {
        return insert(
            "INSERT INTO scores (uuid, song_id, version_label, musical_key, content_type, text_raw_chord_pro, "
            "pdf_local_path, pdf_remote_url, search_text, source_url, instrument, duration_sec, created_at, "
            "updated_at, last_accessed_at, has_tab, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)",
            {v.uuid, songId, opt(v.label), opt(v.key), v.type, opt(v.text), opt(v.pdfPath), opt(v.pdfUrl),
             opt(v.searchText), opt(v.sourceUrl), opt(v.instrument), opt(v.durationSec), stamp(v.createdMs),
             stamp(v.createdMs), v.accessedMs ? SqlValue(stamp(*v.accessedMs)) : SqlValue(SqlNull{}),
             std::int64_t{v.hasTab ? 1 : 0}, v.deleted ? SqlValue(stamp(v.createdMs)) : SqlValue(SqlNull{})});
    }
    std::int64_t addTag(const std::string& uuid, const std::string& name) {
        return insert("INSERT INTO tags (uuid, name, color_index) VALUES (?, ?, 0)", {uuid, name});
    }
    void linkTag(std::int64_t songId, std::int64_t tagId) {
        execute("INSERT INTO song_tags (song_id, tag_id) VALUES (?, ?)", {songId, tagId});
    }
    void addLink(std::int64_t songId, const std::string& url, std::int64_t position,
                 const std::string& kind = "youtube") {
        execute("INSERT INTO song_media_links (song_id, kind, url, position, created_at) VALUES (?, ?, ?, ?, ?)",
                {songId, kind, url, position, stamp(0)});
    }

    // Waits (bounded) for one answer of the repository.
    template <typename T, typename Call>
    T await(Call&& call) {
        // The callback fills this local while pumpUntil turns the loop. A timeout throws as well
        // as failing the expectation, because there is no value to return; a failed outcome
        // reaches the caller as an exception from value().
        std::optional<Outcome<T>> got;
        call([&](Outcome<T> outcome) { got.emplace(std::move(outcome)); });
        EXPECT_TRUE(pumpUntil(_options.context, [&] { return got.has_value(); })) << "no answer";
        if (!got) throw std::runtime_error("no answer");
        return got->value();
    }

private:
    SqliteScoreRepository::Options _options;
};

// Collects the emissions of a stream.
template <typename T>
struct Emissions {
    std::vector<Outcome<T>> items;
    StreamListener<T> listener() {
        // The listener captures this object's address, so the collector must stay in place for as
        // long as the stream can still emit.
        return [this](Outcome<T> outcome) { items.push_back(std::move(outcome)); };
    }
    std::size_t size() const { return items.size(); }
    // Needs at least one emission; call waitFor first.
    const T& last() const { return items.back().value(); }
    bool waitFor(std::size_t count) {
        return pumpUntil(nullptr, [&] { return items.size() >= count; });
    }
};

}  // namespace bramet::test
