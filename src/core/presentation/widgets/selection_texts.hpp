#pragma once

// Texts of the selection bar, badge and picker in the three languages.

#include <string>

#include "l10n/pick.hpp"

namespace bramet::selection_texts {

// "1 selected" for one only; the plural for every other count, 0 included.
inline std::string selectedCount(const AppLocalizations& l, int count) {
    if (count == 1) return pick(l, {"1 selected", "1 seleccionado", "1 selezionato"});
    const std::string n = std::to_string(count);
    return n + pick(l, {" selected", " seleccionados", " selezionati"});
}
inline std::string cancel(const AppLocalizations& l) { return pick(l, {"Cancel", "Cancelar", "Annulla"}); }
inline std::string selectAll(const AppLocalizations& l) {
    return pick(l, {"Select all", "Seleccionar todo", "Seleziona tutto"});
}
inline std::string deselectAll(const AppLocalizations& l) {
    return pick(l, {"Deselect all", "Deseleccionar todo", "Deseleziona tutto"});
}
inline std::string selectTheResult(const AppLocalizations& l) {
    return pick(l, {"Select the result", "Seleccionar el resultado", "Seleziona il risultato"});
}
inline std::string selectAllResults(const AppLocalizations& l, int count) {
    const std::string n = std::to_string(count);
    return pick(l, {"Select all ", "Seleccionar los ", "Seleziona tutti e "}) + n +
           pick(l, {" results", " resultados", ""});
}

}  // namespace bramet::selection_texts
