#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/json_value.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

// Writes canonical text through a pointer into `out`, which it grows ahead
// in chunks: a state file or a view's text is megabytes of short pieces,
// and appending each through the string's own checks cost a third of
// writing it. Only what is plainly ASCII, and stamps of the usual widths, go
// this way; anything else is written by the canonical routines themselves,
// so the bytes are theirs either way.
class CanonicalTextWriter {
public:
    // `expected` bytes are made room for at once.
    CanonicalTextWriter(std::string& out, std::size_t expected) : _out(out), _size(out.size()) {
        _out.resize(_size + expected);
    }

    std::size_t size() const { return _size; }
    // What was written since the start or the last `restart`.
    std::string_view written() const { return std::string_view(_out.data(), _size); }
    // Starts over at the beginning of `out`, keeping its room (a text fed to
    // a digest a piece at a time).
    void restart() { _size = 0; }

    // The text written, its size made exact.
    std::string& finish() {
        _out.resize(_size);
        return _out;
    }

    void put(char c) {
        *room(1) = c;
        ++_size;
    }
    template <std::size_t N>
    void put(const char (&literal)[N]) {
        std::memcpy(room(N - 1), literal, N - 1);  // a fixed size: no call
        _size += N - 1;
    }
    void put(std::string_view s) {
        if (s.empty()) return;
        std::memcpy(room(s.size()), s.data(), s.size());
        _size += s.size();
    }

    // A JSON string of `s`.
    void text(std::string_view s) {
        if (synctext::plainJsonRunEnd(s, 0) == s.size()) {
            char* at = room(s.size() + 2);
            at[0] = '"';
            if (!s.empty()) std::memcpy(at + 1, s.data(), s.size());
            at[s.size() + 1] = '"';
            _size += s.size() + 2;
            return;
        }
        _scratch.clear();
        canonicalJsonStringInto(_scratch, s);
        put(_scratch);
    }

    void stamp(const Hlc& hlc) {
        const std::int64_t millis = hlc.millis();
        const int counter = hlc.counter();
        if (millis >= 0 && millis < 10'000'000'000'000 && counter >= 0 && counter <= Hlc::kMaxCounter) {
            char* at = room(21);
            at[0] = '"';
            writeDigits(at + 1, static_cast<std::uint64_t>(millis), 13);
            at[14] = '-';
            writeDigits(at + 15, static_cast<std::uint64_t>(counter), 5);
            at[20] = '-';
            _size += 21;
        } else {
            _scratch.assign(1, '"');
            hlc.appendClockTo(_scratch);
            put(_scratch);
        }
        // Digits and hyphens need no escapes; only the node may. One file's
        // stamps come from a few devices: the last node's check is kept.
        const std::string& node = hlc.node();
        if (&node != _plainNode) {
            if (synctext::plainJsonRunEnd(node, 0) != node.size()) {
                _scratch.clear();
                canonicalJsonEscapedInto(_scratch, node);
                put(_scratch);
                put('"');
                return;
            }
            _plainNode = &node;
        }
        put(node);
        put('"');
    }

    void value(const JsonValue& v) {
        switch (v.type()) {
            case JsonValue::Type::null: put("null"); return;
            case JsonValue::Type::boolean:
                if (v.asBool()) {
                    put("true");
                } else {
                    put("false");
                }
                return;
            case JsonValue::Type::integer: {
                char* at = room(24);
                _size += static_cast<std::size_t>(std::to_chars(at, at + 24, v.asInt()).ptr - at);
                return;
            }
            case JsonValue::Type::string: text(v.asString()); return;
            default:
                _scratch.clear();
                canonicalJsonEncodeInto(_scratch, v);
                put(_scratch);
                return;
        }
    }

private:
    char* room(std::size_t n) {
        if (_size + n > _out.size()) [[unlikely]] grow(n);
        return _out.data() + _size;
    }
    void grow(std::size_t n) { _out.resize(std::max(_out.size() + _out.size() / 2, _size + n) + 1024); }
    static void writeDigits(char* at, std::uint64_t v, int width) {
        for (int k = width - 1; k >= 0; --k) {
            at[k] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
    }

    std::string& _out;
    std::size_t _size;
    const std::string* _plainNode = nullptr;
    std::string _scratch;  // what the canonical routines write, copied in
};

}  // namespace bramet
