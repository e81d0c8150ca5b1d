#pragma once

// Turns the bytes of a text file into UTF-8 text: UTF-16 when they start with
// its byte-order mark (either order), strict UTF-8 when the bytes are valid
// UTF-8, else ISO-8859-1; a leading byte-order mark is dropped; C1
// control characters are then mapped as Windows-1252 maps those bytes (the
// five it leaves undefined are removed). Never fails. Pure; any thread.

#include <string>
#include <string_view>

namespace bramet::text {

std::string decodeTextFile(std::string_view bytes);

// The C1 repair alone, on UTF-8 text.
std::string repairWindows1252Controls(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace bramet::text
