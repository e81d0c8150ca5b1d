#pragma once

// A song of a SongBook Pro backup that does not come in, with the reason.
// Plain value; any thread.

#include <optional>
#include <string>

namespace bramet {

// Why a song of the backup does not come in; the order is the order of the
// reasons' labels.
enum class SongbookProSkipReason {
    unsupportedType,
    missingPdf,
    missingTitleOrContent,
    tooLong,  // its text, title or another field is past the import's caps
};

struct SongbookProSkippedSong {
    std::string title;  // empty: the song had none
    std::optional<std::string> artist;
    SongbookProSkipReason reason = SongbookProSkipReason::unsupportedType;
    bool operator==(const SongbookProSkippedSong&) const = default;
};

}  // namespace bramet
