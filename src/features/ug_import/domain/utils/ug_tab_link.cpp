/*
 * Finds a link with one pattern, cuts out its path with a second and puts that path behind the
 * tabs origin. The first pattern stops at a character outside its set, so a query or fragment
 * never reaches the result.
 */
#include "features/ug_import/domain/utils/ug_tab_link.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/ug_import/domain/parsers/ug_page_data.hpp"

namespace bramet {

std::optional<std::string> UgTabLink::find(std::string_view text) {
    static const text::Regex kLink(R"(https?://(?:[a-z]+\.)?ultimate-guitar\.com/tab/[A-Za-z0-9_\-/]+)",
                                   text::RegexOption::caseInsensitive);
    static const text::Regex kPath(R"(^https?://[^/]+(/.*)$)", text::RegexOption::caseInsensitive);
    // Matches point into their subject: both stay alive while they are read.
    const std::u16string subject = text::toUtf16(text);
    const auto match = kLink.search(subject);
    if (!match) return std::nullopt;
    const std::u16string link(*match->group(0));
    const auto parts = kPath.search(link);
    if (!parts) return std::nullopt;
    const std::string path = parts->str(1);
    int segments = 0;
    for (const auto& segment : text::split(path, "/")) {
        if (!segment.empty()) ++segments;
    }
    // Empty pieces from slashes are not counted: "/tab/artist/song" has three segments and passes,
    // "/tab/artist/" has two and gives none.
    if (segments <= 2) return std::nullopt;
    return std::string(UgPageData::kTabsOrigin) + path;
}

}  // namespace bramet
