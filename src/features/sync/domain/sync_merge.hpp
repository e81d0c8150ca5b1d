#pragma once

// The merge of sync states and what a row shows. Fields merge as
// last-writer-wins registers by stamp; content merges as a set of revisions
// in which a revision disappears once another names it as an ancestor or
// conflict promotion absorbed it. No common ancestor or history is needed,
// and every device picks alike. Pure; any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/sync/domain/sync_state.hpp"

namespace bramet {

// First's rows in first's order (merged with second's row of the same id),
// then the rows only second has, in second's order.
SyncState mergeStates(const SyncState& first, const SyncState& second);

// One row of each side; the result shares a side's row when it equals it.
SyncRowPtr mergeRows(const SyncRowPtr& first, const SyncRowPtr& second);

// The greater stamp wins; equal stamps with equal values keep a; equal stamps
// with different values keep the greater canonical JSON text.
const Reg& mergeRegs(const Reg& a, const Reg& b);

// The heads of both sides collected by rev (the same rev joined: greater
// content text, united ancestors, greater stamp), without the absorbed revs
// and those another collected head lists as an ancestor.
std::vector<ContentHead> mergeHeadSets(const std::vector<ContentHead>& first, const std::vector<ContentHead>& second,
                                       const std::vector<std::string>& absorbed);

// The head with the greatest stamp (ties: the greater rev), or nullptr.
const ContentHead* primaryHead(const SyncRow& row);

// Alive unless "deleted" holds exactly true and no other register and no head
// is stamped after it.
bool isAlive(const SyncRow& row);

// The heads other than the primary one, newest first (equal stamps: greater rev first).
std::vector<ContentHead> conflictingHeads(const SyncRow& row);

}  // namespace bramet
