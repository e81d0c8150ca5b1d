#pragma once

// A section label written in a song ("c: Chorus 2") in the reader's
// language ("Ritornello 2"). Pure; any thread.

#include <string>
#include <string_view>

#include "features/viewer/presentation/layout/sheet_scope.hpp"

namespace bramet {

// Drops a leading comment directive name with its colon, then puts a leading
// section word (intro, verse, pre-chorus, post-chorus, chorus, bridge, solo,
// instrumental, outro) into the language; the rest stays as written.
std::string localizedSectionLabel(std::string_view label, SectionLanguage language);

// The language of section labels for a message set's language code
// ("es", "it"; English for any other).
SectionLanguage sectionLanguageFor(std::string_view languageCode);

}  // namespace bramet
