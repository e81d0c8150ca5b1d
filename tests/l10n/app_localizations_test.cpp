/*
 * Checks the translated texts and how a locale string leads to one of them. A table of cases feeds
 * one parameterized test, which looks up the message set for a locale, calls a single message on
 * it and compares the whole string. The tests after it cover the steps before that: reducing a
 * locale to its language code, refusing an unsupported one, and choosing between the app's
 * setting, the desktop's list and English. The last picks one of three texts by the message set's
 * language.
 */
#include "l10n/app_localizations.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "l10n/app_locale.hpp"
#include "l10n/pick.hpp"

namespace bramet {
namespace {

// One row of the message table. The text member is a plain function pointer, so a row's lambda
// can't capture anything and the message's arguments have to be written inside it.
struct MessageCase {
    const char* name;
    const char* locale;
    std::string (*text)(const AppLocalizations&);
    const char* expected;
};

// Many rows sit where singular and plural part: print_summary(1, 2, "11") must give "1 page" next
// to "2 columns", and a count of 0 takes the plural in English. The text size goes in as a string
// and comes out unchanged.
const MessageCase kMessages[] = {
    {"PrintOnePageTwoColumnsEn", "en", [](const AppLocalizations& l) { return l.print_summary(1, 2, "11"); },
     "1 page \u00B7 2 columns \u00B7 11 pt text"},
    {"PrintSizeAfterTestoIt", "it", [](const AppLocalizations& l) { return l.print_summary(1, 2, "11"); },
     "1 pagina \u00B7 2 colonne \u00B7 testo 11 pt"},
    {"PrintEs", "es", [](const AppLocalizations& l) { return l.print_summary(3, 1, "12.5"); },
     "3 páginas \u00B7 1 columna \u00B7 texto 12.5 pt"},
    {"BookletZeroIsPluralEn", "en", [](const AppLocalizations& l) { return l.print_booklet_summary(0, 0); },
     "0 songs \u00B7 0 pages"},
    {"BookletEs", "es", [](const AppLocalizations& l) { return l.print_booklet_summary(1, 2); },
     "1 canción \u00B7 2 páginas"},
    {"BookletIt", "it", [](const AppLocalizations& l) { return l.print_booklet_summary(1, 1); },
     "1 brano \u00B7 1 pagina"},
    {"DigitsAreNotGrouped", "en", [](const AppLocalizations& l) { return l.print_booklet_summary(1500, 1000000); },
     "1500 songs \u00B7 1000000 pages"},
    {"ItalianManyIsPlural", "it", [](const AppLocalizations& l) { return l.print_booklet_summary(1000000, 2); },
     "1000000 brani \u00B7 2 pagine"},
    {"PlanThreeSetsEn", "en",
     [](const AppLocalizations& l) { return l.setlists_gen_planMany(3, 45, 2, 15, "2 h 45 min"); },
     "3 sets of 45 min, with 2 breaks of 15 min: 2 h 45 min in all"},
    {"PlanTwoSetsOneBreakEs", "es",
     [](const AppLocalizations& l) { return l.setlists_gen_planMany(2, 30, 1, 15, "1 h 15 min"); },
     "2 sets de 30 min, con 1 pausa de 15 min: 1 h 15 min en total"},
    {"PlanIt", "it", [](const AppLocalizations& l) { return l.setlists_gen_planMany(3, 45, 2, 15, "2 h 45 min"); },
     "3 set da 45 min, con 2 pause da 15 min: in tutto 2 h 45 min"},
    {"HeatmapEmptyEs", "es", [](const AppLocalizations& l) { return l.stats_heatmapDayEmpty("3 mar"); },
     "3 mar: no has tocado"},
    {"HeatmapEmptyIt", "it", [](const AppLocalizations& l) { return l.stats_heatmapDayEmpty("3 mar"); },
     "3 mar: non hai suonato"},
    {"HeatmapPlayedOneMinuteStaysPlural", "en",
     [](const AppLocalizations& l) { return l.stats_heatmapDayPlayed("Mar 3", 1); }, "Mar 3: 1 minutes"},
    {"HeatmapPlayedIt", "it", [](const AppLocalizations& l) { return l.stats_heatmapDayPlayed("3 mar", 20); },
     "3 mar: 20 minuti"},
    {"DuplicateSetlistEs", "es",
     [](const AppLocalizations& l) { return l.songbookProImportDuplicateSetlistName("Boda"); },
     "Boda (SongBook Pro)"},
    {"SourceThanksEn", "en", [](const AppLocalizations& l) { return l.viewer_sourceThanks("Ultimate"); },
     "Thanks to Ultimate"},
    {"SourceThanksEs", "es", [](const AppLocalizations& l) { return l.viewer_sourceThanks("X"); }, "Gracias a X"},
    {"SourceThanksIt", "it", [](const AppLocalizations& l) { return l.viewer_sourceThanks("X"); }, "Grazie a X"},
};

class MessageTable : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTable, GivesTheLanguagesText) {
    const MessageCase& c = GetParam();
    EXPECT_EQ(c.text(*lookupAppLocalizations(c.locale)), c.expected);
}

// The row's name ends the test's name, as in Messages/MessageTable.GivesTheLanguagesText/PrintEs.
// GoogleTest wants these names unique and made of letters, digits or underscores, so a new row
// must keep to that.
INSTANTIATE_TEST_SUITE_P(Messages, MessageTable, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocaleLookup, SupportedLocalesByCanonicalLanguage) {
    struct Case {
        const char* locale;
        bool supported;
        const char* set;
    };
    // Region, encoding and modifier drop out with either separator: "it_IT@euro" and "it-CH" both
    // end as "it".
    const Case cases[] = {
        {"en", true, "en"},         {"en_US.UTF-8", true, "en"}, {"es-MX", true, "es"}, {"es_MX", true, "es"},
        {"it_CH.UTF-8", true, "it"}, {"it-CH", true, "it"},      {"it_IT@euro", true, "it"},
        {"fr_FR", false, nullptr},  {"iw", false, nullptr},      {"de", false, nullptr}, {"", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(isSupported(c.locale), c.supported);
        // Guarded because the lookup throws for an unsupported locale.
        if (c.set) EXPECT_EQ(lookupAppLocalizations(c.locale)->localeName(), c.set);
    }
}

TEST(LocaleLookup, DeprecatedCodesAreReplacedByTheirCurrentOnes) {
    EXPECT_EQ(canonicalLanguageCode("iw"), "he");
    // Two steps in one: the region is dropped and the old code "in" becomes "id".
    EXPECT_EQ(canonicalLanguageCode("in_ID"), "id");
}

TEST(LocaleLookup, AnUnsupportedLocaleIsAnErrorThatNamesIt) {
    try {
        lookupAppLocalizations("fr_FR");
        // Reached only if the lookup returns normally; without it that case would pass unnoticed.
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("fr_FR"), std::string::npos);
    }
}

TEST(AppLocale, AppLanguageFirstThenTheDesktopsThenEnglish) {
    struct Case {
        const char* name;
        std::optional<std::string> app;
        std::vector<std::string> system;
        const char* expected;
    };
    // In SecondDesktopChoice "de_DE" has no message set, so the next entry decides and "es_MX"
    // gives "es". An app setting of "fr" is passed over in the same way, and "it_CH" then gives
    // "it".
    const Case cases[] = {
        {"FrenchDesktopGivesEnglish", std::nullopt, {"fr_FR.UTF-8", "fr_FR", "fr"}, "en"},
        {"ItalianDesktop", std::nullopt, {"it_IT.UTF-8", "it"}, "it"},
        {"SecondDesktopChoice", std::nullopt, {"de_DE", "es_MX"}, "es"},
        {"AppSettingWins", std::string("es"), {"it_IT"}, "es"},
        {"UnknownAppSettingFallsBackToDesktop", std::string("fr"), {"it_CH"}, "it"},
        {"NothingKnown", std::nullopt, {}, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveAppLocale(c.app, c.system), c.expected);
    }
}

TEST(Pick, ChoosesByTheMessageSetsLanguage) {
    // The order is English, Spanish, Italian.
    const TriText text{"Library", "Biblioteca", "Libreria"};
    EXPECT_EQ(pick(*lookupAppLocalizations("en"), text), "Library");
    EXPECT_EQ(pick(*lookupAppLocalizations("es_MX"), text), "Biblioteca");
    EXPECT_EQ(pick(*lookupAppLocalizations("it"), text), "Libreria");
}

}  // namespace
}  // namespace bramet
