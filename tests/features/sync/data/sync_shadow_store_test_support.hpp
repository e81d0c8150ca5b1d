/*
 * Builds stamps, rows, content heads and row maps from short literals, with defaults that already
 * stand in a sensible order: fields are stamped 1, heads 2 and a deletion 9. A test passes a
 * larger ms when it needs a later edit of the same row.
 */
#pragma once

// Rows, states and a library file for the shadow store's tests.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/data/database_test_support.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet::shadowtest {

inline constexpr std::int64_t kStart = 1'700'000'000'000;

// Counts from a fixed base, so stampAt(4) is 1'700'000'000'004. The middle part stays 0, which
// leaves the time and the node as the only differences between two stamps.
inline Hlc stampAt(std::int64_t ms, const std::string& node = "dev-a") { return Hlc(kStart + ms, 0, node); }

// A row whose fields are all stamped at `ms`.
inline SyncRowPtr rowOf(std::vector<std::pair<std::string, JsonValue>> fields, std::vector<ContentHead> heads = {},
                        std::int64_t ms = 1) {
    std::vector<SyncRow::Field> regs;
    for (auto& [name, value] : fields) regs.emplace_back(name, Reg(std::move(value), stampAt(ms)));
    return std::make_shared<const SyncRow>(std::move(regs), std::move(heads));
}

// The same row deleted after its last edit.
inline SyncRowPtr deletedRowOf(std::vector<std::pair<std::string, JsonValue>> fields,
                               std::vector<ContentHead> heads = {}) {
    fields.emplace_back("deleted", JsonValue(true));
    std::vector<SyncRow::Field> regs;
    for (auto& [name, value] : fields) {
        // The deletion is stamped 9 and the other fields 1, so it is later than each edit in the
        // row.
        regs.emplace_back(name, Reg(std::move(value), stampAt(name == "deleted" ? 9 : 1)));
    }
    return std::make_shared<const SyncRow>(std::move(regs), std::move(heads));
}

inline ContentHead headOf(const std::string& content, std::int64_t ms = 2, const std::string& rev = "r1") {
    return ContentHead(rev, content, {}, stampAt(ms));
}

inline std::string keyOf(const std::string& bytes) { return contentHash(bytes); }

inline SyncRowMap rowMapOf(std::vector<std::pair<RowId, SyncRowPtr>> rows) {
    SyncRowMap map;
    // If an id is given twice, the later row replaces the earlier one.
    for (auto& [id, row] : rows) map.insertOrAssign(std::move(id), std::move(row));
    return map;
}

}  // namespace bramet::shadowtest
