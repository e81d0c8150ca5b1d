// The newer-backup card's sentences: another device's name as plain text on
// one line, cut when long, "Unknown origin" when it names none; the date in
// the app's language.

#include <gtest/gtest.h>

#include "features/backup/presentation/cloud/cloud_backup_hint_banner.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {
namespace {

// Builds an entry whose name and date are fixed, so the sentences vary only with the device name
// and the language.
CloudBackupEntry fromDevice(std::optional<std::string> name) {
    // Noon in UTC keeps the local date at March 12 in time zones less than twelve hours away, so
    // the expected date seldom depends on the machine.
    CloudBackupEntry entry{"f1", "a.bramet", DateTime::utc(std::chrono::sys_days(std::chrono::year(2026) / 3 / 12) +
                                                           std::chrono::hours(12)),
                           std::nullopt};
    // No name leaves the entry without metadata, which is another case than a blank name, though
    // both end as the unknown origin.
    if (name) entry.metadata = CloudBackupMetadata{.deviceId = "dev-2", .deviceName = *name};
    return entry;
}

TEST(CloudBackupHintTexts, TheTitleNamesTheDeviceSafely) {
    struct Case {
        const char* name;
        const char* locale;
        std::optional<std::string> device;
        std::string title;
    };
    // A long name keeps 39 places before the ellipsis: 30 x, a blank and 8 y. In the last case 38
    // letters leave one place, a guitar needs more than one, and so it is dropped whole.
    const Case cases[] = {
        {"trimmed", "en", "  Studio Mac \n", "Studio Mac has a newer backup"},
        {"line breaks inside become blanks", "en", "Studio\nMac", "Studio Mac has a newer backup"},
        {"markup stays text", "en", "<b>Mac</b> & co", "<b>Mac</b> & co has a newer backup"},
        {"blank", "en", "   ", "Unknown origin has a newer backup"},
        {"no description", "es", std::nullopt, "Origen desconocido tiene una copia más reciente"},
        {"italian", "it", "Tablet", "Tablet ha un backup più recente"},
        {"long names are cut", "en", std::string(30, 'x') + " " + std::string(30, 'y'),
         std::string(30, 'x') + " " + std::string(8, 'y') + "… has a newer backup"},
        {"a cut never splits a character", "en", std::string(38, 'a') + "🎸🎸🎸",
         std::string(38, 'a') + "… has a newer backup"},
    };
    for (const auto& c : cases) {
        AppMessages messages(c.locale);
        EXPECT_EQ(cloudBackupHintTitle(messages.current(), fromDevice(c.device)), c.title) << c.name;
    }
}

TEST(CloudBackupHintTexts, TheBodyGivesTheDateInTheAppsLanguage) {
    struct Case {
        const char* locale;
        std::string body;
    };
    // English puts the month before the day, Spanish and Italian the day first with a small month
    // name.
    const Case cases[] = {
        {"en", "From Mar 12, 2026. You can bring this device in line, or leave it."},
        {"es", "Del 12 mar 2026. Puedes poner este dispositivo al día, o dejarlo así."},
        {"it", "Del 12 mar 2026. Puoi allineare questo dispositivo, oppure lasciar perdere."},
    };
    for (const auto& c : cases) {
        AppMessages messages(c.locale);
        EXPECT_EQ(cloudBackupHintBody(messages.current(), fromDevice("Mac")), c.body) << c.locale;
    }
}

}  // namespace
}  // namespace bramet
