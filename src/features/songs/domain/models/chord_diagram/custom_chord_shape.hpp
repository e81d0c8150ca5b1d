#pragma once

// A chord shape the user drew in the shape editor. Immutable value, any thread.

#include <chrono>
#include <cstddef>
#include <string>

namespace bramet {

struct CustomChordShape {
    std::string id;          // random version-4 UUID
    std::string chord;       // preference key of the chord, e.g. C#m7 or A#/D
    std::string instrument;  // "guitar" or "ukulele"
    std::string frets;       // text form of CustomChordShapeCodec: "x 3 2 0 1 0"
    std::string fingers;     // text form of CustomChordShapeCodec: "0 3 2 0 1 0"
    std::chrono::system_clock::time_point createdAt;

    std::string toString() const;
    bool operator==(const CustomChordShape&) const = default;
};

std::size_t hashValue(const CustomChordShape& shape);

}  // namespace bramet

template <>
struct std::hash<bramet::CustomChordShape> {
    std::size_t operator()(const bramet::CustomChordShape& shape) const { return bramet::hashValue(shape); }
};
