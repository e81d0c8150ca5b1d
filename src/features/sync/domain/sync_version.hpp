#pragma once

// A restore point of the synced library, known by its file name alone:
// when it was written (local time, to the minute), a short hash of the
// library it holds, its song and setlist counts, and whether it was written
// just before a restore. The engine lists, names and prunes version files
// with these; nothing here touches storage. Local times follow the process
// time zone (TZ). Immutable; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

class SyncVersion {
public:
    static constexpr std::string_view kSuffix = ".json.gz";
    // The ten newest versions are kept whatever their age.
    static constexpr std::size_t kAlwaysKept = 10;
    // Older ones go once they are this many calendar days old.
    static constexpr std::int64_t kExpiryDays = 30;

    // "yyyy-MM-dd-HHmm~device~hash~songs-setlists[~r].json.gz". Checks
    // nothing: callers pass a device id without "~" and counts of 0 or more.
    static std::string fileName(const DateTime& at, std::string_view device, std::string_view hash,
                                std::int64_t songs, std::int64_t setlists, bool beforeRestore = false);
    // "yyyy-MM-dd-HHmm" from the fields `at` holds (local fields for a local time).
    static std::string stampKey(const DateTime& at);
    // None for any name that is not a version's: a wrong suffix or part
    // count, a malformed part, a date or time that does not exist in the
    // local zone (a time skipped at a daylight-saving change included), or a
    // count beyond 64 bits.
    static std::optional<SyncVersion> tryParse(std::string_view name);
    // Newest first; equal times put the greater name first.
    static int newestFirst(const SyncVersion& a, const SyncVersion& b);
    // The names to delete, newest first, each once: beyond the ten newest
    // distinct names, those dated 30 or more calendar days before `today`'s
    // date (its fields in its own zone: pass local midnight of today).
    static std::vector<std::string> expired(const std::vector<SyncVersion>& versions, const DateTime& today);
    // The first 12 hex digits of the SHA-256 of the canonical text of the
    // view's rows in RowId order; the text is streamed into the digest,
    // never built whole. Independent of the order the view was filled in.
    static std::string hashOfView(const LibrarySnapshot& view);

    // Local time, whole minutes.
    const DateTime& at() const { return _at; }
    const std::string& hash() const { return _hash; }
    std::int64_t songs() const { return _songs; }
    std::int64_t setlists() const { return _setlists; }
    // The whole file name as parsed, suffix included.
    const std::string& name() const { return _name; }
    bool beforeRestore() const { return _beforeRestore; }
    // Local midnight of the calendar date of `at`.
    DateTime day() const;

    friend bool operator==(const SyncVersion&, const SyncVersion&) = default;

private:
    SyncVersion() = default;

    CivilFields _fields;  // the name's own fields, for calendar arithmetic
    DateTime _at;
    std::string _hash;
    std::int64_t _songs = 0;
    std::int64_t _setlists = 0;
    std::string _name;
    bool _beforeRestore = false;
};

}  // namespace bramet
