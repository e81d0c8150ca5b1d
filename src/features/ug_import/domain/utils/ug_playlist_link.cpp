/*
 * Recognises each link form with its own pattern and rebuilds the link from the token alone, so
 * the written scheme, subdomain and anything after the token are dropped. The two path forms take
 * the token straight from the match, while the site form has its query parsed and its token
 * checked first. The link builders only join strings, with no check or escaping, so their callers
 * pass a token that is already fit for a URL.
 */
#include "features/ug_import/domain/utils/ug_playlist_link.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/uri.hpp"
#include "features/ug_import/domain/parsers/ug_page_data.hpp"

namespace bramet {

namespace {

constexpr std::string_view kAppPath = "/playlist/shared/";
constexpr std::string_view kPagePath = "/playlist/v2/";
constexpr std::string_view kSitePath = "/user/playlist/shared";

}  // namespace

std::string UgPlaylistLink::appLink(std::string_view token) {
    return std::string(UgPageData::kMainOrigin) + std::string(kAppPath) + std::string(token);
}

std::string UgPlaylistLink::pageLink(std::string_view token) {
    return std::string(UgPageData::kMainOrigin) + std::string(kPagePath) + std::string(token);
}

std::string UgPlaylistLink::siteLink(std::string_view token) {
    return std::string(UgPageData::kMainOrigin) + std::string(kSitePath) + "?h=" + std::string(token);
}

std::optional<std::string> UgPlaylistLink::find(std::string_view text) {
    static const text::Regex kApp(R"(https?://(?:[a-z]+\.)?ultimate-guitar\.com/playlist/shared/([A-Za-z0-9_-]+))",
                                  text::RegexOption::caseInsensitive);
    static const text::Regex kPage(R"(https?://(?:[a-z]+\.)?ultimate-guitar\.com/playlist/v2/([A-Za-z0-9_-]+))",
                                   text::RegexOption::caseInsensitive);
    static const text::Regex kSite(R"(https?://(?:[a-z]+\.)?ultimate-guitar\.com/user/playlist/shared\?\S*)",
                                   text::RegexOption::caseInsensitive);
    static const text::Regex kToken(R"(^[A-Za-z0-9_-]+$)");
    // Matches point into their subject: it stays alive while they are read.
    const std::u16string subject = text::toUtf16(text);
    if (const auto app = kApp.search(subject)) return appLink(app->str(1));
    if (const auto page = kPage.search(subject)) return pageLink(page->str(1));
    // This match runs to the next white space, since "h" may stand anywhere in the query:
    // "?a=1&h=Ab3" gives the token "Ab3".
    const auto site = kSite.search(subject);
    if (!site) return std::nullopt;
    const auto uri = Uri::parse(site->str(0));
    if (!uri) return std::nullopt;
    const auto h = uri->queryParameter("h");
    if (!h) return std::nullopt;
    const std::string token = text::trim(*h);
    // The path patterns limit their captures to these characters, but a query value can hold
    // others: "ab.c" is refused whole, not cut to "ab", and an empty value fails too.
    if (!kToken.test(std::string_view(token))) return std::nullopt;
    return siteLink(token);
}

bool UgPlaylistLink::isFromApp(std::string_view link) {
    const auto uri = Uri::parse(link);
    return uri && uri->path().starts_with(kAppPath);
}

}  // namespace bramet
