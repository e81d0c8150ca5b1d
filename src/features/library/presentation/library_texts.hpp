#pragma once

// Texts of the library list in the app's language ("en", "es", "it";
// English otherwise). Any thread.

#include <string>
#include <string_view>

#include "features/songs/domain/utils/library/version_name.hpp"
#include "features/library/presentation/library_view.hpp"

namespace bramet {

// The text of the language among the three (English for any other).
std::string_view libraryText(std::string_view localeName, std::string_view en, std::string_view es,
                             std::string_view it);

LibraryNames libraryNames(std::string_view localeName);
// The default names of versions (bass, ukulele, PDF, tabs, chords).
VersionNames versionNamesOf(std::string_view localeName);
// "1 song" / "N songs" (the singular only for exactly 1).
std::string librarySongCount(std::string_view localeName, std::size_t count);
// "N of M songs"
std::string libraryFilteredCount(std::string_view localeName, std::size_t shown, std::size_t total);
std::string libraryEmptyCollection(std::string_view localeName);
std::string libraryNoMatch(std::string_view localeName);
std::string libraryClearFilters(std::string_view localeName);
std::string libraryAdd(std::string_view localeName);

}  // namespace bramet
