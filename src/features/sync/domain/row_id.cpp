/*
 * Builds ids around one shared, immutable block of kind, uuid and hash. The hash is worked out
 * once, at construction, and always through kindHash and hashOf, so a lookup from bare texts with
 * those two gets the same number as a built id.
 */
#include "features/sync/domain/row_id.hpp"

#include <functional>
#include <utility>

#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

std::size_t rowIdHash(const std::string& kind, const std::string& uuid) {
    return RowId::hashOf(RowId::kindHash(kind), uuid);
}

}  // namespace

std::size_t RowId::kindHash(std::string_view kind) { return std::hash<std::string_view>{}(kind); }

std::size_t RowId::hashOf(std::size_t kindHash, std::string_view uuid) {
    return kindHash ^ (std::hash<std::string_view>{}(uuid) + 0x9e3779b97f4a7c15ULL + (kindHash << 6) + (kindHash >> 2));
}

RowId::RowId() {
    // Default ids share this one block, so making them allocates nothing after the first.
    static const auto empty = std::make_shared<const Data>(Data{"", "", rowIdHash("", "")});
    _data = empty;
}

RowId::RowId(std::string kind, std::string uuid) {
    // Taken before the moves below empty both texts.
    const std::size_t h = rowIdHash(kind, uuid);
    _data = std::make_shared<const Data>(Data{std::move(kind), std::move(uuid), h});
}

int RowId::compareTo(const RowId& other) const {
    if (_data == other._data) return 0;
    const int byKind = synctext::compareUtf16(kind(), other.kind());
    return byKind != 0 ? byKind : synctext::compareUtf16(uuid(), other.uuid());
}

std::string RowId::toString() const { return "RowId(" + kind() + ", " + uuid() + ")"; }

}  // namespace bramet
