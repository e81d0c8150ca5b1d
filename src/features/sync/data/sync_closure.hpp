#pragma once

// From the change marks the triggers leave in sync_dirty to the rows the
// fast path of the local cycle must stamp: every row whose plain row may
// have changed, and every row needed to judge those (the rows they point
// at, the links that join them, all items of a setlist). The set is grown
// from two sources at once: the references stored beside the shadow, which
// tell how the rows were when last synced (a link deleted since is found
// there), and the library tables, which tell how they are now. It is a
// candidate set: the cycle checks what stamping it gives and falls back to
// a full pass when that does not hold.
//
// Database worker only, inside the caller's transaction.

#include <string>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/row_id.hpp"
#include "features/sync/domain/visible_rows.hpp"

namespace bramet {

// The references stored beside the shadow, as the closure asks for them
// (ShadowStoreReferences: those of the shadow store).
class ShadowReferences {
public:
    virtual ~ShadowReferences() = default;
    // The references pointing at one of `targets`; `aliveRows`: only those
    // whose referring row is alive in the shadow.
    virtual std::vector<ShadowRef> refsTo(const std::vector<RowId>& targets, ShadowRefsFrom from) = 0;
    // The references that one of `rows` makes, alive or not.
    virtual std::vector<ShadowRef> refsOf(const std::vector<RowId>& rows) = 0;
};

// The shadow store's references on the caller's session.
class ShadowStoreReferences final : public ShadowReferences {
public:
    ShadowStoreReferences(DatabaseSession& session, const SyncShadowStore& shadow)
        : _session(session), _shadow(shadow) {}
    std::vector<ShadowRef> refsTo(const std::vector<RowId>& targets, ShadowRefsFrom from) override {
        return _shadow.refsTo(_session, targets, from);
    }
    std::vector<ShadowRef> refsOf(const std::vector<RowId>& rows) override { return _shadow.refsOf(_session, rows); }

private:
    DatabaseSession& _session;
    const SyncShadowStore& _shadow;
};

// Marks are (entity, uuid) pairs as the triggers write them. A "song_links"
// mark stands for the song whose tag or media links changed, a
// "setlist_links" mark for the setlist whose folder links changed; both
// grow into the song or setlist and its link rows, those of the library
// now and those of the shadow (alive or not). Any other mark is its row.
RowIdSet expandDirtyMarks(DatabaseSession& session, const RowIdSet& marks, ShadowReferences& shadow);
RowIdSet expandDirtyMarks(DatabaseSession& session, const RowIdSet& marks, const SyncShadowStore& shadow);

// Every seed, and everything the seeds reach: a row pulls in fully what
// depends on it (rows that reference it in the shadow, a song's versions and
// links, a version's setlist items, a setlist's items and folder links, a
// tag's or folder's links) and, plainly, what it points at; a setlist pulls
// in all its items. Deleted library rows take part like live ones.
RowIdSet computeClosure(DatabaseSession& session, const RowIdSet& seeds, ShadowReferences& shadow);
RowIdSet computeClosure(DatabaseSession& session, const RowIdSet& seeds, const SyncShadowStore& shadow);

// The marks the triggers have written, as row ids (entity, uuid).
RowIdSet readDirtyMarks(DatabaseSession& session);

// The library queries of the closure. Each takes uuids (any number, sent
// 500 to a statement) and gives row ids, or link row ids with their ends.
// Deleted rows are not filtered out; media links to local audio never sync
// and never appear.
class SyncClosureQueries {
public:
    using LinkEnds = std::vector<std::pair<RowId, std::vector<RowId>>>;

    explicit SyncClosureQueries(DatabaseSession& session) : _session(session) {}

    // The setlist of each item, and its version when it has one.
    std::vector<RowId> parentsOfItems(const std::vector<std::string>& itemUuids);
    std::vector<RowId> songsOfScores(const std::vector<std::string>& scoreUuids);
    std::vector<RowId> scoresOfSongs(const std::vector<std::string>& songUuids);
    std::vector<RowId> itemsOfSetlists(const std::vector<std::string>& setlistUuids);
    std::vector<RowId> itemsOfScores(const std::vector<std::string>& scoreUuids);
    // song_tag links to (song, tag), media links to (song).
    LinkEnds songLinks(const std::vector<std::string>& songUuids);
    LinkEnds songTagsOfTags(const std::vector<std::string>& tagUuids);
    // setlist_tag_link links to (setlist, folder).
    LinkEnds setlistLinks(const std::vector<std::string>& setlistUuids);
    LinkEnds setlistLinksOfTags(const std::vector<std::string>& folderUuids);

private:
    DatabaseSession& _session;
};

}  // namespace bramet
