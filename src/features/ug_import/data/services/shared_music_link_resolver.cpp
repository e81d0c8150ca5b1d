/*
 * Turns a shared music link into the text of a song search. queryFor hands the link to lookUp,
 * which picks one coroutine by the link's kind or, for other links, by its address. Those
 * coroutines ask a metadata endpoint, read a page's meta tags or first resolve a short link, and
 * end in a title and artist that may both be absent. Failed JSON requests count as no answer
 * inside getJson, while an error thrown by redirectOf climbs to queryFor, which logs it and gives
 * no query.
 */
#include "features/ug_import/data/services/shared_music_link_resolver.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

#include "core/data/network/http_client.hpp"
#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "core/utils/uri.hpp"
#include "features/songs/domain/utils/media/youtube_video_id.hpp"
#include "features/ug_import/domain/utils/shared_music_link.hpp"

namespace bramet {

namespace {

using Json = nlohmann::json;
using Link = SharedMusicLink;

// 2 MiB for an HTML page and 1 MiB for a JSON answer; a body over its cap is treated as no answer.
constexpr std::size_t kPageCap = 2 * 1024 * 1024;
constexpr std::size_t kJsonCap = 1024 * 1024;

// What every lookup needs; copied into each coroutine frame so a lookup
// outlives nothing it reads.
struct Lookup {
    std::shared_ptr<HttpClient> client;
    std::shared_ptr<const SongSiteEndpoints> endpoints;

