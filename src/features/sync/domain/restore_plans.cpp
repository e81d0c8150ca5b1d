/*
 * Compares songs between the current library and an earlier version, and builds the library that
 * results from bringing chosen songs back. SongRows first groups a view's rows by song, so that
 * each song's rows are found without another scan. songChoices lists the version's songs with
 * their differences, and partialTarget lays the chosen ones over the current rows. Both follow one
 * rule: the version's rows of a song win, links it lacks go, and other current rows, such as extra
 * scores, stay.
 */
#include "features/sync/domain/restore_plans.hpp"

#include <algorithm>
#include <unordered_map>

#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "features/sync/domain/natural_keys.hpp"
#include "features/sync/domain/visible_rows.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

using naturalkeys::songOf;
using naturalkeys::textField;
using Entry = LibrarySnapshot::Entry;

bool isSongPart(const std::string& kind) { return kind == "score" || kind == "song_tag" || kind == "media_link"; }
// Links are replaced as a set when a song returns; a score is a song part too, but is not removed
// for being absent from the version.
bool isLink(const std::string& kind) { return kind == "song_tag" || kind == "media_link"; }

// The rows of every song of a view, built once per call: a partial return of
// many songs must not scan the view once per song.
class SongRows {
public:
    // Keys and pointers refer into the view, which must outlive this index. A part whose "song"
    // field is no text is left out, and a part can be listed under a uuid that has no song row.
    explicit SongRows(const LibrarySnapshot& view) {
        for (const Entry& e : view.rows()) {
            if (e.first.kind() == "song") {
                _rows[e.first.uuid()].push_back(&e);
            } else if (isSongPart(e.first.kind())) {
                if (const auto song = songOf(e.second)) _rows[*song].push_back(&e);
            }
        }
    }
    const std::vector<const Entry*>& of(const std::string& song) const {
        static const std::vector<const Entry*> none;
        const auto it = _rows.find(song);
        return it == _rows.end() ? none : it->second;
    }

private:
    std::unordered_map<std::string_view, std::vector<const Entry*>> _rows;
};

// A linear scan, meant for the few rows of one song.
const Entry* findIn(const std::vector<const Entry*>& rows, const RowId& id) {
    for (const Entry* e : rows) {
        if (e->first == id) return e;
    }
    return nullptr;
}

// Tells whether restoring the song would change its own rows. The test is one-sided for scores:
// with score A now and then, and score B only now, the answer is false, because a restore leaves B
// in place. An extra tag or media link does count.
bool differs(const std::vector<const Entry*>& now, const std::vector<const Entry*>& then) {
    for (const Entry* e : then) {
        const Entry* other = findIn(now, e->first);
        if (other == nullptr || !(other->second == e->second)) return true;
    }
    for (const Entry* e : now) {
        if (isLink(e->first.kind()) && findIn(then, e->first) == nullptr) return true;
    }
    return false;
}

// A copy of the row with the field replaced (kept in its place).
PlainRow withField(const PlainRow& row, const std::string& name, JsonValue value) {
    std::vector<PlainRow::Field> fields = row.fields();
    for (auto& f : fields) {
        if (f.first == name) f.second = value;
    }
    // The fields come from a finished row and keep their names, so the checks of the public
    // constructor need not run again.
    return PlainRow::trusted(std::move(fields), row.content());
}

}  // namespace

PlainRowMap rowsOfSong(const LibrarySnapshot& view, const std::string& songUuid) {
    PlainRowMap rows;
    const SongRows index(view);
    for (const Entry* e : index.of(songUuid)) rows.appendNew(e->first, e->second);
    return rows;
}

bool songDiffers(const LibrarySnapshot& current, const LibrarySnapshot& version, const std::string& songUuid) {
    // Both temporary indexes live until the end of this full expression, so the references that
    // of() returns stay valid during the comparison.
    return differs(SongRows(current).of(songUuid), SongRows(version).of(songUuid));
}

