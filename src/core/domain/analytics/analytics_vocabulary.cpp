/*
 * Translates the app's enums, counts and dates into the short texts that analytics events carry.
 * Enum values index name tables, numbers run through ascending bucket lists, and importProps
 * combines both into a ready property list. File names are mapped to an import origin by their
 * ending. The day functions work as a pair: dayText writes the form that parseDay accepts, and
 * calendarDaysBetween turns two such texts into the number that ageBucket takes.
 */
#include "core/domain/analytics/analytics_vocabulary.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdio>

#include "core/text/text.hpp"

namespace bramet {

namespace {

// The enum's numeric value is the position in the table, so a table must keep the order of its
// enum. Inserting or moving an enumerator without the same change here would send a wrong name
// with no error. A value past the end gives an empty name.
template <typename E, std::size_t N>
std::string_view pickName(const std::array<std::string_view, N>& names, E value) {
    auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::string_view{};
}

struct Bucket {
    long long upTo;  // inclusive upper bound
    std::string_view name;
};

// The first bound that is not below the value wins, so the bounds must ascend. For 12 songs the
// bounds 0, 5 and 10 are passed over and 14 matches, which gives "11-14"; a value above the last
// bound gets the name in above.
template <std::size_t N>
std::string bucketOf(long long value, const std::array<Bucket, N>& buckets, std::string_view above) {
    for (const auto& bucket : buckets) {
        if (value <= bucket.upTo) return std::string(bucket.name);
    }
    return std::string(above);
}

}  // namespace

std::string_view wireName(AnalyticsEvent value) {
    static constexpr std::array<std::string_view, 14> names{
        "first_run",   "daily_open",       "first_song_added", "import_done",   "import_failed",
        "song_opened", "setlist_created",  "live_mode_started", "feature_used", "pedal_connected",
        "backup_done", "sync_enabled",     "settings_changed",  "youtube_stall"};
    return pickName(names, value);
}

// The names are not always the enumerator's own: feature is sent as "f".
std::string_view wireName(AnalyticsKey value) {
    static constexpr std::array<std::string_view, 17> names{"songs", "setlists", "age",  "via", "origin", "share_from",
                                                            "from",  "err",      "n",    "kind", "f",     "to",
                                                            "auto",  "key",      "val",  "sync", "secs"};
    return pickName(names, value);
}

std::string_view wireName(AppFeature value) {
    static constexpr std::array<std::string_view, 12> names{
        "transpose",  "metronome",     "autoscroll",    "fit_screen",      "versions", "listen_youtube",
        "collection", "print_song",    "print_booklet", "export_chordpro", "stats",    "tab"};
    return pickName(names, value);
}

std::string_view wireName(SettingKey value) {
    static constexpr std::array<std::string_view, 4> names{"theme", "palette", "notation", "instrument"};
    return pickName(names, value);
}

std::string_view wireName(SongKind value) {
    static constexpr std::array<std::string_view, 2> names{"chordpro", "pdf"};
    return pickName(names, value);
}

std::string_view wireName(SongOpenedFrom value) {
    static constexpr std::array<std::string_view, 3> names{"library", "setlist", "search"};
    return pickName(names, value);
}

std::string_view wireName(ImportError value) {
    static constexpr std::array<std::string_view, 4> names{"network", "parse", "blocked", "other"};
    return pickName(names, value);
}

std::string_view wireName(ImportVia value) {
    static constexpr std::array<std::string_view, 13> names{
        "manual",        "ug",     "chordie",      "accordi_spartiti", "classic_country", "worship_together",
        "file_chordpro", "file_pdf", "folder",     "mobilesheets",     "songbookpro",     "linkesoft",
        "share"};
    return pickName(names, value);
}

std::string_view wireName(ImportOrigin value) {
    static constexpr std::array<std::string_view, 7> names{"mobilesheets", "songbookpro", "linkesoft", "onsong",
                                                           "ug_text",      "generic",     "none"};
    return pickName(names, value);
}

std::string_view wireName(ShareFrom value) {
    static constexpr std::array<std::string_view, 11> names{"ultimate_guitar", "chrome", "whatsapp", "telegram",
                                                            "gmail",           "drive",  "dropbox",  "files",
                                                            "mobilesheets",    "other",  "unknown"};
    return pickName(names, value);
}

std::string_view wireName(StallKind value) {
    static constexpr std::array<std::string_view, 3> names{"buffering", "frozen", "both"};
    return pickName(names, value);
}

// Each name spells out the range between the previous bound and its own, so a changed bound needs
// its own name, the next one and possibly the "1000+" text changed with it.
std::string songsBucket(long long count) {
    static constexpr std::array<Bucket, 10> buckets{{{0, "0"},
                                                     {5, "1-5"},
                                                     {10, "6-10"},
                                                     {14, "11-14"},
                                                     {49, "15-49"},
                                                     {99, "50-99"},
                                                     {199, "100-199"},
                                                     {299, "200-299"},
                                                     {499, "300-499"},
                                                     {999, "500-999"}}};
    return bucketOf(count, buckets, "1000+");
}

std::string setlistsBucket(long long count) {
    static constexpr std::array<Bucket, 4> buckets{{{0, "0"}, {1, "1"}, {5, "2-5"}, {20, "6-20"}}};
    return bucketOf(count, buckets, "21+");
}

// Days can be negative when the clock was set back after the install day was stored; they fall in
// "0". An age of 45 days gives "30-89".
std::string ageBucket(long long days) {
    static constexpr std::array<Bucket, 4> buckets{{{0, "0"}, {6, "1-6"}, {29, "7-29"}, {89, "30-89"}}};
    return bucketOf(days, buckets, "90+");
}

// There is no bucket for zero: a count of 0 would read as "1". AnalyticsReporter::songsAdded turns
// such counts away beforehand.
std::string importCountBucket(long long count) {
    static constexpr std::array<Bucket, 4> buckets{{{1, "1"}, {10, "2-10"}, {50, "11-50"}, {200, "51-200"}}};
    return bucketOf(count, buckets, "201+");
}

// Zero would read as "1" here as well; youtubeStall returns before asking when there was no stall.
std::string stallCountBucket(long long count) {
    static constexpr std::array<Bucket, 3> buckets{{{1, "1"}, {2, "2"}, {5, "3-5"}}};
    return bucketOf(count, buckets, "6+");
}

std::string stalledSecondsBucket(long long wholeSeconds) {
    static constexpr std::array<Bucket, 4> buckets{{{9, "0-9"}, {29, "10-29"}, {59, "30-59"}, {119, "60-119"}}};
    return bucketOf(wholeSeconds, buckets, "120+");
}

std::string snakeCase(std::string_view text) {
    std::string out;
    // Room for four added underscores; with more capitals the string simply grows.
    out.reserve(text.size() + 4);
    for (char c : text) {
        // Just the ASCII capitals are changed; digits and the bytes of accented letters pass
        // through. A capital at the start also gets its underscore, so "Theme" becomes "_theme".
        if (c >= 'A' && c <= 'Z') {
            out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

ImportOrigin originFromFileName(std::string_view fileName) {
    // Lowering the name first lets "Set.MSB" match ".msb". An ending not listed, such as ".pdf",
    // or no ending at all gives generic.
    std::string lower = text::toLower(fileName);
    if (lower.ends_with(".msb")) return ImportOrigin::mobilesheets;
    if (lower.ends_with(".sbpbackup")) return ImportOrigin::songbookpro;
    if (lower.ends_with(".lst")) return ImportOrigin::linkesoft;
    if (lower.ends_with(".chopro")) return ImportOrigin::onsong;
    return ImportOrigin::generic;
}

ImportOrigin originFromFileNames(const std::vector<std::string>& fileNames) {
    std::optional<ImportOrigin> first;
    for (const auto& name : fileNames) {
        ImportOrigin origin = originFromFileName(name);
        // The loop runs on after a first hit because a later .lst file still overrides it:
        // "a.txt", "b.msb", "c.lst" gives linkesoft, and without the last file mobilesheets. An
        // empty list gives generic.
        if (origin == ImportOrigin::linkesoft) return origin;
        if (!first && origin != ImportOrigin::generic) first = origin;
    }
    return first.value_or(ImportOrigin::generic);
}

AnalyticsProperties importProps(long long count, ImportOrigin origin, std::optional<ShareFrom> shareFrom,
                                ImportVia via) {
    AnalyticsProperties props{{AnalyticsKey::via, std::string(wireName(via))},
                              {AnalyticsKey::n, importCountBucket(count)},
                              {AnalyticsKey::origin, std::string(wireName(origin))}};
    // Without a share source the key is left out altogether, not sent with an empty value.
    if (shareFrom) props.emplace_back(AnalyticsKey::shareFrom, std::string(wireName(*shareFrom)));
    return props;
}

namespace {

std::optional<std::chrono::year_month_day> parseDay(std::string_view text) {
    // The length check comes first and keeps the fixed positions read below inside the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        auto [end, error] = std::from_chars(text.data() + at, text.data() + at + length, value);
        // from_chars stops at the first character that is not part of a number and still reports
        // success, so the end has to be compared too; otherwise "1x" would pass as 1.
        if (error != std::errc{} || end != text.data() + at + length) return std::nullopt;
        return value;
    };
    auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d) return std::nullopt;
    std::chrono::year_month_day day{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*m)},
                                    std::chrono::day{static_cast<unsigned>(*d)}};
    // Rejects days the calendar does not have, such as 2024-02-30, which the digit checks let
    // through.
    if (!day.ok()) return std::nullopt;
    return day;
}

}  // namespace

long long calendarDaysBetween(const std::optional<std::string>& from, std::string_view to) {
    if (!from) return 0;
    auto start = parseDay(*from);
    auto end = parseDay(to);
    // An unreadable end day also counts as 0 days.
    if (!start || !end) return 0;
    // sys_days numbers the days in sequence, so month lengths and leap years are accounted for:
    // 2024-02-28 to 2024-03-01 is 2. The result is negative when the end day comes first.
    return (std::chrono::sys_days{*end} - std::chrono::sys_days{*start}).count();
}

std::string dayText(std::chrono::year_month_day day) {
    char buffer[16];
    // The zero padding matters: parseDay insists on ten characters, and AnalyticsReporter compares
    // days as plain text, so 2024-1-5 would neither parse nor equal 2024-01-05.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return buffer;
}

}  // namespace bramet
