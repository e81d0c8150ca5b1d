#pragma once

// One soft deletion awaiting undo or commit: the rows it stamped and the
// instant it stamped them with. Undo and commit touch only rows still
// carrying exactly that instant. Immutable value.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"

namespace bramet {

struct PendingDeletion {
    std::optional<std::string> songUuid;
    std::vector<std::string> scoreUuids;
    DateTime deletedAt;

    // Nothing was stamped; undo and commit ignore it.
    bool isEmpty() const { return !songUuid && scoreUuids.empty(); }

    bool operator==(const PendingDeletion&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

}  // namespace bramet

template <>
struct std::hash<bramet::PendingDeletion> {
    std::size_t operator()(const bramet::PendingDeletion& d) const noexcept { return d.hash(); }
};
