/*
 * Checks the values the library's filter sheet works on, with no window involved. A
 * LibraryFiltersSheetState is opened with the active sort and filters, the versions on offer, the
 * tags that songs carry and a flag that adds sorting by number. Edits go to the state, and
 * changes() then hands back either the full set of values or nothing when the result equals what
 * it was opened with. The other tests cover which sort segments, version section, tag chips and
 * key names follow from those inputs.
 */
#include "features/library/presentation/filters/library_filters_sheet_state.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

VersionFilter filter(std::string key) { return VersionFilter{.key = key, .label = key}; }

// Everything not set here keeps its default, which counts as no filter at all.
LibrarySortAndFilters sorted(std::string by, bool ascending = true) {
    LibrarySortAndFilters v;
    v.sortBy = std::move(by);
    v.sortAscending = ascending;
    return v;
}

TEST(LibraryFiltersSheetState, TheBadgeCountsFilterCriteriaNotTheSort) {
    struct Case {
        std::set<int> keys;
        std::optional<std::string> version;
        std::set<std::string> tags;
        int count;
    };
    // Each kind of filter counts once however many values it holds: keys 0 and 4 together give 1,
    // while one key, a version and one tag give 1 + 1 + 1 = 3. Key 0 is a real choice, not a mark
    // for "none".
    for (const Case& c : {Case{{}, {}, {}, 0}, Case{{0, 4}, {}, {}, 1}, Case{{0}, "pdf", {"t1"}, 3},
                          Case{{}, {}, {"t1", "t2"}, 1}}) {
        // A sort by date, descending, is set in each case, so a sort that leaked into the count
        // would already break the case that expects 0.
        LibrarySortAndFilters v = sorted("date", false);
        v.selectedKeys = c.keys;
        v.selectedVersionFilter = c.version;
        v.selectedTags = c.tags;
        EXPECT_EQ(v.activeFilterCount(), c.count);
    }
}

TEST(LibraryFiltersSheetState, HandsBackAllFiveValuesOnlyWhenOneDiffers) {
    LibrarySortAndFilters active = sorted("artist");
    active.selectedKeys = {2};
    active.selectedTags = {"t1"};
    struct Case {
        const char* what;
        LibrarySortAndFilters opened;
        std::function<void(LibraryFiltersSheetState&)> edit;
        // Empty means the sheet closes with nothing to apply.
        std::optional<LibrarySortAndFilters> handedBack;
    };
    // Clearing drops the keys and tags but keeps the sort by artist.
    LibrarySortAndFilters cleared = sorted("artist");
    LibrarySortAndFilters byDate = sorted("title");
    byDate.sortBy = "date";
    const Case cases[] = {
        {"closed without a change", active, [](auto&) {}, std::nullopt},
        {"sort there and back", sorted("title"),
         [](auto& s) {
             s.chooseSort("date");
             s.chooseSort("title");
         },
         std::nullopt},
        {"key toggled twice", active,
         [](auto& s) {
             // 7 joins {2} and leaves again, so the values equal the opened ones: the comparison
             // is by content, not by whether something was touched.
             s.toggleKey(7);
             s.toggleKey(7);
         },
         std::nullopt},
        {"clear filters with filters active", active, [](auto& s) { s.clearFilters(); }, cleared},
        {"clear filters with none active", sorted("title"), [](auto& s) { s.clearFilters(); }, std::nullopt},
        {"a new sort field", sorted("title"), [](auto& s) { s.chooseSort("date"); }, byDate},
    };
    for (const Case& c : cases) {
        LibraryFiltersSheetState state(c.opened, {}, {}, false);
        c.edit(state);
        EXPECT_EQ(state.changes(), c.handedBack) << c.what;
    }
    // The sheet edits copies: the values it was opened with never change.
    LibrarySortAndFilters opened = active;
    LibraryFiltersSheetState state(opened, {}, {}, false);
    state.toggleKey(9);
    state.setTag("t1", false);
    state.flipDirection();
    EXPECT_EQ(opened, active);
    auto back = state.changes();
    ASSERT_TRUE(back);
    // Key 2 was there on opening and 9 was added: an edit builds on the opened values.
    EXPECT_EQ(back->selectedKeys, (std::set<int>{2, 9}));
    EXPECT_TRUE(back->selectedTags.empty());
    EXPECT_FALSE(back->sortAscending);
}

