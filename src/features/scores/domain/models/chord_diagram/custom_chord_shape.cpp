/*
 * Gives a custom chord shape its readable text and its hash, both built from the same six fields.
 */
#include "features/scores/domain/models/chord_diagram/custom_chord_shape.hpp"

#include <functional>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace bramet {

std::string CustomChordShape::toString() const {
    // UTC with milliseconds, the form times are stored in.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(createdAt);
    // Flooring keeps this remainder between 0 and 999 even before 1970: -0.25 s floors to -1 s and
    // leaves 750 ms.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(createdAt - seconds).count();
    return fmt::format(
        "CustomChordShape(id: {}, chord: {}, instrument: {}, frets: {}, fingers: {}, createdAt: {:%FT%T}.{:03}Z)", id,
        chord, instrument, frets, fingers, seconds, millis);
}

std::size_t hashValue(const CustomChordShape& shape) {
    std::size_t seed = 0;
    // Each step depends on the seed so far, so swapping two calls changes the hash.
    auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    std::hash<std::string> text;
    combine(text(shape.id));
    combine(text(shape.chord));
    combine(text(shape.instrument));
    combine(text(shape.frets));
    combine(text(shape.fingers));
    combine(std::hash<long long>{}(shape.createdAt.time_since_epoch().count()));
    return seed;
}

}  // namespace bramet
