/*
 * Exercises the SQLite store of score settings through its callback interface, against a database
 * the fixture opens. The tests seed songs with test::addSong, save or update settings under a key,
 * then read them back through the repository or with raw SQL, so both the mapped values and the
 * stored columns are checked. A key is either a version uuid, whose settings live in
 * score_settings, or a setlist key, whose overrides live in the matching setlist_items rows. The
 * score must exist before its settings are saved, since a save for an unknown version stores
 * nothing.
 */
#include "features/songs/data/sqlite_score_settings_repository.hpp"

#include <gtest/gtest.h>

#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/domain/models/setlist_settings_key.hpp"

namespace bramet {
namespace {

using test::await;

// The one instant the repository's clock returns here, so that updatedAt can be compared exactly.
// The seconds convert implicitly to the microseconds that DateTime takes.
const DateTime kNow = DateTime::local(DateTime::Microseconds(std::chrono::seconds(1'760'000'000)));

// Members are initialised in declaration order: the file, the database opened from it, then the
// repository holding that database. They are destroyed in reverse, so the order must stay.
struct SettingsFixture {
    test::LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    SqliteScoreSettingsRepository repo{*db, [] { return kNow; }};

    // await hands the lambda a done callback and returns the value that callback receives, which
    // lets the tests read as plain sequential code.
    std::optional<ScoreSettings> get(const std::string& key) {
        return await<std::optional<ScoreSettings>>([&](auto done) { repo.getByScoreId(key, std::move(done)); });
    }
    void save(const ScoreSettings& s) {
        await<std::monostate>([&](auto done) { repo.save(s, std::move(done)); });
    }
    std::vector<ResultRow> rows(const std::string& sql) { return test::rows(*db, sql); }
    void execute(const std::string& sql, std::vector<SqlValue> args = {}) { test::execute(*db, sql, std::move(args)); }
};

// Fills in the key alone and leaves the other fields at their defaults, so a test sets just what
// it wants to see stored.
ScoreSettings settingsFor(std::string key) {
    ScoreSettings s;
    s.scoreId = std::move(key);
    return s;
}

TEST(SqliteScoreSettingsRepository, LetterNotationsAreStoredAsLetters) {
    SettingsFixture f;
    test::addSong(*f.db, "s", "v");
    struct Case {
        ChordNotation given;
        const char* stored;
        ChordNotation readBack;
    };
    // latin and german share the stored text "letters" and cannot be told apart on reading, so
    // both come back as angloSaxon. The other two have a text of their own and survive the round
    // trip.
    const Case cases[] = {{ChordNotation::latin, "letters", ChordNotation::angloSaxon},
                          {ChordNotation::german, "letters", ChordNotation::angloSaxon},
                          {ChordNotation::nashville, "nashville", ChordNotation::nashville},
                          {ChordNotation::roman, "roman", ChordNotation::roman}};
    for (const auto& c : cases) {
        auto s = settingsFor("v");
        s.chordNotation = c.given;
        f.save(s);
        // The select needs no WHERE: each round saves the same key, which replaces the row, so
        // at(0) is the one just written.
        EXPECT_EQ(f.rows("SELECT chord_notation FROM score_settings").at(0).readText("chord_notation"), c.stored);
        EXPECT_EQ(f.get("v")->chordNotation, c.readBack);
    }
}

TEST(SqliteScoreSettingsRepository, SecondSaveReplacesEveryColumn) {
    SettingsFixture f;
    test::addSong(*f.db, "s", "v");
    auto first = settingsFor("v");
    first.fontSize = 20.0;
    first.capo = 3;
    first.preferredAccidentals = PreferredAccidentals::flat;
    f.save(first);
    // Starts from fresh settings, not from a copy of the first. A save that merged would leave
    // font size 20 and capo 3 behind.
    auto second = settingsFor("v");
    second.transposeOffset = -2;
    f.save(second);
    EXPECT_EQ(f.rows("SELECT score_id FROM score_settings").size(), 1u);
    auto read = f.get("v");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->scoreId, "v");
    EXPECT_EQ(read->fontSize, std::nullopt);
    EXPECT_EQ(read->capo, std::nullopt);
    EXPECT_EQ(read->preferredAccidentals, std::nullopt);
    EXPECT_EQ(read->transposeOffset, -2);
    // The test never sets updatedAt, so this value comes from the injected clock. The cast brings
    // the instant to the system clock's own resolution before comparing.
    EXPECT_EQ(read->updatedAt, std::chrono::time_point_cast<std::chrono::system_clock::duration>(kNow.instant()));
}

// An update changes what is stored and keeps the rest; with nothing stored
// it starts from none. The store's one-step update and the read-then-save
// every other store gets by default answer the same.
TEST(SqliteScoreSettingsRepository, UpdateChangesWhatIsStoredAndKeepsTheRest) {
    SettingsFixture f;
    test::addSong(*f.db, "s", "v");
    test::addSong(*f.db, "s2", "w");
    auto stored = settingsFor("v");
    stored.fontSize = 20.0;
    stored.transposeOffset = 2;
    f.save(stored);
    // Overrides the read and the save but not update, so calls to update run the base class
    // default on top of the same database.
    struct ReadThenSave : ScoreSettingsRepository {
        ScoreSettingsRepository& inner;
        explicit ReadThenSave(ScoreSettingsRepository& r) : inner(r) {}
        void getByScoreId(std::string key, Done<std::optional<ScoreSettings>> done) override {
            inner.getByScoreId(std::move(key), std::move(done));
        }
        void save(ScoreSettings settings, Done<std::monostate> done) override {
            inner.save(std::move(settings), std::move(done));
        }
    } byDefault(f.repo);
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (ScoreSettingsRepository* repo : {static_cast<ScoreSettingsRepository*>(&f.repo),
                                          static_cast<ScoreSettingsRepository*>(&byDefault)}) {
        // "v" has settings stored and "w" has none, so the callback meets both a value and
        // nullopt.
        for (const char* key : {"v", "w"}) {
            await<std::monostate>([&](auto done) {
                repo->update(
                    key,
                    [key](std::optional<ScoreSettings> was) {
                        ScoreSettings next = was ? *was : settingsFor(key);
                        // Only capo changes: for "v" the font size 20 and offset 2 carry over from
                        // what was stored.
                        return next.copyWith({.capo = 4});
                    },
                    std::move(done));
            });
        }
        auto v = f.get("v");
        ASSERT_TRUE(v);
        EXPECT_EQ(v->capo, 4);
        EXPECT_EQ(v->fontSize, 20.0) << "the rest stays";
        EXPECT_EQ(v->transposeOffset, 2);
        auto w = f.get("w");
        ASSERT_TRUE(w);
        EXPECT_EQ(w->capo, 4);
        EXPECT_EQ(w->fontSize, std::nullopt);
        // Clears the row of "w" so that the second repository also starts from nothing stored.
        // score_id holds the numeric row id, hence the lookup by uuid.
        f.execute("DELETE FROM score_settings WHERE score_id = (SELECT id FROM scores WHERE uuid = 'w')");
    }
}

TEST(SqliteScoreSettingsRepository, UnknownVersionsStoreNothingAndTombstonesStillWork) {
    SettingsFixture f;
    // No score has this uuid. The save still completes, but writes no row.
    f.save(settingsFor("nobody"));
    EXPECT_TRUE(f.rows("SELECT score_id FROM score_settings").empty());
    test::addSong(*f.db, "s", "v");
    EXPECT_EQ(f.get("v"), std::nullopt);

    // Without a WHERE this marks every score as deleted. Settings of a deleted version can still
    // be saved and read.
    f.execute("UPDATE scores SET deleted_at = '2025-01-01T00:00:00.000Z'");
    auto s = settingsFor("v");
    s.bpm = 90;
    f.save(s);
    EXPECT_EQ(f.get("v")->bpm, 90);
}

TEST(SqliteScoreSettingsRepository, StoredTextsReadLeniently) {
    SettingsFixture f;
    test::addSong(*f.db, "s", "v");
    f.save(settingsFor("v"));
    // Writes texts that match no enumerator directly into the table, past the repository's own
    // mapping.
    f.execute("UPDATE score_settings SET preferred_accidentals = 'double', instrument_mode = 'banjo', "
              "chord_notation = 'solfege'");
    auto read = f.get("v");
    // An unknown text falls back to automatic, whereas a column that was never set reads as
    // nullopt.
    EXPECT_EQ(read->preferredAccidentals, PreferredAccidentals::automatic);
    EXPECT_EQ(read->instrumentMode, InstrumentMode::keyboard);
    EXPECT_EQ(read->chordNotation, std::nullopt);
}

TEST(SqliteScoreSettingsRepository, SetlistKeysAddressTheEntries) {
    SettingsFixture f;
    auto [songId, versionId] = test::addSong(*f.db, "s", "v");
    // The entries below name this setlist by row id 1, so it has to be the first one inserted.
    f.execute("INSERT INTO setlists (uuid, name, created_at, updated_at) VALUES ('set', 'Gig', "
              "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
    // The entry with the lower sort order goes in second, so the read further down shows that sort
    // order decides and not insertion order.
    for (int order : {5, 2}) {
        f.execute("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order, transposition, capo) "
                  "VALUES (?, 1, ?, ?, 3, 2)",
                  {std::string("item") + std::to_string(order), versionId, std::int64_t{order}});
    }
    // The key joins setlist and version, and so addresses both entries at once.
    const auto key = SetlistSettingsKey::of("set", "v");

    // Transposition and capo alone are no overrides.
    EXPECT_EQ(f.get(key), std::nullopt);

    auto s = settingsFor(key);
    s.fontSize = 24.0;
    s.instrumentMode = InstrumentMode::guitar;
    s.capo = 7;  // not an entry override: ignored
    f.save(s);
    auto rows = f.rows("SELECT font_size, instrument_mode, capo FROM setlist_items ORDER BY sort_order");
    ASSERT_EQ(rows.size(), 2u);
    // One save reaches both entries, and their own capo of 2 survives the 7 in the settings.
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("instrument_mode"), SqlValue(std::string("guitar")));
        EXPECT_EQ(row.readInt("capo"), 2);
    }
    // Makes the entries differ: 24 at sort order 2 and 30 at sort order 5.
    f.execute("UPDATE setlist_items SET font_size = 30 WHERE sort_order = 5");
    auto read = f.get(key);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->scoreId, key);
    EXPECT_EQ(read->fontSize, 24.0);  // the lower sort order wins
    EXPECT_EQ(read->instrumentMode, InstrumentMode::guitar);
    // The entries hold capo 2, but it is not reported as an override.
    EXPECT_EQ(read->capo, std::nullopt);
    EXPECT_TRUE(f.rows("SELECT score_id FROM score_settings").empty());

    // No setlist has the uuid "other", so there are no entries to read from.
    EXPECT_EQ(f.get(SetlistSettingsKey::of("other", "v")), std::nullopt);
}

}  // namespace
}  // namespace bramet
