/*
 * Extracts a video id by checking the host against a fixed list, picking one candidate from the
 * query or path, and accepting it only if it has the shape of an id. Nothing is looked up online,
 * so a well-formed id may still name no video.
 */
#include "features/songs/domain/utils/media/youtube_video_id.hpp"

#include <array>

#include "core/text/text.hpp"
#include "core/utils/uri.hpp"

namespace bramet {
namespace {

constexpr std::string_view kShortLinkHost = "youtu.be";

bool validated(const std::string& candidate) {
    if (candidate.size() != 11) return false;
    for (char c : candidate) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> YoutubeVideoId::of(std::string_view text) {
    static constexpr std::array<std::string_view, 5> kHosts{
        "youtube.com", "music.youtube.com", "m.youtube.com", "youtube-nocookie.com", kShortLinkHost};
    const auto uri = Uri::parse(text::trim(text));
    if (!uri) return std::nullopt;
    // A view into the parsed address, which must therefore stay alive while the host is compared.
    std::string_view host = uri->host();
    if (host.starts_with("www.")) host.remove_prefix(4);
    bool known = false;
    for (auto h : kHosts) known = known || host == h;
    if (!known) return std::nullopt;

    const auto segments = uri->pathSegments();
    std::optional<std::string> candidate;
    // Short links carry the id as the first path segment, as in "youtu.be/ID", and their query is
    // ignored.
    if (host == kShortLinkHost) {
        if (!segments.empty()) candidate = segments.front();
    } else if (auto v = uri->queryParameter("v")) {
        // A "v" parameter wins over the path; if its value fails the check below, the path is not
        // tried instead.
        candidate = std::move(v);
    } else if (segments.size() >= 2 && (segments[0] == "embed" || segments[0] == "shorts" || segments[0] == "live" ||
                                        segments[0] == "v")) {
        candidate = segments[1];
    }
    if (!candidate || !validated(*candidate)) return std::nullopt;
    return candidate;
}

}  // namespace bramet
