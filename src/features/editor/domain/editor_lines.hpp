#pragma once

// Line tests shared by the editor's text operations. Pure; any thread.

#include <string_view>

namespace bramet {

// A line whose first character after spaces and tabs is "{".
inline bool isDirectiveLine(std::u16string_view line) {
    for (char16_t c : line) {
        if (c == u' ' || c == u'\t') continue;
        return c == u'{';
    }
    return false;
}

}  // namespace bramet
