/*
 * Finds display names for media links by asking an oEmbed service. endpointFor decides whether a
 * link can be asked about and builds the request address; needsTitle and fill both rely on it.
 * titleOf makes one request and turns an HTTP error or an unusable answer into no title. fill runs
 * titleOf for the unlabelled links and puts the results back by index, so the list keeps its
 * length and order.
 */
#include "features/songs/data/media_title_lookup.hpp"

#include "core/data/network/soup_http_client.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/media/youtube_video_id.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

namespace bramet {

namespace {

std::string escapeTitleQueryValue(const std::string& value) {
    // With no extra characters allowed, the colons, slashes, question marks and ampersands of a
    // link are escaped too, so it stays one query value. FALSE also escapes non-ASCII bytes. The
    // returned buffer belongs to the caller and is freed once copied.
    char* escaped = g_uri_escape_string(value.c_str(), nullptr, FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

bool hasLabel(const ScoreMediaLink& link) {
    return link.label && !text::isBlank(*link.label);
}

}  // namespace

MediaTitleLookup::MediaTitleLookup(HttpClient* client, MediaTitleLookupSettings settings)
    : _ownedClient(client == nullptr ? std::make_unique<SoupHttpClient>() : nullptr),
      _client(client == nullptr ? _ownedClient.get() : client),
      _settings(std::move(settings)) {}

MediaTitleLookup::~MediaTitleLookup() = default;

std::optional<std::string> MediaTitleLookup::endpointFor(const ScoreMediaLink& link) const {
    switch (link.kind) {
        case ScoreMediaKind::spotify:
            return _settings.spotifyOEmbedUrl + "?url=" + escapeTitleQueryValue(link.url);
        case ScoreMediaKind::youtube:
        case ScoreMediaKind::youtubeMusic: {
            // YouTube Music links are asked for through the ordinary watch page.
            auto id = YoutubeVideoId::of(link.url);
            if (!id) return std::nullopt;
            std::string watch = _settings.youtubeWatchUrl + "?v=" + *id;
            // The watch address is escaped as a whole: "?v=abc" becomes "%3Fv%3Dabc", which keeps
            // "&format=json" a parameter of the endpoint and not of the video address.
            return _settings.youtubeOEmbedUrl + "?url=" + escapeTitleQueryValue(watch) + "&format=json";
        }
        case ScoreMediaKind::appleMusic:
        case ScoreMediaKind::localAudio:
        case ScoreMediaKind::other:
            return std::nullopt;
    }
    return std::nullopt;
}

bool MediaTitleLookup::needsTitle(const ScoreMediaLink& link) const {
    return !hasLabel(link) && endpointFor(link).has_value();
}

// The link is taken by value, so the coroutine has its own copy while suspended. Its label is not
// looked at; callers wanting to keep labels check first.
Task<std::optional<std::string>> MediaTitleLookup::titleOf(ScoreMediaLink link) {
    auto endpoint = endpointFor(link);
    if (!endpoint) co_return std::nullopt;
    HttpRequest request;
    request.url = *endpoint;
    request.timeout = _settings.timeout;
    request.maxBodyBytes = _settings.maxBodyBytes;
    Task<HttpResponse> pending = _client->get(std::move(request));
    HttpResponse response;
    try {
        response = co_await pending;
    } catch (const HttpError&) {
        co_return std::nullopt;
    }
    if (response.status != 200 || response.bodyTooLarge) co_return std::nullopt;
    // nlohmann rejects invalid UTF-8 while parsing, which covers the decode step.
    auto body = nlohmann::json::parse(response.body, nullptr, false);
    // Parsing with exceptions off gives a discarded value for malformed JSON, so bad bodies end
    // here without a throw.
    if (body.is_discarded() || !body.is_object()) co_return std::nullopt;
    auto title = body.find("title");
    if (title == body.end() || !title->is_string()) co_return std::nullopt;
    std::string trimmed = text::trim(title->get<std::string>());
    if (trimmed.empty()) co_return std::nullopt;
    co_return std::optional<std::string>(trimmed);
}

Task<std::optional<std::vector<ScoreMediaLink>>> MediaTitleLookup::fill(std::vector<ScoreMediaLink> links) {
    // Every request starts before the first is awaited: they run side by side.
    std::vector<std::optional<Task<std::optional<std::string>>>> pending;
    pending.reserve(links.size());
    for (const auto& link : links) {
        if (hasLabel(link) || !endpointFor(link)) {
            // The empty entry holds the place of a link that is not asked about, so index i means
            // the same link in pending, titles and links.
            pending.emplace_back(std::nullopt);
        } else {
            pending.emplace_back(titleOf(link));
        }
    }
    std::vector<std::optional<std::string>> titles;
    for (auto& task : pending) {
        if (!task) {
            titles.emplace_back(std::nullopt);
            continue;
        }
        std::optional<std::string> title = co_await *task;
        titles.push_back(std::move(title));
    }
    bool anyTitle = std::any_of(titles.begin(), titles.end(), [](const auto& t) { return t.has_value(); });
    // No title at all gives none instead of an unchanged list, so the caller can tell that there
    // is nothing to store.
    if (!anyTitle) co_return std::nullopt;
    std::vector<ScoreMediaLink> named;
    named.reserve(links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        named.push_back(titles[i] ? links[i].copyWith({.label = std::optional<std::string>(*titles[i])}) : links[i]);
    }
    co_return named;
}

}  // namespace bramet
