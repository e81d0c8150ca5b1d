#pragma once

// Shared text helpers. Records and storage hold UTF-8 std::string; positions,
// lengths and cuts that the song formats define count UTF-16 code units, so
// the algorithms that need them convert once to std::u16string and work there.
// Every function is pure and thread-safe; invalid input bytes become U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bramet::text {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// Length of a UTF-8 text in UTF-16 code units.
std::size_t utf16Length(std::string_view utf8);

// The first `units` UTF-16 code units; when the cut would split a surrogate
// pair, the cut moves before the pair, so the result is always valid.
std::u16string_view cutUtf16(std::u16string_view text, std::size_t units);
std::string cutUtf16(std::string_view utf8, std::size_t units);

// Offsets between UTF-16 code units and code points (the unit GTK text
// buffers count in). An offset inside a surrogate pair counts the pair as
// passed; offsets past the end clamp to the end.
std::size_t utf16ToCodePointOffset(std::u16string_view text, std::size_t units);
std::size_t codePointToUtf16Offset(std::u16string_view text, std::size_t codePoints);

// Unicode White_Space plus U+FEFF (the trim set of the song formats).
bool isWhiteSpace(char32_t c);
bool isWhiteSpace16(char16_t c);

// ECMAScript's white space and line terminators, the set of `\s` in patterns
// (unlike isWhiteSpace it leaves out U+0085).
bool isEcmaScriptSpace(char32_t c);

std::string trim(std::string_view utf8);
std::string trimLeft(std::string_view utf8);
std::string trimRight(std::string_view utf8);
// trimRight without the copy: the text up to its trailing white space.
std::string_view trimRightView(std::string_view utf8);
std::u16string_view trim(std::u16string_view text);
std::u16string_view trimLeft(std::u16string_view text);
std::u16string_view trimRight(std::u16string_view text);

bool isBlank(std::string_view utf8);
bool isBlank(std::u16string_view text);

// Locale-independent full Unicode case mapping (the root locale's rules).
std::string toLower(std::string_view utf8);
std::string toUpper(std::string_view utf8);
std::u16string toLower(std::u16string_view text);
std::u16string toUpper(std::u16string_view text);

// Changes A-Z only, as SQLite's lower() does; other bytes, non-ASCII letters
// included, stay as written. toLower above is the Unicode mapping.
std::string asciiLower(std::string_view text);

// Splits at LF only; "a\n" gives {"a", ""}, "" gives {""}.
std::vector<std::string> splitLines(std::string_view utf8);
std::vector<std::u16string> splitLines(std::u16string_view text);

// Splits at every occurrence of `separator` (kept empty pieces included).
std::vector<std::string> split(std::string_view utf8, std::string_view separator);

std::string join(const std::vector<std::string>& parts, std::string_view separator);

// Replaces every occurrence of `from` (non-empty) by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// Decodes one code point at `i` of a UTF-8 text and advances `i`; invalid
// sequences give U+FFFD and advance one byte.
char32_t decodeUtf8(std::string_view utf8, std::size_t& i);
void appendUtf8(std::string& out, char32_t c);

}  // namespace bramet::text
