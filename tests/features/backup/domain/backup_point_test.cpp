// Backup points: joining local and Drive archives, grouping by device,
// titles and subtitles in three languages.

#include <gtest/gtest.h>

#include "features/backup/domain/models/backup_point.hpp"

namespace bramet {
namespace {

// The optional is dereferenced unchecked, so the arguments have to be a real date and time.
// Seconds are 0, as titles show no more than minutes.
DateTime pointTimeAt(int y, int mo, int d, int h, int mi) { return *localDateTime(y, mo, d, h, mi, 0); }

// The path is made up and the size is arbitrary. The default summary stands for a backup whose
// contents have not been counted.
BackupInfo local(const std::string& name, DateTime time, BackupSummaryData summary = {}) {
    return BackupInfo{"/b/" + name, name, time, 10, summary};
}

// Without `meta` the entry is an archive that does not say which device made it.
CloudBackupEntry drive(const std::string& name, DateTime time, std::optional<CloudBackupMetadata> meta = {}) {
    return CloudBackupEntry{"id-" + name, name, time, std::move(meta)};
}

TEST(BackupPointTest, ALocalFileAndItsDriveCopyMakeOnePointWithTheLocalTime) {
    // Both archives named a.bramet become one point, and the local 07:08 wins over the Drive time
    // 07:30. The points come newest first: c of 5 March, a of 4 March, b of 1 March.
    const auto localTime = pointTimeAt(2025, 3, 4, 7, 8);
    auto points = mergeBackupPoints({local("a.bramet", localTime), local("b.bramet", pointTimeAt(2025, 3, 1, 9, 0))},
                                    {drive("a.bramet", pointTimeAt(2025, 3, 4, 7, 30)), drive("c.bramet", pointTimeAt(2025, 3, 5, 8, 0))});
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].name, "c.bramet");
    EXPECT_FALSE(points[0].local);
    EXPECT_EQ(points[1].name, "a.bramet");
    EXPECT_EQ(points[1].time, localTime);
    EXPECT_TRUE(points[1].local && points[1].cloud);
    EXPECT_EQ(points[2].name, "b.bramet");
    EXPECT_EQ(backupPointSubtitle("en", points[1]), "Device and Drive");
    EXPECT_EQ(backupPointSubtitle("en", points[0]), "on Drive, Bramet folder");
    // A point kept only on this device, with nothing counted, has nothing to tell, so its subtitle
    // is empty.
    EXPECT_EQ(backupPointSubtitle("en", points[2]), "");
}

TEST(BackupPointTest, TheSummaryFallsBackToTheDriveCounts) {
    // The local copy has the default summary and the Drive copy has the counts 12 and 1, so the
    // point has to take them from Drive.
    BackupPoint point{"a", pointTimeAt(2025, 1, 1, 0, 0), local("a", pointTimeAt(2025, 1, 1, 0, 0)),
                      drive("a", pointTimeAt(2025, 1, 1, 0, 0), CloudBackupMetadata{"d1", "Laptop", 12, 1, "1.0", std::nullopt})};
    EXPECT_EQ(point.summary(), (BackupSummaryData{12, 1, false}));
    // A Drive copy that does not count its songs speaks of versions.
    EXPECT_EQ(backupPointSubtitle("en", point), "12 versions · 1 setlist · Device and Drive");
    // With the third field true, zeros are a real count. They now win over the 12 and 1 from
    // Drive, and the subtitle says there are none instead of leaving the counts out.
    point.local->summary = {0, 0, true};
    EXPECT_EQ(point.summary(), (BackupSummaryData{0, 0, true}));
    EXPECT_EQ(backupPointSubtitle("it", point), "Nessuna versione · Nessuna scaletta · Dispositivo e Drive");
}

TEST(BackupPointTest, GroupsByDeviceInTheOrderFirstMet) {
    // The times rise from 07:00 to 11:00, so after merging the order is p2, p1, nometa, up, mine.
    // That order decides which group of other devices is met first.
    const auto t = pointTimeAt(2025, 3, 4, 7, 0);
    auto points = mergeBackupPoints(
        {local("mine.bramet", t)},
        {drive("up.bramet", pointTimeAt(2025, 3, 4, 8, 0), CloudBackupMetadata{"own", "This PC", 1, 0, "1.0", std::nullopt}),
         drive("nometa.bramet", pointTimeAt(2025, 3, 4, 9, 0)),
         drive("p1.bramet", pointTimeAt(2025, 3, 4, 10, 0), CloudBackupMetadata{"x1", "Phone", 1, 0, "1.0", std::nullopt}),
         drive("p2.bramet", pointTimeAt(2025, 3, 4, 11, 0), CloudBackupMetadata{"x2", "Phone", 1, 0, "1.0", std::nullopt})});
    // A point is this device's own if it has a local copy or if its Drive metadata holds the id
    // passed here: mine.bramet by the first rule, up.bramet by the second.
    auto grouped = groupBackupPoints(points, std::string("own"));
    ASSERT_EQ(grouped.own.size(), 2u);
    EXPECT_EQ(grouped.own[0].name, "up.bramet");
    EXPECT_EQ(grouped.own[1].name, "mine.bramet");
    ASSERT_EQ(grouped.others.size(), 2u);
    EXPECT_EQ(grouped.others[0].first, std::optional<std::string>("Phone"));  // two devices of one name share it
    EXPECT_EQ(grouped.others[0].second.size(), 2u);
    // Archives without metadata form a group with no name, after "Phone" because nometa is met
    // later.
    EXPECT_EQ(grouped.others[1].first, std::nullopt);
    // Without a known own id, this device's Drive archive counts as another's.
    EXPECT_EQ(groupBackupPoints(points, std::nullopt).own.size(), 1u);
}

