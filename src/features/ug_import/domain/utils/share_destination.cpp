#include "features/ug_import/domain/utils/share_destination.hpp"

#include "features/ug_import/domain/parsers/shared_text_draft.hpp"
#include "features/ug_import/domain/utils/shared_music_link.hpp"
#include "features/ug_import/domain/utils/song_site_link.hpp"
#include "features/ug_import/domain/utils/ug_playlist_link.hpp"

namespace bramet {

std::string capSharedText(std::string_view text) {
    if (text.size() <= kSharedTextCap) return std::string(text);
    std::size_t end = kSharedTextCap;
    // Back off continuation bytes to the start of the character that crosses the cap.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

ShareDestination shareDestinationOf(std::string_view shared, std::optional<InstrumentMode> defaultMode) {
    const std::string text = capSharedText(shared);
    ShareDestination out;
    if (auto playlist = UgPlaylistLink::find(text)) {
        out.kind = ShareDestination::Kind::playlist;
        out.link = std::move(*playlist);
        return out;
    }
    if (auto link = SongSiteLink::find(text)) {
        out.kind = ShareDestination::Kind::songLink;
        out.link = std::move(*link);
        return out;
    }
    if (auto music = SharedMusicLink::find(text)) {
        out.kind = ShareDestination::Kind::musicLink;
        out.musicLink = std::move(music);
        return out;
    }
    if (auto draft = sharedTextToDraft(text, defaultMode)) {
        out.kind = ShareDestination::Kind::draft;
        out.draft = std::move(draft);
        return out;
    }
    return out;
}

}  // namespace bramet
