#pragma once

// Line-ending normalisation shared by every text path: stored versions,
// imports and the editor all end up with LF-only text.

#include <string>
#include <string_view>

namespace bramet {

// Drops one leading byte-order mark and turns CRLF, CR, U+2028 and U+2029
// into LF. A text that needs neither comes back unchanged.
std::string normalizeLineEndings(std::string_view text);
std::u16string normalizeLineEndings(std::u16string_view text);

// Whether the text module reads the bytes back as written: false when a
// broken UTF-8 sequence would come back as U+FFFD (a written U+FFFD is fine).
bool readsBackAsWritten(std::string_view text);

// Folds a value onto one line: an escaped "\n" (backslash, n) and every run
// of white space become one blank; the result is trimmed.
std::string singleLine(std::string_view text);

}  // namespace bramet
