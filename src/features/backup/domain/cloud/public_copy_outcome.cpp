/*
 * Maps each skip reason to fixed text, type name and member name joined by a dot; the views point
 * at string literals, so they never dangle.
 */
#include "features/backup/domain/cloud/public_copy_outcome.hpp"

namespace bramet {

std::string_view publicCopySkipName(PublicCopySkip skip) {
    switch (skip) {
        case PublicCopySkip::notDue: return "PublicCopySkip.notDue";
        case PublicCopySkip::libraryOff: return "PublicCopySkip.libraryOff";
        case PublicCopySkip::unavailable: return "PublicCopySkip.unavailable";
        case PublicCopySkip::notAuthorized: return "PublicCopySkip.notAuthorized";
        case PublicCopySkip::coolingDown: return "PublicCopySkip.coolingDown";
        case PublicCopySkip::offline: return "PublicCopySkip.offline";
        case PublicCopySkip::metered: return "PublicCopySkip.metered";
    }
    // Reached only by a value outside the enumerators.
    return "PublicCopySkip.notDue";
}

}  // namespace bramet
