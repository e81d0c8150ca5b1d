/*
 * Gives the sheet's wording as triples in the order English, Spanish, Italian. Fixed labels are
 * constants, while the two functions choose by the same field names that sortBy holds.
 * sortDirection resolves the language itself and returns a plain string; the rest leave that to
 * the caller.
 */
#pragma once

// Texts of the Filter & Sort sheet and its button. Any thread.

#include <string>
#include <string_view>

#include "l10n/pick.hpp"

namespace bramet::filters_texts {

inline constexpr TriText kTitle{"Filter & Sort", "Filtrar y ordenar", "Filtra e Ordina"};
inline constexpr TriText kSortBy{"Sort by", "Ordenar por", "Ordina per"};
inline constexpr TriText kByKey{"Filter by Key", "Filtrar por tonalidad", "Filtra per Tonalità"};
inline constexpr TriText kAllKeys{"All", "Todas", "Tutte"};
inline constexpr TriText kAllKeysTooltip{"Deselect all keys", "Deseleccionar todas las tonalidades",
                                         "Deseleziona tutte le tonalità"};
inline constexpr TriText kBySheet{"Filter by Sheet", "Filtrar por partitura", "Filtra per Spartito"};
inline constexpr TriText kAllSheets{"All", "Todos", "Tutti"};
inline constexpr TriText kByLabel{"Filter by Label", "Filtrar por etiqueta", "Filtra per Etichetta"};
inline constexpr TriText kAllLabels{"All", "Todas", "Tutte"};
inline constexpr TriText kClear{"Clear filters", "Borrar filtros", "Azzera filtri"};
inline constexpr TriText kApply{"Apply", "Aplicar", "Applica"};
inline constexpr TriText kAscending{"Ascending", "Ascendente", "Crescente"};
inline constexpr TriText kDescending{"Descending", "Descendente", "Decrescente"};

// The segment of a sort field.
inline TriText sortField(std::string_view field) {
    if (field == "number") return {"No.", "N.º", "N°"};
    if (field == "artist") return {"Artist", "Artista", "Artista"};
    if (field == "date") return {"Date", "Fecha", "Data"};
    // Also the fallback: a field name not matched above is labelled as the title.
    return {"Title", "Título", "Titolo"};
}

// The direction button's label: the letters keep their en dash in every language.
inline std::string sortDirection(const AppLocalizations& l, std::string_view field, bool ascending) {
    // Only the date branch uses the language. Descending by date gives "Descendente" in Spanish,
    // while descending by title gives "Z – A" whatever the language.
    if (field == "date") return pick(l, ascending ? kAscending : kDescending);
    return ascending ? "A \u2013 Z" : "Z \u2013 A";
}

}  // namespace bramet::filters_texts
