#pragma once

// The time signature, duration and capo a version keeps as fields, taken out
// of a ChordPro text, and the one test of a line that holds a directive.
// Here the first valid value of each wins. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

// One directive as `parseDirectiveLine` reads it: the name lower-cased (the
// meta name for "{meta: name value}") and the trimmed value.
struct DirectivePair {
    std::string key;
    std::string value;

    bool operator==(const DirectivePair&) const = default;
    std::string toString() const;
};

// A line holding one directive with a value, alone but for blanks, tabs and a
// trailing CR; none otherwise ("{soc}" and "{title:}" have no value).
std::optional<DirectivePair> parseDirectiveLine(std::string_view line);

struct FieldDirectives {
    std::optional<int> durationSec;
    std::optional<std::string> timeSignature;  // "6/8"
    std::optional<int> capo;
    std::string body;
    bool found = false;

    bool operator==(const FieldDirectives&) const = default;
    std::string toString() const;

    static FieldDirectives extract(std::string_view text);

    // One line's directive, as `extract` weighs it: true takes the line out
    // of the text (a later valid value goes too, though the first one stays).
    bool take(const DirectivePair& pair);
};

}  // namespace bramet
