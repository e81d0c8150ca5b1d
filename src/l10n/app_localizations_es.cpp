/*
 * Builds the Spanish sentences in their own word order, with countPhrase choosing between the two
 * noun forms by the Spanish plural rules.
 */
#include "l10n/app_localizations.hpp"

namespace bramet {

// "es" selects the ICU plural rules and is the code pickView looks for when it chooses the Spanish
// text.
AppLocalizationsEs::AppLocalizationsEs() : AppLocalizations("es") {}

std::string AppLocalizationsEs::setlists_gen_planMany(int sets, int minutesPerSet, int breaks, int minutesPerBreak,
                                                      std::string_view total) const {
    // The number of breaks decides the noun: 1 gives "con 1 pausa de 15 min", 2 gives "con 2
    // pausas de 15 min".
    return std::to_string(sets) + " sets de " + std::to_string(minutesPerSet) + " min, con " +
           countPhrase(breaks, "pausa", "pausas") + " de " + std::to_string(minutesPerBreak) + " min: " +
           std::string(total) + " en total";
}

std::string AppLocalizationsEs::stats_heatmapDayEmpty(std::string_view day) const {
    return std::string(day) + ": no has tocado";
}

std::string AppLocalizationsEs::stats_heatmapDayPlayed(std::string_view day, int minutes) const {
    return std::string(day) + ": " + std::to_string(minutes) + " minutos";
}

std::string AppLocalizationsEs::print_summary(int pages, int columns, std::string_view fontSize) const {
    // The size stands between "texto" and "pt", unlike the English order: 2, 1 and "12" give "2
    // páginas · 1 columna · texto 12 pt".
    return countPhrase(pages, "página", "páginas") + " \u00B7 " + countPhrase(columns, "columna", "columnas") +
           " \u00B7 texto " + std::string(fontSize) + " pt";
}

std::string AppLocalizationsEs::print_booklet_summary(int songs, int pages) const {
    return countPhrase(songs, "canción", "canciones") + " \u00B7 " + countPhrase(pages, "página", "páginas");
}

std::string AppLocalizationsEs::songbookProImportDuplicateSetlistName(std::string_view name) const {
    return std::string(name) + " (SongBook Pro)";
}

std::string AppLocalizationsEs::viewer_sourceThanks(std::string_view name) const {
    return "Gracias a " + std::string(name);
}

}  // namespace bramet
