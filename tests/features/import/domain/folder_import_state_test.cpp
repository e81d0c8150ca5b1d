/*
 * Exercises the folder import's state as a plain value. A preview becomes a ready state with rows
 * numbered by their place in the preview. Toggles then change the selection, begin marks the
 * chosen rows as importing, withProgress and applyOutcomes record how the run goes, and finish
 * ends it. The calls hand back a state instead of changing the one they are made on, so the tests
 * chain them and compare whole states with ==. The last test covers the throttle that thins out
 * progress reports.
 */
#include <gtest/gtest.h>

#include "features/import/domain/folder_import_state.hpp"

namespace bramet {
namespace {

using Status = FolderImportItemStatus;

FolderImportSong song(std::string path, bool readable = true, bool inLibrary = false) {
    return {.path = std::move(path), .title = "t", .artist = std::nullopt, .inLibrary = inLibrary, .readable = readable};
}

// The tests address rows by index, so the order here matters: songs 0 and 1 can be imported, 2 is
// in the library, 3 is unreadable and 4 lies outside any folder. Setlist 0 can be chosen, setlist
// 1 is in the library.
FolderImportState sample() {
    FolderImportPreview preview;
    preview.songs = {song("Rock/a.cho"), song("Rock/b.cho"), song("Rock/Live/c.cho", true, true),
                     song("Jazz/d.cho", false), song("top.cho")};
    preview.setlists = {{"Gig.lst", "Gig", 2, false}, {"Old.lst", "Old", 1, true}};
    return FolderImportState::readyWith(preview);
}

TEST(FolderImportState, LoadSelectsEverythingThatCanBeImported) {
    const auto s = sample();
    EXPECT_EQ(s.phase, FolderImportPhase::ready);
    EXPECT_EQ(s.songStatuses, (std::vector<Status>{Status::waiting, Status::waiting, Status::inLibrary,
                                                   Status::unreadable, Status::waiting}));
    EXPECT_EQ(s.selectedSongs, (std::set<int>{0, 1, 4}));
    EXPECT_EQ(s.selectedSetlists, (std::set<int>{0}));
    // A folder is the first part of the path, so Rock/Live/c.cho counts under Rock. The order is
    // that of first appearance; sorted by name, Jazz would lead.
    EXPECT_EQ(s.preview->folders(), (std::vector<std::string>{"Rock", "Jazz"}));
    EXPECT_EQ(s.songsIn(std::string("Rock")), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.songsIn(std::nullopt), (std::vector<int>{4}));
    EXPECT_TRUE(s.hasSelectable());
}

TEST(FolderImportState, EverythingInTheLibraryLeavesNothingToChoose) {
    FolderImportPreview preview;
    preview.songs = {song("a.cho", true, true), song("b.cho", true, true)};
    const auto s = FolderImportState::readyWith(preview);
    EXPECT_TRUE(s.selectedSongs.empty());
    EXPECT_FALSE(s.hasSelectable());
}

TEST(FolderImportState, ToggleAllClearsThenSelectsTheWaitingRows) {
    // With every selectable row selected the toggle clears songs and setlists together; from
    // nothing it selects the waiting rows again, so rows 2 and 3 stay out.
    auto s = sample().toggleAll();
    EXPECT_TRUE(s.selectedSongs.empty());
    EXPECT_TRUE(s.selectedSetlists.empty());
    s = s.toggleAll();
    EXPECT_EQ(s.selectedSongs, (std::set<int>{0, 1, 4}));
    EXPECT_EQ(s.selectedSetlists, (std::set<int>{0}));
}

TEST(FolderImportState, ToggleFolderTouchesOnlyItsWaitingSongs) {
    auto s = sample().toggleSong(0);
    EXPECT_EQ(s.selectedSongs, (std::set<int>{1, 4}));
    s = s.toggleFolder("Rock");  // partly selected: all of them
    EXPECT_EQ(s.selectedSongs, (std::set<int>{0, 1, 4}));
    s = s.toggleFolder("Rock");
    EXPECT_EQ(s.selectedSongs, (std::set<int>{4}));
    EXPECT_EQ(s.toggleFolder("Jazz"), s);  // no waiting songs
    EXPECT_EQ(s.toggleSong(2), s);         // in the library
}

TEST(FolderImportState, TogglesOutsideReadyDoNothingButExpanding) {
    auto running = sample().begin({0, 1}, {0}, 2);
    EXPECT_EQ(running.toggleAll(), running);
    EXPECT_EQ(running.toggleSong(4), running);
    EXPECT_EQ(running.toggleExpanded("Rock").expanded, (std::set<std::string>{"Rock"}));
}

TEST(FolderImportState, RunMarksRowsAndFinishRestoresTheUnreported) {
    const auto s = sample();
    auto running = s.begin(s.pendingSongs(), s.pendingSetlists(), 3);
    EXPECT_EQ(running.phase, FolderImportPhase::running);
    EXPECT_EQ(running.countSongs(Status::importing), 3);
    EXPECT_EQ(running.total(), 3);
    running = running.withProgress(1, 3);
    EXPECT_EQ(running.processed(), 1);

    // Finishing without any outcomes, as after a stop, turns importing rows back to waiting and
    // leaves the selection for another try.
    auto stopped = running.finish(FolderImportPhase::ready);
    EXPECT_EQ(stopped.songStatuses, s.songStatuses);
    EXPECT_EQ(stopped.selectedSongs, s.selectedSongs);
    EXPECT_EQ(stopped.runTotal, 0);

    // Outcomes are matched to rows by path. A duplicate ends as inLibrary, and song 4, which was
    // importing but got no outcome, goes back to waiting and stays pending.
    auto done = running
                    .applyOutcomes({{"Rock/a.cho", FolderFileOutcome::imported},
                                    {"Rock/b.cho", FolderFileOutcome::duplicate},
                                    {"Gig.lst", FolderFileOutcome::imported}},
                                   {{"Gig", {"Missing"}}})
                    .finish(FolderImportPhase::done);
    EXPECT_EQ(done.songStatuses[0], Status::imported);
    EXPECT_EQ(done.songStatuses[1], Status::inLibrary);
    EXPECT_EQ(done.songStatuses[4], Status::waiting);  // no outcome
    EXPECT_EQ(done.setlistStatuses[0], Status::imported);
    EXPECT_EQ(done.pendingSongs(), (std::vector<int>{4}));
    EXPECT_EQ(done.processed(), 3);  // selected rows that are no longer waiting

    // A later report replaces the entry of the same setlist name, so Gig loses Missing and gets
    // Other, while Set is added.
    auto again = done.applyOutcomes({}, {{"Gig", {"Other"}}, {"Set", {"X"}}});
    EXPECT_EQ(again.missingSetlistSongs,
              (MissingSetlistSongs{{"Gig", {"Other"}}, {"Set", {"X"}}}));
}

TEST(FolderImportState, OnlySetlistsSelectedCountsTheSelection) {
    auto s = sample().toggleAll().toggleSetlist(0);
    EXPECT_TRUE(s.pendingSongs().empty());
    // Begun with a run total of 0, the state falls back to the number of selected rows: one
    // setlist gives 1.
    auto running = s.begin({}, s.pendingSetlists(), 0);
    EXPECT_EQ(running.total(), 1);
}

TEST(ProgressThrottle, ReportsAboutOncePerPercentAndAlwaysTheEnd) {
    struct Case {
        int total;
        int expectedReports;
    };
    // The loop offers 0 to total - 1 and the last call offers total, so 150 items make 151 calls
    // and all pass. With 1000 items each tenth passes: 0, 10 and so on to 1000, which is 101.
    for (const Case c : {Case{150, 151}, Case{1000, 101}, Case{1, 2}}) {
        ProgressThrottle throttle;
        int reports = 0;
        for (int i = 0; i < c.total; ++i) reports += throttle.accept(i, c.total) ? 1 : 0;
        reports += throttle.accept(c.total, c.total) ? 1 : 0;
        EXPECT_EQ(reports, c.expectedReports) << c.total;
    }
}

}  // namespace
}  // namespace bramet
