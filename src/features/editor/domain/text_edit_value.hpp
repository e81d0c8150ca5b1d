#pragma once

// The value of an editable text: the text and its selection. Offsets count
// UTF-16 code units (the unit the song formats measure positions in); a
// negative offset means there is no selection at all. Immutable value.

#include <string>

namespace bramet {

struct TextEditValue {
    std::u16string text;
    int baseOffset = -1;
    int extentOffset = -1;

    bool operator==(const TextEditValue&) const = default;

    static TextEditValue withCaret(std::u16string text, int caret) {
        return TextEditValue{std::move(text), caret, caret};
    }

    bool isValidSelection() const { return baseOffset >= 0 && extentOffset >= 0; }
    bool isCollapsed() const { return baseOffset == extentOffset; }
    int start() const { return baseOffset < extentOffset ? baseOffset : extentOffset; }
    int end() const { return baseOffset < extentOffset ? extentOffset : baseOffset; }
    int length() const { return static_cast<int>(text.size()); }
};

}  // namespace bramet
