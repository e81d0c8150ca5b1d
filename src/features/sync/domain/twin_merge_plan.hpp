#pragma once

// Duplicates met when a device merges a twin device's state for the first
// time: both built their libraries on their own, so the same tag, the same
// song with the same versions or the same setlist exists twice, once
// created on each. `planTwinMerge` pairs rows created on this device with
// rows created on a twin device that are the same thing by their natural
// keys, and plans to fold each pair into one row. The winner depends on the
// two uuids alone (the smaller; the default collection always wins), so two
// devices that pair the same rows fold them alike. A song is folded only
// with all its versions, each paired with a twin version of the same
// content. Pure; any thread.

#include <set>
#include <string>
#include <string_view>

#include "features/sync/domain/join_plan.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

// The device that created each row: the node of the oldest stamp the row
// still holds (registers, "deleted" included, and content heads).
using RowOrigins = RowIdMap<HlcNode>;
RowOrigins rowOrigins(const SyncState& state);

class TwinMergePlan {
public:
    // The same on every device.
    static constexpr std::string_view kDefaultCollectionUuid = "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21";
    static const std::vector<std::string_view>& kindOrder();

    TwinMergePlan() = default;
    // Kinds whose map is empty are dropped.
    explicit TwinMergePlan(std::vector<std::pair<std::string, UuidRenames>> merges);
    // The shared plan without merges.
    static const TwinMergePlan& empty();

    // Loser uuid -> winner uuid for a kind; empty when it has none.
    const UuidRenames& mergesOf(std::string_view kind) const { return _merges.of(kind); }
    std::vector<std::string> kinds() const { return _merges.kinds(); }
    bool isEmpty() const { return _merges.isEmpty(); }
    JoinSummary summary() const;

    // The same kinds with equal maps, however they were built.
    friend bool operator==(const TwinMergePlan& a, const TwinMergePlan& b) { return a._merges == b._merges; }
    std::size_t hash() const { return _merges.hash(); }
    // "TwinMergePlan(JoinSummary(…))"
    std::string toString() const;

private:
    KindUuidMaps _merges;
};

// `view`: the plain view of the merged state; `origins`: from rowOrigins of
// that state. The empty plan when `twinNodes` holds no device but
// `selfNode`. Rows without an origin or a key, or created by a device that
// is neither, are never paired. Never fails.
TwinMergePlan planTwinMerge(const LibrarySnapshot& view, const std::set<std::string>& twinNodes,
                            const std::string& selfNode, const RowOrigins& origins);

}  // namespace bramet

template <>
struct std::hash<bramet::TwinMergePlan> {
    std::size_t operator()(const bramet::TwinMergePlan& plan) const { return plan.hash(); }
};