TEST(LibraryFiltersSheetState, SegmentsAndSectionsFollowWhatIsOffered) {
    EXPECT_EQ(LibraryFiltersSheetState(sorted("title"), {}, {}, true).sortSegments(),
              (std::vector<std::string>{"number", "title", "artist", "date"}));
    EXPECT_EQ(LibraryFiltersSheetState(sorted("title"), {}, {}, false).sortSegments(),
              (std::vector<std::string>{"title", "artist", "date"}));

    struct Case {
        std::vector<VersionFilter> offered;
        std::optional<std::string> selected;
        bool shown;
    };
    // A single version on offer is no choice, so the section stays hidden until that version is
    // selected. A selected version shows the section even when nothing is offered any more.
    for (const Case& c : {Case{{filter("pdf")}, std::nullopt, false}, Case{{filter("pdf")}, "pdf", true},
                          Case{{filter("pdf"), filter("tab")}, std::nullopt, true}, Case{{}, "gone", true}}) {
        LibrarySortAndFilters v = sorted("title");
        v.selectedVersionFilter = c.selected;
        LibraryFiltersSheetState state(v, c.offered, {}, false);
        EXPECT_EQ(state.versionSectionShown(), c.shown) << c.offered.size() << " offered";
    }

    // Tags: carried by a song or selected, in the tag list's order.
    std::vector<Tag> tags{{"a", "rock", 0}, {"b", "folk", 1}, {"c", "jazz", 2}};
    // Song tags hold only "a" and the selection only "c", so "b" is the one tag that neither
    // reason keeps.
    LibrarySortAndFilters v = sorted("title");
    v.selectedTags = {"c"};
    LibraryFiltersSheetState state(v, {}, {"a"}, false);
    // Reads the state anew at each call, so the same lambda shows the effect of setTag below.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& t : state.shownTags(tags)) out.push_back(t.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"rock", "jazz"}));
    state.setTag("c", false);  // deselected and carried by no song: its chip goes at once
    EXPECT_EQ(names(), (std::vector<std::string>{"rock"}));
    EXPECT_TRUE(LibraryFiltersSheetState(sorted("title"), {}, {}, false).shownTags(tags).empty());
}

TEST(LibraryFiltersSheetState, KeyChipsAreNamedByTheNotationAndAccidentals) {
    using Names = std::array<std::string_view, 12>;
    // The index counts semitones up from C: 0 is DO, 1 is REb, 11 is SI.
    EXPECT_EQ(keyChipNames(ChordNotation::latin, PreferredAccidentals::flat),
              (Names{"DO", "REb", "RE", "MIb", "MI", "FA", "SOLb", "SOL", "LAb", "LA", "SIb", "SI"}));
    // German names the note below C "H" and keeps "B" for the one a semitone lower, hence index 11
    // here and 10 in the next check.
    EXPECT_EQ(keyChipNames(ChordNotation::german, PreferredAccidentals::sharp)[11], "H");
    EXPECT_EQ(keyChipNames(ChordNotation::german, PreferredAccidentals::flat)[10], "B");
    // Degree notations need a key to name a note, so their chips use the letter names, with sharps
    // when the accidentals are automatic.
    for (auto notation : {ChordNotation::angloSaxon, ChordNotation::nashville, ChordNotation::roman}) {
        EXPECT_EQ(keyChipNames(notation, PreferredAccidentals::automatic),
                  (Names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}));
    }
}

}  // namespace
}  // namespace bramet
