#pragma once

// The JSON reader of sync files. Unlike general readers it keeps what peers
// may write and the model must carry unchanged: a lone surrogate escape
// becomes its kept three-byte form, U+0000 stays inside texts, integers
// beyond 64 bits read as doubles (and one too large for a double as
// infinity, which freezing then refuses). Input is untrusted: the bytes must
// be UTF-8, and nesting deeper than kMaxJsonDepth is a SyncFormatError before
// any recursion can exhaust the stack. Pure; any thread.

#include <cstddef>
#include <string_view>

#include "features/sync/domain/json_value.hpp"

namespace bramet {

inline constexpr int kMaxJsonDepth = 256;

// The value of a whole text (whitespace around it allowed).
JsonValue parseSyncJson(std::string_view text);

// Reads one value at a time from a text, for readers that walk a large
// document without holding all of it as values.
class SyncJsonCursor {
public:
    explicit SyncJsonCursor(std::string_view text) : _text(text) {}

    std::size_t position() const { return _pos; }
    void seek(std::size_t pos) { _pos = pos; }
    // Skips whitespace; the character there, or 0 at the end.
    char peek() {
        while (_pos < _text.size()) {
            const char c = _text[_pos];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
            ++_pos;
        }
        return '\0';
    }
    // Checks the whole text's syntax without building anything.
    void validateDocument();
    JsonValue readValue(int depth = 1);
    void skipValue(int depth = 1);
    std::string readString();
    // A text without escapes straight from the input; otherwise decoded into `scratch`.
    std::string_view readStringView(std::string& scratch);
    // After "{" or "[" (consumed by these): true when another member follows.
    bool enterObject();
    bool enterArray();
    // Between members: consumes "," (true) or the closing bracket (false).
    bool nextMember(char close) {
        const char c = peek();
        if (c == ',' || c == close) {
            ++_pos;
            return c == ',';
        }
        failMember();
    }
    void expect(char c) {
        if (peek() != c) failExpect();
        ++_pos;
    }

    [[noreturn]] void fail(const char* message) const;
    [[noreturn]] void failMember() const;
    [[noreturn]] void failExpect() const;

private:
    template <bool Build>
    JsonValue value(int depth);
    template <bool Build>
    std::string string();
    JsonValue number(bool build);
    void skipSpace() { peek(); }

    std::string_view _text;
    std::size_t _pos = 0;
};

}  // namespace bramet
