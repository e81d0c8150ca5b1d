/*
 * Formats dates in the style of the system locale, or of the app's language when that locale is
 * missing or unknown, and reads the locale name from the environment. The formatting test passes
 * the locale in directly. The other test changes real environment variables, so it saves them
 * first and restores them last.
 */
#include "core/utils/short_date.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace bramet;
using namespace std::chrono;

TEST(ShortDate, FollowsTheSystemLocaleAndFallsBackToTheAppLanguage) {
    // Single-digit parts with different values show both the order and the padding: 3/9 against
    // 9/3 against 09/03.
    const year_month_day date{year(2026), month(3), day(9)};
    struct Case {
        const char* name;
        const char* appLanguage;
        std::optional<std::string> systemLocale;
        std::string expected;
    };
    const Case cases[] = {
        {"British system, Italian app", "it", "en_GB", "09/03/2026"},
        {"American system, Italian app", "it", "en_US", "3/9/2026"},
        {"German system, English app", "en", "de_DE", "9.3.2026"},
        {"Swedish system uses ISO order", "es", "sv_SE", "2026-03-09"},
        {"unknown system locale: app language", "it", "zz_ZZ", "9/3/2026"},
        {"no system locale: app language", "en", std::nullopt, "3/9/2026"},
        {"no system locale, Spanish app", "es", std::nullopt, "9/3/2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatShortDate(c.appLanguage, date, c.systemLocale), c.expected) << c.name;
    }
}

TEST(ShortDate, ReadsTheSystemLocaleFromThePosixVariables) {
    struct Case {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        std::optional<std::string> expected;
    };
    // LC_ALL goes before LC_TIME, and LC_TIME before LANG. An empty LC_ALL is passed over, but
    // \"C.UTF-8\" settles the matter and gives none, even though LANG names a locale. Encoding and
    // modifier suffixes are cut off.
    const Case cases[] = {
        {nullptr, nullptr, "en_GB.UTF-8", "en_GB"},
        {nullptr, "de_DE.UTF-8", "en_GB.UTF-8", "de_DE"},
        {"it_IT@euro", "de_DE", "en_GB", "it_IT"},
        {"C.UTF-8", nullptr, "en_GB", std::nullopt},
        {"", nullptr, "fr_FR", "fr_FR"},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
    // The values are copied into strings, since a pointer from getenv may become invalid once
    // setenv runs.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.lcAll, c.lcTime, c.lang};
        for (int i = 0; i < 3; ++i) {
            // A null entry means unset, which is a different case from an empty string.
            if (values[i]) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
        EXPECT_EQ(platformLocaleName(), c.expected) << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
        else unsetenv(names[i]);
    }
}