TEST(BackupPointTest, TheArchiveCountsPutOtherDevicesAndDriveOnlyPointsOnDrive) {
    // One time for all, since the counts do not depend on order.
    const auto t = pointTimeAt(2025, 3, 4, 7, 0);
    const CloudBackupMetadata own{"own", "This PC", 1, 0, "1.0", std::nullopt};
    const CloudBackupMetadata phone{"x1", "Phone", 1, 0, "1.0", std::nullopt};
    // Local only, local with its Drive copy, Drive only of this device; two
    // of another device, one of them also kept here (which makes it this
    // device's), and one without metadata.
    auto points = mergeBackupPoints({local("a.bramet", t), local("b.bramet", t), local("p1.bramet", t)},
                                    {drive("b.bramet", t, own), drive("c.bramet", t, own), drive("p1.bramet", t, phone),
                                     drive("p2.bramet", t, phone), drive("nometa.bramet", t)});
    // Six points: a, b and p1 have a local copy and count as on the device; c, p2 and nometa exist
    // on Drive alone. A point kept in both places is counted once, on the device, so 3 + 3 covers
    // them all.
    const auto counts = countBackupArchive(groupBackupPoints(points, std::string("own")));
    EXPECT_EQ(counts, (BackupArchiveCounts{.onDevice = 3, .onDrive = 3}));
    EXPECT_EQ(countBackupArchive({}), BackupArchiveCounts{});

    struct Case {
        const char* lang;
        BackupArchiveCounts counts;
        const char* subtitle;
    };
    const Case cases[] = {
        {"en", {2, 4}, "2 on this device · 4 on Drive"},
        {"en", {1, 0}, "1 on this device"},
        {"en", {0, 3}, "3 on Drive"},
        {"en", {0, 0}, "The ones saved earlier in the Bramet folder"},
        {"es", {2, 1}, "2 en este dispositivo · 1 en Drive"},
        {"es", {0, 0}, "Las guardadas antes en la carpeta Bramet"},
        {"it", {5, 2}, "5 su questo dispositivo · 2 su Drive"},
        {"it", {0, 0}, "Quelli salvati prima nella cartella Bramet"},
    };
    // A part whose count is 0 is dropped together with its separator; when both are 0, a general
    // sentence takes the place of the counts.
    for (const auto& c : cases) EXPECT_EQ(backupArchiveSubtitle(c.lang, c.counts), c.subtitle) << c.subtitle;
}

TEST(BackupPointTest, TitlesReadByCalendarDay) {
    // One minute past midnight, so 23:59 on the 11th is two minutes ago and must still read
    // "Yesterday".
    const auto now = pointTimeAt(2025, 3, 12, 0, 1);
    struct Case {
        const char* lang;
        DateTime time;
        const char* title;
    };
    // 5 March is 7 days back and is still told in days; 3 March, 9 days back, is given as a date.
    // The year is added only when it differs from the current one. A time on the 13th is -1 days
    // away and reads as today.
    const Case cases[] = {
        {"en", pointTimeAt(2025, 3, 12, 0, 0), "Today at 00:00"},
        {"en", pointTimeAt(2025, 3, 11, 23, 59), "Yesterday at 23:59"},
        {"en", pointTimeAt(2025, 3, 5, 18, 30), "7 days ago at 18:30"},
        {"en", pointTimeAt(2025, 3, 3, 18, 30), "03/03 at 18:30"},
        {"en", pointTimeAt(2024, 12, 28, 7, 5), "28/12/2024 at 07:05"},
        {"en", pointTimeAt(2025, 3, 13, 9, 0), "Today at 09:00"},  // a clock moved back
        {"es", pointTimeAt(2025, 3, 12, 0, 0), "Hoy a las 00:00"},
        {"es", pointTimeAt(2025, 3, 11, 8, 0), "Ayer a las 08:00"},
        {"es", pointTimeAt(2025, 3, 9, 8, 0), "Hace 3 días a las 08:00"},
        {"es", pointTimeAt(2025, 2, 3, 18, 30), "El 03/02 a las 18:30"},
        {"it", pointTimeAt(2025, 3, 11, 8, 0), "Ieri alle 08:00"},
        {"it", pointTimeAt(2025, 3, 9, 8, 0), "3 giorni fa alle 08:00"},
        {"it", pointTimeAt(2025, 2, 3, 18, 30), "Il 03/02 alle 18:30"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatBackupPointTitle(c.lang, c.time, now), c.title) << c.title;
    // The same wording with a small first letter, for use inside a sentence.
    EXPECT_EQ(relativeDayText("en", pointTimeAt(2025, 3, 12, 0, 0), now), "today at 00:00");
}

// Each language needs three forms: a word instead of the number for 0, the singular for 1 and the
// plural above that.
TEST(BackupPointTest, CountTexts) {
    EXPECT_EQ(songCountText("en", 0), "No songs");
    EXPECT_EQ(songCountText("es", 1), "1 canción");
    EXPECT_EQ(songCountText("it", 12), "12 brani");
    EXPECT_EQ(setlistCountText("es", 0), "Ninguna setlist");
    EXPECT_EQ(setlistCountText("it", 2), "2 scalette");
}

}  // namespace
}  // namespace bramet
