// A backup whose library.json inflates to millions of empty records: a few
// kilobytes of zip whose tree took 733 MB to read and 784 MB to count (the
// backups page then listed "6990506 songs"). Reading refuses it as a damaged
// archive and the summary does not count it, each within the memory of a
// small library.

#include <gtest/gtest.h>

#include "backup_library_fixture.hpp"
#include "backup_test_archives.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "support/resident_memory.hpp"

namespace bramet::test {
namespace {

std::string libraryOfEmptyRecords(std::size_t records) {
    std::string text = "{\"scores\":[";
    text.reserve(text.size() + 3 * records + 2);
    for (std::size_t i = 0; i < records; ++i) text += "{},";
    text.back() = ']';
    text += '}';
    return text;
}

TEST(BackupJsonBombTest, RefusedAsDamagedAndNeverCounted) {
    BackupLibrary lib;
    const auto withManifest = lib.dir.path() / "bomb.bramet";
    const auto withoutManifest = lib.dir.path() / "bomb-unlisted.bramet";
    {
        std::string library = libraryOfEmptyRecords(7'000'000);
        BackupManifest manifest;
        manifest.sha256 = ScoreContentHash::ofBytes(library);
        writeZip(withManifest, {{"manifest.json", manifestText(manifest)}, {"library.json", library}});
        writeZip(withoutManifest, {{"library.json", std::move(library)}});
    }
    ASSERT_LT(std::filesystem::file_size(withManifest), 100'000u) << "the bomb is small";

    const auto read = runInChild(
        [&] {
            try {
                (void)lib.service.readBackupZip(withManifest);
            } catch (const BackupError& e) {
                return e.type() == BackupErrorType::invalidZip ? 0 : 2;
            }
            return 1;
        },
        1ull << 30);
    ASSERT_TRUE(read.result) << "the read died (out of its memory?)";
    EXPECT_EQ(*read.result, 0) << "refused as a damaged archive";
    if (kChildPeakMeasuresTheCode) EXPECT_LT(read.peakKilobytes, 200 * 1024);

    const auto counted = runInChild(
        [&] {
            const auto summary = lib.service.getZipContentSummary(withoutManifest);
            return summary.totalScores == 0 && summary.totalSongs.value_or(0) == 0 ? 0 : 1;
        },
        1ull << 30);
    ASSERT_TRUE(counted.result) << "the summary died (out of its memory?)";
    EXPECT_EQ(*counted.result, 0) << "no count taken from the bomb";
    if (kChildPeakMeasuresTheCode) EXPECT_LT(counted.peakKilobytes, 200 * 1024);
}

}  // namespace
}  // namespace bramet::test
