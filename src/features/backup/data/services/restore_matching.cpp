/*
 * Finds what an archive and the library have in common, by update time, deletion stamp, title and
 * artist, or content. The local versions are indexed once by LocalScoreIndex::build;
 * findReusableScore then looks a text up by its hash, or compares the hash of the archive's PDF,
 * located through pdfEntryOf, with those of the local PDF files. File hashes are computed on
 * demand and kept in the index, so a const index still changes during a search and must not be
 * shared between threads.
 */
#include "features/backup/data/services/restore_matching.hpp"

#include <glib.h>

#include <fstream>

#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/data/services/restore_files.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"

namespace bramet {

std::int64_t wholeSecondsBetween(std::int64_t laterMicros, std::int64_t earlierMicros) {
    return (laterMicros - earlierMicros) / 1'000'000;  // truncates toward zero
}

// A gap of 1.9 s truncates to 1 and agrees, one of exactly 2 s does not; the same holds with the
// sign turned.
bool updateTimesAgree(std::int64_t a, std::int64_t b) {
    auto s = wholeSecondsBetween(a, b);
    return s >= -1 && s <= 1;
}

bool newerBeyondTolerance(std::int64_t a, std::int64_t b) { return wholeSecondsBetween(a, b) >= 2; }

std::int64_t microsOf(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

bool buriedAfter(const std::map<std::string, DateTime>& tombstones, const std::string& uuid, const DateTime& time) {
    auto it = tombstones.find(uuid);
    return it != tombstones.end() && it->second.microsecondsSinceEpoch() > time.microsecondsSinceEpoch();
}

// The separator keeps "ab" by "c" and "a" by "bc" from sharing a key.
std::string titleArtistKey(const std::string& title, const std::optional<std::string>& artist) {
    std::string key = ScoreSearchText::normalizeQuery(title);
    key += '\0';
    key += ScoreSearchText::normalizeQuery(artist.value_or(""));
    return key;
}

// The pointers are taken only after the vector has reached its final place. Moving the index keeps
// them valid, since the elements stay where they are; adding to `scores` later could leave them
// dangling.
LocalScoreIndex LocalScoreIndex::build(std::vector<Score> scores) {
    LocalScoreIndex index;
    index.scores = std::move(scores);
    for (const auto& s : index.scores) {
        if (const auto* text = std::get_if<TextContent>(&s.content())) {
            index.byContentHash.try_emplace(ScoreContentHash::ofText(text->rawChordPro), &s);
        }
        index.byTitleArtist[titleArtistKey(s.title(), s.artist())].push_back(&s);
    }
    return index;
}

ArchiveFileKeys ArchiveFileKeys::of(const BackupArchive& archive) {
    ArchiveFileKeys keys;
    for (const auto& name : archive.names()) {
        auto stemUnder = [&](std::string_view prefix) -> std::optional<std::string> {
            if (!name.starts_with(prefix)) return std::nullopt;
            std::string rest = name.substr(prefix.size());
            if (!RestoreFiles::isPlainName(rest)) return std::nullopt;
            auto dot = rest.rfind('.');
            return dot == std::string::npos ? rest : rest.substr(0, dot);
        };
        if (auto pdf = stemUnder("pdfs/")) {
            keys.pdfs.insert(*pdf);
        } else if (auto audio = stemUnder("audio/")) {
            // Cut at the last underscore: "audio/u1_3.m4a" has the stem "u1_3" and counts for
            // "u1", and an underscore inside the uuid survives.
            auto underscore = audio->rfind('_');
            keys.audio.insert(underscore == std::string::npos ? *audio : audio->substr(0, underscore));
        }
    }
    return keys;
}

std::optional<std::size_t> pdfEntryOf(const BackupArchive& archive, const std::string& versionUuid) {
    const std::string prefix = "pdfs/" + versionUuid;
    const auto& names = archive.names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& n = names[i];
        // The character after the uuid is checked so that "ab" does not match "pdfs/abc.pdf".
        if (n.starts_with(prefix) && (n.size() == prefix.size() || n[prefix.size()] == '.')) return i;
    }
    return std::nullopt;
}

namespace {

// SHA-256 of a local file, streamed; empty when it cannot be read.
std::string hashOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto n = in.gcount();
        // The last, short read sets the fail bit but still delivers bytes, so they are hashed
        // before the loop tests the stream.
        if (n > 0) g_checksum_update(checksum, reinterpret_cast<const guchar*>(buffer.data()), n);
    }
    // Only a loop that ended at the end of the file gives a hash; a read error gives the empty
    // string.
    bool ok = in.eof();
    std::string hex = ok ? g_checksum_get_string(checksum) : "";
    g_checksum_free(checksum);
    return hex;
}

}  // namespace

const Score* findReusableScore(const ScoreEntry& entry, const BackupArchive& archive, const LocalScoreIndex& index) {
    if (entry.contentType == "text" && entry.textRawChordPro) {
        auto it = index.byContentHash.find(ScoreContentHash::ofText(*entry.textRawChordPro));
        return it == index.byContentHash.end() ? nullptr : it->second;
    }
    if (entry.contentType != "pdf") return nullptr;
    auto file = pdfEntryOf(archive, entry.uuid);
    if (!file) return nullptr;
    const std::string wanted = archive.sha256Of(*file);
    for (const auto& s : index.scores) {
        const auto* pdf = std::get_if<PdfContent>(&s.content());
        if (!pdf || !pdf->localFilePath || pdf->localFilePath->empty()) continue;
        // An unreadable file is remembered too, as an empty hash, and is not opened again for the
        // next entry.
        auto [it, fresh] = index.pdfHashes.try_emplace(*pdf->localFilePath);
        if (fresh) it->second = hashOfFile(*pdf->localFilePath);
        if (!it->second.empty() && it->second == wanted) return &s;
    }
    return nullptr;
}

const Score* mostRecentlyUsed(const std::vector<const Score*>& candidates) {
    const Score* best = nullptr;
    for (const auto* s : candidates) {
        if (!s->lastAccessedAt()) continue;
        if (!best || *s->lastAccessedAt() > *best->lastAccessedAt()) best = s;
    }
    if (best) return best;
    return candidates.empty() ? nullptr : candidates.back();
}

}  // namespace bramet
