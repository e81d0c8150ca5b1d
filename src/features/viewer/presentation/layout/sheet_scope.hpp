#pragma once

// What a line's layout inherits from around the sheet, as one value: the
// density, the reading style, the chord shapes and tap handling, the
// language of section labels. Plain value; any thread.

#include <map>
#include <string>

#include "features/viewer/presentation/layout/viewer_density.hpp"

namespace bramet {

enum class SectionLanguage { english, spanish, italian };

struct SheetScope {
    ViewerDensity density = ViewerDensity::regular();
    // Ink style: black-and-white outlines instead of fills.
    bool ink = false;
    // Width of the chorus bar (4; 6 at the highest contrast).
    double chorusBarWidth = 4;
    SectionLanguage language = SectionLanguage::english;
    // Chord labels are buttons (a chord-tap handler is installed).
    bool chordTaps = false;
    // Shown chord name → the name its diagram is looked up under.
    std::map<std::string, std::string> diagramNames;

    double chorusIndent() const { return chorusBarWidth + 12; }
    std::string diagramNameOf(const std::string& shown) const {
        auto it = diagramNames.find(shown);
        return it == diagramNames.end() ? shown : it->second;
    }
    bool operator==(const SheetScope&) const = default;
};

}  // namespace bramet
