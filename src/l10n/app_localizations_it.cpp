/*
 * Builds the Italian sentences in their own word order, with countPhrase choosing between the two
 * noun forms by the Italian plural rules.
 */
#include "l10n/app_localizations.hpp"

namespace bramet {

// "it" selects the ICU plural rules and is the code pickView tests first.
AppLocalizationsIt::AppLocalizationsIt() : AppLocalizations("it") {}

std::string AppLocalizationsIt::setlists_gen_planMany(int sets, int minutesPerSet, int breaks, int minutesPerBreak,
                                                      std::string_view total) const {
    // "set" has the same form in singular and plural, so it needs no countPhrase; "pausa" becomes
    // "pause". The total comes last here, after "in tutto".
    return std::to_string(sets) + " set da " + std::to_string(minutesPerSet) + " min, con " +
           countPhrase(breaks, "pausa", "pause") + " da " + std::to_string(minutesPerBreak) + " min: in tutto " +
           std::string(total);
}

std::string AppLocalizationsIt::stats_heatmapDayEmpty(std::string_view day) const {
    return std::string(day) + ": non hai suonato";
}

std::string AppLocalizationsIt::stats_heatmapDayPlayed(std::string_view day, int minutes) const {
    return std::string(day) + ": " + std::to_string(minutes) + " minuti";
}

std::string AppLocalizationsIt::print_summary(int pages, int columns, std::string_view fontSize) const {
    // The size stands between "testo" and "pt": 1, 2 and "12" give "1 pagina · 2 colonne · testo
    // 12 pt".
    return countPhrase(pages, "pagina", "pagine") + " \u00B7 " + countPhrase(columns, "colonna", "colonne") +
           " \u00B7 testo " + std::string(fontSize) + " pt";
}

std::string AppLocalizationsIt::print_booklet_summary(int songs, int pages) const {
    return countPhrase(songs, "brano", "brani") + " \u00B7 " + countPhrase(pages, "pagina", "pagine");
}

std::string AppLocalizationsIt::songbookProImportDuplicateSetlistName(std::string_view name) const {
    return std::string(name) + " (SongBook Pro)";
}

std::string AppLocalizationsIt::viewer_sourceThanks(std::string_view name) const {
    return "Grazie a " + std::string(name);
}

}  // namespace bramet
