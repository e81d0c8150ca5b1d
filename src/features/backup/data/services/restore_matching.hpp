#pragma once

// The matching rules the restore preview and the restore share: the
// update-time tolerance, items buried by local deletions, the title-artist
// key, the index of the local versions and the search for a local version
// whose content an archive version already has. Any thread; one index per
// call (it memoises the hashes of local PDF files).

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/models/library_manifest.hpp"
#include "features/songs/domain/models/score.hpp"

namespace bramet {

class BackupArchive;

// Two update instants agree when they are less than 2 seconds apart (the
// difference in whole seconds, truncated toward zero, is -1, 0 or 1).
std::int64_t wholeSecondsBetween(std::int64_t laterMicros, std::int64_t earlierMicros);
bool updateTimesAgree(std::int64_t aMicros, std::int64_t bMicros);
// `aMicros` is newer than `bMicros` by 2 seconds or more.
bool newerBeyondTolerance(std::int64_t aMicros, std::int64_t bMicros);
std::int64_t microsOf(std::chrono::system_clock::time_point time);
inline std::int64_t microsOf(const DateTime& time) { return time.microsecondsSinceEpoch(); }

// The map holds the uuid with a deletion strictly after `time`.
bool buriedAfter(const std::map<std::string, DateTime>& tombstones, const std::string& uuid, const DateTime& time);

// Normalised title, U+0000, normalised artist (empty without one).
std::string titleArtistKey(const std::string& title, const std::optional<std::string>& artist);

struct LocalScoreIndex {
    std::map<std::string, const Score*> byContentHash;  // text versions, first in library order
    std::map<std::string, std::vector<const Score*>> byTitleArtist;
    std::vector<Score> scores;  // live versions, library order
    // Hashes of local PDF files read so far (path -> hash; empty: unreadable).
    mutable std::map<std::string, std::string> pdfHashes;

    // Build with the live versions; the pointers point into `scores`.
    static LocalScoreIndex build(std::vector<Score> scores);
    LocalScoreIndex() = default;
    LocalScoreIndex(const LocalScoreIndex&) = delete;
    LocalScoreIndex(LocalScoreIndex&&) = default;
    LocalScoreIndex& operator=(LocalScoreIndex&&) = default;
};

// A live version whose content the archive version already has: the same
// normalised text, or a PDF file of the same bytes. None otherwise.
const Score* findReusableScore(const ScoreEntry& entry, const BackupArchive& archive, const LocalScoreIndex& index);

// The archive entry "pdfs/" + uuid + ("." or end) of a version, if any.
std::optional<std::size_t> pdfEntryOf(const BackupArchive& archive, const std::string& versionUuid);

// The versions an archive brings a PDF for ("pdfs/" + uuid + extension) and
// those it brings recordings for ("audio/" + uuid + "_" + position +
// extension); names that are no plain file name count for nothing.
struct ArchiveFileKeys {
    std::set<std::string> pdfs;
    std::set<std::string> audio;
    static ArchiveFileKeys of(const BackupArchive& archive);
};

// Among versions sharing a title-artist key, the one used most recently: the
// latest last access wins, a version never opened loses to one that was,
// the earlier wins a tie, and when none was ever opened the last one wins.
const Score* mostRecentlyUsed(const std::vector<const Score*>& candidates);

}  // namespace bramet
