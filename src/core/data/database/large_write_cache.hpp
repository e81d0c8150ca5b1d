#pragma once

// While a write of many rows runs, the connection keeps up to 64 MiB of
// pages: with its usual small cache SQLite spills the dirty pages of a large
// transaction into the log and reads them back, several times over, so the
// write grows worse than linearly with its size. The cache size is restored
// when the guard goes. Worker thread only, like the session.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/data/database/database_session.hpp"

namespace bramet {

class LargeWriteCache {
public:
    static constexpr std::int64_t kKibibytes = 64 * 1024;
    // Below this many rows the usual cache holds the write.
    static constexpr std::size_t kMinimumRows = 1000;

    LargeWriteCache(DatabaseSession& session, std::size_t rows);
    ~LargeWriteCache();
    LargeWriteCache(const LargeWriteCache&) = delete;
    LargeWriteCache& operator=(const LargeWriteCache&) = delete;

private:
    DatabaseSession& _session;
    std::optional<std::int64_t> _previous;
};

}  // namespace bramet
