/*
 * Keeps an editable list of links, and derives the texts and checks for a single link. Removal
 * only flags a slot and new slots go at the end, so an index stays good for later setRemoved and
 * name calls; keptLinks does the filtering. The free functions keep no state.
 */
#include "features/listening/presentation/media_links_sheet_model.hpp"

#include "core/text/text.hpp"
#include "core/utils/uri.hpp"
#include "features/songs/domain/utils/media/media_link_parser.hpp"
#include "features/listening/presentation/media_links_texts.hpp"

namespace bramet {

MediaLinksSheetModel::MediaLinksSheetModel(const std::vector<ScoreMediaLink>& links) {
    _slots.reserve(links.size());
    for (const auto& link : links) _slots.push_back({link, false});
}

std::vector<ScoreMediaLink> MediaLinksSheetModel::keptLinks() const {
    std::vector<ScoreMediaLink> kept;
    for (const auto& slot : _slots) {
        if (!slot.removed) kept.push_back(slot.link);
    }
    return kept;
}

void MediaLinksSheetModel::setRemoved(std::size_t index, bool removed) {
    if (index < _slots.size()) _slots[index].removed = removed;
}

// The position counts kept links, the returned index counts all slots: with three slots, one of
// them removed, the new link gets position 2 and index 3.
std::size_t MediaLinksSheetModel::add(ScoreMediaLink link) {
    link.position = static_cast<int>(keptLinks().size());
    _slots.push_back({std::move(link), false});
    return _slots.size() - 1;
}

// A removed slot takes the title too, so undoing the removal shows it. An index past the end is
// ignored.
void MediaLinksSheetModel::name(std::size_t index, std::string title) {
    if (index < _slots.size()) _slots[index].link.label = std::move(title);
}

std::string mediaLinkPlatformLabel(const ScoreMediaLink& link, const AppLocalizations& l10n) {
    if (link.kind == ScoreMediaKind::localAudio) return media_links_texts::audioFile(l10n);
    // A service's name is what an unnamed link of it is called.
    if (link.kind != ScoreMediaKind::other) return ScoreMediaLink{.kind = link.kind}.displayLabel();
    const auto uri = Uri::parse(link.url);
    if (!uri || uri->host().empty()) return media_links_texts::link(l10n);
    return uri->host();
}

std::string mediaLinkShortLabel(const std::string& url) {
    const std::string trimmed = text::trim(url);
    const auto uri = Uri::parse(trimmed);
    if (!uri || uri->host().empty()) return trimmed;
    std::string host = uri->host();
    if (host.starts_with("www.")) host.erase(0, 4);
    std::string label = host + uri->path();
    if (const auto v = uri->queryParameter("v")) label += "?v=" + *v;
    return label;
}

// An unnamed service link already has the service's name as its title, so it gets the short
// address; once named, it gets the platform.
std::string mediaLinkSubtitle(const ScoreMediaLink& link, const AppLocalizations& l10n) {
    const std::string platform = mediaLinkPlatformLabel(link, l10n);
    if (platform == link.displayLabel()) return mediaLinkShortLabel(link.url);
    return platform;
}

// The kind is read from the sanitised address, not from the raw text.
TypedLinkCheck checkTypedLink(const std::string& text) {
    TypedLinkCheck check;
    check.address = MediaLinkParser::sanitize(text);
    if (check.address) check.kind = MediaLinkParser::kindOf(*check.address);
    return check;
}

std::optional<std::string> mediaSearchQuery(const std::string& title, const std::string& artist) {
    std::string query;
    // The space goes in only when the query already has text, so a blank title leaves no leading
    // space.
    for (const auto& part : {text::trim(title), text::trim(artist)}) {
        if (part.empty()) continue;
        if (!query.empty()) query += ' ';
        query += part;
    }
    if (query.empty()) return std::nullopt;
    return query;
}

}  // namespace bramet
