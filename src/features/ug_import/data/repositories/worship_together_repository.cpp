/*
 * Searches Worship Together through a page reader and fetches songs over plain HTTP. A search
 * builds the address of the results page, gets the reader's JSON and turns it into hits, keeping
 * just those whose link is a song page of the site. A fetch checks its link the same way before
 * any request, then parses the HTML on a worker. The static helpers hold no state and cover
 * address building, the host check and the reading of hits.
 */
#include "features/ug_import/data/repositories/worship_together_repository.hpp"

#include <glib.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/data/services/site_song_content.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/worship_together_parser.hpp"
#include "features/ug_import/domain/utils/worship_together_link.hpp"

namespace bramet {

namespace {

// A missing key and a value of another type both give an empty string, so an odd field in a hit
// does not throw.
std::string stringValue(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

WorshipTogetherRepository::WorshipTogetherRepository(std::shared_ptr<SitePageReader> reader,
                                                     std::shared_ptr<HttpClient> client, SongSiteEndpoints endpoints,
                                                     SitePageOptions pageOptions)
    : _reader(std::move(reader)),
      _client(std::move(client)),
      _endpoints(std::move(endpoints)),
      _pageOptions(std::move(pageOptions)) {}

const std::vector<std::string>& WorshipTogetherRepository::allowedDomains() {
    // The site, its search service, and the two code hosts its pages load from.
    static const std::vector<std::string> kDomains{std::string(SongSite::worshipTogether.host()), "cludo.com",
                                                   "code.jquery.com", "bootstrapcdn.com"};
    return kDomains;
}

bool WorshipTogetherRepository::allows(std::string_view url) {
    GUri* parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return false;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* rawHost = g_uri_get_host(parsed);
    const bool https = scheme && text::asciiLower(scheme) == "https";
    const bool userInfo = g_uri_get_userinfo(parsed) != nullptr;
    const std::string host = text::asciiLower(rawHost ? rawHost : "");
    // The scheme and host pointers belong to the parsed address, so what is needed from them is
    // copied or compared before this release.
    g_uri_unref(parsed);
    // User information is refused because the text before an @ can look like a host, while the
    // request goes to the one after it.
    if (!https || userInfo || host.empty()) return false;
    // Escapes or other marks in a host name are never one of these hosts.
    for (char c : host) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
    }
    for (const auto& domain : allowedDomains()) {
        // "evilworshiptogether.com" only ends with the same letters; a subdomain needs the dot.
        if (host == domain) return true;
        if (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

std::string WorshipTogetherRepository::encodeUriComponent(std::string_view value) {
    static constexpr std::string_view kKept = "-_.!~*'()";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        // Made unsigned first: where char is signed, a byte above 0x7F would be negative and c >>
        // 4 would not be a valid index into the digits.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           kKept.find(ch) != std::string_view::npos;
        if (plain) {
            out += ch;
        } else {
            // Works byte by byte, so a UTF-8 character gives one escape for each of its bytes: a
            // space becomes %20, and "é" (C3 A9) becomes %C3%A9.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
    }
    return out;
}

std::string WorshipTogetherRepository::searchUrl(std::string_view query, int page) {
    // The query is encoded because a raw & or = in it would read as another parameter of the
    // fragment.
    return WorshipTogetherLink::canonicalOrigin() + "/search-results/#?cludoquery=" +
           encodeUriComponent(text::trim(query)) + "&cludoCategory=Songs&cludopage=" + std::to_string(page);
}

std::string WorshipTogetherRepository::artistFrom(std::string_view heading, std::string_view title) {
    static const text::Regex kLeadingDash("^\\s*[-\\u2013\\u2014]\\s*");
    std::string rest;
    // With the title "River Song", the heading "River Song - Sam Lowell, Dana Brooks" leaves " -
    // Sam Lowell, Dana Brooks"; the dash and then everything from the comma on are cut, giving
    // "Sam Lowell". Cutting by the title first keeps a dash inside the title from being taken for
    // the separator.
    if (!title.empty() && heading.starts_with(title)) {
        rest = std::string(heading.substr(title.size()));
    } else if (const auto at = heading.rfind(" - "); at != std::string_view::npos) {
        // Without a matching title the last " - " separates: "A - B - C" gives "C". A heading with
        // no such mark leaves the artist empty.
        rest = std::string(heading.substr(at));
    }
    const std::u16string rest16 = text::toUtf16(rest);
    rest = text::toUtf8(kLeadingDash.replaceFirst(rest16, u""));
    if (const auto comma = rest.find(','); comma != std::string::npos) rest.resize(comma);
    return text::trim(rest);
}

std::vector<UGSearchResult> WorshipTogetherRepository::parseSearchResults(std::string_view json) {
    // Checked before parsing, so an oversized text costs no memory for a JSON tree.
    if (json.size() > kMaxResultsBytes) {
        throw UgImportException(UgImportFailure::structureChanged, std::nullopt, "risultati troppo grandi");
    }
    // Parsing is set not to throw: broken JSON gives a discarded value, which is not an array and
    // so fails with the same error as a wrong shape.
    const auto value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_array()) throw SitePageFormatError("WorshipTogether: risultati non in lista");
    std::vector<UGSearchResult> results;
    results.reserve(value.size());
    for (const auto& hit : value) {
        // A single bad hit is passed over and the rest are kept; the result can be shorter than
        // the array, or empty.
        if (!hit.is_object()) continue;
        // Only the site's own song pages: a hit can never send a fetch elsewhere.
        const auto link = WorshipTogetherLink::find(stringValue(hit, "url"));
        if (!link) continue;
        const std::string title = text::trim(stringValue(hit, "title"));
        const std::string heading = text::trim(stringValue(hit, "heading"));
        UGSearchResult result;
        // Hashes the link as the finder returned it, not the raw field, so id and address go
        // together.
        result.id = static_cast<std::int64_t>(std::hash<std::string>{}(*link));
        // The heading stands in for a missing title, and may then contain the artist's name too.
        result.title = title.empty() ? heading : title;
        result.artistName = artistFrom(heading, title);
        result.type = "Chords";
        result.tabUrl = *link;
        results.push_back(std::move(result));
    }
    return results;
}

Task<std::vector<UGSearchResult>> WorshipTogetherRepository::search(std::string query, int page,
                                                                    std::optional<std::string>) {
    auto reader = _reader;  // the repository may go while the page is read
    auto reading = reader->read(searchUrl(query, page));
    const std::string json = co_await reading;
    co_return parseSearchResults(json);
}

Task<UGTabContent> WorshipTogetherRepository::fetchSong(std::string url) {
    const auto link = WorshipTogetherLink::find(url);
    if (!link) throw SitePageFormatError("Link di WorshipTogether non valido");
    auto client = _client;
    auto fetching = fetchSitePage(*client, _endpoints.transportUrl(site(), *link), "la pagina del brano", _pageOptions);
    auto html = std::make_shared<const std::string>(co_await fetching);
    // Named tasks, not temporaries inside co_await: g++ 12 mishandles those.
    auto parsing = parseOnWorker([html] { return WorshipTogetherParser::parse(*html); });
    const WorshipTogetherSong song = co_await parsing;
    UGTabContent content = chordProContentOf(song, *link);
    // Key and tempo are set here from the parsed song, on top of what the shared conversion fills
    // in.
    content.tonalityName = song.key;
    content.bpm = song.bpm;
    co_return content;
}

}  // namespace bramet
