/*
 * Joins the archives on the device with those on Drive into one list of points, splits that list
 * by device, and words points and counts in English, Spanish or Italian. mergeBackupPoints pairs
 * the two sources by file name and returns the newest first; groupBackupPoints keeps the order it
 * receives, and countBackupArchive works on its groups. The text functions hold no state: each
 * call derives the language from the code passed in and builds longer texts from the shorter count
 * texts.
 */
#include "features/backup/domain/models/backup_point.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace bramet {

namespace {

enum class Lang { en, es, it };

// Matches by prefix, so "it" and "it-IT" both give Italian. The match is case-sensitive: "IT", an
// empty code or an unlisted language falls back to English.
Lang langOf(std::string_view code) {
    if (code.starts_with("it")) return Lang::it;
    if (code.starts_with("es")) return Lang::es;
    return Lang::en;
}

const char* pickText(Lang lang, const char* en, const char* es, const char* it) {
    return lang == Lang::it ? it : lang == Lang::es ? es : en;
}

// Settings alone are enough: an archive with no scores and no setlists still counts when it holds
// app settings. The song count is not looked at.
bool saysAnything(const BackupSummaryData& s) { return s.totalScores > 0 || s.totalSetlists > 0 || s.hasAppSettings; }

}  // namespace

// The local summary wins, but only when it says something; a local file with an empty summary
// falls through to the description stored on Drive. That description has no settings flag, hence
// the fixed false, and its song count may be none.
BackupSummaryData BackupPoint::summary() const {
    if (local && saysAnything(local->summary)) return local->summary;
    if (cloud && cloud->metadata) {
        return {cloud->metadata->scores, cloud->metadata->setlists, false, cloud->metadata->songs};
    }
    return {};
}

// The file name is the only key that links a local file to a Drive entry; times and ids are not
// compared. Names found on one side only still give a point, with the other side left empty.
std::vector<BackupPoint> mergeBackupPoints(const std::vector<BackupInfo>& local,
                                           const std::vector<CloudBackupEntry>& cloud) {
    std::map<std::string, BackupPoint> byName;
    for (const auto& file : local) byName[file.name] = BackupPoint{file.name, file.time, file, std::nullopt};
    for (const auto& entry : cloud) {
        auto it = byName.find(entry.name);
        BackupPoint point{entry.name, entry.modifiedTime, std::nullopt, entry};
        // When the name is already known, its time and local file are carried over, because the
        // assignment below replaces the whole point. A file on the device therefore keeps its own
        // time instead of Drive's modifiedTime.
        if (it != byName.end()) {
            point.time = it->second.time;
            point.local = it->second.local;
        }
        byName[entry.name] = std::move(point);
    }
    std::vector<BackupPoint> out;
    out.reserve(byName.size());
    for (auto& [name, point] : byName) out.push_back(std::move(point));
    // Equal times stay in name order: rows never swap between rebuilds.
    std::stable_sort(out.begin(), out.end(),
                     [](const BackupPoint& a, const BackupPoint& b) { return a.time.instant() > b.time.instant(); });
    return out;
}

// A point is own when it has a local file, whichever device uploaded it, or when its Drive
// description carries this device's id. Without ownDeviceId, points found only on Drive all go to
// the others. Groups appear in the order of their first point, so a list sorted newest first puts
// the device with the newest backup on top.
GroupedBackupPoints groupBackupPoints(const std::vector<BackupPoint>& points,
                                      const std::optional<std::string>& ownDeviceId) {
    GroupedBackupPoints grouped;
    for (const auto& point : points) {
        const auto* meta = point.cloud && point.cloud->metadata ? &*point.cloud->metadata : nullptr;
        if (point.local || (meta && ownDeviceId && meta->deviceId == *ownDeviceId)) {
            grouped.own.push_back(point);
            continue;
        }
        // A blank device name counts as none.
        std::optional<std::string> device;
        if (meta && !meta->deviceName.empty()) device = meta->deviceName;
        // Groups are matched by device name, not id, so two devices with one name share a group.
        // Two empty optionals compare equal, which gathers all nameless points in a single group.
        auto it = std::find_if(grouped.others.begin(), grouped.others.end(),
                               [&](const auto& group) { return group.first == device; });
        if (it == grouped.others.end()) {
            grouped.others.push_back({device, {}});
            // The search ended at end(), so the iterator must be set to the new group before the
            // push below uses it.
            it = std::prev(grouped.others.end());
        }
        it->second.push_back(point);
    }
    return grouped;
}

