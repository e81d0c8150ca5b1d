/*
 * Each function hands pick() its wordings in one fixed order, English, Spanish, Italian; nothing
 * in the list names the language, so a new text has to keep that order.
 */
#pragma once

// Texts of the shared components in the three languages.

#include <string>

#include "l10n/pick.hpp"

namespace bramet::component_texts {

inline std::string back(const AppLocalizations& l) { return pick(l, {"Back", "Atrás", "Indietro"}); }
inline std::string cancel(const AppLocalizations& l) { return pick(l, {"Cancel", "Cancelar", "Annulla"}); }
inline std::string ok(const AppLocalizations& l) { return pick(l, {"OK", "Aceptar", "OK"}); }
inline std::string clearSearch(const AppLocalizations& l) {
    return pick(l, {"Clear search", "Borrar búsqueda", "Svuota ricerca"});
}

}  // namespace bramet::component_texts