    // The host is lower-cased before the endpoints map it, and a URL that does not parse is
    // requested as it stands. The time limit is set per request, so a lookup that makes two
    // requests one after the other has two such limits.
    HttpRequest request(const std::string& canonicalUrl, HttpHeaders headers = {}, std::size_t cap = kJsonCap) const {
        HttpRequest out;
        const auto uri = Uri::parse(canonicalUrl);
        out.url = uri ? endpoints->transportUrl(text::asciiLower(uri->host()), canonicalUrl) : canonicalUrl;
        out.headers = std::move(headers);
        out.timeout = SharedMusicLinkResolver::kRequestLimit;
        out.maxBodyBytes = cap;
        return out;
    }
};

// Used in two ways: getJson compares the result with the input to refuse bad bytes, while the HTML
// readers simply go on with the converted text.
std::string lossyUtf8(const std::string& bytes) { return text::toUtf8(text::toUtf16(bytes)); }

// A missing field, a null and a number all read as none, so callers need no type check of their
// own.
std::optional<std::string> textField(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A JSON object, or none for any failure (status, body, time-out, network).
Task<std::optional<Json>> getJson(Lookup lookup, std::string url) {
    try {
        const HttpResponse response = co_await lookup.client->get(lookup.request(url));
        if (response.status != 200 || response.bodyTooLarge) co_return std::nullopt;
        // Strictly UTF-8: a body that does not survive a round trip is refused.
        if (lossyUtf8(response.body) != response.body) co_return std::nullopt;
        // Malformed JSON throws here and lands in the catch below, ending as none just like a
        // network error.
        Json value = Json::parse(response.body);
        if (!value.is_object()) co_return std::nullopt;
        co_return value;
    } catch (const std::exception& e) {
        AppLogger::warning("ricerca del brano non riuscita: " + std::string(e.what()), "UGImport");
        co_return std::nullopt;
    }
}

// The target of a short link, read without following it. Only the head is
// wanted: the body is not kept. A time-out or network error ends the lookup.
Task<std::optional<std::string>> redirectOf(Lookup lookup, std::string url, std::optional<std::string> userAgent) {
    HttpHeaders headers;
    if (userAgent) headers.emplace_back("User-Agent", *userAgent);
    // A cap of 0 can mark even a normal answer as too large, so neither that flag nor the status
    // is looked at: the Location header alone decides.
    HttpRequest request = lookup.request(url, std::move(headers), 0);
    // Turning down every redirect keeps the answer that carries the Location header; following it
    // would lose the target.
    request.allowRedirect = [](std::string_view) { return false; };
    const HttpResponse response = co_await lookup.client->get(std::move(request));
    const auto location = response.header("location");
    if (!location) co_return std::nullopt;
    // Location may be relative: "/track/5" becomes that path on the short link's own host. GLib
    // allocates the result, so it is copied and freed before any return that follows.
    char* resolved = g_uri_resolve_relative(url.c_str(), location->c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!resolved) co_return std::nullopt;
    std::string target = resolved;
    g_free(resolved);
    // A redirect may also point to an app's own scheme, which no later request could fetch.
    if (!isHttpUrl(target)) co_return std::nullopt;
    co_return target;
}

// Only values are encoded; names go in as written, and the base must not have a query yet. For
// example id=5 and country=us append "?id=5&country=us".
std::string withQuery(std::string_view base, const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::string out(base);
    char joint = '?';
    for (const auto& [name, value] : parameters) {
        out += joint;
        out += name;
        out += '=';
        out += Uri::encodeQueryComponent(value);
        joint = '&';
    }
    return out;
}

// Looks a song up by its numeric catalogue id in one country's store; shared by the Apple Music
// and Shazam lookups. Only the first result is read, and either field may be missing from it.
Task<MusicTitleArtist> itunesSong(Lookup lookup, std::string id, std::string storefront) {
    const std::string url =
        withQuery("https://" + std::string(music_hosts::appleLookup) + "/lookup", {{"id", id}, {"country", storefront}});
    const auto answer = co_await getJson(lookup, url);
    if (!answer) co_return MusicTitleArtist{};
    const auto results = answer->find("results");
    // The order of these tests matters: element 0 may only be touched once the value is known to
    // be a non-empty array.
    if (results == answer->end() || !results->is_array() || results->empty() || !(*results)[0].is_object()) {
        co_return MusicTitleArtist{};
    }
    const Json& first = (*results)[0];
    const auto title = textField(first, "trackName");
    co_return MusicTitleArtist{title ? std::optional(Link::cleanTitle(*title)) : std::nullopt, textField(first, "artistName")};
}

// The watch address is rebuilt from the video id, so playlist, time and tracking parameters of the
// shared link are not passed on to oEmbed.
Task<MusicTitleArtist> youtube(Lookup lookup, std::string link) {
    const auto id = YoutubeVideoId::of(link);
    if (!id) co_return MusicTitleArtist{};
    const std::string watch = "https://" + std::string(music_hosts::youtube) + "/watch?v=" + *id;
    const std::string url =
        withQuery("https://" + std::string(music_hosts::youtube) + "/oembed", {{"url", watch}, {"format", "json"}});
    const auto answer = co_await getJson(lookup, url);
    if (!answer) co_return MusicTitleArtist{};
    const auto title = textField(*answer, "title");
    if (!title) co_return MusicTitleArtist{};
    co_return Link::splitTitle(Link::stripNoise(Link::mainSegment(*title)), textField(*answer, "author_name"));
}

// Tries the song page first because it can name the artist as well; a failed request, a bad
// status, an oversized page or an empty og:title all fall through to oEmbed, from which only the
// title is taken.
Task<MusicTitleArtist> spotify(Lookup lookup, std::string link) {
    try {
        HttpHeaders headers{
            {"User-Agent",
             "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36"},
            {"Accept", "text/html"}};
        HttpRequest request = lookup.request(link, std::move(headers), kPageCap);
        const HttpResponse page = co_await lookup.client->get(std::move(request));
        if (page.status == 200 && !page.bodyTooLarge) {
            const std::string html = lossyUtf8(page.body);
            const auto og = Link::metaContent(html, "og:title");
            if (og && !og->empty()) {
                std::optional<std::string> artist;
                if (const auto description = Link::metaContent(html, "og:description")) {
                    // The artist is the text before the first spaced middle dot: "Ann · Blue ·
                    // 1999" gives "Ann". Without a dot the title is still returned, with no
                    // artist.
                    const std::size_t dot = description->find(" \u00B7 ");
                    if (dot != std::string::npos) artist = text::trim(description->substr(0, dot));
                }
                co_return MusicTitleArtist{Link::cleanTitle(*og), artist};
            }
        }
    } catch (const std::exception& e) {
        // The page is only the better source: the oEmbed answer still serves.
        AppLogger::warning("pagina Spotify non letta: " + std::string(e.what()), "UGImport");
    }
    // Sits after the try block because C++ allows no co_await inside a catch handler.
    const std::string url = withQuery("https://" + std::string(music_hosts::spotify) + "/oembed", {{"url", link}});
    const auto answer = co_await getJson(lookup, url);
    if (!answer) co_return MusicTitleArtist{};
    const auto title = textField(*answer, "title");
    co_return MusicTitleArtist{title ? std::optional(Link::cleanTitle(*title)) : std::nullopt, std::nullopt};
}

// The store country is taken from the link too, since the lookup asks one country's catalogue.
Task<MusicTitleArtist> apple(Lookup lookup, std::string link) {
    const auto uri = Uri::parse(link);
    if (!uri) co_return MusicTitleArtist{};
    const auto id = Link::appleSongId(*uri);
    if (!id) co_return MusicTitleArtist{};
    co_return co_await itunesSong(lookup, *id, Link::appleStorefront(*uri));
}

// A full link is read from its path alone, with no request. A short one is first asked for its
// page's meta tags, then for its redirect target. Unlike in the Spotify lookup, an error on the
// page request is not caught here, so it ends the lookup without trying the redirect.
Task<MusicTitleArtist> pandora(Lookup lookup, std::string link) {
    auto uri = Uri::parse(link);
    if (!uri) co_return MusicTitleArtist{};
    if (text::asciiLower(uri->host()) == music_hosts::pandoraShort) {
        HttpHeaders headers{{"User-Agent", "facebookexternalhit/1.1"}, {"Accept", "text/html"}};
        HttpRequest request = lookup.request(link, std::move(headers), kPageCap);
        const HttpResponse page = co_await lookup.client->get(std::move(request));
        if (page.status == 200 && !page.bodyTooLarge) {
            const std::string html = lossyUtf8(page.body);
            const auto og = Link::metaContent(html, "og:title");
            // A generic title says nothing about the song, so it counts as no title and the
            // redirect is tried instead.
            if (og && !Link::pandoraGenericTitle(*og)) {
                const auto description = Link::metaContent(html, "og:description").value_or("");
                co_return MusicTitleArtist{Link::cleanTitle(*og), Link::pandoraArtist(description)};
            }
        }
        std::optional<std::string> agent =
            "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36";
        const auto target = co_await redirectOf(lookup, link, agent);
        if (!target) co_return MusicTitleArtist{};
        uri = Uri::parse(*target);
        // The target must be a song page on a host other than the short one, so a single redirect
        // is resolved and a chain of short links gives nothing.
        if (!uri || !Link::isPandoraSong(*uri) || text::asciiLower(uri->host()) == music_hosts::pandoraShort) {
            co_return MusicTitleArtist{};
        }
    }
    // Here uri is either the shared link itself or the target its short form led to.
    co_return Link::fromPandoraPath(*uri);
}

Task<MusicTitleArtist> soundCloud(Lookup lookup, std::string link) {
    const auto uri = Uri::parse(link);
    if (!uri) co_return MusicTitleArtist{};
    if (text::asciiLower(uri->host()) == music_hosts::soundCloudShort) {
        const auto target = co_await redirectOf(lookup, link, std::nullopt);
        const auto targetUri = target ? Uri::parse(*target) : std::nullopt;
        // The null test comes first because the others dereference the target. A target that is
        // still a short link is refused, which limits this to one hop.
        if (!targetUri || !Link::isSoundCloudTrack(*targetUri) ||
            text::asciiLower(targetUri->host()) == music_hosts::soundCloudShort) {
            co_return MusicTitleArtist{};
        }
        // From here on the full track address replaces the short one, and its query is dropped
        // before it is sent to oEmbed.
        link = *target;
    }
    const std::string url = withQuery("https://" + std::string(music_hosts::soundCloud) + "/oembed",
                                      {{"format", "json"}, {"url", Link::withoutQuery(link)}});
    const auto answer = co_await getJson(lookup, url);
    if (!answer) co_return MusicTitleArtist{};
    const auto title = textField(*answer, "title");
    if (!title) co_return MusicTitleArtist{};
    std::string t = text::trim(*title);
    const auto author = textField(*answer, "author_name");
    if (author && !author->empty()) {
        const std::string tail = " by " + *author;
        // With author "Ann", the title "Blue by Ann" has 11 bytes and the tail 7, so the first 4,
        // "Blue", remain. The match is exact in case and only at the end, and the title must be
        // longer than the tail.
        if (t.size() > tail.size() && t.ends_with(tail)) t.resize(t.size() - tail.size());
    }
    co_return Link::splitTitle(Link::stripNoise(t), author);
}

Task<MusicTitleArtist> deezer(Lookup lookup, std::string link) {
    const auto uri = Uri::parse(link);
    if (!uri) co_return MusicTitleArtist{};
    // A link without a track id in it is taken for a short link and resolved once; the id must
    // then be in the target, or the lookup gives nothing.
    auto id = Link::deezerTrackId(*uri);
    if (!id) {
        const auto target = co_await redirectOf(lookup, link, std::nullopt);
        const auto targetUri = target ? Uri::parse(*target) : std::nullopt;
        if (targetUri) id = Link::deezerTrackId(*targetUri);
        if (!id) co_return MusicTitleArtist{};
    }
    // The page address is rebuilt from the id, so the oEmbed request looks the same whether the
    // link was short or full.
    const std::string page = "https://www." + std::string(music_hosts::deezer) + "/track/" + *id;
    const std::string url = withQuery("https://" + std::string(music_hosts::deezerApi) + "/oembed", {{"url", page}});
    const auto answer = co_await getJson(lookup, url);
    if (!answer) co_return MusicTitleArtist{};
    const auto title = textField(*answer, "title");
    const auto author = textField(*answer, "author_name");
    // Featured artists are cut before the general cleaning. The two fields are independent: a
    // missing title does not drop the artist.
    co_return MusicTitleArtist{title ? std::optional(Link::cleanTitle(Link::stripFeaturing(*title))) : std::nullopt,
                               author ? std::optional(text::trim(*author)) : std::nullopt};
}

// The id in the link is used as an iTunes catalogue id, and the store is fixed to "us" whatever
// country the link was shared from.
Task<MusicTitleArtist> shazam(Lookup lookup, std::string link) {
    const auto uri = Uri::parse(link);
    const auto id = uri ? Link::shazamSongId(*uri) : std::nullopt;
    if (!id) co_return MusicTitleArtist{};
    co_return co_await itunesSong(lookup, *id, "us");
}

Task<MusicTitleArtist> lookUp(Lookup lookup, ScoreMediaLink link) {
    switch (link.kind) {
        case ScoreMediaKind::youtube:
        case ScoreMediaKind::youtubeMusic:
            co_return co_await youtube(lookup, link.url);
        case ScoreMediaKind::spotify:
            co_return co_await spotify(lookup, link.url);
        case ScoreMediaKind::appleMusic:
            co_return co_await apple(lookup, link.url);
        // These services have no kind of their own, so the address decides; the first test that
        // matches wins, and an unmatched link gives an empty result without a request.
        case ScoreMediaKind::other: {
            const auto uri = Uri::parse(link.url);
            if (!uri) co_return MusicTitleArtist{};
            if (Link::isPandoraSong(*uri)) co_return co_await pandora(lookup, link.url);
            if (Link::isSoundCloudTrack(*uri)) co_return co_await soundCloud(lookup, link.url);
            if (Link::isDeezerTrack(*uri)) co_return co_await deezer(lookup, link.url);
            if (Link::isShazamSong(*uri)) co_return co_await shazam(lookup, link.url);
            co_return MusicTitleArtist{};
        }
        // A local file has no service to ask, so it leaves the switch for the empty result below.
        case ScoreMediaKind::localAudio:
            break;
    }
    co_return MusicTitleArtist{};
}

}  // namespace

// The endpoints move once into a shared constant object, so each lookup copies a pointer rather
// than the whole table.
SharedMusicLinkResolver::SharedMusicLinkResolver(std::shared_ptr<HttpClient> client, SongSiteEndpoints endpoints)
    : _client(std::move(client)), _endpoints(std::make_shared<const SongSiteEndpoints>(std::move(endpoints))) {}

std::optional<ScoreMediaLink> SharedMusicLinkResolver::find(std::string_view text) { return SharedMusicLink::find(text); }

std::string SharedMusicLinkResolver::cleanTitle(std::string_view title) { return SharedMusicLink::cleanTitle(title); }

Task<std::optional<std::string>> SharedMusicLinkResolver::queryFor(ScoreMediaLink link) const {
    // Copies both shared pointers into this coroutine's frame; no member is read after this line,
    // so a lookup under way does not need the resolver itself.
    Lookup lookup{_client, _endpoints};
    try {
        co_return SharedMusicLink::queryOf(co_await lookUp(lookup, std::move(link)));
    } catch (const std::exception& e) {
        // Last stop for errors the lookups let through, such as a time-out while resolving a short
        // link: the caller gets none instead of an exception.
        AppLogger::warning("nessuna ricerca dal link condiviso: " + std::string(e.what()), "UGImport");
        co_return std::nullopt;
    }
}

}  // namespace bramet
