/*
 * Checks the small rules behind song versions: cleaning a label, naming an imported version,
 * guessing an instrument, choosing a display name and building filter chips. Facets describe the
 * versions of a listed song; availableVersionFilters turns them into chips, whose matches and
 * matchingVersions then pick versions out. Labels are compared without regard to case but shown in
 * the form first seen. Display words such as "PDF" or "Tabs" are passed in by the caller.
 */
#include <gtest/gtest.h>

#include "features/songs/domain/utils/library/version_filter.hpp"
#include "features/songs/domain/utils/library/version_instrument.hpp"
#include "features/songs/domain/utils/library/version_label.hpp"
#include "features/songs/domain/utils/library/version_name.hpp"

namespace bramet {
namespace {

TEST(VersionLabel, NormalForm) {
    // Outer blanks go, and an inner run of blanks, tabs and line breaks becomes one blank; a label
    // with nothing left counts as no label.
    EXPECT_EQ(normalizeVersionLabel("  Live \t\n acoustic "), "Live acoustic");
    EXPECT_EQ(normalizeVersionLabel("   "), std::nullopt);
    EXPECT_EQ(normalizeVersionLabel(std::nullopt), std::nullopt);
    // 45 units whose 40th is a blank: the cut loses its trailing blank.
    std::string label = std::string(39, 'a') + " " + "bcdef";
    EXPECT_EQ(normalizeVersionLabel(label), std::string(39, 'a'));
    // An è is one unit towards the limit of 40 although it takes two bytes in UTF-8, so 38 + 2 fit
    // and no character is split.
    std::string accented = std::string(38, 'a') + "èèèè";
    EXPECT_EQ(normalizeVersionLabel(accented), std::string(38, 'a') + "èè");
}

TEST(VersionLabel, ImportedVersionsGetAFreeName) {
    // Taken names are compared without case: "chordie" blocks "Chordie" and "Chordie 2" is used,
    // so the number goes up to 3.
    EXPECT_EQ(sourceVersionLabel("https://www.chordie.com/chord.pere/x", {"chordie", "Chordie 2"}), "Chordie 3");
    EXPECT_EQ(sourceVersionLabel("https://www.chordie.com/chord.pere/x", {std::nullopt, "Live"}), "Chordie");
    EXPECT_EQ(sourceVersionLabel("https://www.example.org/song", {}), "example.org");
    EXPECT_EQ(sourceVersionLabel(std::nullopt, {}), std::nullopt);
    // A 40-unit name that is taken: 38 units (trailing blanks removed) and " 2".
    std::string host = std::string(36, 'h') + ".com";
    std::string url = "https://" + host + "/x";
    auto first = sourceVersionLabel(url, {});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 40u);
    EXPECT_EQ(sourceVersionLabel(url, {*first}), first->substr(0, 38) + " 2");
}

TEST(VersionInstrument, GuessedFromLabels) {
    struct Case {
        const char* label;
        std::optional<VersionInstrument> expected;
    };
    // The first word that names an instrument decides, so swapping "chitarra" and "voce" changes
    // the answer. Words that name none, such as "capo" and "2", are passed over, and case is
    // ignored.
    const Case cases[] = {
        {"Chitarra e voce", VersionInstrument::guitar}, {"Voce e chitarra", VersionInstrument::voice},
        {"Tabs", VersionInstrument::guitar},            {"Ukelele", VersionInstrument::ukulele},
        {"Keys 2", VersionInstrument::chords},          {"Live", std::nullopt},
        {"capo 2 - BASSO", VersionInstrument::bass},    {"Pianoforte", VersionInstrument::chords},
    };
    for (const auto& c : cases) EXPECT_EQ(versionInstrumentFromLabel(c.label), c.expected) << c.label;
    EXPECT_EQ(versionInstrumentFromLabel(std::nullopt), std::nullopt);
}

TEST(VersionInstrument, UltimateGuitarTypesAndAddresses) {
    EXPECT_EQ(versionInstrumentStorageForUgType("Tabs"), std::nullopt);
    EXPECT_EQ(versionInstrumentStorageForUgType("Chords"), std::nullopt);
    EXPECT_EQ(versionInstrumentStorageForUgType("Bass Tabs"), "bass");
    EXPECT_EQ(versionInstrumentStorageForUgType("Ukulele Chords"), "ukulele");
    // The instrument word stands just before the closing number of the path, and a trailing slash
    // does not hide it. The same ending on another host gives nothing, and neither does text that
    // is no address.
    const std::string base = "https://tabs.ultimate-guitar.com/tab/band/";
    EXPECT_EQ(versionInstrumentFromUgUrl(base + "song-bass-12345"), VersionInstrument::bass);
    EXPECT_EQ(versionInstrumentFromUgUrl(base + "song-bass-12345/"), VersionInstrument::bass);
    EXPECT_EQ(versionInstrumentFromUgUrl(base + "song-ukulele-9"), VersionInstrument::ukulele);
    EXPECT_EQ(versionInstrumentFromUgUrl(base + "song-chords-9"), std::nullopt);
    EXPECT_EQ(versionInstrumentFromUgUrl("https://example.com/song-bass-12345"), std::nullopt);
    EXPECT_EQ(versionInstrumentFromUgUrl("::not a uri"), std::nullopt);
    EXPECT_EQ(instrumentModeOf(VersionInstrument::bass), InstrumentMode::bass);
    EXPECT_EQ(instrumentModeOf(VersionInstrument::voice), std::nullopt);
    EXPECT_EQ(toString(VersionInstrument::ukulele), "VersionInstrument.ukulele");
}

TEST(VersionName, FirstRuleThatApplies) {
    const VersionNames names{"Bass", "Ukulele", "PDF", "Tabs", "Chords"};
    // The empty label is passed over, then the instrument is tried before the kind, so this PDF is
    // called Bass.
    EXPECT_EQ(versionNameOf(ScoreContentKind::pdf, false, "bass", "", names), "Bass");
    // The PDF kind comes before the tab flag.
    EXPECT_EQ(versionNameOf(ScoreContentKind::pdf, true, std::nullopt, std::nullopt, names), "PDF");
    // Guitar has no display name among these, so the tab flag decides.
    EXPECT_EQ(versionNameOf(ScoreContentKind::text, true, "guitar", std::nullopt, names), "Tabs");
    // A label of one blank is not empty, so it is returned as it is, ahead of the instrument.
    EXPECT_EQ(versionNameOf(ScoreContentKind::text, false, "ukulele", " ", names), " ");
    // The stored instrument is matched with case, so "Bass" is unknown and the last fallback
    // applies.
    EXPECT_EQ(versionNameOf(ScoreContentKind::unloaded, false, "Bass", std::nullopt, names), "Chords");
}

Score versionsListed(std::string uuid, std::vector<VersionFacet> facets) {
    auto t = Score::TimePoint{};
    return Score({.uuid = std::move(uuid), .versionFacets = std::move(facets), .title = "T",
                  .content = UnloadedContent{}, .createdAt = t, .updatedAt = t});
}

VersionFacet facet(std::string uuid, std::optional<std::string> label, ScoreContentKind kind, bool tab = false,
                   std::optional<std::string> instrument = std::nullopt) {
    return VersionFacet{.uuid = std::move(uuid), .label = std::move(label), .kind = kind, .hasTab = tab,
                        .instrument = std::move(instrument)};
}

// Stored instrument value to display name. No version below is labelled Ukulele, yet an unlabelled
// one with that instrument brings the chip.
const std::map<std::string, std::string> kInstrumentNames{{"bass", "Bass"}, {"ukulele", "Ukulele"}};

TEST(VersionFilter, OfferedFilters) {
    EXPECT_TRUE(availableVersionFilters({}, kInstrumentNames, "PDF", "Tabs", "Text").empty());

    auto songs = std::vector<Score>{
        versionsListed("a", {facet("a", "PDF", ScoreContentKind::text), facet("a2", "Live", ScoreContentKind::text)}),
        versionsListed("b", {facet("b", std::nullopt, ScoreContentKind::text, false, "ukulele"),
                     facet("b2", "live", ScoreContentKind::text), facet("b3", "Bass", ScoreContentKind::text, false,
                                                                        "ukulele")}),
    };
    // Type chips come first, then the label chips in key order. There is no tab chip, since none
    // of these facets has a tab.
    auto filters = availableVersionFilters(songs, kInstrumentNames, "PDF", "Tabs", "Text");
    std::vector<std::string> keys;
    for (const auto& f : filters) keys.push_back(f.key);
    // No PDF version, but one labelled PDF: offered under the type chip only.
    EXPECT_EQ(keys, (std::vector<std::string>{"pdf", "text", "label:bass", "label:live", "label:ukulele"}));
    EXPECT_EQ(filters[0].labels, std::set<std::string>{"pdf"});
    EXPECT_EQ(filters[0].kind, ScoreContentKind::pdf);
    EXPECT_EQ(filters[3].label, "Live");  // first form seen
    EXPECT_EQ(filters[4].instruments, std::set<std::string>{"ukulele"});

    // A version labelled Bass with instrument ukulele passes by its label only.
    const auto& bassChip = filters[2];
    const auto& ukuleleChip = filters[4];
    auto labelledBass = facet("x", "Bass", ScoreContentKind::text, false, "ukulele");
    EXPECT_TRUE(bassChip.matches(labelledBass));
    // Once a version has a label, its instrument is not consulted; the unlabelled version on the
    // next line does pass by instrument.
    EXPECT_FALSE(ukuleleChip.matches(labelledBass));
    EXPECT_TRUE(ukuleleChip.matches(facet("y", std::nullopt, ScoreContentKind::text, false, "ukulele")));
}

// A song listed without its versions' facets counts by its own version, in
// its place among the songs: the form first seen names the chip.
TEST(VersionFilter, ASongWithoutFacetsCountsInItsPlace) {
    auto t = Score::TimePoint{};
    auto bare = [&](std::string uuid, std::string label) {
        return Score({.uuid = std::move(uuid), .versionLabel = std::move(label), .title = "T",
                      .content = UnloadedContent{}, .createdAt = t, .updatedAt = t});
    };
    struct Case {
        const char* what;
        std::vector<Score> songs;
        std::string shown;
    };
    const Case cases[] = {
        {"bare song first", {bare("a", "LIVE"), versionsListed("b", {facet("b", "Live", ScoreContentKind::text)})}, "LIVE"},
        {"bare song last", {versionsListed("b", {facet("b", "Live", ScoreContentKind::text)}), bare("a", "LIVE")}, "Live"},
        {"between two", {versionsListed("b", {facet("b", "live", ScoreContentKind::text)}), bare("a", "LIVE"),
                         versionsListed("c", {facet("c", "Live", ScoreContentKind::text)})}, "live"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto filters = availableVersionFilters(c.songs, kInstrumentNames, "PDF", "Tabs", "Text");
        // "LIVE" and "Live" share one chip. The text facets give the type chip before it, so the
        // label chip is at index 1.
        ASSERT_EQ(filters.size(), 2u);
        EXPECT_EQ(filters[1].key, "label:live");
        EXPECT_EQ(filters[1].label, c.shown);
    }
}

TEST(VersionFilter, MatchingVersionsPutTheShownVersionFirst) {
    VersionFilter tabs{.key = "tab", .label = "Tabs", .tab = true};
    auto song = versionsListed("c", {facet("a", std::nullopt, ScoreContentKind::text, true),
                             facet("b", std::nullopt, ScoreContentKind::text, false),
                             facet("c", std::nullopt, ScoreContentKind::text, true)});
    // Version c is on show, so it moves ahead of a, although a is stored first; b has no tab and
    // drops out.
    auto got = tabs.matchingVersions(song);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].uuid, "c");
    EXPECT_EQ(got[1].uuid, "a");
    // Now b is on show but does not pass the filter, so nothing moves and the stored order a, c
    // remains.
    auto hidden = versionsListed("b", song.versionFacets());
    got = tabs.matchingVersions(hidden);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].uuid, "a");
    // Without facets, the listed version alone (unloaded content has no tab).
    EXPECT_TRUE(tabs.matchingVersions(versionsListed("z", {})).empty());
}

}  // namespace
}  // namespace bramet
