/*
 * Checks how the paper format is derived from a locale and how print settings are copied and
 * compared. A locale name is reduced to a region, the region picks Letter or A4, and a lookup over
 * environment variables finds which locale name counts. Most checks are table rows of input and
 * expected output, so a new rule usually needs only a new row.
 */
#include "features/print/domain/models/print_options.hpp"

#include <gtest/gtest.h>

#include <map>

namespace bramet {
namespace {

TEST(PrintOptionsTest, PaperFollowsTheRegion) {
    struct Case {
        std::optional<std::string_view> region;
        PaperSize paper;
    } cases[] = {{"us", PaperSize::letter}, {"US", PaperSize::letter}, {"Mx", PaperSize::letter},
                 {"BZ", PaperSize::letter}, {"GB", PaperSize::a4},     {"BR", PaperSize::a4},
                 {"", PaperSize::a4},       {std::nullopt, PaperSize::a4}};
    for (const auto& c : cases) EXPECT_EQ(paperForRegion(c.region), c.paper) << (c.region ? *c.region : "none");
    EXPECT_DOUBLE_EQ(paperWidth(PaperSize::a4), 595.28);
    EXPECT_DOUBLE_EQ(paperHeight(PaperSize::a4), 841.89);
    EXPECT_DOUBLE_EQ(paperWidth(PaperSize::letter), 612);
    EXPECT_DOUBLE_EQ(paperHeight(PaperSize::letter), 792);
}

TEST(PrintOptionsTest, RegionOfALocaleName) {
    // Encoding and modifier suffixes are dropped, a hyphen works like an underscore, and the
    // result is upper case. Retired codes give their successor, such as BU to MM, while three
    // letters, as in USA, give no region.
    struct Case {
        const char* name;
        std::optional<std::string> region;
    } cases[] = {{"en_US.UTF-8", "US"}, {"es_mx", "MX"},       {"de_DE@euro", "DE"}, {"pt-BR", "BR"},
                 {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt}, {"my_BU", "MM"},      {"de_DD", "DE"},
                 {"fr_FX", "FR"},       {"pt_TP", "TL"},       {"ar_YD", "YE"},      {"fr_ZR", "CD"},
                 {"en_USA", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(regionOfLocaleName(c.name), c.region) << c.name;
    // A lower-case region still gives Letter.
    EXPECT_EQ(paperForRegion(regionOfLocaleName("es_pr.utf8")), PaperSize::letter);
}

// The language of messages says nothing of the paper in the drawer.
TEST(PrintOptionsTest, PaperRegionFromLcAllThenLcPaperThenLang) {
    using Env = std::map<std::string, std::string, std::less<>>;
    // An empty value counts as unset, so the search moves on to LANG and finds MX. A set LC_ALL
    // without a region ends the search instead: C.UTF-8 gives none although LANG says US.
    struct Case {
        Env env;
        std::optional<std::string> region;
    } cases[] = {
        {{{"LC_ALL", "en_US.UTF-8"}, {"LC_PAPER", "de_DE.UTF-8"}, {"LANG", "it_IT.UTF-8"}}, "US"},
        {{{"LC_PAPER", "en_CA.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "CA"},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "DE"},
        {{{"LC_MESSAGES", "es_MX.UTF-8"}}, std::nullopt},
        {{{"LC_ALL", ""}, {"LC_PAPER", ""}, {"LANG", "es_MX.UTF-8"}}, "MX"},
        {{{"LC_ALL", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}}, std::nullopt},
        {{{"LC_TIME", "en_US.UTF-8"}, {"LC_CTYPE", "en_US.UTF-8"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The lookup keeps a missing variable (no value) apart from one set to an empty string.
        const auto region = paperRegionOfEnvironment([&](std::string_view name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        });
        EXPECT_EQ(region, c.region) << ::testing::PrintToString(c.env);
    }
}

TEST(PrintOptionsTest, CopyWithChangesOnlyWhatIsGiven) {
    const PrintOptions defaults;
    EXPECT_EQ(defaults.paper, PaperSize::a4);
    EXPECT_EQ(defaults.columns, PrintColumns::automatic);
    EXPECT_EQ(defaults.fontSize, 11.0);
    EXPECT_EQ(defaults.fit, PrintFit::onePage);
    const PrintOptions changed = defaults.copyWith({.fontSize = 12.5, .showDiagrams = false});
    EXPECT_EQ(changed.fontSize, 12.5);
    EXPECT_FALSE(changed.showDiagrams);
    // Fields left out of the braces keep their value, so restoring the two changed ones must give
    // back the defaults.
    EXPECT_EQ(changed.copyWith({.fontSize = 11.0, .showDiagrams = true}), defaults);
    EXPECT_NE(changed, defaults);
    EXPECT_EQ(changed.hash(), defaults.copyWith({.fontSize = 12.5, .showDiagrams = false}).hash());
    EXPECT_EQ(toString(PrintColumns::automatic), "PrintColumns.auto");
    EXPECT_EQ(toString(PrintFit::twoPages), "PrintFit.twoPages");
    EXPECT_EQ(toString(PaperSize::letter), "PaperSize.letter");
    // Free fit has no page limit, expressed as no value rather than zero.
    EXPECT_EQ(fitPages(PrintFit::free), std::nullopt);
    EXPECT_EQ(fitPages(PrintFit::twoPages), 2);
}

}  // namespace
}  // namespace bramet
