#pragma once

// The name under which a collection is shown: its own name, or for the
// unnamed default collection the default name in the app's language
// ("en", "es", "it"; English for anything else). Any thread.

#include <string>
#include <string_view>

#include "features/collections/domain/collection.hpp"

namespace bramet {

std::string defaultCollectionName(std::string_view localeName);
std::string collectionDisplayName(std::string_view localeName, const Collection& collection);

}  // namespace bramet
