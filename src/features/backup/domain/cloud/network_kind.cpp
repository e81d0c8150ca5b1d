/*
 * Gives each network kind its qualified name; a value outside the enumerators reads as
 * "NetworkKind.none", the offline case.
 */
#include "features/backup/domain/cloud/network_kind.hpp"

namespace bramet {

std::string_view networkKindName(NetworkKind kind) {
    switch (kind) {
        case NetworkKind::wifi: return "NetworkKind.wifi";
        case NetworkKind::metered: return "NetworkKind.metered";
        case NetworkKind::none: return "NetworkKind.none";
    }
    return "NetworkKind.none";
}

}  // namespace bramet
