/*
 * An artist's page content is computed from the whole library as plain values, with no state kept
 * between calls. The artist's songs are picked and sorted, narrowed by the library filters when
 * these apply, and then described by the summary and note texts. The full and the filtered list
 * are held side by side, because the note compares their sizes. A caller that keeps a selection
 * passes it through keepShown after a new listing, to drop songs no longer shown.
 */
#include "features/library/presentation/artist_listing.hpp"
#include "features/library/presentation/library_texts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/library/library_artists.hpp"
#include "features/songs/domain/utils/library/version_filter.hpp"

namespace bramet {
// Titles are lower-cased once into keys instead of at each comparison. The sort is stable, so "b",
// "A", "B" becomes "A", "b", "B", and equal titles keep the order they came in.
std::vector<Score> artistSongsInOrder(const std::vector<Score>& songs, std::string_view name) {
    std::vector<Score> out = songsOfArtistPage(songs, name);
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) keys.emplace_back(text::toLower(text::toUtf16(out[i].title())), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Score> sorted;
    sorted.reserve(out.size());
    // Moving out of the list works because each index occurs once in the keys.
    for (const auto& [key, index] : keys) sorted.push_back(std::move(out[index]));
    return sorted;
}

std::string artistSummary(std::string_view l, const std::vector<Score>& songs) {
    std::string text;
    if (songs.empty()) {
        text = libraryText(l, "No songs", "Ninguna canción", "Nessun brano");
    } else if (songs.size() == 1) {
        text = libraryText(l, "1 song", "1 canción", "1 brano");
    } else {
        text = fmt::format("{}{}", songs.size(), libraryText(l, " songs", " canciones", " brani"));
    }
    std::size_t versions = 0;
    // A song counts as at least one version: counts of 1, 2 and 0 add up to 4, giving "3 songs · 4
    // versions".
    for (const Score& song : songs) versions += static_cast<std::size_t>(std::max(1, song.versionCount()));
    if (versions > songs.size()) {
        text += " · ";
        text += versions == 1 ? std::string(libraryText(l, "1 version", "1 versión", "1 versione"))
                              : fmt::format("{}{}", versions, libraryText(l, " versions", " versiones", " versioni"));
    }
    return text;
}

ArtistListing computeArtistListing(const std::vector<Score>& library, const ArtistListingInputs& in) {
    ArtistListing out;
    const std::vector<Score> songs = artistSongsInOrder(library, in.name);
    out.songCount = songs.size();
    out.title = in.name.empty() ? in.names.unknownArtist : in.name;
    const bool active = in.respectFilters && in.filters.isActive();
    std::vector<Score> filtered = songs;
    std::map<std::string, std::string> matches;
    if (active) {
        // The offered filters are worked out from the whole library, not from this artist's songs.
        const auto offered = availableVersionFilters(
            library, {{"bass", in.names.bass}, {"ukulele", in.names.ukulele}}, in.names.pdf, in.names.tabs,
            in.names.chords);
        auto result = applyLibraryFilters(songs, in.filters, offered);
        filtered = std::move(result.songs);
        matches = std::move(result.versionMatches);
    }
    // Has to be read before the filtered list is moved into the result below.
    out.hiddenByFilter = active && filtered.size() < songs.size();
    // Showing everything leaves versionMatches empty, so no song is redirected to a matching
    // version.
    if (in.showAll) {
        out.shown = songs;
    } else {
        out.shown = std::move(filtered);
        out.versionMatches = std::move(matches);
    }
    out.summary = artistSummary(in.localeName, out.shown);
    const std::string_view l = in.localeName;
    // With "show all" on, the note stays even if the filter hides nothing, because its button is
    // the way back. Otherwise it needs hidden songs, as in "Filter on · 5 of 12".
    if (active && (out.hiddenByFilter || in.showAll)) {
        if (in.showAll) {
            out.note = fmt::format("{}{}", libraryText(l, "All songs · ", "Todas las canciones · ", "Tutti i brani · "),
                                   songs.size());
            out.noteAction = libraryText(l, "Only filtered", "Solo filtradas", "Solo filtrati");
        } else {
            out.note = fmt::format("{}{}{}{}", libraryText(l, "Filter on · ", "Filtro activo · ", "Filtro attivo · "),
                                   out.shown.size(), libraryText(l, " of ", " de ", " di "), songs.size());
            out.noteAction = libraryText(l, "Show all", "Mostrar todas", "Mostra tutti");
        }
    }
    return out;
}

std::set<std::string> keepShown(const std::set<std::string>& selection, const std::vector<Score>& shown) {
    std::set<std::string> out;
    for (const Score& song : shown) {
        if (selection.count(song.uuid())) out.insert(song.uuid());
    }
    return out;
}

}  // namespace bramet
