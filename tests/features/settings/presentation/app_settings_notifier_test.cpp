/*
 * Runs the settings holder against a repository that answers only when a test says so and timers
 * that move only when told. A Fixture's notifier asks for the stored record as it is built, so a
 * test normally begins by answering or failing that first read. Changes then show in the held
 * state at once, while writes reach the repository's saves after 300 ms of quiet or when the
 * notifier is destroyed. The tests trace how loads, failures, reloads and the delay combine, and
 * which record is finally written.
 */
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

#include <deque>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/fake_timer_source.hpp"
#include "support/log_capture.hpp"

namespace bramet {

// Failure messages show the record, not its bytes.
inline void PrintTo(const AppSettings& settings, std::ostream* os) { *os << settings.toString(); }
namespace {

using namespace std::chrono_literals;

// Answers gets when told to, records saves (answered at once).
class FakeRepository final : public AppSettingsRepository {
public:
    // Reads waiting for an answer, oldest first. answer() and fail() take the front one, so a test
    // must know that a read is pending: front() on an empty deque is undefined.
    std::deque<GetDone> gets;
    std::vector<AppSettings> saves;

    void get(GetDone done) override { gets.push_back(std::move(done)); }
    // Completes before returning and without an error, so the notifier sees each write as finished
    // inside its own call.
    void save(AppSettings settings, Done done) override {
        saves.push_back(std::move(settings));
        done(nullptr);
    }
    void saveDeviceIdentity(std::string, std::string, Done done) override { done(nullptr); }

