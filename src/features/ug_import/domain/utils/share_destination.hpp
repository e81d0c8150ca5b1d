#pragma once

// Where a text shared to the app (dropped on the window, or given on the
// command line) leads, asked in this order: an Ultimate Guitar playlist
// link, a song link of a song site, a music-service link (its search text
// is looked up afterwards), chord text as an editor draft; else nothing.
// Nothing here touches the network. Pure; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "features/songs/domain/models/score_draft.hpp"
#include "core/domain/score_enums.hpp"
#include "features/songs/domain/models/score_media_link.hpp"

namespace bramet {

struct ShareDestination {
    enum class Kind { playlist, songLink, musicLink, draft, nothing };

    Kind kind = Kind::nothing;
    std::string link;  // playlist and songLink: the canonical link
    std::optional<ScoreMediaLink> musicLink;
    std::optional<ScoreDraft> draft;
};

// A song link of a song site or an Ultimate Guitar playlist link, canonical.
struct ImportLink {
    enum class Kind { song, playlist };

    Kind kind = Kind::song;
    std::string link;

    bool operator==(const ImportLink&) const = default;
};

// Which of the two wins in a text that holds both: the web import's search
// field and its clipboard button fetch the song, a shared text opens the
// playlist.
enum class LinkFirst { song, playlist };

// The link a text holds, read the one way for every place that takes text
// (the web import's search field, its clipboard button, a shared text).
std::optional<ImportLink> importLinkOf(std::string_view text, LinkFirst first);

// Shared text is untrusted: only this much of it is read.
inline constexpr std::size_t kSharedTextCap = 1024 * 1024;

// The first `kSharedTextCap` bytes, cut before a partial UTF-8 sequence.
std::string capSharedText(std::string_view text);

ShareDestination shareDestinationOf(std::string_view text, std::optional<InstrumentMode> defaultMode);

}  // namespace bramet
