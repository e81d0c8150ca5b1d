#pragma once

// The working copy the media links sheet edits: one slot per link, a removed
// mark that can be undone until the sheet closes, new links at the end, and
// the card texts of a link. Plain values, no GTK.

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/score_media_link.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

struct MediaLinkSlot {
    ScoreMediaLink link;
    bool removed = false;
};

class MediaLinksSheetModel {
public:
    explicit MediaLinksSheetModel(const std::vector<ScoreMediaLink>& links);

    const std::vector<MediaLinkSlot>& slots() const { return _slots; }
    // The links not marked removed, in slot order.
    std::vector<ScoreMediaLink> keptLinks() const;
    void setRemoved(std::size_t index, bool removed);
    // Appends `link` as a new slot, placed after the kept links; its index.
    std::size_t add(ScoreMediaLink link);
    // A looked-up title arrived: only that slot's label changes.
    void name(std::size_t index, std::string title);

private:
    std::vector<MediaLinkSlot> _slots;
};

// "Audio file", a service's name, the host of another address, or "Link".
std::string mediaLinkPlatformLabel(const ScoreMediaLink& link, const AppLocalizations& l10n);
// The host without "www.", the path and "?v=<id>"; the trimmed text when it does not parse.
std::string mediaLinkShortLabel(const std::string& url);
// The card's second line: the platform, or the short address when the platform
// is already the card's title.
std::string mediaLinkSubtitle(const ScoreMediaLink& link, const AppLocalizations& l10n);

// What the add-link sheet makes of the typed address.
struct TypedLinkCheck {
    std::optional<std::string> address;  // sanitised; none when it is no web address
    std::optional<ScoreMediaKind> kind;  // none with no address
};
TypedLinkCheck checkTypedLink(const std::string& text);

// The search text for YouTube: title and artist, trimmed, the empty dropped.
std::optional<std::string> mediaSearchQuery(const std::string& title, const std::string& artist);

}  // namespace bramet
