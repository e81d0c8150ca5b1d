#pragma once

// The song-detail directives that stay in the text (composer, lyricist,
// arranger, album, year, copyright, subtitle and free-named meta details),
// read and rewritten for the details sheet and the editor. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/utils/chordpro/field_directives.hpp"

namespace bramet {

class SongDetails {
public:
    // The details of the text in text order; a free meta name keeps its case.
    static std::vector<DirectivePair> read(std::string_view text);

    // The text with its detail directives replaced by `details`, written at
    // the top of the text. A text that already holds exactly these details
    // comes back unchanged.
    static std::string write(std::string_view text, const std::vector<DirectivePair>& details);
};

}  // namespace bramet
