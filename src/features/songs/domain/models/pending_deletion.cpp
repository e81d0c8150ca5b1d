/*
 * Hash and text form of a pending deletion, both built from the three fields that equality
 * compares.
 */
#include "features/songs/domain/models/pending_deletion.hpp"

#include <functional>

namespace bramet {

std::size_t PendingDeletion::hash() const {
    std::size_t h = songUuid ? std::hash<std::string>{}(*songUuid) : 0x9e3779b9u;
    // Multiplying by 31 before each addition makes the order count, as it does in the vector's
    // equality: {a, b} and {b, a} normally hash apart.
    for (const auto& uuid : scoreUuids) h = h * 31 + std::hash<std::string>{}(uuid);
    return h * 31 + std::hash<DateTime>{}(deletedAt);
}

std::string PendingDeletion::toString() const {
    std::string out = "PendingDeletion(songUuid: ";
    out += songUuid ? *songUuid : "null";
    out += ", scoreUuids: [";
    for (std::size_t i = 0; i < scoreUuids.size(); ++i) {
        if (i) out += ", ";
        out += scoreUuids[i];
    }
    out += "], deletedAt: ";
    out += std::to_string(deletedAt.microsecondsSinceEpoch());
    out += "us)";
    return out;
}

}  // namespace bramet
