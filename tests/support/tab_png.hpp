#pragma once

// Test helpers for tablature drawings: a staff built from one line, a
// monospace text measure and a headless cairo painter that writes a drawing to a PNG file for a person
// to look at.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "features/songs/domain/models/tab_staff.hpp"
#include "features/songs/domain/models/tab_system_drawing.hpp"

namespace bramet::test {

// A three-string staff whose first string is `line` and whose other strings
// are dashes with the same bar lines.
TabStaff staffWith(const std::string& line);

// 0.6 em per UTF-16 unit, the advance of common monospace faces.
double monospaceMeasure(std::string_view text, TabTextKind kind, double fontSize);

// Paints the drawing on a white image `scale` times its size and writes it
// as PNG. Inks: strings grey, bars dark grey, notes black, marks blue.
// Returns false when cairo could not write the file.
bool writeTabSystemPng(const TabSystemDrawing& drawing, const std::filesystem::path& file, double scale = 3.0);

// The colour at (x, y) of the PNG written by writeTabSystemPng, in drawing
// units, as 0xRRGGBB; none when the file cannot be read or the point lies
// outside the image.
std::optional<unsigned> pixelOfPng(const std::filesystem::path& file, double x, double y, double scale = 3.0);

}  // namespace bramet::test
