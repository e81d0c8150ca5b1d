#pragma once

// The triggers that mark changed library rows in sync_dirty for the sync
// engine: per watched table one after-insert, one after-delete and one
// after-update-of-watched-columns trigger. Silent while sync_trigger_mute
// holds its row. Any thread (texts only).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

struct SyncTriggerSpec {
    std::string_view table;
    std::string_view entity;
    // A parent uuid source: the mark names the uuid of the parent row whose
    // id the changed row's parentColumn holds; none: the row's own uuid.
    std::optional<std::string_view> parentTable;
    std::optional<std::string_view> parentColumn;
    bool softDeletion;
    std::vector<std::string_view> watchedColumns;
};

// The eleven specifications, in statement order.
const std::vector<SyncTriggerSpec>& syncTriggerSpecs();

// The 33 statements: for each table its insert, delete and update trigger.
std::vector<std::string> syncChangeTriggerStatements();

// Runs the 33 statements in order through `runStatement`; the first failure
// stops it and propagates.
void createSyncChangeTriggers(const std::function<void(const std::string&)>& runStatement);

}  // namespace bramet
