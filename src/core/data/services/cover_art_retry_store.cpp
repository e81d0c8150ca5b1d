/*
 * Turns the retry queue into JSON text and back, and edits it as a whole: each change decodes the
 * stored text, alters the list in memory and stores the newly encoded text. One mutex is held over
 * that full cycle, since two overlapping cycles would each write a list lacking the other's
 * change. Decoding is lenient, so damaged text yields fewer entries or none instead of an
 * exception. Times are written in UTC, but the hand-written parser also takes other ISO 8601
 * spellings.
 */
#include "core/data/services/cover_art_retry_store.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/data/database/date_time_codec.hpp"
#include "core/logging/app_logger.hpp"

namespace bramet {
namespace {

constexpr std::string_view kCoverArtRetryStoreTag = "CoverArt";

// A read position over the text. A failed attempt leaves the position where it was, so the parser
// can try optional parts one after another without backing up.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    bool done() const { return i >= s.size(); }
    bool peek(char c) const { return i < s.size() && s[i] == c; }
    bool take(char c) {
        if (!peek(c)) return false;
        ++i;
        return true;
    }
    // Takes exactly `count` digits or nothing: with "7Z" left, digits(2) gives none and the cursor
    // stays on the 7.
    std::optional<int> digits(std::size_t count) {
        if (i + count > s.size()) return std::nullopt;
        int value = 0;
        for (std::size_t k = 0; k < count; ++k) {
            char c = s[i + k];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        i += count;
        return value;
    }
};

}  // namespace

// Converting to UTC first keeps the stored instant the same if the machine's time zone changes
// before it is read. An entry put with a local time therefore reads back as a UTC one.
std::string KeyValueCoverArtRetryStore::formatTime(const DateTime& time) { return dateTimeToSql(time.toUtc()); }

std::optional<DateTime> KeyValueCoverArtRetryStore::parseTime(std::string_view text) {
    Cursor c{text};
    bool negativeYear = c.take('-');
    if (!negativeYear) c.take('+');
    auto year = c.digits(4);
    if (!year) return std::nullopt;
    int y = negativeYear ? -*year : *year;
    // A dash after the year makes the one between month and day mandatory: "2025-06-01" and
    // "20250601" pass, "2025-0601" does not.
    bool extended = c.take('-');
    auto month = c.digits(2);
    if (!month) return std::nullopt;
    if (extended && !c.take('-')) return std::nullopt;
    auto day = c.digits(2);
    if (!day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    std::int64_t micros = 0;
    if (c.take('T') || c.take('t') || c.take(' ')) {
        auto h = c.digits(2);
        if (!h) return std::nullopt;
        c.take(':');
        auto m = c.digits(2);
        if (!m) return std::nullopt;
        hour = *h;
        minute = *m;
        // Seconds are optional, and follow a colon or come directly as digits, as in "120100".
        // Anything else here is left for the zone check below.
        if (c.take(':') || (c.i < text.size() && text[c.i] >= '0' && text[c.i] <= '9')) {
            auto sec = c.digits(2);
            if (!sec) return std::nullopt;
            second = *sec;
            if (c.take('.') || c.take(',')) {
                // Each digit is worth a tenth of the one before: ".25" gives 200000 + 50000 =
                // 250000 microseconds. After six digits the scale is 0, so further digits are
                // consumed but cut off, not rounded.
                std::int64_t scale = 100'000;
                std::size_t start = c.i;
                while (!c.done() && text[c.i] >= '0' && text[c.i] <= '9') {
                    if (scale > 0) micros += (text[c.i] - '0') * scale;
                    scale /= 10;
                    ++c.i;
                }
                if (c.i == start) return std::nullopt;
            }
        }
        // Hour 24 is let through and runs on into the next day in the sums below.
        if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
    }

    std::optional<int> offsetMinutes;
    if (c.take('Z') || c.take('z')) {
        offsetMinutes = 0;
    } else if (c.peek('+') || c.peek('-')) {
        int sign = c.take('-') ? -1 : (c.take('+'), 1);
        auto oh = c.digits(2);
        if (!oh) return std::nullopt;
        c.take(':');
        auto om = c.digits(2);
        // The offset's minutes may be absent: "+02" gives 120, "-05:30" gives -330.
        offsetMinutes = sign * (*oh * 60 + (om ? *om : 0));
    }
    // Leftover text rejects the whole value. A date alone gets this far too and means local
    // midnight.
    if (!c.done()) return std::nullopt;

    // A day past the month's end (31 April) runs on into the next month.
    const std::chrono::sys_days date{std::chrono::year(y) / *month / *day};
    std::int64_t secondsSinceEpoch =
        std::int64_t{date.time_since_epoch().count()} * 86'400 + hour * 3600 + minute * 60 + second;
    if (offsetMinutes) {
        // The clock reading is ahead of UTC by the offset, so it is subtracted: 14:01+02:00
        // becomes 12:01 UTC.
        secondsSinceEpoch -= static_cast<std::int64_t>(*offsetMinutes) * 60;
    } else {
        // No zone: a local time.
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = *month - 1;
        tm.tm_mday = *day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        // A negative value lets mktime work out whether daylight saving time applies on that date;
        // 0 would force standard time and shift summer times.
        tm.tm_isdst = -1;
        std::time_t local = std::mktime(&tm);
        if (local == static_cast<std::time_t>(-1)) return std::nullopt;
        secondsSinceEpoch = local;
    }
    DateTime::Microseconds instant(std::chrono::microseconds(secondsSinceEpoch * 1'000'000 + micros));
    return offsetMinutes ? DateTime::utc(instant) : DateTime::local(instant);
}

std::string KeyValueCoverArtRetryStore::encode(const std::vector<CoverArtRetryEntry>& entries) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& e : entries) {
        nlohmann::ordered_json object;
        object["scoreUuid"] = e.scoreUuid;
        object["attemptCount"] = e.attemptCount;
        object["nextAttemptAt"] = formatTime(e.nextAttemptAt);
        array.push_back(std::move(object));
    }
    // Compact output. The replace handler swaps invalid UTF-8 for U+FFFD, where the default one
    // would throw and the queue would not be stored.
    return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<CoverArtRetryEntry> KeyValueCoverArtRetryStore::decode(const std::optional<std::string>& text) {
    if (!text || text->empty()) return {};
    auto root = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        AppLogger::warning("cover_retry_queue_invalid_json", kCoverArtRetryStoreTag);
        return {};
    }
    auto badShape = [] {
        AppLogger::warning("cover_retry_queue_invalid_shape", kCoverArtRetryStoreTag);
        return std::vector<CoverArtRetryEntry>{};
    };
    if (!root.is_array()) return badShape();

