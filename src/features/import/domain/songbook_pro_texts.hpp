#pragma once

// The SongBook Pro import's own texts in English, Spanish and Italian, by
// the language of the given import texts. Pure; any thread.

#include <string>

#include "features/import/domain/import_texts.hpp"
#include "features/import/domain/models/songbook_pro_skipped_song.hpp"
#include "features/import/domain/services/songbook_pro_importer.hpp"

namespace bramet::songbook_pro_texts {

// Shown while the backup is read and checked.
std::string reading(const ImportTexts& t);
std::string errorMessage(const ImportTexts& t, SongbookProImportErrorType type);
// Any other failure of the read.
std::string couldNotComplete(const ImportTexts& t);
std::string nothingToImport(const ImportTexts& t);
std::string skipReason(const ImportTexts& t, SongbookProSkipReason reason);
// The row of a backup's songs past the import's number: "N more songs: …".
std::string songsPastLimit(const ImportTexts& t, std::size_t songs, std::size_t limit);
// The label of a song that comes in as a new version of a library song.
std::string versionLabel(const ImportTexts& t);

}  // namespace bramet::songbook_pro_texts
