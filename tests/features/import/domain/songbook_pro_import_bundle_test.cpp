/*
 * Checks two steps between reading a SongBook Pro backup and importing it. The first cuts a bundle
 * down to the chosen songs and setlists with what belongs to them; the second turns a bundle into
 * the preview that the folder import screen shows. The preview's paths end in the song's uuid,
 * which is how a row leads back to its song.
 */
#include <gtest/gtest.h>

#include "features/import/domain/models/picked_songbook_pro.hpp"

namespace bramet {
namespace {

// Alpha (s2) alone has the PDF and the Jazz tag, so leaving it out must drop both. Sunday holds
// two songs and a pause, an item without a score.
SongbookProImportBundle bundle() {
    SongbookProImportBundle b;
    b.manifest.scores = {{.uuid = "s1", .title = "beta", .tagIds = {"t1"}},
                         {.uuid = "s2", .title = "Alpha", .tagIds = {"t2"}},
                         {.uuid = "s3", .title = "Beta", .tagIds = {"t1", "t3"}}};
    b.manifest.scoreSettings = {{.scoreUuid = "s1"}, {.scoreUuid = "s2"}};
    b.manifest.tags = {{"t1", "Rock", 0}, {"t2", "Jazz", 1}, {"t3", "Live", 2}};
    b.manifest.setlists = {{.uuid = "L1", .name = "Sunday"}, {.uuid = "L2", .name = "Monday"}};
    b.manifest.setlistItems = {{.setlistUuid = "L1", .scoreUuid = "s1"},
                               {.setlistUuid = "L1", .scoreUuid = "s2"},
                               {.setlistUuid = "L1", .scoreUuid = std::nullopt, .kind = "pause"},
                               {.setlistUuid = "L2", .scoreUuid = "s1"}};
    b.pdfs = {{"s2", std::make_shared<const std::string>("%PDF")}};
    b.skippedSongs = {{"Odd", std::nullopt, SongbookProSkipReason::unsupportedType}};
    b.songFolders = {{"s3", "Live/2020"}};
    return b;
}

TEST(SongbookProImportBundleTest, OnlyKeepsTheChosenSongsSetlistsAndTheirParts) {
    // Leaves out Alpha and Monday. One settings entry remains because s3 never had any.
    const auto cut = bundle().only({"s1", "s3"}, {"L1"});
    ASSERT_EQ(cut.manifest.scores.size(), 2u);
    EXPECT_TRUE(cut.pdfs.empty());
    ASSERT_EQ(cut.manifest.scoreSettings.size(), 1u);
    EXPECT_EQ(cut.manifest.scoreSettings[0].scoreUuid, "s1");
    ASSERT_EQ(cut.manifest.setlists.size(), 1u);
    // The chosen song and the pause of Sunday; Alpha was not chosen.
    ASSERT_EQ(cut.manifest.setlistItems.size(), 2u);
    EXPECT_EQ(cut.manifest.setlistItems[0].scoreUuid, std::optional<std::string>("s1"));
    EXPECT_EQ(cut.manifest.setlistItems[1].kind, "pause");
    // A tag stays while a kept song uses it: Rock through s1 and s3, Live through s3. The order of
    // the manifest is kept.
    std::vector<std::string> tags;
    for (const auto& t : cut.manifest.tags) tags.push_back(t.name);
    EXPECT_EQ(tags, (std::vector<std::string>{"Rock", "Live"}));
    // Skipped songs and folders are carried over whole, whatever was chosen.
    EXPECT_EQ(cut.skippedSongs, bundle().skippedSongs);
    EXPECT_EQ(cut.songFolders, bundle().songFolders);
}

TEST(SongbookProImportBundleTest, ThePreviewSortsSongsAndPutsThemInTheirFirstFolder) {
    // The second argument holds the uuids already in the library, so Alpha comes out marked.
    const auto preview = songbookProPreview({"Gig", bundle()}, {"s2"});
    EXPECT_EQ(preview.source, FolderImportSource::songbookPro);
    EXPECT_EQ(preview.name, "Gig");
    std::vector<std::string> paths;
    for (const auto& s : preview.songs) paths.push_back(s.title + " " + s.path + (s.inLibrary ? " in" : ""));
    // Titles in any case, ties by uuid; a "/" in a folder name keeps it one folder.
    EXPECT_EQ(paths, (std::vector<std::string>{"Alpha s2 in", "beta s1", "Beta Live 2020/s3"}));
    // The uuid is the part after the folder, which works only because the "/" in "Live/2020" was
    // replaced.
    EXPECT_EQ(songbookProUuidOfPath(preview.songs[2].path), "s3");
    ASSERT_EQ(preview.setlists.size(), 2u);
    // Counts the items of Sunday, its pause included: two songs and one pause make 3.
    EXPECT_EQ(preview.setlists[0].songCount, 3);
    EXPECT_EQ(preview.setlists[1].songCount, 1);
    EXPECT_EQ(preview.skippedSongs.size(), 1u);
}

}  // namespace
}  // namespace bramet
