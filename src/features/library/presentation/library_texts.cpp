/*
 * Picks and formats the library's texts by language. Every text goes through libraryText(), which
 * chooses among three wordings, and the count texts put their numbers around the chosen words.
 * Text that is picked as a view is copied into a string before it leaves, except in libraryText()
 * itself.
 */
#include "features/library/presentation/library_texts.hpp"

#include <fmt/format.h>

namespace bramet {
namespace {

std::string_view chooseText(std::string_view localeName, std::string_view en, std::string_view es, std::string_view it) {
    return libraryText(localeName, en, es, it);
}

}  // namespace

// Returns one of the views passed in, so the result lives only as long as the caller's text; the
// literals used here last for the whole run.
std::string_view libraryText(std::string_view localeName, std::string_view en, std::string_view es,
                             std::string_view it) {
    // Compares the whole name, so "es" gives Spanish but "es_MX" falls through to English.
    if (localeName == "es") return es;
    if (localeName == "it") return it;
    return en;
}

LibraryNames libraryNames(std::string_view l) {
    // Filled by position, so the order here must match the order of the fields in LibraryNames.
    return {"PDF",
            std::string(chooseText(l, "Chords", "Acordes", "Accordi")),
            std::string(chooseText(l, "Tabs", "Tabs", "Tab")),
            std::string(chooseText(l, "Bass", "Bajo", "Basso")),
            std::string(chooseText(l, "Ukulele", "Ukelele", "Ukulele")),
            std::string(chooseText(l, "Unknown Artist", "Artista desconocido", "Artista sconosciuto"))};
}

VersionNames versionNamesOf(std::string_view l) {
    const LibraryNames names = libraryNames(l);
    return {.bass = names.bass, .ukulele = names.ukulele, .pdf = names.pdf, .tabs = names.tabs, .chords = names.chords};
}

std::string librarySongCount(std::string_view l, std::size_t count) {
    // Only 1 takes the singular; zero goes to the plural below, as in "0 songs" or "0 canciones".
    if (count == 1) return std::string(chooseText(l, "1 song", "1 canción", "1 brano"));
    return fmt::format("{} {}", count, chooseText(l, "songs", "canciones", "brani"));
}

std::string libraryFilteredCount(std::string_view l, std::size_t shown, std::size_t total) {
    // Only the words change with the language, not the order: 3 of 12 reads "3 of 12 songs" or "3
    // di 12 brani".
    return fmt::format("{} {} {} {}", shown, chooseText(l, "of", "de", "di"), total, chooseText(l, "songs", "canciones", "brani"));
}

std::string libraryEmptyCollection(std::string_view l) {
    return std::string(chooseText(l, "This collection is empty", "Esta colección está vacía", "Questa raccolta è vuota"));
}

std::string libraryNoMatch(std::string_view l) {
    return std::string(chooseText(l, "No scores match the filters", "Ninguna partitura coincide con los filtros",
                              "Nessuno spartito corrisponde ai filtri"));
}

std::string libraryClearFilters(std::string_view l) {
    return std::string(chooseText(l, "Clear filters", "Borrar filtros", "Azzera filtri"));
}

std::string libraryAdd(std::string_view l) { return std::string(chooseText(l, "Add", "Añadir", "Aggiungi")); }

}  // namespace bramet
