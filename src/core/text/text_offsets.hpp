#pragma once

// Offsets between the two counts a text position has here: UTF-16 code units
// (what stored positions count, ink anchors among them) and UTF-8 bytes (what
// Pango indexes by). An offset that falls inside a character (within a
// surrogate pair, or on a continuation byte) moves back to that character's
// start; offsets past the end clamp to the end. Pure; any thread.

#include <cstddef>
#include <string_view>

namespace bramet::text {

std::size_t utf8OffsetOfUtf16(std::string_view utf8, std::size_t units);
std::size_t utf16OffsetOfUtf8(std::string_view utf8, std::size_t bytes);

}  // namespace bramet::text
