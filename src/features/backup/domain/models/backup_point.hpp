#pragma once

// A backup as the user sees it: a local archive, an archive on Drive, or
// both when they carry the same file name; grouped into this device's
// points and those of each other device, with their titles. Plain values
// and pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/models/backup_info.hpp"
#include "features/backup/domain/cloud/cloud_backup_entry.hpp"

namespace bramet {

enum class BackupPointAction { restore, share, remove };

struct BackupPoint {
    std::string name;
    DateTime time;
    std::optional<BackupInfo> local;
    std::optional<CloudBackupEntry> cloud;

    // The local summary when it says anything, else the Drive counts.
    BackupSummaryData summary() const;
    bool operator==(const BackupPoint&) const = default;
};

struct GroupedBackupPoints {
    std::vector<BackupPoint> own;
    // In the order first met; none: a device that gave no name.
    std::vector<std::pair<std::optional<std::string>, std::vector<BackupPoint>>> others;
    bool isEmpty() const { return own.empty() && others.empty(); }
};

// Newest first; a Drive archive joins the local file of the same name.
std::vector<BackupPoint> mergeBackupPoints(const std::vector<BackupInfo>& local,
                                           const std::vector<CloudBackupEntry>& cloud);
GroupedBackupPoints groupBackupPoints(const std::vector<BackupPoint>& points,
                                      const std::optional<std::string>& ownDeviceId);

// What the "Backup archive" page holds, as its row on the backup page counts
// it: this device's points with a local file, and the ones only on Drive
// (this device's without a local file and every point of another device).
struct BackupArchiveCounts {
    int onDevice = 0;
    int onDrive = 0;
    int total() const { return onDevice + onDrive; }
    bool operator==(const BackupArchiveCounts&) const = default;
};
BackupArchiveCounts countBackupArchive(const GroupedBackupPoints& points);
// "2 on this device · 3 on Drive", leaving out a part that is 0; both 0:
// "The ones saved earlier in the Bramet folder".
std::string backupArchiveSubtitle(std::string_view language, const BackupArchiveCounts& counts);

// "Today at 09:05", "Yesterday at …", "3 days ago at …", "03/02 at 18:30",
// "28/12/2024 at 07:05", in "en", "es" or "it" (anything else: English). A
// time on a later date than `now` reads as today.
std::string formatBackupPointTitle(std::string_view language, const DateTime& time, const DateTime& now);
// The same phrase in lower case, as a conflict's dates read.
std::string relativeDayText(std::string_view language, const DateTime& time, const DateTime& now);

// "No songs" / "1 song" / "n songs" and the setlist forms, by language.
std::string songCountText(std::string_view language, int count);
std::string setlistCountText(std::string_view language, int count);
std::string versionCountText(std::string_view language, int count);
// "23 songs · 27 versions"; "23 songs" when each song has one version;
// versions alone when the song count is not known.
std::string songsAndVersionsText(std::string_view language, std::optional<int> songs, int versions);
// "12 songs · 1 setlist", then where it is kept; empty when neither says anything.
std::string backupPointSubtitle(std::string_view language, const BackupPoint& point);

}  // namespace bramet
