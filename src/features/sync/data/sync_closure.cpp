/*
 * Grows the row ids the triggers marked into the set of rows one sync cycle has to look at. The
 * marks of readDirtyMarks go through expandDirtyMarks, which turns link marks into real rows, and
 * on as seeds to computeClosure, which drains the three queues of ClosureWork until all are empty.
 * Each of its steps asks both the shadow's references and the library tables (SyncClosureQueries)
 * and adds both answers, so a tie known to just one of them is still followed. Everything reads
 * through the caller's session, and nothing here writes to the database.
 */
#include "features/sync/data/sync_closure.hpp"

#include <set>
#include <unordered_map>

#include "core/data/database/enum_storage_codec.hpp"
#include "core/domain/score_enums.hpp"
#include "features/sync/data/sync_sql_slices.hpp"
#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/sync_schema.hpp"

namespace bramet {

namespace {

using LinkEnds = SyncClosureQueries::LinkEnds;

std::vector<SqlValue> closureUuidKeys(const std::vector<std::string>& uuids) { return {uuids.begin(), uuids.end()}; }

// A NULL column reads as an empty string. The result is a copy, so ids built from it do not depend
// on the row.
std::string closureText(const RowView& row, int i) {
    auto view = row.textView(i);
    return view ? std::string(*view) : std::string();
}

// The statement must give the wanted uuid as its first column and hold the %IN% mark. Every id
// gets the same `kind`, and repeated rows stay repeated: ClosureWork::add drops them later.
std::vector<RowId> closureIdsOf(DatabaseSession& session, std::string_view sql, const std::vector<std::string>& uuids,
                         std::string_view kind) {
    std::vector<RowId> out;
    sync_sql::forEachSlice(session, sql, closureUuidKeys(uuids),
                           [&](const RowView& row) { out.emplace_back(std::string(kind), closureText(row, 0)); });
    return out;
}

// The statement must select the song's uuid first and the tag's second. Swapped columns would
// still run, but would give wrong link ids and ends of the wrong kind.
LinkEnds closureSongTagLinks(DatabaseSession& session, std::string_view sql, const std::vector<std::string>& uuids) {
    LinkEnds out;
    sync_sql::forEachSlice(session, sql, closureUuidKeys(uuids), [&](const RowView& row) {
        auto song = closureText(row, 0);
        auto tag = closureText(row, 1);
        // Made before the two uuids are moved into the ends below; after the moves they could no
        // longer be read.
        RowId link("song_tag", BrametSyncIds::songTag(song, tag));
        out.emplace_back(std::move(link), std::vector<RowId>{RowId("song", std::move(song)), RowId("tag", std::move(tag))});
    });
    return out;
}

// Same contract as closureSongTagLinks: the setlist's uuid is column 0, the folder's (kind
// setlist_tag) column 1.
LinkEnds closureFolderLinks(DatabaseSession& session, std::string_view sql, const std::vector<std::string>& uuids) {
    LinkEnds out;
    sync_sql::forEachSlice(session, sql, closureUuidKeys(uuids), [&](const RowView& row) {
        auto setlist = closureText(row, 0);
        auto folder = closureText(row, 1);
        RowId link("setlist_tag_link", BrametSyncIds::setlistTagLink(setlist, folder));
        out.emplace_back(std::move(link),
                         std::vector<RowId>{RowId("setlist", std::move(setlist)), RowId("setlist_tag", std::move(folder))});
    });
    return out;
}

constexpr std::string_view kClosureSongTagsOfSongs =
    "SELECT s.uuid AS su, t.uuid AS tu FROM song_tags st JOIN songs s ON s.id = st.song_id "
    "JOIN tags t ON t.id = st.tag_id WHERE s.uuid IN (%IN%)";
// songLinks reads these columns by position: song, kind, url.
constexpr std::string_view kClosureMediaOfSongs =
    "SELECT s.uuid AS su, m.kind AS k, m.url AS url FROM song_media_links m JOIN songs s ON s.id = m.song_id "
    "WHERE s.uuid IN (%IN%)";

// One queue of the closure: ids in the order they came, each once.
class ClosureQueue {
public:
    // Does not look for duplicates itself. Uniqueness comes from ClosureWork::add, which pushes an
    // id only when its insert into the matching set was the first.
    void push(const RowId& id) { _ids.push_back(id); }
    bool empty() const { return _ids.empty(); }
    // The queued ids, and the queue emptied.
    std::vector<RowId> take() { return std::exchange(_ids, {}); }

private:
    std::vector<RowId> _ids;
};

// kind -> uuids, in the order of the ids.
std::unordered_map<std::string, std::vector<std::string>> closureByKind(const std::vector<RowId>& ids) {
    std::unordered_map<std::string, std::vector<std::string>> out;
    for (const auto& id : ids) out[id.kind()].push_back(id.uuid());
    return out;
}

// Returns a reference into `grouped`, so the map must outlive its use; a kind that is absent gives
// the shared empty list, never a dangling reference.
const std::vector<std::string>& closureUuidsOf(const std::unordered_map<std::string, std::vector<std::string>>& grouped,
                                        const std::string& kind) {
    static const std::vector<std::string> none;
    auto it = grouped.find(kind);
    return it == grouped.end() ? none : it->second;
}

// The kinds whose rows hold references, and the kinds they point at, as the
// shadow records them (required and conditional references, list parents).
// Asking the shadow about any other kind finds nothing, so it is not asked.
struct ClosureReferenceKinds {
    std::set<std::string> referring;
    std::set<std::string> referenced;
};

// Worked out from the schema on the first call and kept from then on.
const ClosureReferenceKinds& closureReferenceKinds() {
    static const ClosureReferenceKinds kinds = [] {
        ClosureReferenceKinds out;
        const SyncSchema& schema = brametSyncSchema();
        for (const auto& [kind, spec] : schema.kinds()) {
            for (const auto& [field, target] : spec.requiredRefs()) {
                out.referring.insert(kind);
                out.referenced.insert(target);
            }
            for (const auto& [field, ref] : spec.conditionalRefs()) {
                out.referring.insert(kind);
                out.referenced.insert(ref.targetKind());
            }
            // Here the direction turns round: the spec belongs to the parent, but the child row
            // holds the reference, so the child kind refers and this kind is referred to.
            for (const auto& list : spec.lists()) {
                out.referring.insert(list.childKind);
                out.referenced.insert(kind);
            }
        }
        return out;
    }();
    return kinds;
}

std::vector<RowId> closureOfKinds(const std::vector<RowId>& ids, const std::set<std::string>& kinds) {
    std::vector<RowId> out;
    for (const auto& id : ids) {
        if (kinds.contains(id.kind())) out.push_back(id);
    }
    return out;
}

// The state of one closure run. An id enters `affected` once, but may be queued again if it first
// came in plainly and is later wanted fully. So add(song, plain) puts a song in upQueue, a later
// add(song, full) puts it in fullQueue too, and any further add of it does nothing.
class ClosureWork {
public:
    // A plain row brings in what it points at; a full one also brings in what depends on it.
    enum class Add { plain, full };

