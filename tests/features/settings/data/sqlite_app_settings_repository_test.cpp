/*
 * Checks the settings repository against a database opened for each test: a saved record must read
 * back equal, and the table must keep a single row. A Store turns the callback-based calls into
 * blocking ones by pumping until the callback has run, so a test can write its steps in order.
 * Results are read back through the repository or by SQL on the same database, and SQL also plants
 * column values directly. The device identity has a writer of its own, so one test mixes both
 * writers and looks at what each leaves alone.
 */
#include "features/settings/data/sqlite_app_settings_repository.hpp"

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"

namespace bramet {

// Failure messages show the record, not its bytes.
inline void PrintTo(const AppSettings& settings, std::ostream* os) { *os << settings.toString(); }
namespace {

using test::pumpUntil;

// Fixed answer of the clock handed to the repository, so updatedAt can be compared exactly. It
// lies in November 2023, well away from the default stamp of 1 January 2026, so one cannot pass
// for the other.
const DateTime kDeviceTime = DateTime::local(DateTime::Microseconds(std::chrono::seconds(1'700'000'000)));

// Member order matters: db is opened from file and repo holds on to *db, so they must be built in
// this order. Destruction runs the other way, and the repository goes before the database it uses.
struct Store {
    test::LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    SqliteAppSettingsRepository repo{*db, [] { return kDeviceTime; }};

    // The callback writes to locals captured by reference, so the pump has to see done before this
    // returns. An error is carried out of the callback and rethrown here, where it fails the test
    // that asked for the read.
    AppSettings get() {
        std::optional<AppSettings> value;
        std::exception_ptr error;
        bool done = false;
        repo.get([&](std::optional<AppSettings> v, std::exception_ptr e) {
            value = std::move(v);
            error = e;
            done = true;
        });
        EXPECT_TRUE(pumpUntil(nullptr, [&] { return done; }));
        if (error) std::rethrow_exception(error);
        return *value;
    }
    // Returns after the callback has reported the end of the write, so a read that follows sees
    // the new row. The callback also refers to the local done, which must still exist when it
    // runs.
    void save(const AppSettings& settings) {
        bool done = false;
        repo.save(settings, [&](std::exception_ptr e) {
            EXPECT_FALSE(e);
            done = true;
        });
        EXPECT_TRUE(pumpUntil(nullptr, [&] { return done; }));
    }
    void saveDevice(std::string id, std::string name) {
        bool done = false;
        repo.saveDeviceIdentity(std::move(id), std::move(name), [&](std::exception_ptr e) {
            EXPECT_FALSE(e);
            done = true;
        });
        EXPECT_TRUE(pumpUntil(nullptr, [&] { return done; }));
    }
    std::vector<ResultRow> rows(const std::string& sql) { return test::rows(*db, sql); }
    void execute(const std::string& sql) { test::execute(*db, sql); }
};

// Gives fields values away from their defaults, such as font size 21.5 against 16 and sort field
// "artist" against "title", so a column that is not written or read shows up as a difference.
// deviceId and deviceName are left out because save does not write them. The designated
// initializers must follow the declaration order of the fields, so a new one has to go in its
// proper place.
AppSettings everythingChanged() {
    // The backup and sync stamps are UTC on whole seconds, while updatedAt below is local and
    // carries 123 ms, so a column that kept only seconds would fail the round trip.
    const auto t = [](std::int64_t s) { return DateTime::utc(DateTime::Microseconds(std::chrono::seconds(s))); };
    return AppSettings::defaults().copyWith({
        .themeMode = AppThemeMode::dark,
        .contrastMode = AppContrastMode::highContrast,
        .fontFamily = AppFontFamily::openDyslexic,
        .colorPalette = AppColorPalette::lagoon,
        .defaultFontSize = 21.5,
        .defaultShowChords = false,
        .defaultAccidentals = PreferredAccidentals::flat,
        .defaultChordNotation = ChordNotation::german,
        .defaultDegrees = ChordNotation::nashville,
        .defaultInstrumentMode = InstrumentMode::ukulele,
        .defaultShowSectionHeaders = false,
        .defaultShowChorusBar = false,
        .defaultShowMetadata = false,
        .defaultShowChordDiagrams = false,
        .defaultPinChordDiagrams = true,
        .chordLabelFill = false,
        .defaultPdfContinuous = true,
        .showHomeGreeting = false,
        .showHomeResume = false,
        .autoFetchCovers = false,
        .showCovers = false,
        .usageTrackingEnabled = false,
        .localeCode = "it",
        .dateFormat = "dd/MM/yyyy",
        .sortBy = "artist",
        .sortAscending = false,
        .updatedAt = DateTime::local(DateTime::Microseconds(std::chrono::milliseconds(1'750'000'000'123))),
        .autoBackupEnabled = true,
        .autoBackupIntervalDays = 9,
        .autoBackupIncludeScores = false,
        .autoBackupIncludeSetlists = false,
        .autoBackupIncludeAppSettings = false,
        .autoBackupIncludeAudio = true,
        .autoBackupLastRun = t(1'740'000'000),
        .autoBackupLastError = "disk full",
        .cloudBackupProvider = "gdrive",
        .cloudBackupEnabled = true,
        .cloudBackupFolderId = "folder-1",
        .cloudBackupKeep = 12,
        .cloudBackupWifiOnly = false,
        .cloudBackupLastSync = t(1'741'000'000),
        .cloudBackupLastError = "offline",
        .cloudBackupLastCheck = t(1'742'000'000),
        .cloudBackupDismissedEntryId = "entry-7",
        .pedalBindings = PedalBindings({PedalBindings::KeyList{0x20}, {}, {}, {}, {}}),
    });
}

TEST(SqliteAppSettingsRepository, EmptyTableReadsDefaultsAndSaveCreatesRowOne) {
    Store store;
    EXPECT_EQ(store.get(), AppSettings::defaults());
    store.save(AppSettings::defaults());
    auto rows = store.rows("SELECT id, pedal_bindings FROM app_settings");
    // Stops the test here on a wrong count, since the next lines index rows[0].
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("id"), SqlValue(std::int64_t{1}));
    EXPECT_TRUE(isNull(rows[0].at("pedal_bindings")));  // default bindings store nothing
    EXPECT_EQ(store.get(), AppSettings::defaults());
}

TEST(SqliteAppSettingsRepository, EveryFieldRoundTrips) {
    Store store;
    auto settings = everythingChanged();
    store.save(settings);
    // The first save meets an empty table, the second an existing row. If the second skipped empty
    // fields, the column would still hold "it".
    store.save(settings.copyWith({.localeCode = std::nullopt}));  // the update path clears too
    EXPECT_EQ(store.get(), settings.copyWith({.localeCode = std::nullopt}));
}

TEST(SqliteAppSettingsRepository, NarrowDeviceWriterAndSaveKeepEachOthersColumns) {
    Store store;
    store.saveDevice("dev-1", "Laptop");
    // The device writer had no row to update, so it made one. Its updatedAt comes from the clock,
    // and the columns it knows nothing about must still read as defaults.
    auto first = store.get();
    EXPECT_EQ(first.deviceId, "dev-1");
    EXPECT_EQ(first.updatedAt, kDeviceTime);
    // Puts the three fields the device writer set back to their defaults, so one comparison covers
    // the rest of the record.
    EXPECT_EQ(first.copyWith({.updatedAt = AppSettings::defaults().updatedAt, .deviceId = std::nullopt,
                              .deviceName = std::nullopt}),
              AppSettings::defaults());

    auto settings = everythingChanged();
    // This record holds no device identity, yet saving it must leave "dev-1" and "Laptop" in the
    // row.
    store.save(settings);
    auto afterSave = store.get();
    EXPECT_EQ(afterSave.deviceId, "dev-1");
    EXPECT_EQ(afterSave.deviceName, "Laptop");

    store.saveDevice("dev-2", "Desk");
    auto afterDevice = store.get();
    EXPECT_EQ(afterDevice.deviceId, "dev-2");
    // The row exists by now, so updatedAt must still be the stamp from settings and not
    // kDeviceTime: the clock counts only when the device writer creates the row.
    EXPECT_EQ(afterDevice.copyWith({.deviceId = std::nullopt, .deviceName = std::nullopt}), settings);
    // Every writer lands on the one row.
    EXPECT_EQ(store.rows("SELECT id FROM app_settings").size(), 1u);
}

TEST(SqliteAppSettingsRepository, StoredValuesAreReadLeniently) {
    struct Case {
        const char* name;
        // The SET part of an UPDATE, without the keyword; it may assign several columns.
        const char* assignment;
        std::function<void(const AppSettings&)> check;
    };
    const Case cases[] = {
        {"latin degrees", "default_degrees = 'latin'",
         [](const AppSettings& s) { EXPECT_EQ(s.defaultDegrees, std::nullopt); }},
        {"roman degrees", "default_degrees = 'roman'",
         [](const AppSettings& s) { EXPECT_EQ(s.defaultDegrees, ChordNotation::roman); }},
        {"theme in other case", "theme_mode = 'Dark'",
         [](const AppSettings& s) { EXPECT_EQ(s.themeMode, AppThemeMode::system); }},
        {"unknown sort field", "sort_by = 'rating'", [](const AppSettings& s) { EXPECT_EQ(s.sortBy, "title"); }},
        {"unknown palette", "color_palette = 'neon'",
         [](const AppSettings& s) { EXPECT_EQ(s.colorPalette, AppColorPalette::bramet); }},
        {"unknown accidentals", "default_accidentals = 'both'",
         [](const AppSettings& s) { EXPECT_EQ(s.defaultAccidentals, PreferredAccidentals::automatic); }},
        {"empty numbers", "default_font_size = NULL, auto_backup_interval_days = NULL, cloud_backup_keep = NULL",
         [](const AppSettings& s) {
             // NULL gives the default of the field, not the 21.5, 9 and 12 that were saved before.
             EXPECT_EQ(s.defaultFontSize, 16.0);
             EXPECT_EQ(s.autoBackupIntervalDays, 3);
             EXPECT_EQ(s.cloudBackupKeep, 5);
         }},
        {"broken pedal text", "pedal_bindings = '{oops'",
         [](const AppSettings& s) { EXPECT_EQ(s.pedalBindings, PedalBindings::defaults()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps one planted value from reaching the next. The row starts
        // from everythingChanged, so a fallback such as dark to system differs from what was
        // stored.
        Store store;
        store.save(everythingChanged());
        // No WHERE is needed, as the table holds one row.
        store.execute(std::string("UPDATE app_settings SET ") + c.assignment);
        c.check(store.get());
    }
}

TEST(SqliteAppSettingsRepository, SortFieldThatNamesNoMemberIsStoredAsTitle) {
    Store store;
    store.save(AppSettings::defaults().copyWith({.sortBy = "rating"}));
    // Looks at the column itself. Reading through the repository also turns "rating" into "title",
    // which would hide a wrong value in the table.
    auto rows = store.rows("SELECT sort_by FROM app_settings");
    EXPECT_EQ(rows.at(0).at("sort_by"), SqlValue(std::string("title")));
}

}  // namespace
}  // namespace bramet
