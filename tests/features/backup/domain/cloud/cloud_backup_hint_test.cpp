// When the newer-backup hint looks at Drive, and which archive it offers.

#include "features/backup/domain/cloud/cloud_backup_hint.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// A fixed moment, 12 March 2026 at 09:00 UTC, passed in as the current time, so the six-hour edge
// can be tested exactly.
const DateTime kNow = DateTime::utc(std::chrono::sys_days(std::chrono::year(2026) / 3 / 12) + hours(9));

// A negative span gives a time after kNow; the case of the clock that went back relies on this.
DateTime ago(std::chrono::microseconds span) { return DateTime::utc(kNow.instant() - span); }

// With a nullopt device the entry has no metadata, so nobody can tell whose archive it is. The id
// also serves as the file name's stem.
CloudBackupEntry archive(std::string id, DateTime time, std::optional<std::string> device) {
    CloudBackupEntry entry{id, id + ".bramet", time, std::nullopt};
    if (device) entry.metadata = CloudBackupMetadata{.deviceId = *device, .deviceName = *device + " laptop"};
    return entry;
}

TEST(ShouldCheckForNewerBackup, OnlyWhileConnectedAndAtMostEverySixHours) {
    struct Case {
        const char* name;
        bool enabled;
        std::optional<std::string> provider;
        std::optional<DateTime> lastCheck;
        bool look;
    };
    // The limit is inclusive: 5 h 59 min is too soon, exactly 6 h is enough. A last check 30 hours
    // ahead gives a span of -30 h, below six hours, so there is no look. Being enabled and having
    // a provider are both required.
    const Case cases[] = {
        {"off", false, "gdrive", std::nullopt, false},
        {"on without a provider", true, std::nullopt, std::nullopt, false},
        {"never looked", true, "gdrive", std::nullopt, true},
        {"5 h 59 min ago", true, "gdrive", ago(hours(5) + minutes(59)), false},
        {"6 h ago", true, "gdrive", ago(hours(6)), true},
        {"a week ago", true, "gdrive", ago(hours(24 * 7)), true},
        {"later than now (clock went back)", true, "gdrive", ago(-hours(30)), false},
    };
    for (const auto& c : cases) {
        // Each case starts from the defaults, so nothing carries over from the one before.
        AppSettings settings = AppSettings::defaults();
        settings.cloudBackupEnabled = c.enabled;
        settings.cloudBackupProvider = c.provider;
        settings.cloudBackupLastCheck = c.lastCheck;
        EXPECT_EQ(shouldCheckForNewerBackup(settings, kNow), c.look) << c.name;
    }
}

TEST(ChooseCloudBackupHint, TheNewestForeignArchiveNewerThanOurLastBackup) {
    // The bar is 48 hours ago, and an archive has to be strictly newer: phone-same, of exactly
    // this time, is not offered.
    const DateTime lastBackup = ago(hours(48));
    // The two newest entries must be passed over, mine-new as our own and bare as it names no
    // device. That leaves tablet-new, 3 hours old, as the expected hint.
    const std::vector<CloudBackupEntry> folder = {
        archive("mine-new", ago(hours(1)), "me"),
        archive("bare", ago(hours(2)), std::nullopt),
        archive("tablet-new", ago(hours(3)), "tablet"),
        archive("phone-mid", ago(hours(10)), "phone"),
        archive("phone-same", lastBackup, "phone"),
        archive("phone-old", ago(hours(72)), "phone"),
    };
    struct Case {
        const char* name;
        std::optional<std::string> dismissed;
        std::optional<DateTime> lastBackup;
        std::vector<CloudBackupEntry> entries;
        std::optional<std::string> suggested;
    };
    // A dismissal covers one id, so the search goes on to phone-mid, 10 hours old. Without a last
    // backup there is no bar, and even a 72-hour-old archive is offered. In the unsorted listing
    // the newer archive stands second and must still win, so the choice goes by time and not by
    // position.
    const Case cases[] = {
        {"newest foreign", std::nullopt, lastBackup, folder, "tablet-new"},
        {"the newest one dismissed: the older foreign one still newer", "tablet-new", lastBackup, folder, "phone-mid"},
        {"never backed up here: any foreign archive", "tablet-new", std::nullopt,
         {archive("phone-old", ago(hours(72)), "phone")}, "phone-old"},
        {"as old as our last backup: not suggested", std::nullopt, lastBackup,
         {archive("phone-same", lastBackup, "phone")}, std::nullopt},
        {"only ours and undescribed archives", std::nullopt, std::nullopt,
         {archive("mine-new", ago(hours(1)), "me"), archive("bare", ago(hours(2)), std::nullopt)}, std::nullopt},
        {"listing not sorted", std::nullopt, lastBackup,
         {archive("phone-mid", ago(hours(10)), "phone"), archive("tablet-new", ago(hours(3)), "tablet")},
         "tablet-new"},
        {"empty folder", std::nullopt, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const CloudBackupHint hint = chooseCloudBackupHint("me", c.dismissed, c.lastBackup, c.entries);
        // Reduces the hint to its id, or to nullopt when there is none, so one comparison serves
        // both outcomes. The cast gives the two branches a common type, which a string and nullopt
        // do not have.
        EXPECT_EQ(hint.entry ? std::optional<std::string>(hint.entry->id) : std::nullopt, c.suggested) << c.name;
    }
}

}  // namespace
}  // namespace bramet
