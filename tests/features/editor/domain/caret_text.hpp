/*
 * Turns marked strings into editing values and back, so tests can state text and caret in one
 * literal. A value built by the first helper passes through the code under test and is written out
 * again by the second. The marks can't stand for themselves in a test text.
 */
#pragma once

// Test notation for text values: "|" marks the caret, "<" and ">" a
// selection (base at "<"). Texts are UTF-8; offsets are UTF-16 units.

#include <string>
#include <string_view>

#include "core/text/text.hpp"
#include "features/editor/domain/text_edit_value.hpp"

namespace bramet::testing {

// Marks are dropped and their offset is the number of units kept so far: "Hel|lo" gives "Hello"
// with both ends at 3. Without a mark both stay -1.
inline TextEditValue at(std::string_view marked) {
    std::u16string text;
    int base = -1;
    int extent = -1;
    for (char16_t c : text::toUtf16(marked)) {
        const int here = static_cast<int>(text.size());
        if (c == u'|') {
            base = extent = here;
        } else if (c == u'<') {
            base = here;
        } else if (c == u'>') {
            extent = here;
        } else {
            text += c;
        }
    }
    return TextEditValue{std::move(text), base, extent};
}

inline std::string shown(const TextEditValue& value) {
    std::u16string out = value.text;
    if (value.isValidSelection() && value.isCollapsed() && value.baseOffset <= value.length()) {
        out.insert(static_cast<std::size_t>(value.baseOffset), 1, u'|');
    } else if (value.isValidSelection()) {
        // The later mark goes in first, since inserting at start() would shift end() by one.
        out.insert(static_cast<std::size_t>(value.end()), 1, value.baseOffset < value.extentOffset ? u'>' : u'<');
        out.insert(static_cast<std::size_t>(value.start()), 1, value.baseOffset < value.extentOffset ? u'<' : u'>');
    }
    return text::toUtf8(out);
}

}  // namespace bramet::testing
