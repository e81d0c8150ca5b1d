#pragma once

// A partial return to a sync version: the songs the version holds, each
// marked when it is gone from the library or would change it, and after the
// user's choice the target view, which is the library as it is now with the
// chosen songs as they were in the version. A song's rows are its "song"
// row and the "score", "song_tag" and "media_link" rows whose "song" names
// it; tags and collections belong to no song. Pure; any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/sync/domain/library_snapshot.hpp"

namespace bramet {

// One song offered for a partial return.
struct RestoreSongChoice {
    std::string uuid;
    std::string title;                  // the version's title; empty when it is no text
    std::optional<std::string> artist;  // none when not a non-empty text
    bool missingNow = false;            // the library has no such song now
    bool differs = false;               // bringing it back changes the library (always when missing)

    friend bool operator==(const RestoreSongChoice&, const RestoreSongChoice&) = default;
};

// Every song of `version`, sorted by folded title, then uuid (both by
// character codes).
std::vector<RestoreSongChoice> songChoices(const LibrarySnapshot& current, const LibrarySnapshot& version);

// `current` with the chosen songs' rows as the version holds them: their
// tag and media links exactly as then, their versions as then plus those
// added since; tags and collections a chosen song needs come back when they
// are gone, and are never replaced when they exist. Uuids of songs the
// version does not hold change nothing.
LibrarySnapshot partialTarget(const LibrarySnapshot& current, const LibrarySnapshot& version,
                              const std::vector<std::string>& songUuids);

// The rows of a song in a view, in the view's order.
PlainRowMap rowsOfSong(const LibrarySnapshot& view, const std::string& songUuid);
// Whether bringing the song back from `version` would change its rows in
// `current`; versions added since do not count.
bool songDiffers(const LibrarySnapshot& current, const LibrarySnapshot& version, const std::string& songUuid);

}  // namespace bramet
