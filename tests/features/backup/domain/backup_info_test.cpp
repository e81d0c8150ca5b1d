// Local backup names and the listing of the "backups" folder: which files
// count, which names give their time, and the order.

#include <gtest/gtest.h>

#include <fstream>
#include <sys/time.h>

#include "features/backup/domain/models/backup_info.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// Dereferences the optional without a check, so pass real dates and times only; an impossible one
// must be written as a text, as in the cases below.
DateTime at(int y, int mo, int d, int h, int mi, int s) { return *localDateTime(y, mo, d, h, mi, s); }

// The temporary stream is closed at the end of its statement, before utimes runs; a later close
// could set the modification time anew. Both times, access and modification, are cut to whole
// seconds, so callers pass whole seconds. The one byte written is the size checked further down.
void touch(const fs::path& path, const DateTime& modified) {
    std::ofstream(path) << "x";
    const auto us = modified.microsecondsSinceEpoch();
    struct timeval times[2] = {{static_cast<time_t>(us / 1000000), 0}, {static_cast<time_t>(us / 1000000), 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST(BackupInfoTest, TimestampFromNameAcceptsOnlyTheExportNamesOfRealDates) {
    struct Case {
        const char* name;
        std::optional<DateTime> expected;
    };
    // The refused times are one step past the range: hour 24 and minute 60. 29 February 2024
    // passes because 2024 is a leap year, while 30 February and 31 April are refused and not moved
    // into the next month.
    const Case cases[] = {
        {"Bramet_backup_2025-03-04_070809.zip", at(2025, 3, 4, 7, 8, 9)},
        {"Bramet_backup_2025-03-04_070809.bramet", at(2025, 3, 4, 7, 8, 9)},
        {"Bramet_backup_2024-02-29_235959.bramet", at(2024, 2, 29, 23, 59, 59)},
        {"Bramet_backup_2025-03-04_070809-2.bramet", at(2025, 3, 4, 7, 8, 9)},  // a second one in that second
        {"Bramet_backup_2025-03-04_070809-.bramet", std::nullopt},
        {"Bramet_backup_2025-02-30_101500.bramet", std::nullopt},  // no such day
        {"Bramet_backup_2025-04-31_101500.bramet", std::nullopt},
        {"Bramet_backup_2025-13-01_101500.bramet", std::nullopt},
        {"Bramet_backup_2025-03-04_240000.bramet", std::nullopt},
        {"Bramet_backup_2025-03-04_076000.bramet", std::nullopt},
        {"bramet_backup_2025-03-04_070809.zip", std::nullopt},  // case-sensitive
        {"Bramet_backup_2025-03-04_070809.BRAMET", std::nullopt},
        {"Bramet_backup_2025-03-04_070809.bramet.part", std::nullopt},
        {"xBramet_backup_2025-03-04_070809.zip", std::nullopt},
        {"Bramet_backup_２０２５-03-04_070809.zip", std::nullopt},  // digits are ASCII only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackupInfo::timestampFromName(c.name), c.expected) << c.name;
    }
}

TEST(BackupInfoTest, ScanListsDirectArchivesNewestFirstWithTheirTimes) {
    test::TempDir dir;
    const auto folder = dir.path() / "backups";
    // One call makes the backups folder and, in it, a directory with an archive's ending. The scan
    // has to skip the directory itself and also the archive placed inside it below.
    fs::create_directories(folder / "old.zip");  // a folder, not a file
    const auto modified = at(2025, 6, 1, 12, 0, 0);
    touch(folder / "notes.txt", modified);
    touch(folder / "Bramet_backup_2025-02-30_101500.bramet", modified);
    touch(folder / "Bramet_backup_2025-03-04_070809.zip", modified);
    // The small "b" keeps the name from giving a time, but the ending still makes it an archive.
    // It is listed with its file time of 2024 and so comes last.
    touch(folder / "bramet_backup_2025-03-04_070809.zip", at(2024, 1, 1, 0, 0, 0));
    // Not listed at all: the ending is compared with its case.
    touch(folder / "Bramet_backup_2025-03-04_070809.BRAMET", modified);
    touch(folder / "old.zip" / "Bramet_backup_2026-01-01_000000.bramet", modified);

    const auto list = scanBackupFolder(folder);
    ASSERT_EQ(list.size(), 3u);
    // 30 February is refused: the file's own time, 1 June, puts it first.
    EXPECT_EQ(list[0].name, "Bramet_backup_2025-02-30_101500.bramet");
    // Compares instants, so just the moment of the file's time is pinned; the time read from a
    // name is compared as a whole value below.
    EXPECT_EQ(list[0].time.instant(), modified.instant());
    EXPECT_EQ(list[1].name, "Bramet_backup_2025-03-04_070809.zip");
    EXPECT_EQ(list[1].time, at(2025, 3, 4, 7, 8, 9));
    EXPECT_EQ(list[2].name, "bramet_backup_2025-03-04_070809.zip");
    EXPECT_EQ(list[2].time.instant(), at(2024, 1, 1, 0, 0, 0).instant());
    EXPECT_EQ(list[1].path, (folder / list[1].name).string());
    EXPECT_EQ(list[1].size, 1);
    // The files hold a single "x" and are no real archives, so the listing has to leave the
    // summary at its defaults and not depend on reading one.
    EXPECT_EQ(list[1].summary, BackupSummaryData{});
}

TEST(BackupInfoTest, AMissingFolderListsNothing) {
    // The "backups" folder is not created here: a missing folder means no backups, not an error.
    test::TempDir dir;
    EXPECT_TRUE(scanBackupFolder(dir.path() / "backups").empty());
}

TEST(BackupInfoTest, CivilDaysCountDatesNotHours) {
    struct Case {
        DateTime from;
        DateTime to;
        int days;
    };
    // 28 December to 2 January is 3 days to the 31st plus 2, so 5 across the year's end. The
    // result is negative when the second date is the earlier one.
    const Case cases[] = {
        {at(2025, 3, 9, 23, 59, 0), at(2025, 3, 10, 0, 1, 0), 1},  // two minutes apart, two dates
        {at(2025, 3, 10, 0, 1, 0), at(2025, 3, 10, 23, 59, 0), 0},
        {at(2024, 12, 28, 7, 5, 0), at(2025, 1, 2, 9, 0, 0), 5},
        {at(2025, 3, 12, 9, 0, 0), at(2025, 3, 10, 9, 0, 0), -2},
    };
    for (const auto& c : cases) EXPECT_EQ(civilDaysBetween(c.from, c.to), c.days);
}

}  // namespace
}  // namespace bramet