    void add(const RowId& id, Add how) {
        if (affected.insert(id).second) {
            upQueue.push(id);
            // Queued whichever way the setlist came in, since even a plain setlist needs all of
            // its items.
            if (id.kind() == "setlist") setlistQueue.push(id);
        }
        // Tested apart from `affected`: a row already there as plain must still get its downward
        // step when it is asked for fully.
        if (how == Add::full && _fullSeen.insert(id).second) fullQueue.push(id);
    }
    void addAll(const std::vector<RowId>& ids, Add how) {
        for (const auto& id : ids) add(id, how);
    }
    // The link rows go in fully, but their ends are only noted here, and the upward step adds them
    // plainly. That keeps a changed tag from spreading: its links and their songs join the set,
    // while the other versions and links of those songs are not pulled in through them.
    void link(const LinkEnds& links) {
        for (const auto& [link, ends] : links) {
            // The same link can be found from either end, so ends are merged into one set instead
            // of being stored twice.
            auto& known = linkEnds[link];
            known.insert(ends.begin(), ends.end());
            add(link, Add::full);
        }
    }

    RowIdSet affected;
    ClosureQueue fullQueue;
    ClosureQueue setlistQueue;
    ClosureQueue upQueue;
    // The ends as the library has them now. A link made since the last sync has no references in
    // the shadow yet, so its ends are known only from here.
    std::unordered_map<RowId, RowIdSet> linkEnds;

private:
    // Ids that have ever been in fullQueue; each is expanded downward at most once.
    RowIdSet _fullSeen;
};

}  // namespace

// One item can give two ids. The LEFT JOIN keeps an item that has no version, whose second column
// is then NULL and adds no score. Items that share a setlist repeat its id.
std::vector<RowId> SyncClosureQueries::parentsOfItems(const std::vector<std::string>& itemUuids) {
    std::vector<RowId> out;
    sync_sql::forEachSlice(_session,
                           "SELECT l.uuid AS lu, sc.uuid AS su FROM setlist_items i JOIN setlists l ON l.id = "
                           "i.setlist_id LEFT JOIN scores sc ON sc.id = i.score_id WHERE i.uuid IN (%IN%)",
                           closureUuidKeys(itemUuids), [&](const RowView& row) {
                               out.emplace_back("setlist", closureText(row, 0));
                               if (!row.isNull(1)) out.emplace_back("score", closureText(row, 1));
                           });
    return out;
}

std::vector<RowId> SyncClosureQueries::songsOfScores(const std::vector<std::string>& scoreUuids) {
    return closureIdsOf(_session,
                 "SELECT s.uuid AS u FROM scores sc JOIN songs s ON s.id = sc.song_id WHERE sc.uuid IN (%IN%)",
                 scoreUuids, "song");
}

std::vector<RowId> SyncClosureQueries::scoresOfSongs(const std::vector<std::string>& songUuids) {
    return closureIdsOf(_session,
                 "SELECT sc.uuid AS u FROM scores sc JOIN songs s ON s.id = sc.song_id WHERE s.uuid IN (%IN%)",
                 songUuids, "score");
}

std::vector<RowId> SyncClosureQueries::itemsOfSetlists(const std::vector<std::string>& setlistUuids) {
    return closureIdsOf(_session,
                 "SELECT i.uuid AS u FROM setlist_items i JOIN setlists l ON l.id = i.setlist_id WHERE l.uuid IN "
                 "(%IN%)",
                 setlistUuids, "setlist_item");
}

std::vector<RowId> SyncClosureQueries::itemsOfScores(const std::vector<std::string>& scoreUuids) {
    // No index leads from a version to its items: as a join, SQLite walks
    // every item and looks its version up. Checking each item's version id
    // against the few versions asked for gives the same rows at a fraction.
    return closureIdsOf(_session,
                 "SELECT i.uuid AS u FROM setlist_items i WHERE i.score_id IN "
                 "(SELECT sc.id FROM scores sc WHERE sc.uuid IN (%IN%))",
                 scoreUuids, "setlist_item");
}

LinkEnds SyncClosureQueries::songLinks(const std::vector<std::string>& songUuids) {
    LinkEnds out = closureSongTagLinks(_session, kClosureSongTagsOfSongs, songUuids);
    sync_sql::forEachSlice(_session, kClosureMediaOfSongs, closureUuidKeys(songUuids), [&](const RowView& row) {
        // The uuid is made from the kind's member name, as the reader makes it.
        const auto kind = scoreMediaKindFromStorage(closureText(row, 1));
        // Leaves only this row's callback; the remaining rows are still read.
        if (kind == ScoreMediaKind::localAudio) return;
        auto song = closureText(row, 0);
        RowId link("media_link", BrametSyncIds::mediaLink(song, enumName(kind), closureText(row, 2)));
        // One end only, since the url is part of the link's id and not a row of its own.
        out.emplace_back(std::move(link), std::vector<RowId>{RowId("song", std::move(song))});
    });
    return out;
}

// The same join as kClosureSongTagsOfSongs, filtered from the tag's side. Keeping the column order
// lets the same helper build the ids, so a link gets an equal id from whichever end it is found.
LinkEnds SyncClosureQueries::songTagsOfTags(const std::vector<std::string>& tagUuids) {
    return closureSongTagLinks(_session,
                        "SELECT s.uuid AS su, t.uuid AS tu FROM song_tags st JOIN songs s ON s.id = st.song_id "
                        "JOIN tags t ON t.id = st.tag_id WHERE t.uuid IN (%IN%)",
                        tagUuids);
}

LinkEnds SyncClosureQueries::setlistLinks(const std::vector<std::string>& setlistUuids) {
    return closureFolderLinks(_session,
                       "SELECT l.uuid AS lu, t.uuid AS tu FROM setlist_tag_links x JOIN setlists l ON l.id = "
                       "x.setlist_id JOIN setlist_tags t ON t.id = x.tag_id WHERE l.uuid IN (%IN%)",
                       setlistUuids);
}

LinkEnds SyncClosureQueries::setlistLinksOfTags(const std::vector<std::string>& folderUuids) {
    return closureFolderLinks(_session,
                       "SELECT l.uuid AS lu, t.uuid AS tu FROM setlist_tag_links x JOIN setlists l ON l.id = "
                       "x.setlist_id JOIN setlist_tags t ON t.id = x.tag_id WHERE t.uuid IN (%IN%)",
                       folderUuids);
}

// For a mark ("song_links", "a") the result holds ("song", "a") and that song's link rows. The
// pseudo kinds must be replaced here, because computeClosure has no step for them and would carry
// them along as if they were rows. The result is a set, so a link found in both sources is there
// once.
RowIdSet expandDirtyMarks(DatabaseSession& session, const RowIdSet& marks, ShadowReferences& shadow) {
    RowIdSet out;
    std::vector<std::string> songs;
    std::vector<std::string> setlists;
    for (const auto& mark : marks) {
        if (mark.kind() == "song_links") {
            out.insert(RowId("song", mark.uuid()));
            songs.push_back(mark.uuid());
        } else if (mark.kind() == "setlist_links") {
            out.insert(RowId("setlist", mark.uuid()));
            setlists.push_back(mark.uuid());
        } else {
            out.insert(mark);
        }
    }
    SyncClosureQueries queries(session);
    // The links there are now, and those there were when last synced: a link
    // deleted since is only in the shadow.
    auto parentsOf = [](const std::vector<std::string>& uuids, const std::string& kind) {
        std::vector<RowId> ids;
        ids.reserve(uuids.size());
        for (const auto& uuid : uuids) ids.emplace_back(kind, uuid);
        return ids;
    };
    if (!songs.empty()) {
        for (const auto& [link, ends] : queries.songLinks(songs)) out.insert(link);
        // Takes references from rows no longer alive in the shadow too, unlike the steps of
        // computeClosure.
        for (const auto& ref : shadow.refsTo(parentsOf(songs, "song"), ShadowRefsFrom::anyRow)) {
            // Other kinds of row can point at a song as well; this mark speaks only of its links,
            // so they are left out here.
            if (ref.from.kind() == "song_tag" || ref.from.kind() == "media_link") out.insert(ref.from);
        }
    }
    if (!setlists.empty()) {
        for (const auto& [link, ends] : queries.setlistLinks(setlists)) out.insert(link);
        for (const auto& ref : shadow.refsTo(parentsOf(setlists, "setlist"), ShadowRefsFrom::anyRow)) {
            if (ref.from.kind() == "setlist_tag_link") out.insert(ref.from);
        }
    }
    return out;
}

// Example: a seeded song brings in its versions fully, and these their setlist items fully. Going
// up, each item adds its setlist plainly, the setlist adds all its items plainly, and those add
// their own versions and songs plainly. It stops there, as plain rows get no downward step;
// without that difference one song could pull in most of the library.
RowIdSet computeClosure(DatabaseSession& session, const RowIdSet& seeds, ShadowReferences& shadow) {
    using Add = ClosureWork::Add;
    SyncClosureQueries queries(session);
    ClosureWork work;
    for (const auto& seed : seeds) work.add(seed, Add::full);

    // Each step can fill the other queues, so all three must be empty at once. The loop ends
    // because the sets in ClosureWork let an id into each queue at most once.
    while (!work.fullQueue.empty() || !work.setlistQueue.empty() || !work.upQueue.empty()) {
        // Down: what depends on the rows, fully.
        if (!work.fullQueue.empty()) {
            // Taken out before any add, so rows found during this step wait for the next round and
            // the list being walked does not change.
            const auto listed = work.fullQueue.take();
            const auto grouped = closureByKind(listed);
            const auto targets = closureOfKinds(listed, closureReferenceKinds().referenced);
            if (!targets.empty()) {
                // Fully, because a row that refers to a changed one depends on it and may have
                // dependents of its own.
                for (const auto& ref : shadow.refsTo(targets, ShadowRefsFrom::aliveRows)) work.add(ref.from, Add::full);
            }
            if (const auto& songs = closureUuidsOf(grouped, "song"); !songs.empty()) {
                work.addAll(queries.scoresOfSongs(songs), Add::full);
                work.link(queries.songLinks(songs));
            }
            if (const auto& scores = closureUuidsOf(grouped, "score"); !scores.empty()) {
                work.addAll(queries.itemsOfScores(scores), Add::full);
            }
            if (const auto& setlists = closureUuidsOf(grouped, "setlist"); !setlists.empty()) {
                work.addAll(queries.itemsOfSetlists(setlists), Add::full);
                work.link(queries.setlistLinks(setlists));
            }
            if (const auto& tags = closureUuidsOf(grouped, "tag"); !tags.empty()) {
                work.link(queries.songTagsOfTags(tags));
            }
            if (const auto& folders = closureUuidsOf(grouped, "setlist_tag"); !folders.empty()) {
                work.link(queries.setlistLinksOfTags(folders));
            }
        }
        // A setlist's plain row lists all of its items: every one is needed.
        if (!work.setlistQueue.empty()) {
            const auto listed = work.setlistQueue.take();
            // Finds the items the setlist had when last synced, among them those since moved away,
            // which the library query below no longer gives.
            for (const auto& ref : shadow.refsTo(listed, ShadowRefsFrom::aliveRows)) {
                // Rows of other kinds can refer to a setlist too; only an item's "setlist" field
                // means membership.
                if (ref.from.kind() == "setlist_item" && ref.field == "setlist") work.add(ref.from, Add::plain);
            }
            // The grouped map is a temporary, but it lives to the end of this statement, so the
            // reference taken from it holds while the query runs.
            work.addAll(queries.itemsOfSetlists(closureUuidsOf(closureByKind(listed), "setlist")), Add::plain);
        }
        // Up: what the rows point at, plainly.
        if (!work.upQueue.empty()) {
            const auto listed = work.upQueue.take();
            const auto grouped = closureByKind(listed);
            const auto referring = closureOfKinds(listed, closureReferenceKinds().referring);
            if (!referring.empty()) {
                // Gives the targets as of the last sync. For an item moved from setlist A to B,
                // this adds A and parentsOfItems below adds B, so both setlists are judged again.
                for (const auto& ref : shadow.refsOf(referring)) work.add(ref.to, Add::plain);
            }
            for (const auto& id : listed) {
                auto ends = work.linkEnds.find(id);
                // Not a link, or a link that came in only as a seed or through the shadow: its
                // ends, if recorded there, were added by refsOf above.
                if (ends == work.linkEnds.end()) continue;
                // add never touches linkEnds, so `ends` stays valid through the loop.
                for (const auto& end : ends->second) work.add(end, Add::plain);
            }
            if (const auto& scores = closureUuidsOf(grouped, "score"); !scores.empty()) {
                work.addAll(queries.songsOfScores(scores), Add::plain);
            }
            if (const auto& items = closureUuidsOf(grouped, "setlist_item"); !items.empty()) {
                work.addAll(queries.parentsOfItems(items), Add::plain);
            }
        }
    }
    // A member is not moved on return by itself; without std::move the whole set would be copied.
    return std::move(work.affected);
}

// The adapter holds only references to the session and the store, and lives just for this call.
RowIdSet expandDirtyMarks(DatabaseSession& session, const RowIdSet& marks, const SyncShadowStore& shadow) {
    ShadowStoreReferences refs(session, shadow);
    return expandDirtyMarks(session, marks, refs);
}

RowIdSet computeClosure(DatabaseSession& session, const RowIdSet& seeds, const SyncShadowStore& shadow) {
    ShadowStoreReferences refs(session, shadow);
    return computeClosure(session, seeds, refs);
}

// Only reads: the marks stay in sync_dirty, and clearing them is up to the caller.
RowIdSet readDirtyMarks(DatabaseSession& session) {
    RowIdSet marks;
    session.forEachRow("SELECT entity, uuid FROM sync_dirty", {},
                       [&](const RowView& row) { marks.insert(RowId(closureText(row, 0), closureText(row, 1))); });
    return marks;
}

}  // namespace bramet
