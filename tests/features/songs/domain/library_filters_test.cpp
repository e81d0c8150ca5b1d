/*
 * Tests the filters of the song library: the LibraryFilters value with its count, equality, hash
 * and JSON form, and applyLibraryFilters, which narrows a list of songs by key, version and tags.
 * Songs are built in memory, and results are compared as lists of uuids, which also fixes their
 * order. A version filter is looked up among the options from availableVersionFilters, so those
 * are computed from the songs before filtering.
 */
#include "features/songs/domain/library_filters.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// The content stays unloaded, so the filters have to work from the keys, facets and tags alone.
Score song(const std::string& uuid, std::vector<std::string> keys = {}, std::optional<std::string> key = std::nullopt,
           std::vector<std::string> tags = {}, std::vector<VersionFacet> facets = {}) {
    return Score({.uuid = uuid,
                  .versionKeys = std::move(keys),
                  .versionFacets = std::move(facets),
                  .title = uuid,
                  .musicalKey = std::move(key),
                  .content = UnloadedContent{},
                  .tagIds = std::move(tags)});
}

std::vector<std::string> uuids(const std::vector<Score>& songs) {
    std::vector<std::string> out;
    for (const auto& s : songs) out.push_back(s.uuid());
    return out;
}

TEST(LibraryFilters, CountsCriteriaNotMembers) {
    EXPECT_EQ(LibraryFilters::empty().activeCount(), 0);
    EXPECT_FALSE(LibraryFilters::empty().isActive());
    // Two keys are still one criterion, since the count is of kinds of filter in use.
    EXPECT_EQ((LibraryFilters{.keys = {2, 9}}).activeCount(), 1);
    EXPECT_EQ((LibraryFilters{.keys = {2}, .version = "pdf", .tags = {"t"}}).activeCount(), 3);
    const LibraryFilters a{.keys = {9, 2}, .tags = {"b", "a"}};
    const LibraryFilters b{.keys = {2, 9}, .tags = {"a", "b"}};
    EXPECT_EQ(a, b);
    // Equal filters must hash alike, so the order in which keys or tags were given may not
    // influence the hash.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a.hash(), (LibraryFilters{.keys = {2, 9}, .version = "pdf", .tags = {"a", "b"}}).hash());
}