    std::vector<CoverArtRetryEntry> entries;
    for (const auto& item : root) {
        if (!item.is_object()) continue;
        auto uuid = item.find("scoreUuid");
        auto count = item.find("attemptCount");
        auto next = item.find("nextAttemptAt");
        // A member of the wrong type makes the whole text unusable; a
        // missing or out-of-range one only drops its entry.
        if ((uuid != item.end() && !uuid->is_null() && !uuid->is_string()) ||
            (count != item.end() && !count->is_null() && !count->is_number_integer()) ||
            (next != item.end() && !next->is_null() && !next->is_string())) {
            // Entries already collected are given up as well. A null counts as missing, so it
            // doesn't lead here.
            return badShape();
        }
        if (uuid == item.end() || !uuid->is_string() || uuid->get<std::string>().empty()) continue;
        if (count == item.end() || !count->is_number_integer()) continue;
        auto attempts = count->get<std::int64_t>();
        // The upper bound keeps the cast to int below lossless; a count of 3000000000 drops its
        // entry.
        if (attempts <= 0 || attempts > INT32_MAX) continue;
        if (next == item.end() || !next->is_string()) continue;
        auto when = parseTime(next->get<std::string>());
        if (!when) continue;
        entries.push_back({uuid->get<std::string>(), static_cast<int>(attempts), *when});
    }
    return entries;
}

KeyValueCoverArtRetryStore::KeyValueCoverArtRetryStore(std::shared_ptr<PreferencesStore> preferences)
    : _preferences(std::move(preferences)) {}

std::vector<CoverArtRetryEntry> KeyValueCoverArtRetryStore::getAll() {
    // Waits for a write in progress, so it sees every write started before it.
    std::lock_guard lock(_writeLock);
    return decode(_preferences->getString(preferenceKey));
}

void KeyValueCoverArtRetryStore::put(const CoverArtRetryEntry& entry) {
    std::lock_guard lock(_writeLock);
    auto entries = decode(_preferences->getString(preferenceKey));
    // Erasing before appending moves a known version to the end: A, B becomes B, A after a put of
    // A. It also clears duplicates the stored text may hold.
    std::erase_if(entries, [&](const auto& e) { return e.scoreUuid == entry.scoreUuid; });
    entries.push_back(entry);
    _preferences->setString(preferenceKey, encode(entries));
}

void KeyValueCoverArtRetryStore::remove(const std::string& scoreUuid) { removeWhere({scoreUuid}); }

void KeyValueCoverArtRetryStore::removeAll(const std::vector<std::string>& scoreUuids) {
    if (scoreUuids.empty()) return;
    removeWhere(scoreUuids);
}

// Takes the lock itself, and the mutex is not recursive, so callers must not hold it already.
void KeyValueCoverArtRetryStore::removeWhere(const std::vector<std::string>& scoreUuids) {
    std::lock_guard lock(_writeLock);
    std::unordered_set<std::string> gone(scoreUuids.begin(), scoreUuids.end());
    auto entries = decode(_preferences->getString(preferenceKey));
    auto before = entries.size();
    std::erase_if(entries, [&](const auto& e) { return gone.contains(e.scoreUuid); });
    // With no match nothing is written, so the stored text stays as it was, including entries that
    // decode skipped.
    if (entries.size() == before) return;
    if (entries.empty()) {
        _preferences->remove(preferenceKey);
    } else {
        _preferences->setString(preferenceKey, encode(entries));
    }
}

}  // namespace bramet
