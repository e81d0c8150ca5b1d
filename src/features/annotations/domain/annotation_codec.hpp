#pragma once

// The stroke list of one version as one blob, the form the database keeps:
// little-endian, an 8-byte header ("BRN", version 1, stroke count), then per
// stroke an 18-byte head (tool, colour, width, anchor kind and value, point
// count) and its points as 32-bit floats. Decoding treats the bytes as
// untrusted. Any thread.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "features/annotations/domain/annotation_stroke.hpp"

namespace bramet {

// A blob that is not ours, of another format version, or cut short. The
// messages are the ones the stored format has always used.
class AnnotationFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace AnnotationCodec {

std::vector<std::uint8_t> encode(const StrokeList& strokes);
// Throws AnnotationFormatError; no partial list is returned.
StrokeList decode(std::span<const std::uint8_t> bytes);

}  // namespace AnnotationCodec

}  // namespace bramet
