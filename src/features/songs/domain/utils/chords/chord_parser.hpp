#pragma once

// The strict reader of chord symbols. Accepts letter and Latin roots (Latin
// comes out in letters), a minus for minor, marks around the chord and the
// no-chord mark N.C. Static and pure; any thread.

#include <stdexcept>
#include <string>
#include <string_view>

#include "features/songs/domain/models/musical_chord.hpp"

namespace bramet {

// The text is not a chord symbol; the message carries the text as passed.
class InvalidChordSymbolError : public std::runtime_error {
public:
    explicit InvalidChordSymbolError(std::string_view symbol)
        : std::runtime_error("Invalid chord symbol: " + std::string(symbol)), _symbol(symbol) {}
    const std::string& symbol() const { return _symbol; }

private:
    std::string _symbol;
};

class ChordParser {
public:
    // Throws InvalidChordSymbolError.
    static MusicalChord parse(std::string_view text);
};

}  // namespace bramet
