/*
 * Formats the counters of a batch cover fetch as one line of text; the locale name must match "es"
 * or "it" exactly, so "es-MX" keeps the English wording.
 */
#include "features/covers/presentation/cover_art_texts.hpp"

#include <fmt/format.h>

namespace bramet {

std::string coverBatchProgressText(std::string_view localeName, const BatchCoverFetchState& state) {
    std::string_view lead = "Fetching covers... ";
    std::string_view tail = " not retrieved";
    if (localeName == "es") {
        lead = "Obteniendo portadas... ";
        tail = " no obtenidas";
    } else if (localeName == "it") {
        lead = "Recupero copertine... ";
        tail = " non recuperate";
    }
    return fmt::format("{}{}/{} · {}{}", lead, state.processedCount, state.total, state.failCount, tail);
}

}  // namespace bramet
