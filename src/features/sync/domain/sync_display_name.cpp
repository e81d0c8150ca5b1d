/*
 * Reduces a name to one trimmed line of limited length; a maxUnits of 0 turns the cut off.
 */
#include "features/sync/domain/sync_display_name.hpp"

#include "core/text/text.hpp"

namespace bramet {

std::string syncDisplayName(std::string_view name, std::size_t maxUnits) {
    std::string line(name);
    for (char& c : line) {
        if (c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f') c = ' ';
    }
    line = text::trim(line);
    if (maxUnits > 0 && text::utf16Length(line) > maxUnits) {
        // The ellipsis takes one unit: with 40, at most 39 remain for the name.
        line = text::trimRight(text::cutUtf16(line, maxUnits - 1)) + "…";
    }
    return line;
}

}  // namespace bramet
