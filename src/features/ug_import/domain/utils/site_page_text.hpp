#pragma once

// The text of a downloaded site page: its bytes read in the charset the page
// declares (the Content-Type header first, then a <meta> charset in the head),
// or as UTF-8 with malformed bytes replaced when it declares none or one that
// is not known. Never fails. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

std::string decodeSitePage(std::string_view body, const std::optional<std::string>& contentType);

// UTF-8 with every malformed sequence replaced by U+FFFD.
std::string utf8WithReplacement(std::string_view bytes);

// The charset a Content-Type value or a page's <meta> names, lower case.
std::optional<std::string> declaredCharset(std::string_view body, const std::optional<std::string>& contentType);

}  // namespace bramet
