#pragma once

// Chord-shape lines such as "[Am] x02210" or "[E] - 022100": a chord in
// brackets followed by its fret string. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/text/regex.hpp"

namespace bramet {

struct FingeringLineParts {
    std::string indent;              // blanks before "["
    std::string chord;               // between the brackets, trimmed
    std::string spacing;             // blanks after "]"
    std::optional<std::string> dash; // "-" with the blanks after it, as written
    std::string frets;               // the fret string, trimmed

    bool operator==(const FingeringLineParts&) const = default;
};

// The same parts as views into the UTF-16 line they were found in.
struct FingeringLineViews {
    std::u16string_view indent;
    std::u16string_view chord;
    std::u16string_view spacing;
    std::optional<std::u16string_view> dash;
    std::u16string_view frets;
};

// Groups: 1 indent, 2 chord, 3 spacing, 4 dash, 5 fret string.
const text::Regex& fingeringLinePattern();

// A fret string once it has become an annotation (callers trim it first).
const text::Regex& fretsAnnotationPattern();

std::optional<FingeringLineParts> parseFingeringLine(std::string_view line);
std::optional<FingeringLineViews> parseFingeringLine(std::u16string_view line);

}  // namespace bramet
