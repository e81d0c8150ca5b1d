#pragma once

// The words of the usage analytics: event names, property keys and the fixed
// value sets, each with the text sent to the collector (its wire name), and
// the buckets that stand in for counts, ages and durations. Nothing sent is
// ever an exact number, a title or a name.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/enum_names.hpp"

namespace bramet {

// Settings reported by the settings-changed event.
enum class SettingKey { theme, palette, notation, instrument };

template <>
struct EnumNames<SettingKey> {
    static constexpr std::string_view typeName = "SettingKey";
    static constexpr std::array<std::string_view, 4> names{"theme", "palette", "notation", "instrument"};
};

enum class AnalyticsEvent {
    firstRun,
    dailyOpen,
    firstSongAdded,
    importDone,
    importFailed,
    songOpened,
    setlistCreated,
    liveModeStarted,
    featureUsed,
    pedalConnected,
    backupDone,
    syncEnabled,
    settingsChanged,
    youtubeStall,
};

enum class AnalyticsKey {
    songs,
    setlists,
    age,
    via,
    origin,
    shareFrom,
    from,
    err,
    n,
    kind,
    feature,
    to,
    autoBackup,  // sent as "auto"
    key,
    val,
    sync,
    secs,
};

enum class AppFeature {
    transpose,
    metronome,
    autoscroll,
    fitScreen,
    versions,
    listenYoutube,
    collection,
    printSong,
    printBooklet,
    exportChordpro,
    stats,
    tab,
};

enum class SongKind { chordpro, pdf };
enum class SongOpenedFrom { library, setlist, search };
enum class ImportError { network, parse, blocked, other };
enum class ImportVia {
    manual,
    ug,
    chordie,
    accordiSpartiti,
    classicCountry,
    worshipTogether,
    fileChordpro,
    filePdf,
    folder,
    mobilesheets,
    songbookpro,
    linkesoft,
    share,
};
enum class ImportOrigin { mobilesheets, songbookpro, linkesoft, onsong, ugText, generic, none };
enum class ShareFrom {
    ultimateGuitar,
    chrome,
    whatsapp,
    telegram,
    gmail,
    drive,
    dropbox,
    files,
    mobilesheets,
    other,
    unknown,
};
// How the video player stalled while a song played along.
enum class StallKind { buffering, frozen, both };

std::string_view wireName(AnalyticsEvent value);
std::string_view wireName(AnalyticsKey value);
std::string_view wireName(AppFeature value);
std::string_view wireName(SettingKey value);
std::string_view wireName(SongKind value);
std::string_view wireName(SongOpenedFrom value);
std::string_view wireName(ImportError value);
std::string_view wireName(ImportVia value);
std::string_view wireName(ImportOrigin value);
std::string_view wireName(ShareFrom value);
std::string_view wireName(StallKind value);

// An event's properties, in the order they are sent.
using AnalyticsProperties = std::vector<std::pair<AnalyticsKey, std::string>>;

// Buckets. Values at or below the lowest bound fall in the lowest bucket.
std::string songsBucket(long long count);
std::string setlistsBucket(long long count);
std::string ageBucket(long long days);
std::string importCountBucket(long long count);
std::string stallCountBucket(long long count);
std::string stalledSecondsBucket(long long wholeSeconds);
inline std::string flagValue(bool on) { return on ? "1" : "0"; }

// Every capital A-Z becomes "_" and its lower case ("angloSaxon" -> "anglo_saxon").
std::string snakeCase(std::string_view text);

// The kind of source a file came from, by its name's ending (case ignored).
ImportOrigin originFromFileName(std::string_view fileName);
// A LinkeSoft file decides at once; else the first non-generic origin.
ImportOrigin originFromFileNames(const std::vector<std::string>& fileNames);

// {via, n, origin[, share_from]} of an import of `count` songs.
AnalyticsProperties importProps(long long count, ImportOrigin origin, std::optional<ShareFrom> shareFrom,
                                ImportVia via);

// Whole days between two local calendar days (yyyy-mm-dd); 0 when `from` is
// absent or not a date. Counted on the calendar, so a daylight-saving change
// never loses or adds a day.
long long calendarDaysBetween(const std::optional<std::string>& from, std::string_view to);

// yyyy-mm-dd of a calendar day.
std::string dayText(std::chrono::year_month_day day);

}  // namespace bramet
