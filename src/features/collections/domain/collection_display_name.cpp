/*
 * Chooses the name to show for a collection, falling back to a built-in one. The locale name must
 * match exactly: "es" gives Spanish, while "es_ES" would give English.
 */
#include "features/collections/domain/collection_display_name.hpp"

namespace bramet {

std::string defaultCollectionName(std::string_view localeName) {
    if (localeName == "es") return "Mis partituras";
    if (localeName == "it") return "I miei spartiti";
    return "My scores";
}

std::string collectionDisplayName(std::string_view localeName, const Collection& collection) {
    if (collection.name()) return *collection.name();
    return defaultCollectionName(localeName);
}

}  // namespace bramet
