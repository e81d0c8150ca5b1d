#pragma once

// Id lists bound into IN (...) statements. SQLite caps the variables of one
// statement, so long lists go slice by slice. Any thread.

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/data/database/sql_value.hpp"

namespace bramet::sql {

// Ids bound into one IN list at most; longer lists go slice by slice.
inline constexpr std::size_t kIdChunk = 500;

// Runs fn(slice) for each consecutive slice of at most kIdChunk ids or
// uuids, in order.
template <typename T, typename Fn>
void forEachChunk(const std::vector<T>& ids, Fn&& fn) {
    for (std::size_t start = 0; start < ids.size(); start += kIdChunk) {
        std::size_t end = std::min(ids.size(), start + kIdChunk);
        std::vector<T> slice(ids.begin() + static_cast<std::ptrdiff_t>(start),
                             ids.begin() + static_cast<std::ptrdiff_t>(end));
        fn(slice);
    }
}

// The first occurrence of each value, in order.
template <typename T>
std::vector<T> withoutDuplicates(const std::vector<T>& values) {
    std::vector<T> out;
    std::unordered_set<T> seen;
    for (const auto& value : values) {
        if (seen.insert(value).second) out.push_back(value);
    }
    return out;
}

// "?, ?, ?" for n values, and the ids as arguments.
std::string placeholders(std::size_t count);
template <typename T>
std::vector<SqlValue> idArgs(const std::vector<T>& ids) {
    return std::vector<SqlValue>(ids.begin(), ids.end());
}

}  // namespace bramet::sql
