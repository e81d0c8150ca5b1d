#pragma once

// A timed cue of one line of a version in one recording, and the compact
// stored list form of the listen_cues table: a JSON array of
// {"l": line, "ms": time, "x": text} objects without blanks. Plain value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace bramet {

// A cue object without integer "l" and "ms" or string "x".
class ListenCueFormatError : public std::runtime_error {
public:
    ListenCueFormatError() : std::runtime_error("Punto di ascolto malformato") {}
};

class ListenCue {
public:
    static constexpr std::size_t maxTextUnits = 40;  // UTF-16 code units

    // The text is cut to its first 40 UTF-16 units (never inside a surrogate
    // pair); it is not trimmed.
    ListenCue(int line, std::int64_t ms, std::string_view text);

    int line() const { return _line; }             // line of the parsed ChordPro document
    std::int64_t ms() const { return _ms; }        // time in the recording
    const std::string& text() const { return _text; }

    nlohmann::json toJson() const;
    // Throws ListenCueFormatError; further keys are ignored.
    static ListenCue fromJson(const nlohmann::json& json);

    static std::string encodeList(const std::vector<ListenCue>& cues);
    // Never throws: stored text that is empty, not JSON or not an array gives
    // no cues; malformed elements are dropped.
    static std::vector<ListenCue> decodeList(std::string_view stored);
    // Cues of an already decoded value: objects that read, with line and time
    // not negative, sorted by time (equal times keep their order).
    static std::vector<ListenCue> fromRaw(const nlohmann::json& value);

    bool operator==(const ListenCue&) const = default;
    std::size_t hash() const;
    std::string toString() const;

private:
    int _line;
    std::int64_t _ms;
    std::string _text;
};

}  // namespace bramet

template <>
struct std::hash<bramet::ListenCue> {
    std::size_t operator()(const bramet::ListenCue& v) const { return v.hash(); }
};