std::vector<RestoreSongChoice> songChoices(const LibrarySnapshot& current, const LibrarySnapshot& version) {
    const SongRows now(current);
    const SongRows then(version);
    struct Sortable {
        std::string foldedTitle;
        RestoreSongChoice choice;
    };
    std::vector<Sortable> choices;
    for (const Entry& e : version.rows()) {
        if (e.first.kind() != "song") continue;
        RestoreSongChoice c;
        c.uuid = e.first.uuid();
        if (const auto title = textField(e.second, "title")) c.title = *title;
        if (const auto artist = textField(e.second, "artist"); artist && !artist->empty()) {
            c.artist = *artist;
        }
        // Looked up by id, not by the song's list, which can hold parts even when the song row
        // itself is gone.
        c.missingNow = !current.contains(e.first);
        c.differs = c.missingNow || differs(now.of(c.uuid), then.of(c.uuid));
        // The title is folded before the choice is moved away: braced initialisers are evaluated
        // from left to right.
        choices.push_back(Sortable{ScoreSearchText::normalizeQuery(c.title), std::move(c)});
    }
    std::sort(choices.begin(), choices.end(), [](const Sortable& a, const Sortable& b) {
        const int byTitle = synctext::compareUtf16(a.foldedTitle, b.foldedTitle);
        // The uuid settles equal folded titles, so the order does not depend on the order of the
        // version's rows.
        return byTitle != 0 ? byTitle < 0 : synctext::compareUtf16(a.choice.uuid, b.choice.uuid) < 0;
    });
    std::vector<RestoreSongChoice> result;
    result.reserve(choices.size());
    for (Sortable& s : choices) result.push_back(std::move(s.choice));
    return result;
}

LibrarySnapshot partialTarget(const LibrarySnapshot& current, const LibrarySnapshot& version,
                              const std::vector<std::string>& songUuids) {
    if (songUuids.empty()) return current;
    const SongRows now(current);
    const SongRows then(version);
    // The target as current's rows with removals marked; rows put in are
    // replaced in their place or appended.
    PlainRowMap target;
    target.reserve(current.size());
    for (const Entry& e : current.rows()) target.appendNew(e.first, e.second);
    RowIdSet removed;

    // Putting a row also lifts its removal mark, so links must be marked first and put afterwards.
    const auto put = [&](const RowId& id, const PlainRow& row) {
        target.insertOrAssign(id, row);
        removed.erase(id);
    };
    const auto has = [&](const RowId& id) { return target.contains(id) && !removed.contains(id); };

    for (const std::string& uuid : songUuids) {
        const RowId songId("song", uuid);
        const std::vector<const Entry*>& rows = then.of(uuid);
        const Entry* songRow = findIn(rows, songId);
        // A song the version does not have is skipped, and its current rows stay untouched.
        if (songRow == nullptr) continue;
        // Marks all current links of the song; the loop below puts back the version's. With tags A
        // and B now and A and C in the version, A loses its mark, B stays removed and C is
        // appended. A uuid listed twice gives the same result.
        for (const Entry* e : now.of(uuid)) {
            if (isLink(e->first.kind())) removed.insert(e->first);
        }
        PlainRow song = songRow->second;
        if (const auto collection = textField(song, "collection")) {
            const RowId collectionId("collection", std::string(*collection));
            // A collection that is still present keeps its current row; the version's row is used
            // only to fill a gap.
            if (!has(collectionId)) {
                if (const PlainRow* kept = version.find(collectionId)) {
                    put(collectionId, *kept);
                } else {
                    // An empty collection reference means the default collection.
                    song = withField(song, "collection", JsonValue());
                }
            }
        }
        put(songId, song);
        for (const Entry* e : rows) {
            // The song row was put above, perhaps with its collection cleared, and the version's
            // original must not overwrite it.
            if (e->first.kind() == "song") continue;
            put(e->first, e->second);
            if (e->first.kind() != "song_tag") continue;
            if (const auto tag = textField(e->second, "tag")) {
                const RowId tagId("tag", std::string(*tag));
                // As with collections, a tag that still exists keeps its current row. One found on
                // neither side is not created, and the link is put all the same.
                if (!has(tagId)) {
                    if (const PlainRow* kept = version.find(tagId)) put(tagId, *kept);
                }
            }
        }
    }
    // With no marks left the target is already final; otherwise a second map leaves out the marked
    // rows and keeps the order of the rest.
    if (removed.empty()) return LibrarySnapshot(std::move(target));
    PlainRowMap kept;
    kept.reserve(target.size());
    for (const auto& [id, row] : target.entries()) {
        if (!removed.contains(id)) kept.appendNew(id, row);
    }
    return LibrarySnapshot(std::move(kept));
}

}  // namespace bramet
