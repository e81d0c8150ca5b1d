/*
 * Checks how the artist page's content is computed from a list of songs: which are shown and in
 * what order, the title, the summary line and the note about an active filter. Each table row
 * feeds computeArtistListing one combination and compares the result, with no window or database
 * involved. The last test covers the pruning of a selection when songs leave the list.
 */
#include "features/library/presentation/artist_listing.hpp"

#include <gtest/gtest.h>

#include "features/library/presentation/library_texts.hpp"

namespace bramet {
namespace {

// Builds a song with its content marked as not loaded and with default dates. The listing has to
// work from the title, artist, version count and keys alone.
Score song(const std::string& uuid, const std::string& title, std::optional<std::string> artist, int versions = 1,
           std::vector<std::string> keys = {}) {
    return Score({.uuid = uuid,
                  .versionCount = versions,
                  .versionKeys = std::move(keys),
                  .title = title,
                  .artist = std::move(artist),
                  .content = UnloadedContent{},
                  .createdAt = {},
                  .updatedAt = {}});
}

std::vector<std::string> titles(const std::vector<Score>& songs) {
    std::vector<std::string> out;
    for (const auto& s : songs) out.push_back(s.title());
    return out;
}

TEST(ArtistListing, SongsOfTheArtistByTitleAndTheSummaryCountsVersionsOnlyWhenThereAreMore) {
    struct Case {
        std::vector<Score> library;
        std::string name;
        std::string locale;
        std::vector<std::string> titles;
        std::string title;
        std::string summary;
    };
    // The summary adds up versions, 1 + 3 = 4 in the first row, and names them only when the sum
    // exceeds the number of songs. Artist names match without regard to case, so "nina" belongs to
    // "Nina".
    const Case cases[] = {
        {{song("1", "beta", "Nina"), song("2", "Alpha", "nina", 3), song("3", "x", "Other")},
         "Nina", "en", {"Alpha", "beta"}, "Nina", "2 songs · 4 versions"},
        {{song("1", "beta", "Nina"), song("2", "Alpha", "Nina")}, "Nina", "it", {"Alpha", "beta"}, "Nina", "2 brani"},
        {{song("1", "One", "Nina", 2)}, "Nina", "es", {"One"}, "Nina", "1 canción · 2 versiones"},
        // An empty name lists the songs without an artist.
        {{song("1", "b", std::nullopt), song("2", "a", "  "), song("3", "c", "Nina")},
         "", "en", {"a", "b"}, "Unknown Artist", "2 songs"},
        {{song("1", "c", "Nina")}, "Nobody", "es", {}, "Nobody", "Ninguna canción"},
    };
    // A blank artist such as "  " counts as no artist. A name that no song carries still becomes
    // the title, with an empty list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        const auto listing = computeArtistListing(
            c.library, {.name = c.name, .names = libraryNames(c.locale), .localeName = c.locale});
        EXPECT_EQ(titles(listing.shown), c.titles);
        EXPECT_EQ(listing.title, c.title);
        EXPECT_EQ(listing.summary, c.summary);
        EXPECT_FALSE(listing.note);
    }
}

TEST(ArtistListing, TheFilterNoteAppearsOnlyWhenTheFilterHidesSongsOrAllAreShown) {
    // Five songs of the artist; the key filter D keeps two of them.
    const std::vector<Score> library = {song("1", "a", "Nina", 1, {"D"}), song("2", "b", "Nina", 1, {"G"}),
                                        song("3", "c", "Nina", 1, {"Dm"}), song("4", "d", "Nina", 1, {"E"}),
                                        song("5", "e", "Nina", 1, {"A"})};
    // Key 2 is D and also covers the minor key, so songs "a" in D and "c" in Dm pass: 2 of 5.
    const LibraryFilters keyD{.keys = {2}};
    struct Case {
        bool respect;
        bool showAll;
        LibraryFilters filters;
        std::size_t shown;
        std::optional<std::string> note;
        std::string action;
    };
    // Showing all lifts the filter but keeps the note, so that the user can switch back. In the
    // third row D, G, E and A together cover all five songs, so nothing is hidden and no note is
    // needed.
    const Case cases[] = {
        {true, false, keyD, 2, "Filter on · 2 of 5", "Show all"},
        {true, true, keyD, 5, "All songs · 5", "Only filtered"},
        // A filter that hides none of the artist's songs gives no note.
        {true, false, LibraryFilters{.keys = {2, 7, 4, 9}}, 5, std::nullopt, ""},
        // Opened from search: the filters are not respected.
        {false, false, keyD, 5, std::nullopt, ""},
        {true, false, LibraryFilters::empty(), 5, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.value_or("no note"));
        const auto listing = computeArtistListing(library, {.name = "Nina",
                                                            .respectFilters = c.respect,
                                                            .showAll = c.showAll,
                                                            .filters = c.filters,
                                                            .names = libraryNames("en")});
        EXPECT_EQ(listing.shown.size(), c.shown);
        EXPECT_EQ(listing.note, c.note);
        // The action text is compared only when there is a note for it to belong to.
        if (c.note) {
            EXPECT_EQ(listing.noteAction, c.action);
        }
        // The total counts the artist's songs before filtering, so it stays 5 even when 2 are
        // shown.
        EXPECT_EQ(listing.songCount, 5u);
    }
}

TEST(ArtistListing, TheSelectionKeepsOnlySongsStillShown) {
    const std::vector<Score> shown = {song("1", "a", "Nina")};
    // Id "2" is selected but no longer shown, so it is dropped. An id is never added merely
    // because its song is shown.
    EXPECT_EQ(keepShown({"1", "2"}, shown), (std::set<std::string>{"1"}));
    EXPECT_TRUE(keepShown({"2"}, shown).empty());
}

}  // namespace
}  // namespace bramet
