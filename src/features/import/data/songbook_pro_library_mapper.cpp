/*
 * Turns the parsed backup into one import bundle in a fixed order: folders, songs, tags, setlists.
 * Folder names come first because songs refer to folders by Id. The song loop then fills
 * songUuids, through which setlist items find their song, and gathers tag names, which get their
 * uuids once the last song is read. Unfit songs are recorded and passed over, while a list of the
 * wrong shape or a wrong PDF checksum throws and abandons the bundle. Song and setlist uuids come
 * from a valid SyncId, or else from the Id, so they do not change from run to run.
 */
#include "features/import/data/songbook_pro_library_mapper.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <set>

#include "core/logging/app_logger.hpp"
#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/backup/domain/backup_instant.hpp"
#include "features/import/data/songbook_pro_listen_links.hpp"
#include "features/import/data/songbook_pro_value_reader.hpp"
#include "features/import/domain/services/songbook_pro_importer.hpp"
#include "features/songs/domain/song_identity.hpp"
#include "features/songs/domain/utils/chordpro/listen_capo_lines.hpp"
#include "features/songs/domain/utils/chordpro/time_signature.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/key_detector.hpp"

namespace bramet {

namespace {

using Json = nlohmann::json;
using V = SongbookProValueReader;
constexpr LogTag kSongbookProLibraryMapperTag = "SongbookProImport";

// SongBook Pro's "key" numbers, from 1; 0 (A) is also what it writes for "no key".
constexpr std::array<std::string_view, 11> kKeys{"A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};

// A song whose text, title or other text field is past the import's caps.
bool tooLongForImport(const Json& song, const std::string& title, const std::string& content) {
    // Sizes are in bytes and the cap itself still passes. For a PDF song this text is the file
    // name.
    if (content.size() > SongbookProLibraryMapper::kMaxTextBytes) return true;
    if (title.size() > SongbookProLibraryMapper::kMaxFieldBytes) return true;
    for (const char* field : {"author", "Url", "timeSig", "copyright", "subTitle", "keyOfSong"}) {
        // Measured as stored, before any trimming; a field that is absent or not a text cannot be
        // too long.
        const Json* value = V::member(song, field);
        if (value && value->is_string() &&
            value->get_ref<const std::string&>().size() > SongbookProLibraryMapper::kMaxFieldBytes) {
            return true;
        }
    }
    return false;
}

// The mark may be a boolean or a number, where nonzero means deleted. Absent, null or text reads
// as not deleted.
bool isDeleted(const Json& object) {
    const Json* deleted = V::member(object, "Deleted");
    if (!deleted) return false;
    if (deleted->is_boolean()) return deleted->get<bool>();
    auto n = V::integer(deleted);
    return n && *n != 0;
}

// Clamps in 64 bits before narrowing, so a huge number cannot wrap. None gives 0, and 14 gives 11,
// not 2: the shift is cut off, not taken modulo an octave.
int clampShift(std::optional<std::int64_t> value) {
    return static_cast<int>(std::clamp<std::int64_t>(value.value_or(0), -11, 11));
}

// 0 and below mean no capo. The upper bound keeps the narrowing to int in range.
std::optional<int> capoOf(const Json* value) {
    auto n = V::integer(value);
    if (!n || *n < 1) return std::nullopt;
    return static_cast<int>(std::min<std::int64_t>(*n, 1000));
}

// The trimmed, lower-cased text when it is a valid uuid.
std::optional<std::string> syncIdOf(const Json& object) {
    static const text::Regex uuid(R"(^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$)");
    const Json* value = V::member(object, "SyncId");
    if (!value || !value->is_string()) return std::nullopt;
    // Lower-casing lets two SyncIds that differ only in case meet as one uuid in the duplicate
    // checks.
    auto lowered = text::asciiLower(text::trim(value->get_ref<const std::string&>()));
    if (!uuid.test(lowered)) return std::nullopt;
    return lowered;
}

// The clock is asked only when the stored time is absent or unreadable, so a record with a good
// time maps the same on each run.
DateTime timeOf(const Json& object, const std::function<DateTime()>& now) {
    const Json* value = V::member(object, "ModifiedDateTime");
    if (value && value->is_string()) {
        if (auto parsed = parseBackupInstant(text::trim(value->get_ref<const std::string&>()))) return *parsed;
    }
    return now();
}

std::string textOr(const Json* value) {
    return value && value->is_string() ? value->get_ref<const std::string&>() : std::string();
}

// Deleted or nameless folders are absent from the result, so songs that refer to them lose that
// folder. When an Id repeats, the later name wins.
std::map<std::int64_t, std::string> folderNames(const std::vector<const Json*>& folders) {
    std::map<std::int64_t, std::string> out;
    for (const Json* folder : folders) {
        if (isDeleted(*folder)) continue;
        auto id = V::integer(V::member(*folder, "Id"));
        auto name = V::nonEmptyString(V::member(*folder, "Name"));
        if (id && name) out[*id] = *name;
    }
    return out;
}

// Holds a song's tag names until all songs are read and the tags have uuids. It keeps an index,
// not a pointer, because the scores vector moves its entries as it grows.
struct MappedSong {
    std::size_t score;  // index into the manifest's scores
    std::vector<std::string> tagNames;
};

}  // namespace

std::string SongbookProLibraryMapper::md5Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // EVP_Digest returns 1 on success and sets length to the bytes written, 16 for MD5, so the
    // result has 32 digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA5 becomes "a5".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

// The kind in the name ("song:", "set:", "tag:") keeps song 12 and setlist 12 from sharing a uuid.
// Changing how callers build the name changes the uuids as much as changing the prefix would.
std::string SongbookProLibraryMapper::identity(std::string_view name) {
    return SongIdentity::nameBased(kUrlNamespace, std::string(kIdentityPrefix) + std::string(name));
}

// "1.0" is the only format version there is; it changes nothing yet.
SongbookProImportBundle SongbookProLibraryMapper::map(const Json& data, std::string_view /*formatVersion*/,
                                                      const PdfFiles& pdfs, const std::function<DateTime()>& now) {
    // These are pointers into data, which must stay alive and unchanged until the mapping ends.
    const auto songs = V::maps(V::member(data, "songs"));
    const auto sets = V::maps(V::member(data, "sets"));
    const auto folders = folderNames(V::maps(V::member(data, "folders")));

    SongbookProImportBundle bundle;
    auto& manifest = bundle.manifest;
    // Holds imported songs only, so a setlist item finds no entry for a song that was skipped.
    std::map<std::int64_t, std::string> songUuids;
    std::set<std::string> usedUuids;
    std::vector<MappedSong> mapped;
    std::set<std::string> allTagNames;

    std::size_t taken = 0;
    for (const Json* song : songs) {
        const auto title = V::name(V::member(*song, "name"));
        // A deleted song is not imported, not reported, and takes no Id.
        if (isDeleted(*song)) continue;
        // The limit counts songs that are not deleted, including those skipped further down, so
        // fewer than kMaxSongs may be imported when the limit is reached.
        if (taken == kMaxSongs) {
            ++bundle.songsPastLimit;
            continue;
        }
        ++taken;
        const auto id = V::integer(V::member(*song, "Id"));
        auto skip = [&](SongbookProSkipReason reason) {
            // A title or name past the cap is not carried into the list either.
            auto capped = [](std::optional<std::string> text) {
                // The cap is tested in bytes but the cut is in UTF-16 units: a title of 1025 bytes
                // or more is cut to 200 units plus the ellipsis.
                if (text && text->size() > kMaxFieldBytes) *text = text::cutUtf16(*text, 200) + "…";
                return text;
            };
            bundle.skippedSongs.push_back(
                {capped(title).value_or(""), capped(V::name(V::member(*song, "author"))), reason});
        };
        const auto type = V::integer(V::member(*song, "type"));
        // An absent type compares unequal to both numbers, so it is unsupported too.
        if (type != 1 && type != 2) {
            skip(SongbookProSkipReason::unsupportedType);
            continue;
        }
        const Json* content = V::member(*song, "content");
        // An empty text passes as content; only an absent or non-text one is refused. A blank
        // title has already been read as none.
        if (!id || !title || !content || !content->is_string()) {
            skip(SongbookProSkipReason::missingTitleOrContent);
            continue;
        }
        const auto& contentText = content->get_ref<const std::string&>();
        if (tooLongForImport(*song, *title, contentText)) {
            skip(SongbookProSkipReason::tooLong);
            continue;
        }
        std::shared_ptr<const std::string> pdf;
        if (type == 2) {
            // For type 2 the content is the PDF's file name and must equal a key of pdfs exactly.
            auto found = pdfs.find(contentText);
            if (found == pdfs.end()) {
                skip(SongbookProSkipReason::missingPdf);
                continue;
            }
            pdf = found->second;
        }
        const std::string uuid = syncIdOf(*song).value_or(identity("song:" + std::to_string(*id)));
        // The first of two songs with one Id or one uuid wins: a uuid is never given twice.
        if (songUuids.contains(*id) || !usedUuids.insert(uuid).second) {
            AppLogger::warning("SongBook Pro song left out: its Id or SyncId repeats an earlier song's (Id " +
                                   std::to_string(*id) + ")",
                               kSongbookProLibraryMapperTag);
            continue;
        }
        songUuids[*id] = uuid;

        if (pdf) {
            // Without a hash the PDF is taken unchecked. Coming after the duplicate test, this
            // never hashes a PDF for a song that is left out.
            if (auto hash = V::nonEmptyString(V::member(*song, "hash"))) {
                if (text::asciiLower(*hash) != md5Hex(*pdf)) {
                    throw SongbookProImportException(SongbookProImportErrorType::corruptedData,
                                                     "the PDF " + contentText + " does not match its checksum");
                }
            }
            bundle.pdfs.push_back({uuid, pdf});
        }
        const DateTime time = timeOf(*song, now);
        std::optional<int> bpm;
        if (auto tempo = V::integer(V::member(*song, "TempoInt")); tempo && *tempo >= 1) {
            // A tempo below 1 counts as none; a huge one is capped before it is narrowed to int.
            bpm = static_cast<int>(std::min<std::int64_t>(*tempo, 100000));
        }

        std::vector<std::string> folderList;
        for (auto folderId : V::intList(V::member(*song, "_folders"))) {
            if (auto it = folders.find(folderId); it != folders.end()) folderList.push_back(it->second);
        }
        // Only the first known folder becomes the song's folder, while each of its folders also
        // becomes a tag below.
        if (!folderList.empty()) bundle.songFolders[uuid] = folderList.front();
        auto tagNames = V::stringList(V::member(*song, "_tags"));
        for (const auto& folder : folderList) {
            // This comparison is case-sensitive, so the label "Rock" and the folder "rock" both
            // stay here; they meet later in one tag uuid.
            if (std::find(tagNames.begin(), tagNames.end(), folder) == tagNames.end()) tagNames.push_back(folder);
        }
        allTagNames.insert(tagNames.begin(), tagNames.end());

        const Json* urlValue = V::member(*song, "Url");
        const std::optional<std::string> url =
            urlValue && urlValue->is_string() ? std::optional(urlValue->get<std::string>()) : std::nullopt;
        // A PDF song passes no text, because its content is a file name. Its links can then come
        // only from the Url, and links.capo stays empty.
        auto links = songbookProListenLinks(type == 1 ? std::optional(contentText) : std::nullopt, url);

        std::optional<int> capo = capoOf(V::member(*song, "Capo"));
        std::optional<int> textCapo;
        // A capo found in the text counts only when the Capo field gives none. The two cases stay
        // apart because only a text capo moves the chords and the key below.
        if (!capo && links.capo) textCapo = links.capo;
        const std::optional<int> settingsCapo = capo ? capo : textCapo;

        std::optional<std::string> key;
        // The number is one above the index: 3 gives kKeys[2], "C". With 0 or a number past 11,
        // the key written in the text is used if there is one.
        if (auto number = V::integer(V::member(*song, "key")); number && *number >= 1 && *number <= 11) {
            key = std::string(kKeys[static_cast<std::size_t>(*number - 1)]);
        } else if (links.text && links.text->find("key") != std::string::npos) {
            key = KeyDetector::writtenIn(*links.text);
        }
        // The key was read from the text before the text is raised, so both move by the same
        // number of semitones exactly once. Reading it after raise could count the capo twice.
        if (textCapo) {
            if (links.text) links.text = ListenCapoLines::raise(*links.text, *textCapo);
            if (key) key = ChordTransposer::transposeChord(*key, *textCapo);
        }

        ScoreEntry entry;
        entry.uuid = uuid;
        entry.title = *title;
        entry.artist = V::name(V::member(*song, "author"));
        entry.musicalKey = key;
        entry.bpm = bpm;
        // A duration over 86400 seconds, one day, is dropped rather than capped.
        if (auto duration = V::positiveInt(V::member(*song, "Duration")); duration && *duration <= 86400) {
            entry.durationSec = static_cast<int>(*duration);
        }
        const Json* timeSig = V::member(*song, "timeSig");
        if (timeSig && timeSig->is_string()) entry.timeSignature = normalizeTimeSignature(timeSig->get<std::string>());
        entry.sourceUrl = links.sourceUrl;
        if (type == 1) {
            entry.contentType = "text";
            entry.textRawChordPro = links.text.value_or("");
        } else {
            entry.contentType = "pdf";
            entry.pdfLocalPath = contentText;
        }
        entry.createdAt = time;
        entry.updatedAt = time;
        entry.mediaLinks = std::move(links.links);
        manifest.scores.push_back(std::move(entry));
        // The index is taken after the push, so it names the entry just added. The names may be
        // moved away because allTagNames already holds copies.
        mapped.push_back({manifest.scores.size() - 1, std::move(tagNames)});

        const int transposition = clampShift(V::integer(V::member(*song, "KeyShift")));
        // A song without shift, capo or tempo gets no settings record.
        if (transposition != 0 || settingsCapo || bpm) {
            ScoreSettingsEntry settings;
            settings.scoreUuid = uuid;
            settings.transposeOffset = transposition;
            settings.capo = settingsCapo;
            settings.updatedAt = time;
            settings.knowsExtendedFields = false;
            manifest.scoreSettings.push_back(std::move(settings));
        }
    }

    // Tags: names that differ only in case are one tag, named as the first
    // of them in sort order, so no uuid stands for two entries.
    std::map<std::string, std::string> tagUuidByLower;
    for (const auto& name : allTagNames) {  // std::set: code-unit order
        const std::string lower = text::toLower(name);
        // With "ROCK", "Rock" and "rock", the capitals sort first: the tag is named "ROCK", its
        // uuid comes from "tag:rock", and the other two are passed over.
        if (tagUuidByLower.contains(lower)) continue;
        const std::string uuid = identity("tag:" + lower);
        tagUuidByLower[lower] = uuid;
        // The last value runs from 0 to 11 and starts again: the first tag gets 0, the thirteenth
        // gets 0 once more.
        manifest.tags.push_back({uuid, name, static_cast<int>(manifest.tags.size() % 12)});
    }
    for (auto& song : mapped) {
        auto& ids = manifest.scores[song.score].tagIds;
        for (const auto& name : song.tagNames) {
            // at() finds each name, because all of them went into allTagNames and were lowered the
            // same way.
            const auto& uuid = tagUuidByLower.at(text::toLower(name));
            if (std::find(ids.begin(), ids.end(), uuid) == ids.end()) ids.push_back(uuid);
        }
    }

    std::set<std::int64_t> setlistIds;
    std::set<std::string> setlistUuids;
    // Runs on across all setlists and is not reset for each one.
    int itemsAdded = 0;
    for (const Json* set : sets) {
        // This is a copy, so pointers that member returns from it end with this round of the loop.
        auto details = V::asMap(V::member(*set, "details"));
        if (!details || isDeleted(*details)) continue;
        const auto id = V::integer(V::member(*details, "Id"));
        const auto name = V::nonEmptyString(V::member(*details, "name"));
        if (!id || !name) continue;
        const std::string uuid = syncIdOf(*details).value_or(identity("set:" + std::to_string(*id)));
        // A repeated Id stops before its uuid is stored, but a new Id whose uuid repeats stays
        // taken, so a later setlist with that Id is left out as well.
        if (!setlistIds.insert(*id).second || !setlistUuids.insert(uuid).second) {
            AppLogger::warning("SongBook Pro setlist left out: its Id or SyncId repeats an earlier setlist's (Id " +
                                   std::to_string(*id) + ")",
                               kSongbookProLibraryMapperTag);
            continue;
        }
        const auto contents = V::maps(V::member(*set, "contents"));
        SetlistEntry setlist;
        setlist.uuid = uuid;
        setlist.name = *name;
        setlist.createdAt = setlist.updatedAt = timeOf(*details, now);
        const std::string date = text::trim(textOr(V::member(*details, "date")));
        // A blank date leaves the setlist without one; unlike the modified time, it does not fall
        // back to now.
        if (!date.empty()) setlist.date = parseBackupInstant(date);
        setlist.knowsVenue = true;
        manifest.setlists.push_back(std::move(setlist));
        for (const Json* item : contents) {
            if (isDeleted(*item)) continue;
            auto songId = V::integer(V::member(*item, "SongId"));
            auto song = songId ? songUuids.find(*songId) : songUuids.end();
            if (song == songUuids.end()) continue;  // skipped, deleted or missing
            SetlistItemEntry entry;
            entry.setlistUuid = uuid;
            entry.scoreUuid = song->second;
            entry.kind = "song";
            auto order = V::integer(V::member(*item, "Order"));
            // Clamped before narrowing to int. An item without an Order gets the running count,
            // which still grows from one setlist to the next.
            entry.sortOrder = order ? static_cast<int>(std::clamp<std::int64_t>(*order, INT32_MIN, INT32_MAX))
                                    : itemsAdded;
            // The item's own shift and capo are stored as they come and are not added to those of
            // the song.
            entry.transposition = clampShift(V::integer(V::member(*item, "keyOfset")));
            entry.capo = capoOf(V::member(*item, "Capo"));
            manifest.setlistItems.push_back(std::move(entry));
            ++itemsAdded;
        }
    }
    return bundle;
}

}  // namespace bramet
