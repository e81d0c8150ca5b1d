/*
 * Turns ChordPro texts into rows of songs, versions, labels and setlists. Parsing and key building
 * run on several threads, while the session is used only on the calling thread. importFolderFiles
 * reads each song's metadata, has tagFoldersOf pick the label folders, then stores labels and
 * songs through importItems in one transaction. Setlists follow once the songs are in, because
 * their lines are matched against the stored titles. The caller's LibraryKeys link the steps:
 * previewFolder only looks texts up in them, and importItems replaces them once its writes have
 * gone through.
 */
#include "features/import/data/chordpro_batch_import.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <thread>
#include <map>
#include <unordered_map>

#include "core/data/database/large_write_cache.hpp"
#include "core/text/text.hpp"
#include "core/utils/uuid.hpp"
#include "features/import/data/folder_tags.hpp"
#include "features/import/domain/chordpro_import_rules.hpp"
#include "features/import/domain/imported_version.hpp"
#include "features/import/domain/linkesoft_setlist.hpp"
#include "features/songs/data/new_song_writer.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {

namespace {

using Rules = ChordProImportRules;

// A song started in this run, kept under its songKey so that later parts with the same title and
// artist join it as versions.
struct BatchSong {
    // The first version as last saved; later versions are built from it.
    Score score;
    // The label of the item that started the song, held back until a second version makes it
    // needed.
    std::optional<std::string> versionLabel;
    // Loose bodies of the versions stored in this run; a part whose body is here is a repeat.
    std::set<std::string> bodies;
    // True once the first version carries its label, which is then read from the score and not
    // from versionLabel.
    bool versioned = false;
};

// Runs work(i) for every i below `count`, split over the machine's cores
// (one thread for small counts). The work must touch only its own i; the
// first failure is passed on once every thread has ended.
void onThreads(std::size_t count, const std::function<void(std::size_t)>& work) {
    // One thread per full 250 items, capped by the cores: 1000 items on 8 cores give 4 threads,
    // 249 items give 1. The lower bound of 1 also covers hardware_concurrency() returning 0.
    constexpr std::size_t kPerThread = 250;
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(1, count / kPerThread));
    // One slot per thread, so that failures are recorded without a lock.
    std::vector<std::exception_ptr> failures(threads);
    auto part = [&](std::size_t first) {
        try {
            // Thread `first` takes every threads-th index: with 4 threads, thread 1 does 1, 5, 9
            // and so on. A throw ends this stripe only; the others run on.
            for (std::size_t i = first; i < count; i += threads) work(i);
        } catch (...) {
            failures[first] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(part, t);
    // The calling thread does stripe 0 itself. As part() catches everything, the joins below are
    // reached even when the work fails here.
    part(0);
    for (auto& w : workers) w.join();
    // With several failures the lowest stripe's is passed on, which need not be the earliest in
    // time.
    for (const auto& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

void report(const BatchHooks& hooks, const std::string& path, FolderFileOutcome outcome) {
    if (hooks.onItem) hooks.onItem(path, outcome);
}

// The item's tag ids appended to the version's, without repeats; none when
// nothing was added.
std::optional<std::vector<std::string>> mergedTags(const Score& score, const std::vector<std::string>& added) {
    // Order is kept: a, b with b, c added gives a, b, c. Adding only b gives none, which lets the
    // repeat branch of importItems skip a save.
    auto tags = score.tagIds();
    bool changed = false;
    for (const auto& id : added) {
        if (std::find(tags.begin(), tags.end(), id) == tags.end()) {
            tags.push_back(id);
            changed = true;
        }
    }
    if (!changed) return std::nullopt;
    return tags;
}

std::optional<std::string> trimmedLabel(const std::optional<std::string>& label) {
    if (!label) return std::nullopt;
    return text::trim(*label);
}

ScoreSettings capoSettings(const std::string& uuid, int capo) {
    ScoreSettings settings;
    settings.scoreId = uuid;
    settings.capo = capo;
    return settings;
}

void saveSettings(DatabaseSession& session, const std::string& uuid, std::optional<int> capo, const DateTime& now) {
    // Only a missing capo skips the write; a capo of 0 that is present is stored.
    if (capo) SqliteScoreSettingsRepository::saveIn(session, capoSettings(uuid, *capo), now);
}

std::vector<std::string> uuidsOfItems(const std::vector<SetlistItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        if (item.scoreUuid && !item.scoreUuid->empty()) out.push_back(*item.scoreUuid);
    }
    return out;
}

// Whether a setlist called `name` (or `name (n)`) holds exactly these songs.
bool hasSameSetlist(DatabaseSession& session, const std::vector<Setlist>& existing, const std::string& name,
                    const std::vector<std::string>& uuids) {
    // Names are compared by tagKey, the same form importSetlists uses to find a free name, so that
    // a setlist it stored under a numbered name is found again.
    const std::string wanted = Rules::tagKey(name);
    for (const auto& setlist : existing) {
        const std::string candidate = Rules::tagKey(setlist.name);
        bool named = candidate == wanted;
        // The size test leaves room for " (", ")" and at least one digit. For the key "set", "set
        // (12)" has 8 characters, more than 6, and the digits are the 2 characters from position
        // 5.
        if (!named && candidate.size() > wanted.size() + 3 && candidate.starts_with(wanted + " (") &&
            candidate.back() == ')') {
            const std::string digits = candidate.substr(wanted.size() + 2, candidate.size() - wanted.size() - 3);
            named = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        }
        // A namesake with other songs does not end the search; a numbered one further on may still
        // match.
        if (!named) continue;
        auto items = SqliteSetlistRepository::readItems(session, setlist.uuid);
        // Breaks and notes count as entries without a song.
        std::vector<std::string> stored;
        for (const auto& item : items) stored.push_back(item.scoreUuid.value_or(""));
        // Order and repeats count. An entry without a song is stored here as an empty string, so
        // it makes the lists differ.
        if (stored == uuids) return true;
    }
    return false;
}

// The library as the setlist lines are matched against it: titles and artists only.
std::vector<SetlistSongCandidate> setlistCandidates(DatabaseSession& session) {
    std::vector<SetlistSongCandidate> out;
    for (auto& v : score_reads::readLiveVersionTitles(session)) {
        out.push_back({std::move(v.uuid), std::move(v.title), std::move(v.artist)});
    }
    return out;
}

// Gives one slot per song line, empty where nothing matched. importSetlists relies on this to find
// the line behind a missing match by its index.
std::vector<std::optional<std::string>> matchAll(const SetlistSongMatcher& matcher, const LinkesoftSetlist& setlist) {
    std::vector<std::optional<std::string>> out;
    for (const auto& line : setlist.songLines) out.push_back(matcher.match(line));
    return out;
}

// Unmatched lines are dropped because importSetlists does not store them either; otherwise a
// setlist with a missing song would never equal its earlier import.
std::vector<std::string> matchedOnly(const std::vector<std::optional<std::string>>& matches) {
    std::vector<std::string> out;
    for (const auto& m : matches) {
        if (m) out.push_back(*m);
    }
    return out;
}

// Maps tagKey(name) to a tag uuid, creating the tags that are missing. It writes, so
// importFolderFiles calls it inside the song transaction.
std::map<std::string, std::string> tagIdsForFolders(DatabaseSession& session, const std::vector<std::string>& names) {
    std::map<std::string, std::string> ids;
    if (names.empty()) return ids;
    const auto tags = SqliteTagRepository::readLiveTags(session);
    // When two live tags share a key, the first one read wins.
    for (const auto& tag : tags) ids.try_emplace(Rules::tagKey(tag.name), tag.uuid);
    // New tags continue the colour cycle from the number of live tags: with 14 of them the next
    // two get 14 % 12 = 2 and then 3.
    int nextColor = static_cast<int>(tags.size());
    for (const auto& name : names) {
        const std::string key = Rules::tagKey(name);
        // A name with an empty key gets no tag, and the caller must expect it to be absent from
        // the map. Names that differ only in what tagKey ignores share one tag.
        if (key.empty() || ids.contains(key)) continue;
        Tag tag{newUuid(), text::trim(name), nextColor % 12};
        SqliteTagRepository::saveIn(session, tag);
        ids[key] = tag.uuid;
        ++nextColor;
    }
    return ids;
}

// Needs the run's songs to be stored already, since the candidates are read from the session. The
// hooks are used for outcomes only: a stop is not asked for here.
ChordProBatchResult importSetlists(DatabaseSession& session, const std::vector<const FolderFile*>& files,
                                   const ChordProBatchResult& result, const std::set<std::string>& earlier,
                                   const BatchHooks& hooks, const DateTime& now) {
    std::vector<std::pair<std::string, LinkesoftSetlist>> parsed;
    for (const auto* file : files) {
        if (!file->text) continue;
        // A file that does not parse as a setlist is passed over without an outcome report.
        if (auto setlist = LinkesoftSetlist::parse(*file->text, file->relativePath)) {
            parsed.emplace_back(file->relativePath, std::move(*setlist));
        }
    }
    // Leaves before the library's titles and setlists are read, which would be wasted work.
    if (parsed.empty()) return result;
    // Songs stored by this run and by earlier runs of the screen are handed to the matcher as a
    // set of their own, beside all candidates.
    std::set<std::string> preferred = earlier;
    preferred.insert(result.importedUuids.begin(), result.importedUuids.end());
    const SetlistSongMatcher matcher(setlistCandidates(session), preferred);
    const auto existing = SqliteSetlistRepository::readSetlists(session);
    std::set<std::string> taken;
    for (const auto& s : existing) taken.insert(Rules::tagKey(s.name));

    int created = 0;
    MissingSetlistSongs missing;
    for (const auto& [path, setlist] : parsed) {
        report(hooks, path, FolderFileOutcome::started);
        const auto matches = matchAll(matcher, setlist);
        // Compared by the matched songs alone, against the setlists read before the loop.
        if (hasSameSetlist(session, existing, setlist.name, matchedOnly(matches))) {
            report(hooks, path, FolderFileOutcome::duplicate);
            continue;
        }
        std::string name = setlist.name;
        // Each try starts again from the original name: with "Gig" and "Gig (2)" taken the result
        // is "Gig (3)", not "Gig (2) (3)".
        for (int n = 2; taken.contains(Rules::tagKey(name)); ++n) name = setlist.name + " (" + std::to_string(n) + ")";
        // Names given in this loop count as taken too, so two files of one run cannot end up with
        // the same name key.
        taken.insert(Rules::tagKey(name));
        std::vector<std::string> unmatched;
        // One setlist and its entries are stored together or not at all.
        session.transaction([&] {
            const auto created = SqliteSetlistRepository::createIn(session, name, {}, now);
            for (std::size_t i = 0; i < matches.size(); ++i) {
                if (matches[i]) {
                    SqliteSetlistRepository::appendScoreIn(session, created.uuid, *matches[i], now);
                } else {
                    // The line itself is kept, under the final setlist name, so that the result
                    // can tell which songs were not found.
                    unmatched.push_back(setlist.songLines[i]);
                }
            }
        });
        if (!unmatched.empty()) missing.emplace_back(name, std::move(unmatched));
        report(hooks, path, FolderFileOutcome::imported);
        ++created;
    }
    return result.withSetlists(created, std::move(missing));
}

// What one song of an item's text is stored as, and the keys it is
// compared by. Pure: worked out on any thread.
struct PreparedPart {
    ConvertedScore converted;
    // Built from title and body; decides whether the library or this run already has the text,
    // whoever the artist is.
    std::string duplicateKey;
    // Built from the body alone; compared only among versions of one song.
    std::string loose;
    // Built from title and artist; parts that share it become versions of one song.
    std::string songKey;
    // What a new song of this part stores: the version and its row.
    Score imported;
    // Made from `imported` before any tags are added, and moved into the insert when the part
    // starts a new song.
    ScoresTableCompanion versionRow;
};

std::vector<PreparedPart> preparedParts(const ImportItem& item, const std::string& text,
                                        PreferredAccidentals accidentals) {
    // A file of several songs gives one song per part, each by its own header.
    const std::vector<std::string> parts = Rules::splitSongs(text);
    // The metadata describes the whole text, so it may stand in for a part only when the split
    // gave back that same text. With two songs in the file each part is parsed again for its own
    // header.
    const bool readBefore = item.metadata && parts.size() == 1 && parts.front() == text;
    std::vector<PreparedPart> out;
    out.reserve(parts.size());
    for (const std::string& part : parts) {
        auto converted = readBefore ? Rules::scoreForItem(*item.metadata, item.path, accidentals)
                                    : Rules::scoreForItem(part, item.path, accidentals);
        // The body is read through a reference to the converted score, so the keys have to be
        // built before `converted` is moved into the result below.
        const std::string& body = *Rules::textOf(converted.score);
        std::string duplicateKey = Rules::duplicateKey(converted.score.title(), body);
        std::string loose = Rules::looseBody(body);
        std::string songKey = Rules::songKey(converted.score.title(), converted.score.artist());
        Score imported = asImportedVersion(converted.score);
        ScoresTableCompanion versionRow = NewSongWriter::versionRowOf(imported);
        out.push_back({std::move(converted), std::move(duplicateKey), std::move(loose), std::move(songKey),
                       std::move(imported), std::move(versionRow)});
    }
    return out;
}

}  // namespace

LibraryKeys readLibraryKeys(DatabaseSession& session) {
    // The rows are read first, then keyed on a few threads: hashing every
    // song's body is most of the work, and the preview waits for it.
    std::vector<std::pair<std::string, std::string>> rows;
    session.forEachRow(
        "SELECT songs.title AS title, scores.text_raw_chord_pro AS body FROM scores JOIN songs ON songs.id = "
        "scores.song_id WHERE scores.deleted_at IS NULL AND songs.deleted_at IS NULL AND scores.content_type = "
        "'text'",
        {}, [&](const RowView& row) {
            // The texts are copied out of the row because the threads use them after the query has
            // ended. A null title or body counts as empty.
            rows.emplace_back(std::string(row.textView(0).value_or("")), std::string(row.textView(1).value_or("")));
        });
    // Sized up front so that each thread writes its own element and the vector never grows under
    // them.
    std::vector<std::string> keyed(rows.size());
    onThreads(rows.size(), [&](std::size_t i) { keyed[i] = Rules::duplicateKey(rows[i].first, rows[i].second); });
    return LibraryKeys(std::make_move_iterator(keyed.begin()), std::make_move_iterator(keyed.end()));
}

ChordProBatchResult importItems(DatabaseSession& session, const std::vector<ImportItem>& items,
                                LibraryKeys& libraryKeys, PreferredAccidentals accidentals, const BatchHooks& hooks,
                                const std::function<DateTime()>& clock) {
    ChordProBatchResult result;
    const int total = static_cast<int>(items.size());
    result.total = total;
    // A working copy: libraryKeys keeps the state from before the run, which tells library
    // duplicates from repeats within the import and stays as it was if the run throws.
    LibraryKeys keys = libraryKeys;
    // The texts the caller read already (their header read came along) are
    // taken here, in the items' order; what their rows are made of depends on
    // the text alone and is worked out on a few threads before the writes.
    // Any other text is read and worked out in its turn, as the progress says.
    std::vector<std::optional<std::string>> texts(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ImportItem& item = items[i];
        // Reading happens here on the calling thread, one item after another; the threads below
        // see only the finished texts.
        if (item.metadata && item.read && Rules::hasChordProExtension(item.path)) texts[i] = item.read();
    }
    std::vector<std::vector<PreparedPart>> prepared(items.size());
    onThreads(items.size(), [&](std::size_t i) {
        if (texts[i]) prepared[i] = preparedParts(items[i], *texts[i], accidentals);
    });
    // A song, its version, its settings and their change marks: rows enough
    // for a folder of songs to spill the usual page cache.
    const LargeWriteCache cache(session, items.size() * 4);
    session.transaction([&] {
        // Every song an item starts is new to the library (its uuids were
        // just made): it is stored without the look-ups of a general save.
        NewSongWriter newSongs(session);
        // Songs started by this run, by songKey. A song that was in the library before is not in
        // here, so a different text of it starts a new song.
        std::unordered_map<std::string, BatchSong> songs;
        for (int i = 0; i < total; ++i) {
            const ImportItem& item = items[static_cast<std::size_t>(i)];
            // Asked once per item, before anything of it is written. The throw leaves through the
            // transaction, which undoes the items before it.
            if (hooks.isCancelled && hooks.isCancelled()) throw ImportCancelled{};
            // Reports the items finished so far, so the first call says 0; the full count follows
            // after the transaction.
            if (hooks.progress) hooks.progress(i, total);
            report(hooks, item.path, FolderFileOutcome::started);
            if (!Rules::hasChordProExtension(item.path)) {
                ++result.skippedUnsupported;
                report(hooks, item.path, FolderFileOutcome::unreadable);
                continue;
            }
            auto& parts = prepared[static_cast<std::size_t>(i)];
            if (!texts[static_cast<std::size_t>(i)]) {
                // An item with metadata had its chance in the first loop; if that gave no text it
                // is counted as unreadable and not read a second time.
                auto text = item.read && !item.metadata ? item.read() : std::nullopt;
                if (!text) {
                    ++result.skippedUnreadable;
                    report(hooks, item.path, FolderFileOutcome::unreadable);
                    continue;
                }
                parts = preparedParts(item, *text, accidentals);
            }
            // Outcomes are reported per part: a file of three songs gives one `started` and then
            // three results under the same path.
            for (PreparedPart& part : parts) {
                ConvertedScore& converted = part.converted;
                const Score& score = converted.score;
                const std::string& duplicateKey = part.duplicateKey;
                const std::string& loose = part.loose;
                const std::string& songKey = part.songKey;
                auto batchSong = songs.find(songKey);
                const DateTime now = clock();

                // Tested before the title-and-body key, because a text that differs only in what
                // looseBody ignores would pass that key and be stored as another version.
                if (batchSong != songs.end() && batchSong->second.bodies.contains(loose)) {
                    keys.insert(duplicateKey);
                    // The repeat itself is dropped, but its folder may be new: the same song in
                    // folders A and B is stored once with both labels.
                    if (auto tags = mergedTags(batchSong->second.score, item.tagIds)) {
                        batchSong->second.score = batchSong->second.score.copyWith({.tagIds = *tags});
                        SqliteScoreRepository::saveIn(session, batchSong->second.score, clock);
                    }
                    ++result.skippedDuplicates;
                    // A repeat counts in both totals; repeatedInImport is the share of
                    // skippedDuplicates that came from this import.
                    ++result.repeatedInImport;
                    report(hooks, item.path, FolderFileOutcome::repeated);
                    continue;
                }
                // Insert and test in one step. This also catches the same title and body under
                // another artist, which has a different songKey and so slipped past the check
                // above.
                if (!keys.insert(duplicateKey).second) {
                    ++result.skippedDuplicates;
                    // Known before this run: in the library; else another file of this import had it.
                    const bool known = libraryKeys.contains(duplicateKey);
                    if (!known) ++result.repeatedInImport;
                    report(hooks, item.path, known ? FolderFileOutcome::duplicate : FolderFileOutcome::repeated);
                    continue;
                }
                // Taken before the song is added: adding may move the map's entries.
                const bool asVersion = batchSong != songs.end();
                std::string storedUuid;
                if (!asVersion) {
                    // The tags live in their own rows: the version row made before stays.
                    Score stored = std::move(part.imported);
                    if (!item.tagIds.empty()) {
                        std::vector<std::string> tags;
                        // Repeated ids are dropped here, since two folder names of one path can
                        // lead to the same tag.
                        for (const auto& id : item.tagIds) {
                            if (std::find(tags.begin(), tags.end(), id) == tags.end()) tags.push_back(id);
                        }
                        stored = stored.copyWith({.tagIds = tags});
                    }
                    // The row id it returns lets the capo be saved directly against the new
                    // version, without going through its uuid.
                    const std::int64_t versionRow = newSongs.insert(stored, clock, std::move(part.versionRow));
                    if (converted.capo) {
                        SqliteScoreSettingsRepository::saveForVersionRowIn(
                            session, capoSettings(stored.uuid(), *converted.capo), versionRow, now);
                    }
                    storedUuid = stored.uuid();
                    // The item's label is only remembered here: a song with a single version does
                    // not get it.
                    songs.emplace(songKey, BatchSong{stored, item.versionLabel, {loose}, false});
                } else {
                    BatchSong& song = batchSong->second;
                    const auto tags = mergedTags(song.score, item.tagIds).value_or(song.score.tagIds());
                    // The first version is labelled when the second arrives. With the same song in
                    // Live and then Acoustic, the first save leaves Live out; the second file
                    // stores Acoustic and saves the first again as Live. From the third on, the
                    // label is already on the score.
                    const auto firstLabel =
                        song.versioned ? song.score.versionLabel() : trimmedLabel(song.versionLabel);
                    Score first = song.score.copyWith({.versionLabel = firstLabel, .tagIds = tags});
                    // The new version starts from the updated first one and takes its content,
                    // key, tempo and other musical fields from the part just read.
                    Score added = asImportedVersion(Score::versionOf(first, score.content(),
                                                   {.versionLabel = trimmedLabel(item.versionLabel),
                                                    .instrument = score.instrument(),
                                                    .musicalKey = score.musicalKey(),
                                                    .bpm = score.bpm(),
                                                    .durationSec = score.durationSec(),
                                                    .timeSignature = score.timeSignature(),
                                                    .sourceUrl = score.sourceUrl()}));
                    SqliteScoreRepository::saveIn(session, added, clock);
                    saveSettings(session, added.uuid(), converted.capo, now);
                    SqliteScoreRepository::saveIn(session, first, clock);
                    // Later parts must build on the saved state; with the old score here the label
                    // and the merged tags would be lost at the next save.
                    song.score = first;
                    song.versioned = true;
                    song.bodies.insert(loose);
                    storedUuid = added.uuid();
                    ++result.versionsAdded;
                }
                // In storing order, new songs and added versions alike; importSetlists passes
                // these on to its matcher.
                result.importedUuids.push_back(storedUuid);
                report(hooks, item.path, asVersion ? FolderFileOutcome::importedVersion : FolderFileOutcome::imported);
            }
        }
    });
    // Reached only when the transaction went through, so keys of texts that were rolled back do
    // not get into the caller's set.
    libraryKeys = std::move(keys);
    if (hooks.progress) hooks.progress(total, total);
    return result;
}

// Writes nothing. Song files are parsed on the threads, without the session; the setlists need it
// and are handled afterwards on the calling thread.
FolderImportPreview previewFolder(DatabaseSession& session, const PickedFolder& folder,
                                  const LibraryKeys& libraryKeys) {
    FolderImportPreview preview;
    preview.name = folder.name;
    preview.fromApp = folder.fromApp;
    std::vector<const FolderFile*> setlistFiles;
    std::vector<const FolderFile*> songFiles;
    for (const auto& file : folder.files) {
        (LinkesoftSetlist::isSetlistFile(file.relativePath) ? setlistFiles : songFiles).push_back(&file);
    }
    // Each file is read on its own: a thousand of them share the cores.
    preview.songs.resize(songFiles.size());
    onThreads(songFiles.size(), [&](std::size_t i) {
        const FolderFile& file = *songFiles[i];
        FolderImportSong& song = preview.songs[i];
        song.path = file.relativePath;
        // Such a file is still listed, under a title from its file name, with `readable` and
        // `inLibrary` left at their defaults.
        if (!file.text || !Rules::hasChordProExtension(file.relativePath)) {
            song.title = Rules::titleFromFileName(file.relativePath);
            return;
        }
        // A file of several songs shows as its first; the import stores them all.
        auto converted = Rules::scoreForItem(Rules::splitSongs(*file.text).front(), file.relativePath);
        song.title = converted.score.title();
        if (auto artist = converted.score.knownArtist()) song.artist = *artist;
        // Must be the same key that readLibraryKeys builds, or a stored song would show as new.
        // The threads only read the set.
        song.inLibrary = libraryKeys.contains(Rules::duplicateKey(song.title, *Rules::textOf(converted.score)));
        song.readable = true;
    });
    if (!setlistFiles.empty()) {
        const SetlistSongMatcher matcher(setlistCandidates(session));
        const auto existing = SqliteSetlistRepository::readSetlists(session);
        for (const auto* file : setlistFiles) {
            if (!file->text) continue;
            auto parsed = LinkesoftSetlist::parse(*file->text, file->relativePath);
            if (!parsed) continue;
            // Matched against the library as it is now: songs that this folder would bring in do
            // not count yet.
            const auto matched = matchedOnly(matchAll(matcher, *parsed));
            preview.setlists.push_back({file->relativePath, parsed->name, static_cast<int>(parsed->songLines.size()),
                                        hasSameSetlist(session, existing, parsed->name, matched)});
        }
    }
    return preview;
}

ChordProBatchResult importFolderFiles(DatabaseSession& session, const FolderRunRequest& request,
                                      LibraryKeys& libraryKeys, const BatchHooks& hooks,
                                      const std::function<DateTime()>& clock) {
    std::vector<FolderFile> songFiles;
    std::vector<const FolderFile*> setlistFiles;
    for (const auto& file : request.files) {
        if (LinkesoftSetlist::isSetlistFile(file.relativePath)) {
            // Setlist files are filtered by the selection at once, but all song files are kept,
            // because tagFoldersOf judges a folder by every file below it, chosen or not.
            if (request.selectedPaths.contains(file.relativePath)) setlistFiles.push_back(&file);
        } else {
            songFiles.push_back(file);
        }
    }
    // Each text is read once, for its artist (folders named after it) and its
    // song; the files share the cores, as in the preview.
    std::vector<std::shared_ptr<const ChordProMetadataResult>> metadata(songFiles.size());
    // Plain pointers for tagFoldersOf, parallel to the owning list above; null where a file has no
    // text.
    std::vector<const ChordProMetadataResult*> metadataOf(songFiles.size());
    onThreads(songFiles.size(), [&](std::size_t i) {
        if (!songFiles[i].text) return;
        metadata[i] = std::make_shared<const ChordProMetadataResult>(ChordProMetadataParser().extract(*songFiles[i].text));
        metadataOf[i] = metadata[i].get();
    });
    const auto folders = tagFoldersOf(songFiles, metadataOf);
    std::vector<std::size_t> kept;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < songFiles.size(); ++i) {
        if (!request.selectedPaths.contains(songFiles[i].relativePath)) continue;
        // Indexes rather than copies, so that songFiles, folders and metadata can still be read by
        // the same position.
        kept.push_back(i);
        for (const auto& name : folders[i]) {
            // Each name once, in order of first appearance, which is also the order in which new
            // tags get their colours.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    ChordProBatchResult result;
    try {
        // Labels are created in the same transaction as the songs, so a stop or an error takes the
        // new ones back as well.
        result = session.transaction([&] {
            const auto tagIds = tagIdsForFolders(session, names);
            std::vector<ImportItem> items;
            for (std::size_t i : kept) {
                const FolderFile& file = songFiles[i];
                ImportItem item;
                item.path = file.relativePath;
                item.read = [text = file.text] { return text; };
                for (const auto& name : folders[i]) {
                    // A folder whose name has an empty key has no id and adds no tag.
                    if (auto id = tagIds.find(Rules::tagKey(name)); id != tagIds.end()) item.tagIds.push_back(id->second);
                }
                // Only the direct parent folder serves as the label; a file at the top level has
                // none.
                item.versionLabel = parentFolderName(file.relativePath);
                item.metadata = metadata[i];
                items.push_back(std::move(item));
            }
            return importItems(session, items, libraryKeys, request.accidentals, hooks, clock);
        });
    } catch (const ImportCancelled&) {
        // A fresh result, so that no counts of rolled-back songs get out. Returning here also
        // leaves the setlists untouched.
        ChordProBatchResult cancelled;
        cancelled.total = static_cast<int>(kept.size());
        cancelled.cancelled = true;
        return cancelled;
    }
    // Outside the song transaction: an error in a setlist leaves the songs stored. The clock is
    // read once, so the new setlists share one time.
    return importSetlists(session, setlistFiles, result, request.earlierUuids, hooks, clock());
}

}  // namespace bramet
