/*
 * Decides where a text leads by asking one finder after another and stopping at the first hit.
 * shareDestinationOf works on the capped copy of the text and fills just the field that belongs to
 * the kind it sets. importLinkOf serves it for site and playlist links, with the caller choosing
 * which of the two is asked first.
 */
#include "features/ug_import/domain/utils/share_destination.hpp"

#include "features/ug_import/domain/parsers/shared_text_draft.hpp"
#include "features/ug_import/domain/utils/shared_music_link.hpp"
#include "features/ug_import/domain/utils/song_site_link.hpp"
#include "features/ug_import/domain/utils/ug_playlist_link.hpp"

namespace bramet {

std::string capSharedText(std::string_view text) {
    if (text.size() <= kSharedTextCap) return std::string(text);
    // text[end] is the first byte left out. If a three-byte character starts at cap - 1, text[cap]
    // continues it, so end drops to cap - 1 and the character is left out whole.
    std::size_t end = kSharedTextCap;
    // Back off continuation bytes to the start of the character that crosses the cap.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::optional<ImportLink> importLinkOf(std::string_view text, LinkFirst first) {
    // A lambda, so the second finder runs only when the first has found nothing.
    const auto song = [&]() -> std::optional<ImportLink> {
        if (auto link = SongSiteLink::find(text)) return ImportLink{ImportLink::Kind::song, std::move(*link)};
        return std::nullopt;
    };
    const auto playlist = [&]() -> std::optional<ImportLink> {
        if (auto link = UgPlaylistLink::find(text)) return ImportLink{ImportLink::Kind::playlist, std::move(*link)};
        return std::nullopt;
    };
    if (first == LinkFirst::song) {
        if (auto found = song()) return found;
        return playlist();
    }
    if (auto found = playlist()) return found;
    return song();
}

ShareDestination shareDestinationOf(std::string_view shared, std::optional<InstrumentMode> defaultMode) {
    const std::string text = capSharedText(shared);
    ShareDestination out;
    if (auto found = importLinkOf(text, LinkFirst::playlist)) {
        out.kind = found->kind == ImportLink::Kind::playlist ? ShareDestination::Kind::playlist
                                                            : ShareDestination::Kind::songLink;
        out.link = std::move(found->link);
        return out;
    }
    if (auto music = SharedMusicLink::find(text)) {
        out.kind = ShareDestination::Kind::musicLink;
        out.musicLink = std::move(music);
        return out;
    }
    // Asked last, so a link found above wins over reading the text as chords.
    if (auto draft = sharedTextToDraft(text, defaultMode)) {
        out.kind = ShareDestination::Kind::draft;
        out.draft = std::move(draft);
        return out;
    }
    return out;
}

}  // namespace bramet
