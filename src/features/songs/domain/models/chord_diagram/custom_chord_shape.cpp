/*
 * Writes a user-drawn chord shape as text and hashes it over the same six fields that equality
 * compares.
 */
#include "features/songs/domain/models/chord_diagram/custom_chord_shape.hpp"

#include <functional>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "core/utils/record_ops.hpp"

namespace bramet {

std::string CustomChordShape::toString() const {
    // UTC with milliseconds, the form times are stored in.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(createdAt);
    // The seconds were rounded down, not toward zero, so the rest is 0 to 999 even before 1970:
    // -0.25 s splits into -1 s and 750 ms.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(createdAt - seconds).count();
    return fmt::format(
        "CustomChordShape(id: {}, chord: {}, instrument: {}, frets: {}, fingers: {}, createdAt: {:%FT%T}.{:03}Z)", id,
        chord, instrument, frets, fingers, seconds, millis);
}

// createdAt is hashed at full clock precision, so two shapes that print the same milliseconds can
// still differ.
std::size_t hashValue(const CustomChordShape& shape) {
    return HashBuilder()
        .add(shape.id)
        .add(shape.chord)
        .add(shape.instrument)
        .add(shape.frets)
        .add(shape.fingers)
        .add(shape.createdAt)
        .value();
}

}  // namespace bramet