// Picks the wording from the day count: 0 or less reads as today, 1 as yesterday, 2 to 7 as "3
// days ago at 09:05", and from 8 on as a date. A negative count, for a time ahead of now, thus
// also reads as today.
std::string relativeDayText(std::string_view language, const DateTime& time, const DateTime& now) {
    const Lang lang = langOf(language);
    const auto clock = localClockOf(time);
    const auto hhmm = fmt::format("{:02}:{:02}", clock.hour, clock.minute);
    const int days = civilDaysBetween(time, now);
    if (days <= 0) return pickText(lang, "today at ", "hoy a las ", "oggi alle ") + hhmm;
    if (days == 1) return pickText(lang, "yesterday at ", "ayer a las ", "ieri alle ") + hhmm;
    if (days <= 7) {
        switch (lang) {
            case Lang::es: return fmt::format("hace {} días a las {}", days, hhmm);
            case Lang::it: return fmt::format("{} giorni fa alle {}", days, hhmm);
            case Lang::en: return fmt::format("{} days ago at {}", days, hhmm);
        }
    }
    // Day comes before month in all three languages: 5 March gives "05/03". The year is added only
    // when it differs from the year of now, as in "05/03/2023".
    auto date = fmt::format("{:02}/{:02}", clock.date.day, clock.date.month);
    if (clock.date.year != localClockOf(now).date.year) date += fmt::format("/{}", clock.date.year);
    switch (lang) {
        case Lang::es: return "el " + date + " a las " + hhmm;
        case Lang::it: return "il " + date + " alle " + hhmm;
        // English puts no word before the date, so it leaves the switch and is built below.
        case Lang::en: break;
    }
    return date + " at " + hhmm;
}

// Capitalises the relative text for use as a title: "today at 09:05" becomes "Today at 09:05",
// while "3 days ago at 09:05" stays as it is.
std::string formatBackupPointTitle(std::string_view language, const DateTime& time, const DateTime& now) {
    auto text = relativeDayText(language, time, now);
    // Every form starts with an ASCII letter or a digit.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Zero and one have their own wording; other counts take the plural, so 12 gives "12 songs".
std::string songCountText(std::string_view language, int count) {
    const Lang lang = langOf(language);
    if (count == 0) return pickText(lang, "No songs", "Ninguna canción", "Nessun brano");
    if (count == 1) return pickText(lang, "1 song", "1 canción", "1 brano");
    return fmt::format("{}{}", count, pickText(lang, " songs", " canciones", " brani"));
}

std::string versionCountText(std::string_view language, int count) {
    const Lang lang = langOf(language);
    if (count == 0) return pickText(lang, "No versions", "Ninguna versión", "Nessuna versione");
    if (count == 1) return pickText(lang, "1 version", "1 versión", "1 versione");
    return fmt::format("{}{}", count, pickText(lang, " versions", " versiones", " versioni"));
}

// Versions are named only when their number adds something: 12 songs with 12 versions give "12
// songs", while 12 songs with 15 versions give "12 songs · 15 versions".
std::string songsAndVersionsText(std::string_view language, std::optional<int> songs, int versions) {
    // An archive that does not count its songs speaks of versions only.
    if (!songs) return versionCountText(language, versions);
    if (*songs == versions) return songCountText(language, *songs);
    return songCountText(language, *songs) + " · " + versionCountText(language, versions);
}

std::string setlistCountText(std::string_view language, int count) {
    const Lang lang = langOf(language);
    if (count == 0) return pickText(lang, "No setlists", "Ninguna setlist", "Nessuna scaletta");
    if (count == 1) return pickText(lang, "1 setlist", "1 setlist", "1 scaletta");
    return fmt::format("{}{}", count, pickText(lang, " setlists", " setlists", " scalette"));
}

BackupArchiveCounts countBackupArchive(const GroupedBackupPoints& points) {
    BackupArchiveCounts counts;
    // Each point is counted once: one held both here and on Drive adds to onDevice only. The
    // groups of other devices hold no local files, so their whole size goes to onDrive.
    for (const auto& point : points.own) ++(point.local ? counts.onDevice : counts.onDrive);
    for (const auto& [device, list] : points.others) counts.onDrive += static_cast<int>(list.size());
    return counts;
}

// A zero count drops its part and the separator: 2 and 3 give "2 on this device · 3 on Drive", 0
// and 3 give "3 on Drive".
std::string backupArchiveSubtitle(std::string_view language, const BackupArchiveCounts& counts) {
    const Lang lang = langOf(language);
    if (counts.total() == 0) {
        return pickText(lang, "The ones saved earlier in the Bramet folder", "Las guardadas antes en la carpeta Bramet",
                        "Quelli salvati prima nella cartella Bramet");
    }
    std::string out;
    if (counts.onDevice > 0) {
        out = fmt::format("{}{}", counts.onDevice,
                          pickText(lang, " on this device", " en este dispositivo", " su questo dispositivo"));
    }
    if (counts.onDrive > 0) {
        out += fmt::format("{}{}{}", out.empty() ? "" : " · ", counts.onDrive,
                           pickText(lang, " on Drive", " en Drive", " su Drive"));
    }
    return out;
}

// Joins contents and place, for example "12 songs · 2 setlists · Device and Drive". A point found
// only on the device gets no place text, so it yields an empty string when its summary says
// nothing either.
std::string backupPointSubtitle(std::string_view language, const BackupPoint& point) {
    const Lang lang = langOf(language);
    std::vector<std::string> parts;
    auto summary = point.summary();
    if (saysAnything(summary)) {
        parts.push_back(songsAndVersionsText(language, summary.totalSongs, summary.totalScores) + " · " +
                        setlistCountText(language, summary.totalSetlists));
    }
    if (point.cloud && !point.local) {
        parts.push_back(pickText(lang, "on Drive, Bramet folder", "en Drive, carpeta Bramet", "su Drive, cartella Bramet"));
    } else if (point.cloud && point.local) {
        parts.push_back(pickText(lang, "Device and Drive", "Dispositivo y Drive", "Dispositivo e Drive"));
    }
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " · ") + part;
    return out;
}

}  // namespace bramet
