/*
 * Splits score rows with several concurrent heads into one row per differing content, and deletes
 * copies that their source has caught up with. promoteConflicts repeats promotionPass on its own
 * copy of the row map until a pass finds no candidates, then asks resolvedCopies what to delete.
 * The conflictOf field written by conflictCopy is the link that resolvedCopies follows back to the
 * source. Deletions go through SyncStateEditor, which is given the clock.
 */
#include "features/sync/domain/conflict_promotion.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/utils/name_based_uuid.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_state_editor.hpp"

namespace bramet {

namespace {

// The kinds whose concurrent revisions become rows of their own.
bool isPromoted(const RowId& id) { return id.kind() == "score"; }

// Heads with equal content count as well: such a row gets no copy but is still reduced to one
// head. Deleted rows keep their heads as they are.
bool isCandidate(const RowId& id, const SyncRow& row) {
    return isPromoted(id) && row.heads().size() >= 2 && isAlive(row);
}

SyncRow conflictCopy(const SyncRow& source, const RowId& sourceId, const ContentHead& promoted) {
    std::vector<SyncRow::Field> fields;
    fields.reserve(source.fields().size() + 2);
    for (const auto& [name, reg] : source.fields()) {
        if (name != "deleted") fields.emplace_back(name, reg);
    }
    SyncRow copy(std::move(fields), {promoted});
    // A copy of a copy names its own source: these replace the inherited ones in place.
    copy = copy.withField("conflictOf", Reg(JsonValue(sourceId.uuid()), promoted.hlc()));
    return copy.withField("conflictNode", Reg(JsonValue(promoted.hlc().node()), promoted.hlc()));
}

void addAbsorbed(std::vector<std::string>& absorbed, std::unordered_set<std::string>& seen, const std::string& rev) {
    if (seen.insert(rev).second) absorbed.push_back(rev);
}

// One pass over the candidates found at its start; copies made here are
// looked at in the next pass. False when there were no candidates.
bool promotionPass(SyncRowMap& rows) {
    std::vector<RowId> candidates;
    for (const auto& [id, row] : rows) {
        if (isCandidate(id, *row)) candidates.push_back(id);
    }
    if (candidates.empty()) return false;
    // One candidate's copy can be another candidate, so the order matters; sorting makes it
    // independent of the map's own order.
    std::sort(candidates.begin(), candidates.end());
    for (const RowId& id : candidates) {
        // Holding the shared pointer keeps the old row readable while the map is changed below,
        // and the row is looked up again before it is replaced.
        const SyncRowPtr current = *rows.find(id);
        // An earlier candidate of this pass may have changed it.
        if (!isCandidate(id, *current)) continue;
        const ContentHead primary = *primaryHead(*current);
        std::vector<std::string> absorbed = current->absorbed();
        std::unordered_set<std::string> seen(absorbed.begin(), absorbed.end());
        for (const ContentHead& head : conflictingHeads(*current)) {
            if (head.content() != primary.content()) {
                // The id depends on the source and the node, not on the revision, so a later
                // conflict from the same node lands in the copy that exists already.
                const RowId copyId(id.kind(), conflictRowUuid(id.uuid(), head.hlc().node()));
                if (SyncRowPtr* existing = rows.find(copyId)) {
                    // Fields and absorbed stay: a copy that was deleted stays deleted.
                    const SyncRow& copy = **existing;
                    *existing = std::make_shared<const SyncRow>(
                        copy.withHeads(mergeHeadSets(copy.heads(), {head}, copy.absorbed())));
                } else {
                    rows.insertOrAssign(copyId, std::make_shared<const SyncRow>(conflictCopy(*current, id, head)));
                }
            }
            // With primary A and another head B that descends from B0, the copy takes B, the row
            // keeps A, and both B and B0 are added to its absorbed list. This happens for equal
            // contents too.
            addAbsorbed(absorbed, seen, head.rev());
            for (const std::string& rev : head.ancestors()) addAbsorbed(absorbed, seen, rev);
        }
        *rows.find(id) = std::make_shared<const SyncRow>(current->fields(), std::vector<ContentHead>{primary},
                                                          std::move(absorbed));
    }
    return true;
}

// Copies whose single revision the source's primary head descends from.
std::vector<RowId> resolvedCopies(const SyncRowMap& rows) {
    std::vector<RowId> resolved;
    for (const auto& [id, row] : rows) {
        // A copy with several heads still holds a conflict of its own and is not judged here.
        if (!isPromoted(id) || row->heads().size() != 1) continue;
        const Reg* of = row->field("conflictOf");
        if (of == nullptr || !of->value().isString() || !isAlive(*row)) continue;
        const SyncRowPtr* source = rows.find(RowId(id.kind(), std::string(of->value().asString())));
        if (source == nullptr) continue;
        const ContentHead* primary = primaryHead(**source);
        // Descent decides, not content: a source that merely has the same text does not resolve
        // its copy.
        if (primary != nullptr && primary->hasAncestor(row->heads().front().rev())) resolved.push_back(id);
    }
    // Sorted so that the deletions, and the clock stamps they take, follow the ids and not the
    // map.
    std::sort(resolved.begin(), resolved.end());
    return resolved;
}

}  // namespace

std::string conflictRowUuid(std::string_view sourceUuid, std::string_view node) {
    std::string name;
    name.reserve(sourceUuid.size() + 1 + node.size());
    name.append(sourceUuid).append(":").append(node);
    return nameBasedUuid(kConflictCopyNamespace, name);
}

SyncState promoteConflicts(const SyncState& state, HlcClock& clock) {
    // Most states hold no conflict: hand them back without copying the rows.
    const bool anyCandidate = std::any_of(state.rows().begin(), state.rows().end(),
                                          [](const SyncState::Entry& e) { return isCandidate(e.first, *e.second); });
    if (!anyCandidate) {
        // A copy made earlier can be resolved by a merge that brings no new conflict, so this is
        // checked without candidates too.
        const std::vector<RowId> resolved = resolvedCopies(state.rowMap());
        if (resolved.empty()) return state;
        SyncStateEditor editor(state, clock);
        for (const RowId& id : resolved) editor.deleteRow(id);
        return editor.build();
    }
    SyncRowMap rows = state.rowMap();
    bool changed = false;
    // If promoting a row gives its copy a second head, pass 1 handles the row, pass 2 the copy,
    // and pass 3 finds nothing and ends the loop.
    for (int pass = 0; pass < kMaxPromotionPasses; ++pass) {
        if (!promotionPass(rows)) break;
        changed = true;
    }
    // This has to follow the passes, since they settle which heads the sources and copies have.
    const std::vector<RowId> resolved = resolvedCopies(rows);
    if (resolved.empty()) return changed ? SyncState(std::move(rows)) : state;
    SyncStateEditor editor(SyncState(std::move(rows)), clock);
    for (const RowId& id : resolved) editor.deleteRow(id);
    return editor.build();
}

}  // namespace bramet
