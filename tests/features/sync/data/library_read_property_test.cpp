// Properties of the sync reads on random libraries of make_library's
// generator (songs, versions, tags, media links and PDFs, collections,
// setlists with breaks, folders, some rows soft-deleted): the partial read
// of any id set that meets the link rule is the full read propertyRestricted to
// those ids, and the closure of the marks that random edits leave covers
// every row whose plain form they changed. Fixed seeds in the suite;
// BRAMET_SYNC_PROPERTY_LONG=1 runs many more.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>

#include "features/sync/data/library_partial_read.hpp"
#include "features/sync/data/sync_read_test_support.hpp"
#include "make_library/library_generator.hpp"
#include "make_library/library_writer.hpp"

namespace bramet {
namespace {

bool longMode() {
    const char* v = std::getenv("BRAMET_SYNC_PROPERTY_LONG");
    // The null check comes first because building a std::string from a null pointer is undefined.
    // Only the exact value "1" turns long mode on; "true" or "01" do not.
    return v != nullptr && std::string(v) == "1";
}
std::uint32_t seedCount() { return longMode() ? 150 : 5; }

// Handed to both the generator and the writer in place of the wall clock, so a seed gives the same
// times on each run.
constexpr std::int64_t kNowMs = 1'750'000'000'000;

// A generated library written into the test's file.
void writeRandomLibrary(test::SyncReadLibrary& lib, std::uint32_t seed) {
    // The seed alone decides the shape of the library, so a failing seed can be run again by
    // itself.
    std::mt19937 rng(seed);
    // Braced initializers are evaluated from left to right, so the draws follow the order of the
    // fields, and a draw added in the middle changes the libraries of the existing seeds. The
    // ranges include the edges: 12 to 41 songs, 0 to 5 tags, 0 to 5 setlists, 0 to 3 folders, and
    // media links in about three of four libraries.
    tools::GeneratorOptions options{
        .songs = 12 + static_cast<int>(rng() % 30),
        .versionsPerSong = 1 + static_cast<int>(rng() % 3),
        .tags = static_cast<int>(rng() % 6),
        .links = rng() % 4 != 0,
        .pdfEvery = static_cast<int>(rng() % 5),
        .collections = 1 + static_cast<int>(rng() % 3),
        .setlists = static_cast<int>(rng() % 6),
        .setlistEntries = 1 + static_cast<int>(rng() % 14),
        .folders = static_cast<int>(rng() % 4),
        .deleteEvery = 2 + static_cast<int>(rng() % 5),
        .seed = seed,
        .now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNowMs)),
    };
    auto library = tools::generateLibrary(options);
    std::ostringstream errors;
    // An ASSERT works only in a function returning void, which is why the library comes in by
    // reference. On failure it leaves this helper, not the calling test, and prints what the
    // writer put into errors.
    ASSERT_EQ(tools::writeLibrary(*lib.db, library, lib.file.folder(), DateTime::fromMillisecondsSinceEpoch(kNowMs, true),
                                  errors),
              0)
        << errors.str();
}

// Every id the library could be asked for: the uuids of every row of the
// eleven tables, deleted or not, and the link ids of every link row.
std::vector<RowId> candidateIds(test::SyncReadLibrary& lib) {
    // Runs as one job on the database, and get() waits for it, so the ids come from a single
    // session.
    return lib.db
        ->run([](DatabaseSession& s) {
            std::vector<RowId> ids;
            // Does two things at once: it adds an id of the given kind for each row to ids, and
            // returns the bare uuids, which the link queries below need for songs and setlists.
            auto uuidsOf = [&](const char* table, const char* kind) {
                std::vector<std::string> uuids;
                s.forEachRow(std::string("SELECT uuid FROM ") + table, {}, [&](const RowView& row) {
                    // The uuid is dereferenced unchecked, so the tables named below must have one
                    // in each row. The string made here outlives the row callback.
                    uuids.emplace_back(*row.textView(0));
                    ids.emplace_back(kind, uuids.back());
                });
                return uuids;
            };
            uuidsOf("collections", "collection");
            // There is no filter on deleted_at, so deleted songs are included and their links are
            // looked up as well.
            const auto songs = uuidsOf("songs", "song");
            uuidsOf("scores", "score");
            const auto tags = uuidsOf("tags", "tag");
            const auto setlists = uuidsOf("setlists", "setlist");
            uuidsOf("setlist_items", "setlist_item");
            uuidsOf("setlist_tags", "setlist_tag");
            SyncClosureQueries queries(s);
            // Link rows have no uuid column to select here; their ids come from the closure
            // queries, by the song or setlist they hang on. Settings rows give no id of their own.
            for (const auto& links : {queries.songLinks(songs), queries.setlistLinks(setlists)}) {
                for (const auto& [link, ends] : links) ids.push_back(link);
            }
            return ids;
        })
        .get();
}

