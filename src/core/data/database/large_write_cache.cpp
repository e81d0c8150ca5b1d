#include "core/data/database/large_write_cache.hpp"

#include <string>
#include <variant>

namespace bramet {

LargeWriteCache::LargeWriteCache(DatabaseSession& session, std::size_t rows) : _session(session) {
    if (rows < kMinimumRows) return;
    const auto current = session.select("PRAGMA cache_size");
    if (current.empty()) return;
    const auto* value = std::get_if<std::int64_t>(&current.front().at(std::size_t{0}));
    if (!value) return;
    // Negative: KiB; positive: pages (of 4 KiB here).
    const std::int64_t kib = *value < 0 ? -*value : *value * 4;
    if (kib >= kKibibytes) return;
    _previous = *value;
    session.execute("PRAGMA cache_size = " + std::to_string(-kKibibytes));
}

LargeWriteCache::~LargeWriteCache() {
    if (!_previous) return;
    try {
        _session.execute("PRAGMA cache_size = " + std::to_string(*_previous));
    } catch (const std::exception&) {
        // The larger cache stays until the connection closes: slower never,
        // only more memory.
    }
}

}  // namespace bramet
