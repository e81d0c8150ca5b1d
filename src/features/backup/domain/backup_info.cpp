/*
 * Lists the backups in a folder, newest first, and deletes surplus automatic ones. A backup's time
 * comes from its file name where that has the expected form, else from the file's modification
 * time. Pruning relies on that order and on a list file in the same folder, which records the
 * names of automatic backups; files not on it are left alone. Two further functions turn instants
 * into local calendar dates and count the days between them.
 */
#include "features/backup/domain/models/backup_info.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <set>

#include <sys/stat.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

// Expects digits only and does no check: the pattern in timestampFromName guarantees them, at most
// four at a time, so the int can't overflow.
int digits(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::optional<DateTime> localDateTime(int year, int month, int day, int hour, int minute, int second) {
    // mktime would accept values out of range and carry them over, turning minute 75 into the next
    // hour, so they are refused first.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime rolls 30 February over into March: such a name is refused.
    if (tm.tm_mon != month - 1 || tm.tm_mday != day) return std::nullopt;
    return DateTime::local(DateTime::Microseconds(std::chrono::seconds(t)));
}

// The optional "-" and number before the extension is matched but not read:
// "Bramet_backup_2024-03-05_090703-2.zip" gives 09:07:03 on 5 March 2024, the same as without
// "-2".
std::optional<DateTime> BackupInfo::timestampFromName(std::string_view name) {
    static const text::Regex pattern(R"(^Bramet_backup_([0-9]{4})-([0-9]{2})-([0-9]{2})_([0-9]{2})([0-9]{2})([0-9]{2})(?:-[0-9]{1,4})?\.(?:bramet|zip)$)");
    auto subject = text::toUtf16(name);
    auto match = pattern.search(subject);
    if (!match) return std::nullopt;
    auto part = [&](int i) { return digits(match->str(i)); };
    return localDateTime(part(1), part(2), part(3), part(4), part(5), part(6));
}

// Keeps the `keep` newest automatic backups plus the spared one, and returns the names of those
// deleted.
std::vector<std::string> pruneAutomaticBackups(const fs::path& folder, const std::string& name, std::size_t keep,
                                               const std::optional<std::string>& spared) {
    const auto listPath = folder / std::string(kAutomaticBackupList);
    std::set<std::string> automatic;
    {
        std::ifstream in(listPath);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) automatic.insert(line);
        }
    }
    // Added before the scan, so the new backup counts towards `keep` and enters the list.
    automatic.insert(name);
    std::vector<std::string> removed;
    std::vector<std::string> kept;
    std::size_t newer = 0;
    // Newest first: the folder's own order.
    for (const auto& info : scanBackupFolder(folder)) {
        if (!automatic.contains(info.name)) continue;
        const bool isSpared = spared && fs::path(*spared) == fs::path(info.path);
        // The counter rises for the spared backup too. With keep 2 and A, B, C, D from newest to
        // oldest, sparing D keeps A, B and D and removes C; sparing A keeps just A and B.
        if (newer++ < keep || isSpared) {
            kept.push_back(info.name);
            continue;
        }
        std::error_code ec;
        fs::remove(info.path, ec);
        if (ec) kept.push_back(info.name);  // tried again after the next backup
        else removed.push_back(info.name);
    }
    // Names of files gone by other ways drop out of the list.
    const auto part = fs::path(listPath).concat(".part");
    {
        // Written beside the list and then renamed over it, so a stop midway leaves the old list
        // in place. The block closes the stream before the rename.
        std::ofstream out(part, std::ios::trunc);
        for (const auto& n : kept) out << n << '\n';
        if (!out) return removed;
    }
    std::error_code ec;
    fs::rename(part, listPath, ec);
    return removed;
}

std::vector<BackupInfo> scanBackupFolder(const fs::path& folder) {
    std::vector<BackupInfo> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        auto name = path.filename().string();
        // The comparison minds case and looks at the very end, so "a.ZIP" and "a.zip.part" are
        // passed over.
        if (!name.ends_with(".zip") && !name.ends_with(".bramet")) continue;
        std::error_code statError;
        if (!it->is_regular_file(statError) || statError) continue;
        auto size = it->file_size(statError);
        if (statError) break;
        auto time = BackupInfo::timestampFromName(name);
        if (!time) {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) break;
            // Seconds and nanoseconds are joined as microseconds: 5 s and 250,000,000 ns give
            // 5,250,000.
            time = DateTime::local(DateTime::Microseconds(std::chrono::microseconds(
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000)));
        }
        out.push_back(BackupInfo{path.string(), name, *time, static_cast<std::int64_t>(size), {}});
    }
    // Equal times keep a fixed order by name.
    std::sort(out.begin(), out.end(), [](const BackupInfo& a, const BackupInfo& b) {
        if (a.time.instant() != b.time.instant()) return a.time.instant() > b.time.instant();
        return a.name < b.name;
    });
    return out;
}

CivilClock localClockOf(const DateTime& time) {
    std::time_t t = std::chrono::floor<std::chrono::seconds>(time.instant()).time_since_epoch().count();
    std::tm tm{};
    localtime_r(&t, &tm);
    return CivilClock{{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min};
}

// Counts changes of local date, not spans of 24 hours: from 23:59 to 00:01 the next day is 1. The
// result is negative when `to` falls on an earlier date.
int civilDaysBetween(const DateTime& from, const DateTime& to) {
    auto days = [](const CivilDate& d) {
        return std::chrono::sys_days(std::chrono::year(d.year) / d.month / d.day).time_since_epoch().count();
    };
    return static_cast<int>(days(localClockOf(to).date) - days(localClockOf(from).date));
}

}  // namespace bramet
