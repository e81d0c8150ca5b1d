/*
 * Groups songs by a folded artist key and builds a summary with covers from each group. The list
 * and the suggestions both run groupByArtist and then artistOf; they differ in how they order and
 * cut the groups. The two song filters compare the same folded key directly, so a name taken from
 * a summary finds the songs of its group. Groups hold pointers into the caller's vector, which
 * must stay unchanged until the summaries are built.
 */
#include "features/songs/domain/utils/library/library_artists.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"

namespace bramet {

namespace {

// A missing artist and a blank one both give the empty key, which stands for "no artist"
// throughout.
std::string artistKey(const std::optional<std::string>& artist) {
    return ScoreSearchText::normalizeQuery(artist.value_or(""));
}

struct Group {
    std::string key;
    // Left empty by groupByArtist; libraryArtists fills it before sorting, since the suggestions
    // don't need it.
    std::u16string key16;  // the order of groups: UTF-16 code units
    std::string name;
    std::vector<const Score*> songs;
};

// Groups in order of first appearance; the empty key is kept apart. Songs
// are pointed to, not copied: a whole library passes through here.
std::vector<Group> groupByArtist(const std::vector<Score>& songs, std::vector<const Score*>* withoutArtist) {
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& song : songs) {
        std::string key = artistKey(song.artist());
        // With a null `withoutArtist` these songs are dropped, as the suggestions want.
        if (key.empty()) {
            if (withoutArtist) withoutArtist->push_back(&song);
            continue;
        }
        // The map stores a position, not a pointer, because `groups` may reallocate as it grows.
        // For a new key, groups.size() is the very slot the next push_back fills.
        auto [it, fresh] = index.try_emplace(key, groups.size());
        if (fresh) groups.push_back({key, {}, text::trim(song.artist().value_or("")), {}});
        groups[it->second].songs.push_back(&song);
    }
    return groups;
}

// The covers of the artist's songs, recently opened first, then never-opened
// songs by lower-cased title. Only songs with a cover can give one, so only
// they are ordered (a stable sort of that subset keeps their relative order);
// their lower-cased titles are made once per song, not per comparison.
LibraryArtist artistOf(std::string name, const std::vector<const Score*>& songs) {
    struct Entry {
        const Score* song;
        std::u16string title;
    };
    std::vector<Entry> sorted;
    for (const Score* song : songs) {
        if (!song->coverArtPath()) continue;
        // The title of an opened song stays empty because the comparison reads titles only when
        // neither song was opened.
        sorted.push_back({song, song->lastAccessedAt() ? std::u16string() : text::toUtf16(text::toLower(song->title()))});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        const auto& x = a.song->lastAccessedAt();
        const auto& y = b.song->lastAccessedAt();
        if (x && y) return *x > *y;
        if (x || y) return x.has_value();
        return a.title < b.title;
    });
    // The count takes in songs without a cover: six songs, five of them with covers, give a count
    // of 6 and four paths.
    LibraryArtist artist{.name = std::move(name), .songCount = static_cast<int>(songs.size())};
    for (const auto& entry : sorted) {
        if (artist.coverPaths.size() >= LibraryArtist::kMaxCovers) break;
        artist.coverPaths.push_back(*entry.song->coverArtPath());
    }
    return artist;
}

}  // namespace

LibraryArtist LibraryArtist::of(std::string name, const std::vector<Score>& songs) {
    std::vector<const Score*> pointers;
    pointers.reserve(songs.size());
    for (const auto& song : songs) pointers.push_back(&song);
    return artistOf(std::move(name), pointers);
}

// Mixes the same three fields that the defaulted == compares, so equal artists hash alike.
std::size_t LibraryArtist::hash() const { return HashBuilder().add(name).add(songCount).add(coverPaths).value(); }

std::string LibraryArtist::toString() const {
    return RecordText("LibraryArtist").field("name", name).field("songCount", songCount).field("coverPaths", coverPaths).str();
}

std::vector<LibraryArtist> libraryArtists(const std::vector<Score>& songs, bool ascending) {
    std::vector<const Score*> withoutArtist;
    auto groups = groupByArtist(songs, &withoutArtist);
    for (auto& group : groups) group.key16 = text::toUtf16(group.key);
    // Each key occurs in one group only, so no ties arise and a plain sort is enough. Descending
    // swaps the operands; negating the result would break the strict ordering std::sort requires.
    std::sort(groups.begin(), groups.end(), [ascending](const Group& a, const Group& b) {
        return ascending ? a.key16 < b.key16 : b.key16 < a.key16;
    });
    std::vector<LibraryArtist> out;
    out.reserve(groups.size() + 1);
    for (const auto& group : groups) out.push_back(artistOf(group.name, group.songs));
    // Appended after the sort, which keeps this group last in either direction.
    if (!withoutArtist.empty()) out.push_back(artistOf("", withoutArtist));
    return out;
}

std::vector<LibraryArtist> artistsMatching(const std::vector<Score>& songs, std::string_view query) {
    std::string wanted = ScoreSearchText::normalizeQuery(query);
    if (wanted.empty()) return {};
    std::vector<LibraryArtist> found;
    for (const auto& group : groupByArtist(songs, nullptr)) {
        // Keys have single blanks between words, so a blank before the query marks a word start:
        // "bea" finds "the beatles", "eat" does not.
        if (group.key.starts_with(wanted) || group.key.find(" " + wanted) != std::string::npos) {
            found.push_back(artistOf(group.name, group.songs));
        }
    }
    // Artists with equal counts stay in order of first appearance. The cut to three must follow
    // the sort, or a larger artist found late would be lost.
    std::stable_sort(found.begin(), found.end(),
                     [](const LibraryArtist& a, const LibraryArtist& b) { return a.songCount > b.songCount; });
    if (found.size() > 3) found.resize(3);
    return found;
}

std::vector<Score> songsByArtist(const std::vector<Score>& songs, std::string_view artist) {
    std::string wanted = ScoreSearchText::normalizeQuery(artist);
    if (wanted.empty()) return {};
    std::vector<Score> out;
    for (const auto& song : songs) {
        if (artistKey(song.artist()) == wanted) out.push_back(song);
    }
    return out;
}

std::vector<Score> songsOfArtistPage(const std::vector<Score>& songs, std::string_view artist) {
    // The folded name is tested, not the raw one, so a name of blanks also opens the page of songs
    // without an artist.
    if (!ScoreSearchText::normalizeQuery(artist).empty()) return songsByArtist(songs, artist);
    std::vector<Score> out;
    for (const auto& song : songs) {
        if (artistKey(song.artist()).empty()) out.push_back(song);
    }
    return out;
}

}  // namespace bramet
