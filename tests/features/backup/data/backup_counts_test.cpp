// Songs counted as songs and versions as versions: in the archive's
// manifest, in the summary a backup row shows, in what a Drive copy says of
// itself, and in the restore preview, whose version counts add up to what
// the archive holds.

#include <gtest/gtest.h>

#include "backup_library_fixture.hpp"
#include "features/backup/domain/models/backup_point.hpp"
#include "features/backup/domain/cloud/cloud_backup_entry.hpp"

namespace bramet::test {
namespace {

int addedUp(const RestorePreview& p) {
    return p.newScores + p.updatedScores + p.conflictingScores + p.identicalScores + p.reusedScores +
           p.addedVersions + p.buriedScores;
}

TEST(BackupCountsTest, SongsAndVersionsAreCountedApart) {
    const struct {
        const char* name;
        std::vector<int> versionsPerSong;
        const char* row;  // the backup row's counts, in English
    } cases[] = {
        {"one version each", {1, 1, 1}, "3 songs · No setlists"},
        {"songs with several versions", {3, 1, 2}, "3 songs · 6 versions · No setlists"},
        {"one song, four versions", {4}, "1 song · 4 versions · No setlists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupLibrary lib;
        int versions = 0;
        for (std::size_t i = 0; i < c.versionsPerSong.size(); ++i) {
            Score first = lib.addText("Song " + std::to_string(i), "[C]" + std::to_string(i));
            for (int v = 1; v < c.versionsPerSong[i]; ++v) {
                lib.save(Score::versionOf(first, TextContent{"[D]" + std::to_string(v)},
                                          {.versionLabel = std::string("Take ") + std::to_string(v)}));
            }
            versions += c.versionsPerSong[i];
        }
        const int songs = static_cast<int>(c.versionsPerSong.size());
        auto path = lib.service.exportBackup({}).path;

        auto content = lib.service.readBackupZip(path);
        EXPECT_EQ(content.manifest.totalScores, versions);
        EXPECT_EQ(content.manifest.totalSongs, songs);

        auto summary = lib.service.getZipContentSummary(path);
        EXPECT_EQ(summary.totalScores, versions);
        EXPECT_EQ(summary.totalSongs, songs);
        BackupInfo info{path, "Bramet_backup_2026-03-07_090503.bramet", lib.now, 1, summary};
        EXPECT_EQ(backupPointSubtitle("en", BackupPoint{info.name, info.time, info, std::nullopt}), c.row);

        // A Drive copy says the same of itself.
        CloudBackupMetadata metadata{"device", "Desk", summary.totalScores, summary.totalSetlists, "1.0", std::nullopt,
                                     summary.totalSongs};
        auto read = CloudBackupMetadata::fromAppProperties(metadata.toAppProperties());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->songs, songs);
        CloudBackupEntry entry{"id", info.name, lib.now, read};
        EXPECT_EQ(backupPointSubtitle("en", BackupPoint{info.name, info.time, std::nullopt, entry}),
                  std::string(c.row) + " · on Drive, Bramet folder");

        // Restored into the library it came from: every version identical.
        auto same = lib.service.previewRestore(content.library, *content.zip, true, false);
        EXPECT_EQ(same.backupSongs, songs);
        EXPECT_EQ(same.backupVersions, versions);
        EXPECT_EQ(same.identicalScores, versions);
        EXPECT_EQ(addedUp(same), versions);

        // Into an empty library: every version new.
        BackupLibrary empty;
        auto fresh = empty.service.previewRestore(content.library, *content.zip, true, false);
        EXPECT_EQ(fresh.backupSongs, songs);
        EXPECT_EQ(fresh.newScores, versions);
        EXPECT_EQ(addedUp(fresh), versions);
    }
}

TEST(BackupCountsTest, AnArchiveThatDoesNotCountItsSongsSpeaksOfVersions) {
    EXPECT_EQ(songsAndVersionsText("en", std::nullopt, 27), "27 versions");
    EXPECT_EQ(songsAndVersionsText("es", 23, 27), "23 canciones · 27 versiones");
    EXPECT_EQ(songsAndVersionsText("it", 1, 1), "1 brano");
    EXPECT_EQ(songsAndVersionsText("it", std::nullopt, 1), "1 versione");
    EXPECT_FALSE(CloudBackupMetadata::fromAppProperties({{"deviceId", "d"}, {"scores", "4"}})->songs);
}

}  // namespace
}  // namespace bramet::test