    void answer(const AppSettings& settings) {
        // The callback leaves the queue before it runs, so a read started from inside it counts as
        // the only pending one.
        auto done = std::move(gets.front());
        gets.pop_front();
        done(settings, nullptr);
    }
    void fail() {
        auto done = std::move(gets.front());
        gets.pop_front();
        done(std::nullopt, std::make_exception_ptr(std::runtime_error("disk I/O error")));
    }
};

// A fixed clock lets updatedAt be compared for equality.
const DateTime kNow = DateTime::local(DateTime::Microseconds(std::chrono::seconds(1'800'000'000)));

// Member order matters: the notifier's initialiser uses repo and timers, and destruction in
// reverse order removes the notifier first, so its last save still finds both. The event callback
// captures this, so a Fixture must stay where it was built.
struct Fixture {
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
    test::FakeTimerSource timers;
    std::vector<std::pair<SettingKey, std::string>> events;
    std::unique_ptr<AppSettingsNotifier> notifier = std::make_unique<AppSettingsNotifier>(
        repo, timers, [] { return kNow; },
        [this](SettingKey key, std::string_view value) { events.emplace_back(key, std::string(value)); });

    // Needs a state that carries a value, so call it after an answer or a change, not during the
    // first load.
    const AppSettings& held() { return *notifier->state().get().value(); }
};

// The locale is unset in the defaults, so finding "it" shows that a value came from the store.
const AppSettings kStored = AppSettings::defaults().copyWith({.themeMode = AppThemeMode::dark, .localeCode = "it"});

TEST(AppSettingsNotifier, LoadsStoredSettingsAndShowsCoversMeanwhile) {
    Fixture f;
    EXPECT_TRUE(f.notifier->state().get().isLoading());
    EXPECT_TRUE(f.notifier->showCovers().get());
    // False is the opposite of the value shown while loading, so the switch proves the stored
    // record arrived.
    f.repo->answer(kStored.copyWith({.showCovers = false}));
    EXPECT_TRUE(f.notifier->state().get().hasData());
    EXPECT_EQ(f.held().localeCode, "it");
    EXPECT_FALSE(f.notifier->showCovers().get());
}

TEST(AppSettingsNotifier, BurstOfChangesIsOneWriteAfterTheDelay) {
    Fixture f;
    f.repo->answer(kStored);
    int emissions = 0;
    // Connected after the first answer, so the load is not counted, only the three updates.
    f.notifier->state().signalChanged().connect([&](const AsyncValue<AppSettings>&) { ++emissions; });

    f.notifier->updateShowHomeGreeting(false);
    EXPECT_FALSE(f.held().showHomeGreeting);
    // The changes fall at 0, 200 and 400 ms and each restarts the delay. At 699 ms nothing is
    // written yet; at 700 ms one write carries all three. Without the restart a write would appear
    // at 300 ms.
    f.timers.advance(200ms);
    f.notifier->updateShowHomeResume(false);
    f.timers.advance(200ms);
    f.notifier->updateDefaultShowChords(false);
    f.timers.advance(299ms);
    EXPECT_TRUE(f.repo->saves.empty());
    EXPECT_EQ(emissions, 3);

    f.timers.advance(1ms);
    ASSERT_EQ(f.repo->saves.size(), 1u);
    const auto& saved = f.repo->saves[0];
    EXPECT_FALSE(saved.showHomeGreeting);
    EXPECT_FALSE(saved.showHomeResume);
    EXPECT_FALSE(saved.defaultShowChords);
    EXPECT_EQ(saved.localeCode, "it");
    EXPECT_EQ(saved.updatedAt, kNow);

    // Changes further apart are written one by one.
    f.notifier->updateShowCovers(false);
    f.timers.advance(300ms);
    f.notifier->updateShowCovers(true);
    f.timers.advance(300ms);
    EXPECT_EQ(f.repo->saves.size(), 3u);
}

TEST(AppSettingsNotifier, QuittingWithinTheDelayStillSaves) {
    Fixture f;
    f.repo->answer(kStored);
    f.notifier->updateDefaultFontSize(22.5);
    f.timers.advance(100ms);
    // Destroying the notifier 100 ms into the delay writes the held record at once. The timer must
    // be gone too, or it would fire into a dead object.
    f.notifier.reset();
    ASSERT_EQ(f.repo->saves.size(), 1u);
    EXPECT_EQ(f.repo->saves[0].defaultFontSize, 22.5);
    EXPECT_EQ(f.timers.pending(), 0u);
}

TEST(AppSettingsNotifier, ReloadDropsTheUnsavedChange) {
    Fixture f;
    f.repo->answer(kStored);
    f.notifier->updateThemeMode(AppThemeMode::light);
    bool reloaded = false;
    // Starts a second read; its answer replaces the held record, unsaved light theme included.
    f.notifier->reloadFromStorage([&](std::exception_ptr error) { reloaded = !error; });
    f.repo->answer(kStored);
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(f.held().themeMode, AppThemeMode::dark);
    // Tries both ways a write can happen, the delay and the destruction, to show that the dropped
    // change left nothing to save.
    f.timers.advance(1s);
    f.notifier.reset();
    EXPECT_TRUE(f.repo->saves.empty());
}

TEST(AppSettingsNotifier, FailedReloadReachesCallerAndKeepsHeldValue) {
    Fixture f;
    f.repo->answer(kStored);
    std::exception_ptr seen;
    f.notifier->reloadFromStorage([&](std::exception_ptr error) { seen = error; });
    f.repo->fail();
    EXPECT_TRUE(seen);
    EXPECT_EQ(f.held(), kStored);
}

TEST(AppSettingsNotifier, FailedLoadNeverOverwritesTheStoredRow) {
    Fixture f;
    f.repo->fail();
    EXPECT_TRUE(f.notifier->state().get().hasError());
    f.notifier->updateThemeMode(AppThemeMode::light);
    // Works from the defaults, visible at once...
    EXPECT_TRUE(f.notifier->state().get().hasData());
    EXPECT_EQ(f.held().themeMode, AppThemeMode::light);
    EXPECT_EQ(f.held().localeCode, std::nullopt);
    // ...but nothing replaces the row that could not be read.
    f.timers.advance(1s);
    f.notifier.reset();
    EXPECT_TRUE(f.repo->saves.empty());
}

// The first read fails (a locked or busy file at start-up): the session's
// changes are kept, the next change reads again, and once a read succeeds the
// changes go on top of the stored record and out to the store.
TEST(AppSettingsNotifier, AfterAFailedLoadTheNextChangeReadsAgainAndNothingIsLost) {
    Fixture f;
    // Must exist before fail(), which produces the one log line expected.
    test::LogCapture log;
    f.repo->fail();
    const auto lines = log.linesTagged("Settings");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("settings load failed"), std::string::npos) << lines[0];
    EXPECT_TRUE(f.repo->gets.empty());

    f.notifier->updateShowCovers(false);
    ASSERT_EQ(f.repo->gets.size(), 1u) << "a change reads the store again";
    // This read fails as well, and the showCovers change has to survive it. The font size change
    // then starts a third read, which the greeting change joins instead of adding another.
    f.repo->fail();
    f.notifier->updateDefaultFontSize(30);
    f.notifier->updateShowHomeGreeting(false);
    ASSERT_EQ(f.repo->gets.size(), 1u) << "one read at a time";
    // The delay passes with the read still open. A write now would put defaults over fields the
    // store may hold.
    f.timers.advance(1s);
    EXPECT_TRUE(f.repo->saves.empty());

    f.repo->answer(kStored);
    EXPECT_EQ(f.held().localeCode, "it");
    f.timers.advance(300ms);
    ASSERT_EQ(f.repo->saves.size(), 1u);
    const auto& saved = f.repo->saves[0];
    EXPECT_EQ(saved.localeCode, "it") << "the stored record";
    EXPECT_EQ(saved.themeMode, AppThemeMode::dark);
    EXPECT_FALSE(saved.showCovers) << "and every change of the session";
    EXPECT_EQ(saved.defaultFontSize, 30);
    EXPECT_FALSE(saved.showHomeGreeting);
}

TEST(AppSettingsNotifier, ChangeDuringFirstLoadGoesOnTopOfTheStoredRecord) {
    Fixture f;
    f.notifier->updateShowCovers(false);
    EXPECT_FALSE(f.notifier->showCovers().get());
    // Longer than the delay, yet nothing is written while the stored record is unknown.
    f.timers.advance(1s);
    EXPECT_TRUE(f.repo->saves.empty());

    f.repo->answer(kStored);
    EXPECT_EQ(f.held().localeCode, "it");
    EXPECT_FALSE(f.held().showCovers);
    f.timers.advance(300ms);
    ASSERT_EQ(f.repo->saves.size(), 1u);
    EXPECT_EQ(f.repo->saves[0].localeCode, "it");
    EXPECT_FALSE(f.repo->saves[0].showCovers);
}

TEST(AppSettingsNotifier, ChordReading) {
    Fixture f;
    f.repo->answer(AppSettings::defaults().copyWith({.defaultChordNotation = ChordNotation::german}));
    // Roman goes into defaultDegrees and leaves the letter notation at german; latin sets the
    // notation and clears the degrees. Both are reported under the notation key.
    f.notifier->updateChordReading(ChordNotation::roman);
    EXPECT_EQ(f.held().defaultDegrees, ChordNotation::roman);
    EXPECT_EQ(f.held().defaultChordNotation, ChordNotation::german);
    f.notifier->updateChordReading(ChordNotation::latin);
    EXPECT_EQ(f.held().defaultDegrees, std::nullopt);
    EXPECT_EQ(f.held().defaultChordNotation, ChordNotation::latin);
    ASSERT_EQ(f.events.size(), 2u);
    EXPECT_EQ(f.events[0], std::make_pair(SettingKey::notation, std::string("roman")));
    EXPECT_EQ(f.events[1], std::make_pair(SettingKey::notation, std::string("latin")));
}

TEST(AppSettingsNotifier, EventsAreSentForEveryCallChangedOrNot) {
    Fixture f;
    f.repo->answer(kStored);
    // Dark is already held, yet the event is sent. The contrast change below sends none, hence
    // three events from four calls.
    f.notifier->updateThemeMode(AppThemeMode::dark);
    f.notifier->updateColorPalette(AppColorPalette::lagoon);
    f.notifier->updateDefaultInstrumentMode(InstrumentMode::ukulele);
    f.notifier->updateContrastMode(AppContrastMode::highContrast);
    ASSERT_EQ(f.events.size(), 3u);
    EXPECT_EQ(f.events[0], std::make_pair(SettingKey::theme, std::string("dark")));
    EXPECT_EQ(f.events[1], std::make_pair(SettingKey::palette, std::string("lagoon")));
    EXPECT_EQ(f.events[2], std::make_pair(SettingKey::instrument, std::string("ukulele")));
}

TEST(AppSettingsNotifier, CloudAndBackupMutators) {
    Fixture f;
    const DateTime checked = DateTime::utc(kNow.instant() - std::chrono::hours(5));
    const DateTime synced = DateTime::utc(kNow.instant() - std::chrono::hours(2));
    f.repo->answer(kStored.copyWith({.cloudBackupProvider = "gdrive",
                                     .cloudBackupLastSync = synced,
                                     .cloudBackupLastError = "quota",
                                     .cloudBackupLastCheck = checked,
                                     .cloudBackupDismissedEntryId = "e1"}));
    const auto stampBefore = f.held().updatedAt;

    // Without arguments both stored hint fields stay as they are.
    f.notifier->setCloudBackupHintState();
    EXPECT_EQ(f.held().cloudBackupLastCheck, checked);
    EXPECT_EQ(f.held().cloudBackupDismissedEntryId, "e1");
    EXPECT_EQ(f.timers.pending(), 1u);  // the delay restarts all the same

    // The two empty arguments act differently: the stored error is cleared, but the last sync time
    // is kept.
    f.notifier->setCloudBackupResult(std::nullopt, std::nullopt);
    EXPECT_EQ(f.held().cloudBackupLastError, std::nullopt);
    EXPECT_EQ(f.held().cloudBackupLastSync, synced);

    f.notifier->setAutoBackupLastFailure("no space");
    EXPECT_EQ(f.held().autoBackupLastError, "no space");
    // Recording a run also clears the failure set just before.
    f.notifier->setAutoBackupLastRun(kNow);
    EXPECT_EQ(f.held().autoBackupLastRun, kNow);
    EXPECT_EQ(f.held().autoBackupLastError, std::nullopt);
    EXPECT_EQ(f.held().updatedAt, stampBefore);  // these four never stamp

    // Enabling without a provider clears the stored one, and disabling clears it even when a
    // provider is passed.
    f.notifier->setCloudBackupEnabled(true);
    EXPECT_TRUE(f.held().cloudBackupEnabled);
    EXPECT_EQ(f.held().cloudBackupProvider, std::nullopt);
    f.notifier->setCloudBackupEnabled(true, "gdrive");
    EXPECT_EQ(f.held().cloudBackupProvider, "gdrive");
    f.notifier->setCloudBackupEnabled(false, "gdrive");
    EXPECT_EQ(f.held().cloudBackupProvider, std::nullopt);
    EXPECT_EQ(f.held().updatedAt, kNow);

    f.notifier->updateLocaleCode(std::nullopt);
    EXPECT_EQ(f.held().localeCode, std::nullopt);
    f.notifier->updateSortPreference(false, "artist");
    EXPECT_EQ(f.held().sortBy, "artist");
    EXPECT_FALSE(f.held().sortAscending);
    f.notifier->updateAutoBackupSettings(true, 7, false, true, false, true);
    EXPECT_TRUE(f.held().autoBackupEnabled);
    EXPECT_EQ(f.held().autoBackupIntervalDays, 7);
    EXPECT_FALSE(f.held().autoBackupIncludeScores);
    EXPECT_TRUE(f.held().autoBackupIncludeAudio);
}

}  // namespace
}  // namespace bramet
