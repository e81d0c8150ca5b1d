// The factory reset over a real library file: what goes, what stays (the
// backups, the default collection, chord choices, the play history when
// asked), and that a failing clean-up step stops none of the others.

#include "backup_library_fixture.hpp"

#include "core/data/services/app_file_cleanup_service.hpp"
#include "features/backup/data/services/local_data_reset_service.hpp"

namespace bramet::test {
namespace {

// Runs LocalDataResetService against a library on disk and then looks at rows, files and call
// counters. SetUp fills the database and the data and temp folders, and service() wires the reset
// to them, with counters in place of the preference and crash reporting hooks. The tests pin an
// order: the database transaction has to succeed before files or preferences are touched, and
// errors of the later clean-up are gathered into one LocalDataCleanupException. The flag given to
// reset decides whether play sessions and devices stay.
class LocalDataResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        lib.addText("Autumn");
        lib.addText("Blue");
        auto setlist = lib.addSetlist("Gig");
        lib.run([](DatabaseSession& s) {
            s.execute("INSERT INTO collections (uuid, name, numbered, position, created_at, updated_at) VALUES "
                      "('c2', 'Worship', 1, 1, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z'), "
                      "('c3', 'Jazz', 0, 2, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
            // Changes the default collection, row 1, so that the test can tell a row put back to
            // its defaults from one merely left alone. With c2 and c3 there are now three
            // collections.
            s.execute("UPDATE collections SET name = 'Mine', numbered = 1, position = 5 WHERE id = 1");
            s.execute("INSERT INTO play_devices (uuid, name, last_seen_at) VALUES "
                      "('d1', 'Laptop', '2025-01-01T00:00:00.000Z')");
            // The session points at device 1, the Laptop row, so that row is inserted first.
            s.execute("INSERT INTO play_sessions (uuid, device_id, started_at, local_day, local_hour, duration_sec, "
                      "source) VALUES ('p1', 1, '2025-01-01T00:00:00.000Z', '2025-01-01', 9, 120, 'viewer')");
        });
        lib.writeFile("data/pdfs/a.pdf", "%PDF");
        lib.writeFile("data/backups/Bramet_backup_2025-03-04_070809.bramet", "zip");
        lib.writeFile("tmp/chordpro_export/x.zip", "zip");
        // Guards the later checks: a count of 0 after the reset proves nothing if there were no
        // songs before it.
        ASSERT_GT(lib.count("SELECT COUNT(*) FROM songs"), 0);
        (void)setlist;
    }

    LocalDataResetService service(std::function<void(DatabaseSession&)> vacuum = {}) {
        // Both paths are locals, so the lambdas below copy them; the service returned here calls
        // them after this function has ended. The hooks capture this, so the service must not
        // outlive the fixture.
        auto data = lib.dir.path() / "data";
        auto tmp = lib.dir.path() / "tmp";
        return LocalDataResetService(LocalDataResetDeps{
            .database = *lib.db,
            .files = std::make_shared<const AppFileCleanupService>([data] { return data; }, [tmp] { return tmp; }),
            .clearPreferences = [this] { ++preferencesCleared; },
            .restoreCrashReportingDefault = [this] { ++crashRestored; },
            .clock = [this] { return lib.now; },
            .vacuum = std::move(vacuum)});
    }

    BackupLibrary lib;
    // Counts calls instead of setting a flag, so a hook run twice fails the test as well as one
    // never run.
    int preferencesCleared = 0;
    int crashRestored = 0;
};

TEST_F(LocalDataResetTest, EmptiesTheLibraryAndKeepsBackupsAndTheDefaultCollection) {
    service().reset(false);
    for (const char* table : {"songs", "scores", "setlists", "setlist_items", "tags", "play_sessions",
                              "play_devices", "sync_dirty", "sync_local_state"}) {
        EXPECT_EQ(lib.count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM collections"), 1);
    // Undoes each change SetUp made to row 1: the name, the numbering and the position.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM collections WHERE id = 1 AND name IS NULL AND numbered = 0 AND "
                        "position = 0 AND deleted_at IS NULL"),
              1);
    // The settings row is back, with the defaults.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM app_settings"), 1);
    // The backup lies under the same data folder as the PDFs, so the clean-up has to pick folders
    // and cannot remove the data folder whole.
    EXPECT_TRUE(std::filesystem::exists(lib.dir.path() / "data/backups/Bramet_backup_2025-03-04_070809.bramet"));
    EXPECT_FALSE(std::filesystem::exists(lib.dir.path() / "data/pdfs"));
    EXPECT_FALSE(std::filesystem::exists(lib.dir.path() / "tmp/chordpro_export"));
    EXPECT_EQ(preferencesCleared, 1);
    EXPECT_EQ(crashRestored, 1);
}

TEST_F(LocalDataResetTest, KeepsThePlayHistoryWhenAsked) {
    service().reset(true);
    // Sessions refer to devices, so both are kept together, while the songs still go.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM play_sessions"), 1);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM play_devices"), 1);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM songs"), 0);
}

TEST_F(LocalDataResetTest, AFailingVacuumStopsNoOtherStepAndIsReportedAlone) {
    auto failing = service([](DatabaseSession&) { throw std::runtime_error("disk I/O error"); });
    // A try block rather than EXPECT_THROW, because the content of the exception is checked too.
    try {
        failing.reset(false);
        FAIL() << "the reset reports the failed step";
    } catch (const LocalDataCleanupException& e) {
        EXPECT_EQ(e.operation(), "factory reset");
        // One error means that the vacuum alone failed. The checks after the block show that the
        // other steps took effect although reset ended with an exception.
        EXPECT_EQ(e.errors().size(), 1u);
    }
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM songs"), 0);
    EXPECT_EQ(preferencesCleared, 1);
    EXPECT_EQ(crashRestored, 1);
    EXPECT_FALSE(std::filesystem::exists(lib.dir.path() / "data/pdfs"));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM app_settings"), 1);
}

TEST_F(LocalDataResetTest, AFailedTransactionTouchesNothingOutsideTheDatabase) {
    // A table the reset deletes from is gone: the transaction fails.
    lib.run([](DatabaseSession& s) { s.execute("DROP TABLE setlist_tag_links"); });
    EXPECT_ANY_THROW(service().reset(false));
    // The rollback brings back whatever was deleted before the failure: Autumn and Blue, and the
    // default collection with c2 and c3.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM songs"), 2);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM collections"), 3);
    // Had the files been removed before the transaction, the songs rolled back here would have
    // lost their PDFs.
    EXPECT_TRUE(std::filesystem::exists(lib.dir.path() / "data/pdfs/a.pdf"));
    EXPECT_EQ(preferencesCleared, 0);
}

}  // namespace
}  // namespace bramet::test