TEST(LibraryFilters, JsonIsOrderedAndReadLeniently) {
    const LibraryFilters value{.keys = {9, 2}, .tags = {"b", "a"}};
    // Keys and tags are written sorted, so equal filters produce the same text, and an unset
    // version is written as null.
    EXPECT_EQ(value.toJson(), R"({"keys":[2,9],"version":null,"tags":["a","b"]})");
    EXPECT_EQ(LibraryFilters::fromJson(value.toJson()), value);
    const LibraryFilters full{.keys = {0}, .version = "label:live", .tags = {"t"}};
    EXPECT_EQ(LibraryFilters::fromJson(full.toJson()), full);

    struct Case {
        const char* text;
        LibraryFilters expected;
    };
    // Unusable parts are dropped one by one and the rest is kept: of 1, "2", 3.5 and null only the
    // 1 remains. Numbers too large for a key are dropped as well and not wrapped around;
    // 18446744073709551615, the largest unsigned 64-bit value, would otherwise turn into -1.
    const Case cases[] = {
        {"not json", {}},
        {"[1,2]", {}},
        {"{}", {}},
        {"", {}},
        {R"({"keys":[1,"2",3.5,null]})", {.keys = {1}}},
        {R"({"keys":[99999999999,-99999999999,18446744073709551615,4]})", {.keys = {4}}},
        {R"({"version":7})", {}},
        {R"({"keys":"1","tags":[1,"x",null],"other":true})", {.tags = {"x"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(LibraryFilters::fromJson(c.text), c.expected) << c.text;
}

TEST(ApplyLibraryFilters, KeysMatchByRootOverEveryVersion) {
    // Keys are semitones above C, so D is 2 and A is 9. Only the root counts, which is why Am and
    // A both match 9.
    const std::vector<Score> songs = {
        song("am-d", {"Am", "D"}),      // passes {2} and {9}
        song("own-key", {}, "A"),       // no version keys: the song's own key
        song("no-key"),                 // never passes a key filter
        song("empty-key", {}, ""),      // an empty key text never passes
        song("nonsense", {"Hello"}),    // names no note
    };
    EXPECT_EQ(uuids(applyLibraryFilters(songs, {.keys = {2}}, {}).songs), std::vector<std::string>{"am-d"});
    EXPECT_EQ(uuids(applyLibraryFilters(songs, {.keys = {9}}, {}).songs),
              (std::vector<std::string>{"am-d", "own-key"}));
    // With no criterion set every song passes, even those without a usable key.
    EXPECT_EQ(applyLibraryFilters(songs, {}, {}).songs.size(), songs.size());
}

TEST(ApplyLibraryFilters, VersionMatchesPointAtThePassingVersion) {
    const VersionFacet sheet{.uuid = "sheet", .kind = ScoreContentKind::text};
    const VersionFacet pdf{.uuid = "pdf-version", .kind = ScoreContentKind::pdf};
    Score shownSheet = song("shown-sheet", {}, std::nullopt, {}, {sheet, pdf});
    // The song now goes by the uuid of its text version, while its facets still list the PDF
    // version too.
    shownSheet = shownSheet.copyWith({.uuid = std::string("sheet")});
    Score shownPdf = song("pdf-version", {}, std::nullopt, {}, {pdf});
    Score textOnly = song("text-only", {}, std::nullopt, {}, {{.uuid = "text-only", .kind = ScoreContentKind::text}});
    const std::vector<Score> songs = {shownSheet, shownPdf, textOnly};
    const auto offered = availableVersionFilters(songs, {}, "PDF", "Tabs", "Chords");

    const auto result = applyLibraryFilters(songs, {.version = "pdf"}, offered);
    EXPECT_EQ(uuids(result.songs), (std::vector<std::string>{"sheet", "pdf-version"}));
    // The song is listed under the version it shows, and the match names the other version that
    // passed the filter. When the shown version passes, as below, it maps to itself.
    EXPECT_EQ(result.versionMatches.at("sheet"), "pdf-version");
    EXPECT_EQ(result.versionMatches.at("pdf-version"), "pdf-version");

    // A version filter that is not among the offered options is ignored, so all three songs stay,
    // yet it still counts as active.
    const LibraryFilters gone{.version = "label:not offered"};
    EXPECT_EQ(applyLibraryFilters(songs, gone, offered).songs.size(), 3u);
    EXPECT_EQ(gone.activeCount(), 1);
}

TEST(ApplyLibraryFilters, TagsCombineWithAnyAndAllCriteriaKeepTheInputOrder) {
    // One shared tag is enough: "z" passes through t2 and "a" through t1, while the untagged song
    // fails. Adding key 2 then removes the song in E, since every criterion must hold. The results
    // keep the input order, with "z" before "a".
    const std::vector<Score> songs = {
        song("z", {"D"}, std::nullopt, {"t2"}),
        song("untagged", {"D"}),
        song("a", {"D"}, std::nullopt, {"t1", "t9"}),
        song("wrong-key", {"E"}, std::nullopt, {"t1"}),
    };
    EXPECT_EQ(uuids(applyLibraryFilters(songs, {.tags = {"t1", "t2"}}, {}).songs),
              (std::vector<std::string>{"z", "a", "wrong-key"}));
    EXPECT_EQ(uuids(applyLibraryFilters(songs, {.keys = {2}, .tags = {"t1", "t2"}}, {}).songs),
              (std::vector<std::string>{"z", "a"}));
}

}  // namespace
}  // namespace bramet
