#pragma once

// One backup archive in the app-data folder "backups", and the listing of
// that folder. Local times follow the process time zone. Any thread; the
// listing reads the disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/models/backup_manifest.hpp"

namespace bramet {

struct BackupInfo {
    std::string path;
    std::string name;
    DateTime time;  // local
    std::int64_t size = 0;
    BackupSummaryData summary;  // zeros until read

    // The local time written in a name the archive export gives
    // ("Bramet_backup_2025-03-04_070809.bramet"); none for any other name
    // or an impossible date (30 February).
    static std::optional<DateTime> timestampFromName(std::string_view name);
    bool operator==(const BackupInfo&) const = default;
};

// The direct ".zip" and ".bramet" files of `folder` (the extension test is
// case-sensitive), newest first, without summaries. A missing or unreadable
// folder gives what was found so far.
std::vector<BackupInfo> scanBackupFolder(const std::filesystem::path& folder);

// Automatic backups kept in the folder: older ones go after each new one.
inline constexpr std::size_t kKeptAutomaticBackups = 10;
// The file in the backups folder that names the archives the automatic
// backup made (one name a line); the folder listing never shows it.
inline constexpr std::string_view kAutomaticBackupList = ".automatic_backups";

// Notes `name` as an automatic backup of `folder`, then removes the
// automatic backups older than the newest `keep` (those made by hand are
// never named in the list, so they stay), except `spared` (an archive
// being restored). Gives the names removed. Reads and writes the disk.
std::vector<std::string> pruneAutomaticBackups(const std::filesystem::path& folder, const std::string& name,
                                               std::size_t keep = kKeptAutomaticBackups,
                                               const std::optional<std::string>& spared = std::nullopt);

// A local date-time from its parts; none when the parts name no such time.
std::optional<DateTime> localDateTime(int year, int month, int day, int hour, int minute, int second);

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const CivilDate&) const = default;
};
struct CivilClock {
    CivilDate date;
    int hour = 0;
    int minute = 0;
};
// The local calendar date and clock of an instant.
CivilClock localClockOf(const DateTime& time);
// Whole calendar days from `from`'s local date to `to`'s (negative when
// `to` comes first), counted on dates: a daylight-saving change or a
// midnight between two times close together never moves it.
int civilDaysBetween(const DateTime& from, const DateTime& to);

}  // namespace bramet
