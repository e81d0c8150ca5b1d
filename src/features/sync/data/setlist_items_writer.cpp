/*
 * Brings the items of each setlist in a snapshot write to the target's content and order. It first
 * settles the wanted order, then inserts or updates items, deletes those the target lacks, and
 * renumbers a setlist if its stored order disagrees. Setlists affected on the way are collected
 * and get a new update time at the end. The setlist and score ids in the shared write must already
 * be filled in, since items refer to both by row id.
 */
#include "features/sync/data/setlist_items_writer.hpp"

#include <algorithm>
#include <unordered_set>

#include "features/sync/data/snapshot_write.hpp"

namespace bramet {

namespace sv = snapshotvalues;

namespace {

// An item at its final place: its index in the vector is the wanted position, while sortOrder is
// what the table holds at that moment.
struct PlacedItem {
    const TargetRow* target;
    std::int64_t id = 0;
    std::int64_t sortOrder = 0;
};

// Each setlist's target items: first those its "items" list names (once,
// at their first place), then the others in uuid order.
UuidMap<std::vector<const TargetRow*>> finalItemOrders(const SnapshotWrite& write) {
    // Every item row must carry its setlist's uuid as a string, as the field is read directly. The
    // pointers kept here and in the result refer to the write's rows, which must stay in place
    // while the orders are in use.
    UuidMap<std::vector<const TargetRow*>> bySetlist;
    for (const auto& item : write.itemRows()) {
        bySetlist[std::string(item.row->field("setlist")->asString())].push_back(&item);
    }
    UuidMap<std::vector<const TargetRow*>> out;
    for (const auto& setlist : write.itemSetlists()) {
        auto items = bySetlist.find(setlist.id->uuid());
        if (items == bySetlist.end()) continue;
        UuidMap<const TargetRow*> ofThisSetlist;
        for (const auto* item : items->second) ofThisSetlist.emplace(item->id->uuid(), item);
        std::vector<const TargetRow*> order;
        std::unordered_set<const TargetRow*> placed;
        // With items a, b and c and the list c, a, c, x, the result is c, a, b: the second c is
        // already placed, x is not an item of this setlist, and b follows because the list does
        // not name it.
        for (const auto& uuid : sv::items(setlist.row->field("items"))) {
            auto found = ofThisSetlist.find(uuid);
            if (found != ofThisSetlist.end() && placed.insert(found->second).second) order.push_back(found->second);
        }
        for (const auto* item : items->second) {
            if (placed.insert(item).second) order.push_back(item);
        }
        out.emplace(setlist.id->uuid(), std::move(order));
    }
    return out;
}

}  // namespace

void SetlistItemsWriter::writeItems(SnapshotWrite& write) {
    const auto& table = write.database.setlistItemsTable();
    const auto orders = finalItemOrders(write);
    std::unordered_set<std::int64_t> touched;
    UuidMap<std::vector<PlacedItem>> placedBySetlist;
    for (const auto& setlist : write.itemSetlists()) {
        auto order = orders.find(setlist.id->uuid());
        // A setlist without target items has no order. Its stored items are still handled by the
        // deletion loop below.
        if (order == orders.end()) continue;
        const std::int64_t setlistId = write.idOf(write.setlistIds, "setlists", setlist.id->uuid());
        auto& placed = placedBySetlist[setlist.id->uuid()];
        for (std::size_t i = 0; i < order->second.size(); ++i) {
            const TargetRow& item = *order->second[i];
            const RowId& id = *item.id;
            const PlainRow& row = *item.row;
            auto local = write.rawItems.find(id.uuid());
            const bool exists = local != write.rawItems.end();
            // A stored item that the current snapshot does not show, such as one whose version is
            // not live, has no current fields to compare with, so it is rewritten and not diffed.
            const auto mode = !exists                  ? SnapshotWriteMode::insert
                              : !write.cur.contains(id) ? SnapshotWriteMode::rewrite
                                                        : SnapshotWriteMode::diff;
            if (exists && !write.rowDiffers(id, mode, row)) {
                // Unchanged items are placed as well, since the order check below needs the whole
                // setlist.
                placed.push_back({&item, local->second.id, local->second.sortOrder});
                continue;
            }
            auto changed = [&](std::string_view field) { return write.fieldChanged(id, mode, row, field); };
            SetlistItemsTableCompanion c;
            if (changed("setlist")) c.setlistId = setlistId;
            if (changed("score")) {
                auto score = sv::text(row.field("score"));
                // A null score is written as null.
                c.scoreId = score ? std::optional<std::int64_t>(write.idOf(write.scoreIds, "scores", *score)) : std::nullopt;
            }
            if (changed("transposition")) c.transposition = sv::integer(row.field("transposition"));
            if (changed("capo")) c.capo = sv::integer(row.field("capo"));
            if (changed("bpm")) c.bpm = sv::integer(row.field("bpm"));
            if (changed("notes")) c.notes = sv::text(row.field("notes"));
            if (changed("preferredAccidentals")) c.preferredAccidentals = sv::text(row.field("preferredAccidentals"));
            if (changed("kind")) c.kind = sv::text(row.field("kind")).value_or("song");
            if (changed("label")) c.label = sv::text(row.field("label"));
            if (changed("durationSec")) c.durationSec = sv::integer(row.field("durationSec"));
            if (!exists) {
                c.uuid = id.uuid();
                // A new item takes its final position at once, even if a stored item still has the
                // same number; the renumbering below settles such ties.
                c.sortOrder = static_cast<std::int64_t>(i);
                const std::int64_t newId = write.session.insert(table, c);
                placed.push_back({&item, newId, static_cast<std::int64_t>(i)});
                ++write.added;
            } else {
                write.session.update(table, c, "id = ?", {local->second.id});
                // The update leaves sort_order alone, so the old number is carried along for the
                // order check.
                placed.push_back({&item, local->second.id, local->second.sortOrder});
                ++write.changed;
            }
            touched.insert(setlistId);
        }
    }
    // A write of the differing rows loaded the items of the setlists it
    // weighs, with their versions' uuids.
    const bool differingOnly = write.differingRowsOnly();
    std::unordered_set<std::int64_t> setlistsOfWrite, versionsOfWrite;
    // For a write of the differing rows, versionsOfWrite stays empty: the test below then asks the
    // target about the version's uuid instead of looking up its row id.
    if (differingOnly) {
        for (const auto& setlist : write.itemSetlists()) {
            setlistsOfWrite.insert(write.idOf(write.setlistIds, "setlists", setlist.id->uuid()));
        }
    } else {
        for (const auto& [uuid, id] : write.setlistIds) setlistsOfWrite.insert(id);
        for (const auto& [uuid, id] : write.scoreIds) versionsOfWrite.insert(id);
    }
    for (const auto& [uuid, local] : write.rawItems) {
        if (write.targetHolds("setlist_item", uuid)) continue;
        // Items of a setlist outside this write are left alone, because their absence from the
        // target does not mean they were removed.
        if (!setlistsOfWrite.contains(local.setlistId)) continue;
        // `cur` never shows an item whose version is not live, so such an
        // item does not sync: it stays for the day its version comes back.
        if (local.scoreId && !(differingOnly ? write.targetHolds("score", local.scoreUuid)
                                             : versionsOfWrite.contains(*local.scoreId))) {
            continue;
        }
        // Items are deleted outright, unlike setlists and folders, which are soft deleted.
        write.session.execute("DELETE FROM setlist_items WHERE id = ?", {local.id});
        ++write.removed;
        touched.insert(local.setlistId);
    }
    for (const auto& setlist : write.itemSetlists()) {
        auto found = placedBySetlist.find(setlist.id->uuid());
        if (found == placedBySetlist.end()) continue;
        const auto& placed = found->second;
        std::vector<std::size_t> stored(placed.size());
        for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = i;
        // Sorts the positions by stored number, then by row id. If A has 0, B has 1 and a new item
        // with a higher id goes between them with 1, the stored order is A, B, new, so positions
        // read 0, 2, 1 and the setlist is renumbered.
        std::stable_sort(stored.begin(), stored.end(), [&](std::size_t a, std::size_t b) {
            if (placed[a].sortOrder != placed[b].sortOrder) return placed[a].sortOrder < placed[b].sortOrder;
            return placed[a].id < placed[b].id;
        });
        bool inOrder = true;
        for (std::size_t i = 0; i < stored.size() && inOrder; ++i) inOrder = stored[i] == i;
        // Gaps do no harm: stored numbers 3, 7, 9 already give the right order, so nothing is
        // written and the setlist is not marked as updated.
        if (inOrder) continue;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            // In the example above this writes a single row, B going from 1 to 2.
            if (placed[i].sortOrder == static_cast<std::int64_t>(i)) continue;
            write.session.execute("UPDATE setlist_items SET sort_order = ? WHERE id = ?",
                                  {static_cast<std::int64_t>(i), placed[i].id});
        }
        touched.insert(write.idOf(write.setlistIds, "setlists", setlist.id->uuid()));
    }
    // The set holds each setlist once, so it gets one update however many of its items changed.
    for (const std::int64_t setlistId : touched) {
        SetlistsTableCompanion c;
        c.updatedAt = write.writeTime;
        write.session.update(write.database.setlistsTable(), c, "id = ?", {setlistId});
    }
}

}  // namespace bramet
