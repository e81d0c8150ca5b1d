#pragma once

// Inline texts of a screen in the three languages, chosen by the current
// message set: Italian for the Italian set, Spanish for the Spanish one,
// English otherwise.
//   label.set_text(pick(l10n, {"Library", "Biblioteca", "Libreria"}));

#include <string>
#include <string_view>

#include "l10n/app_localizations.hpp"

namespace bramet {

struct TriText {
    std::string_view en;
    std::string_view es;
    std::string_view it;
};

inline std::string_view pickView(const AppLocalizations& l10n, const TriText& text) {
    const std::string& code = l10n.localeName();
    if (code == "it") return text.it;
    if (code == "es") return text.es;
    return text.en;
}

inline std::string pick(const AppLocalizations& l10n, const TriText& text) {
    return std::string(pickView(l10n, text));
}

}  // namespace bramet
