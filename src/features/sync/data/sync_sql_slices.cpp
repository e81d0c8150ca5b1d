/*
 * Runs one SQL statement over a key list of any length. forEachSlice cuts the list into runs, has
 * withInList fit the marker to the run's length, and hands text and values to the session, which
 * calls onRow.
 */
#include "features/sync/data/sync_sql_slices.hpp"

#include <algorithm>

#include "core/data/database/sql_lists.hpp"

namespace bramet::sync_sql {

std::string withInList(std::string_view sql, std::size_t count) {
    constexpr std::string_view kMarker = "%IN%";
    const auto at = sql.find(kMarker);
    if (at == std::string_view::npos) return std::string(sql);
    std::string out;
    out.reserve(sql.size() + count * 3);
    out.append(sql.substr(0, at));
    out.append(sql::placeholders(count));
    out.append(sql.substr(at + kMarker.size()));
    return out;
}

void forEachSlice(DatabaseSession& session, std::string_view sql, const std::vector<SqlValue>& keys,
                  const std::function<void(const RowView&)>& onRow, const std::vector<SqlValue>& leading,
                  std::size_t sliceSize) {
    std::vector<SqlValue> args;
    std::string text;
    std::size_t textCount = 0;
    // sliceSize must be at least 1, since start advances by it.
    for (std::size_t start = 0; start < keys.size(); start += sliceSize) {
        const std::size_t end = std::min(keys.size(), start + sliceSize);
        // With 1200 keys and slices of 500 the runs are 500, 500 and 200, so the text is built
        // twice: at start 0 and at start 1000.
        if (text.empty() || textCount != end - start) {
            textCount = end - start;
            text = withInList(sql, textCount);
        }
        // Values bind by position: placeholders for `leading` must stand before the marker in
        // `sql`.
        args.assign(leading.begin(), leading.end());
        args.insert(args.end(), keys.begin() + static_cast<std::ptrdiff_t>(start),
                    keys.begin() + static_cast<std::ptrdiff_t>(end));
        session.forEachRow(text, args, onRow);
    }
}

}  // namespace bramet::sync_sql
