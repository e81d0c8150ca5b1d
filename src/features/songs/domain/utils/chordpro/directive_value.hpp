#pragma once

// Values written into a ChordPro directive ("{c: ...}", "{meta: ...}") must
// stay inside it: a line break would split the directive over two lines and
// a "}" would end it early, so breaks become blanks and "}" becomes ")".
// Reading directives is unaffected. Pure; any thread.

#include <string>
#include <string_view>

namespace bramet {

std::string directiveValue(std::string_view value);
std::u16string directiveValue(std::u16string_view value);

}  // namespace bramet
