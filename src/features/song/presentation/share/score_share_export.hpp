#pragma once

// What the share sheet hands out: the ".cho" file of a text version (its name
// and text, moved by the stored transposition) and the lyrics copied to the
// clipboard with section labels in the reader's language. Pure; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/viewer/presentation/layout/sheet_scope.hpp"

namespace bramet {

// "Title - Artist.cho" (the artist trimmed; left out when blank), made safe
// as a plain file name; "score.cho" when nothing of the title is left.
std::string chordProExportFileName(std::string_view title, const std::optional<std::string>& artist);

// The version as a self-contained ChordPro file with the stored capo (none
// without stored settings: then the text's own) and the stored
// transposition. Empty for a version that is not text.
std::string chordProExportText(const Score& score, const std::optional<ScoreSettings>& stored);

// The words of a song with its section labels in `language`: no chords,
// tabs or other directives.
std::string copiedLyricsText(std::string_view chordPro, SectionLanguage language);

// Writes `text` as `folder`/`fileName`, replacing a file of that name. The
// folder is made private to the user (0700) and refused when it is a link or
// someone else's. Any thread; throws on failure.
std::filesystem::path writePrivateFile(const std::filesystem::path& folder, const std::string& fileName,
                                       const std::string& text);

}  // namespace bramet
