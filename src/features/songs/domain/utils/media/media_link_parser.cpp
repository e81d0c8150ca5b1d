/*
 * Turns pasted text into a usable link and sorts links by service, working on the parsed address.
 * A search result from firstLinkIn goes through sanitize, which hands any address with a query to
 * withoutTracking. That helper asks kindOf for the service, because the parameters worth keeping
 * differ between services, and filters them one by one with keeps. No state is shared apart from
 * the two patterns, which are built on first use and then reused.
 */
#include "features/songs/domain/utils/media/media_link_parser.hpp"

#include <array>
#include <utility>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/uri.hpp"

namespace bramet {
namespace {

// The dot before the suffix keeps look-alike hosts out: "m.youtube.com" matches "youtube.com", but
// "notyoutube.com" does not. The size test must come first, as it keeps the index of that dot from
// going below zero.
bool hostMatches(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool isAnyTracking(const std::string& name) {
    static const text::Regex kAnyTracking(R"(^(?:utm_.*|fbclid|gclid|igsh|igshid|mc_cid|mc_eid)$)");
    return kAnyTracking.test(std::string_view(name));
}

// Tracking names shared by many sites go first, whatever the service; the switch then applies the
// service's own rule.
bool keeps(ScoreMediaKind kind, const std::string& name) {
    if (isAnyTracking(name)) return false;
    switch (kind) {
        case ScoreMediaKind::spotify:
            return false;
        case ScoreMediaKind::appleMusic:
            // Apple Music links lose every parameter but this one.
            return name == "i";
        case ScoreMediaKind::youtube:
        case ScoreMediaKind::youtubeMusic:
            // A deny list, so parameters such as "v", "t" and "list" survive and the link still
            // opens the same video.
            return name != "si" && name != "feature" && name != "pp" && name != "ab_channel";
        case ScoreMediaKind::localAudio:
        case ScoreMediaKind::other:
            return true;
    }
    return true;
}

// The rebuilt address without tracking parameters, or none when every
// parameter stays.
std::optional<std::string> withoutTracking(const Uri& uri, std::string_view address) {
    const ScoreMediaKind kind = MediaLinkParser::kindOf(address);
    const auto parameters = uri.queryParametersAll();
    std::vector<Uri::Parameter> kept;
    for (const auto& parameter : parameters) {
        if (keeps(kind, parameter.first)) kept.push_back(parameter);
    }
    // Filtering can only shorten the list, so equal sizes mean nothing was dropped, and sanitize
    // can return the typed text instead of a rebuilt one.
    if (kept.size() == parameters.size()) return std::nullopt;
    return Uri::build(uri.scheme(), uri.userInfo(), uri.host(), uri.port(), uri.path(), kept, uri.fragment())
        .toString();
}

}  // namespace

std::optional<std::string> MediaLinkParser::sanitize(std::string_view text) {
    std::string trimmed = text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    const auto uri = Uri::parse(trimmed);
    if (!uri || !uri->hasAuthority()) return std::nullopt;
    if (uri->scheme() != "http" && uri->scheme() != "https") return std::nullopt;
    if (uri->query()) {
        if (auto rebuilt = withoutTracking(*uri, trimmed)) return rebuilt;
    }
    return trimmed;
}

ScoreMediaKind MediaLinkParser::kindOf(std::string_view text) {
    // Hosts of the services; the first entry that the host equals or ends
    // with after a dot gives the kind.
    static constexpr std::array<std::pair<std::string_view, ScoreMediaKind>, 6> kHosts{{
        {"music.youtube.com", ScoreMediaKind::youtubeMusic},
        {"music.apple.com", ScoreMediaKind::appleMusic},
        {"open.spotify.com", ScoreMediaKind::spotify},
        {"spotify.com", ScoreMediaKind::spotify},
        {"youtube.com", ScoreMediaKind::youtube},
        {"youtu.be", ScoreMediaKind::youtube},
    }};
    const auto uri = Uri::parse(text::trim(text));
    if (!uri) return ScoreMediaKind::other;
    const std::string& host = uri->host();
    // Order matters: "music.youtube.com" also ends with ".youtube.com", so its entry has to be met
    // before the general one.
    for (const auto& [domain, kind] : kHosts) {
        if (hostMatches(host, domain)) return kind;
    }
    return ScoreMediaKind::other;
}

std::optional<std::string> MediaLinkParser::firstLinkIn(std::string_view text) {
    static const text::Regex kAddress(addressPattern);
    const std::u16string subject = text::toUtf16(text);
    const auto match = kAddress.search(subject);
    if (!match) return std::nullopt;
    // Just the first match is tried; if sanitize rejects it, the result is none and later
    // addresses in the text are not looked at.
    return sanitize(match->str());
}

}  // namespace bramet
