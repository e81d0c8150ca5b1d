/*
 * Gives a diagram's name, whichever kind it holds, by reference into that diagram.
 */
#include "features/print/domain/models/song_sheet.hpp"

namespace bramet {

const std::string& diagramName(const SheetDiagram& diagram) {
    return std::visit([](const auto& d) -> const std::string& { return d.name; }, diagram);
}

}  // namespace bramet