PlainRowMap propertyRestricted(const LibrarySnapshot& full, const RowIdSet& ids) {
    PlainRowMap out;
    for (const auto& [id, row] : full.rows()) {
        // Asked ids of deleted or hidden rows are not in the full read, so the expected result
        // leaves them out as well.
        if (ids.contains(id)) out.insertOrAssign(id, row);
    }
    return out;
}

// The ids whose plain rows differ between the two reads, or that only one has.
RowIdSet changedRows(const LibrarySnapshot& before, const LibrarySnapshot& after) {
    // Works in two passes. With a and b before, and a changed b and a new c after, the first pass
    // gives a (gone) and b (different), the second gives c.
    RowIdSet changed;
    for (const auto& [id, row] : before.rows()) {
        const PlainRow* now = after.find(id);
        // The null test must come first: a row that is gone has nothing to compare with.
        if (!now || !(*now == row)) changed.insert(id);
    }
    for (const auto& [id, row] : after.rows()) {
        // Rows present in both reads were compared in the first pass, so only new ones matter
        // here.
        if (!before.contains(id)) changed.insert(id);
    }
    return changed;
}

TEST(LibraryReadProperty, APartialReadIsTheFullReadRestrictedToItsIds) {
    for (std::uint32_t seed = 1; seed <= seedCount(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::SyncReadLibrary lib;
        writeRandomLibrary(lib, seed);
        const LibrarySnapshot full = lib.read();
        const std::vector<RowId> candidates = candidateIds(lib);
        // A seed other than the library's own, so the choice of ids does not replay the numbers
        // that shaped the library.
        std::mt19937 rng(seed * 7919u);
        for (int draw = 0; draw < 6; ++draw) {
            RowIdSet asked;
            // Between 5 and 64 percent of the candidates, so both sparse and dense sets are tried.
            const std::uint32_t percent = 5 + rng() % 60;
            for (const auto& id : candidates) {
                // One number is drawn per candidate. With percent at 5, the values 0 to 4 out of 0
                // to 99 take the id.
                if (rng() % 100 < percent) asked.insert(id);
            }
            // The link rule: a link row comes with the row it hangs on.
            for (const auto& [id, row] : full.rows()) {
                // The loop walks the full read and not asked, so inserting into asked inside it is
                // harmless. One pass is enough, because the songs and setlists added need no
                // further row themselves.
                if (!asked.contains(id)) continue;
                if (id.kind() == "song_tag" || id.kind() == "media_link") {
                    // The song field of a link row holds the song's uuid, which is just what a
                    // song's RowId is made of.
                    asked.insert(RowId("song", std::string(row.field("song")->asString())));
                } else if (id.kind() == "setlist_tag_link") {
                    asked.insert(RowId("setlist", std::string(row.field("setlist")->asString())));
                }
            }
            const PlainRowMap rows = lib.readRows(asked);
            EXPECT_EQ(LibrarySnapshot(rows), LibrarySnapshot(propertyRestricted(full, asked)))
                << "draw " << draw << " of " << asked.size() << " ids";
        }
    }
}

// Random edits through SQL, as the app's screens and imports make them; the
// change triggers mark them.
class RandomEditor {
public:
    // Keeps references to the session and the generator, so an editor must not outlive the
    // database job it is made in.
    RandomEditor(DatabaseSession& session, std::mt19937& rng) : _s(session), _rng(rng) {}

    // Makes one random edit. When a table it needs is empty, pick gives nothing and the edit does
    // nothing, so a round may change fewer rows than it has edits.
    void edit() {
        // The day is 1 to 9, one digit behind the written 0, so the text stays a well-formed time.
        const std::string stamp = "2025-07-0" + std::to_string(1 + _rng() % 9) + "T10:00:00.000Z";
        // Flips a row between alive and deleted, so an edit can bring a row back as well as hide
        // it. OR IGNORE leaves the row as it was when the change would break a uniqueness rule.
        auto toggle = [&](const char* table) {
            if (auto id = pick(table)) {
                _s.execute(std::string("UPDATE OR IGNORE ") + table +
                               " SET deleted_at = CASE WHEN deleted_at IS NULL THEN ? ELSE NULL END WHERE id = ?",
                           {stamp, *id});
            }
        };
        // Takes the values by copy and appends the row id last, because the placeholder after
        // WHERE follows those of the assignment.
        auto set = [&](const char* table, const char* assignment, std::vector<SqlValue> values) {
            if (auto id = pick(table)) {
                values.emplace_back(*id);
                _s.execute(std::string("UPDATE OR IGNORE ") + table + " SET " + assignment + " WHERE id = ?", values);
            }
        };
        // Just five words, so edits meet names already in use and sometimes write the value a row
        // already has.
        const std::string word = "w" + std::to_string(_rng() % 5);
        // The modulus must equal the number of cases, 0 to 23; a new case is not reached until it
        // is raised.
        switch (_rng() % 24) {
            case 0: set("songs", "title = ?", {word}); break;
            case 1: toggle("songs"); break;
            case 2: if (auto c = pick("collections")) set("songs", "collection_id = ?", {*c}); break;
            case 3: set("scores", "text_raw_chord_pro = ?", {"{title: " + word + "}"}); break;
            case 4: toggle("scores"); break;
            // Moves a version to another song, deleted ones included, so the version can vanish or
            // appear without its own deleted_at changing.
            case 5: if (auto song = pick("songs")) set("scores", "song_id = ?", {*song}); break;
            case 6:
                if (auto score = pick("scores")) {
                    // The first edit of a version creates its settings row, and later ones change
                    // the capo alone. Settings have no row in the snapshot; they show in the score
                    // row.
                    _s.execute("INSERT INTO score_settings (score_id, capo, updated_at) VALUES (?, ?, ?) "
                               "ON CONFLICT (score_id) DO UPDATE SET capo = excluded.capo",
                               {*score, static_cast<std::int64_t>(_rng() % 4), stamp});
                }
                break;
            case 7: deleteOne("song_tags"); break;
            case 8:
                if (auto song = pick("songs"); song) {
                    if (auto tag = pick("tags")) {
                        _s.execute("INSERT OR IGNORE INTO song_tags (song_id, tag_id) VALUES (?, ?)", {*song, *tag});
                    }
                }
                break;
            case 9: deleteOne("song_media_links"); break;
            case 10:
                if (auto song = pick("songs")) {
                    static const char* const kinds[] = {"youtube", "spotify", "localAudio", "other"};
                    _s.execute("INSERT INTO song_media_links (song_id, kind, url, label, position, created_at) "
                               "VALUES (?, ?, ?, ?, 0, ?)",
                               {*song, std::string(kinds[_rng() % 4]), "https://m/" + std::to_string(_rng() % 3), word,
                                stamp});
                }
                break;
            // A media link's id is computed from its url, so a new url makes the old row vanish
            // and another appear, and the closure has to cover both ids.
            case 11: set("song_media_links", "url = ?", {"https://m/" + std::to_string(_rng() % 3)}); break;
            case 12: set("tags", "name = ?", {word}); break;
            case 13: toggle("tags"); break;
            case 14: set("setlists", "name = ?", {word}); break;
            case 15: toggle("setlists"); break;
            // Only the setlist's items list shows the order, so an edit of an item must bring its
            // setlist into the closure.
            case 16: set("setlist_items", "sort_order = ?", {static_cast<std::int64_t>(_rng() % 6)}); break;
            case 17: deleteOne("setlist_items"); break;
            case 18:
                if (auto setlist = pick("setlists")) {
                    auto score = pick("scores");
                    // Without any version the item has to be a pause or note, and then no number
                    // is drawn. Otherwise about one in three is.
                    const bool pause = !score || _rng() % 3 == 0;
                    _s.execute("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order, kind) "
                               "VALUES (?, ?, ?, ?, ?)",
                               {"new-item-" + std::to_string(_rng()) + "-" + std::to_string(_inserted++), *setlist,
                                pause ? SqlValue(SqlNull{}) : SqlValue(*score), static_cast<std::int64_t>(_rng() % 6),
                                std::string(pause ? (_rng() % 2 ? "pause" : "note") : "song")});
                }
                break;
            case 19: if (auto score = pick("scores")) set("setlist_items", "score_id = ?", {*score}); break;
            case 20: set("setlist_tags", "name = ?", {word + " folder " + std::to_string(_rng())}); break;
            case 21: toggle("setlist_tags"); break;
            case 22:
                if (auto setlist = pick("setlists")) {
                    if (auto folder = pick("setlist_tags")) {
                        if (_rng() % 2) {
                            _s.execute("INSERT OR IGNORE INTO setlist_tag_links (setlist_id, tag_id) VALUES (?, ?)",
                                       {*setlist, *folder});
                        } else {
                            // Removes every folder link of the setlist, not just the one to the
                            // picked folder.
                            _s.execute("DELETE FROM setlist_tag_links WHERE setlist_id = ?", {*setlist});
                        }
                    }
                }
                break;
            case 23: set("collections", "name = ?", {word}); break;
        }
    }

private:
    // A row id of the table (deleted rows too), or none when it is empty.
    std::optional<std::int64_t> pick(const char* table) {
        std::vector<std::int64_t> ids;
        // Reads rowid and not id, so the same code serves link tables such as song_tags.
        _s.forEachRow(std::string("SELECT rowid FROM ") + table, {},
                      [&](const RowView& row) { ids.push_back(row.required<std::int64_t>(0, table, "rowid")); });
        // Leaves before the modulo below, which would divide by zero on an empty table.
        if (ids.empty()) return std::nullopt;
        return ids[_rng() % ids.size()];
    }
    void deleteOne(const char* table) {
        if (auto id = pick(table)) _s.execute(std::string("DELETE FROM ") + table + " WHERE rowid = ?", {*id});
    }

    DatabaseSession& _s;
    std::mt19937& _rng;
    int _inserted = 0;
};

TEST(LibraryReadProperty, TheClosureOfTheMarksCoversEveryChangedRow) {
    for (std::uint32_t seed = 1; seed <= seedCount(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::SyncReadLibrary lib;
        writeRandomLibrary(lib, seed);
        // Runs after the library is written and again at the end of each round, so a round's marks
        // are read before the next call.
        lib.syncShadow();
        std::mt19937 rng(seed * 104729u);
        // The rounds share one library, so later ones edit rows that earlier ones added, hid or
        // moved.
        for (int round = 0; round < 4; ++round) {
            // The order matters: this read must come before the edits and the next one after them,
            // or the difference between the two is not what the marks describe.
            const LibrarySnapshot before = lib.read();
            const int edits = 1 + static_cast<int>(rng() % 6);
            lib.db->run([&](DatabaseSession& s) {
                      RandomEditor editor(s, rng);
                      for (int e = 0; e < edits; ++e) editor.edit();
                  })
                .get();
            const LibrarySnapshot after = lib.read();
            const RowIdSet closure = lib.closure(lib.expandMarks(lib.dirtyMarks()));
            // Checks one direction only: the closure may hold more ids than changed, but may not
            // miss one.
            for (const RowId& id : changedRows(before, after)) {
                EXPECT_TRUE(closure.contains(id)) << "round " << round << ": " << id.toString() << " changed";
            }
            // And what the fast path reads of the closure is what the full read
            // gives for it, so its check holds.
            EXPECT_EQ(LibrarySnapshot(lib.readRows(closure)), LibrarySnapshot(propertyRestricted(after, closure)))
                << "round " << round;
            lib.syncShadow();
        }
    }
}

}  // namespace
}  // namespace bramet
