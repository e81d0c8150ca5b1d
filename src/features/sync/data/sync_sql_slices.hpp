#pragma once

// Statements over long key lists for the sync reads: the first "%IN%" of a
// statement becomes one "?" per key of a slice of at most 500, the keys are
// bound (never spliced), and the statement runs once per slice. Each slice
// size gives one statement text, which the session keeps prepared, so a
// long list reuses two prepared statements at most. Database worker only.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/data/database/row_view.hpp"
#include "core/data/database/sql_value.hpp"

namespace bramet::sync_sql {

inline constexpr std::size_t kSliceSize = 500;

// `sql` with its first "%IN%" replaced by `count` placeholders.
std::string withInList(std::string_view sql, std::size_t count);

// Runs `sql` for each consecutive slice of `keys` (at most `sliceSize`),
// binding `leading` first and then the slice; rows come in slice order. No
// keys, no statement.
void forEachSlice(DatabaseSession& session, std::string_view sql, const std::vector<SqlValue>& keys,
                  const std::function<void(const RowView&)>& onRow, const std::vector<SqlValue>& leading = {},
                  std::size_t sliceSize = kSliceSize);

}  // namespace bramet::sync_sql
