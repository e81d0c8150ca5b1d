/*
 * Copying, display name, hash and printed forms of a song's media link. The display name falls
 * back from the user's label to the kind of link, then to the url.
 */
#include "features/songs/domain/models/score_media_link.hpp"

#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "core/utils/uri.hpp"

namespace bramet {

ScoreMediaLink ScoreMediaLink::copyWith(const Changes& changes) const {
    // Positional initialization: the order must follow the struct's member order.
    return {changes.kind.apply(kind), changes.url.apply(url), changes.label.apply(label),
            changes.position.apply(position)};
}

std::string ScoreMediaLink::displayLabel() const {
    if (label) {
        std::string trimmed = text::trim(*label);
        // A blank label counts as none and falls through to the kind.
        if (!trimmed.empty()) return trimmed;
    }
    switch (kind) {
        case ScoreMediaKind::localAudio: {
            const auto slash = url.rfind('/');
            // The file name alone: music/take1.mp3 gives take1.mp3, and a url without a slash is
            // shown whole.
            return slash == std::string::npos ? url : url.substr(slash + 1);
        }
        case ScoreMediaKind::youtube:
            return "YouTube";
        case ScoreMediaKind::youtubeMusic:
            return "YouTube Music";
        case ScoreMediaKind::spotify:
            return "Spotify";
        case ScoreMediaKind::appleMusic:
            return "Apple Music";
        case ScoreMediaKind::other:
            break;
    }
    // Reached for kind other: the host is shown, or the whole url when it does not parse.
    const auto uri = Uri::parse(url);
    return uri ? uri->host() : url;
}

std::size_t ScoreMediaLink::hash() const { return HashBuilder().add(kind).add(url).add(label).add(position).value(); }

std::string ScoreMediaLink::toString() const {
    return RecordText("ScoreMediaLink")
        .field("kind", kind)
        .field("url", url)
        .field("label", label)
        .field("position", position)
        .str();
}

nlohmann::json ScoreMediaLink::toJson() const {
    return RecordJson().field("kind", kind).field("url", url).field("label", label).field("position", position).json();
}

}  // namespace bramet
