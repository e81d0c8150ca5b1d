/*
 * Builds the English sentences by joining numbers and ready-made text, leaving the choice of
 * singular or plural to the base class's countPhrase where a noun is counted.
 */
#include "l10n/app_localizations.hpp"

namespace bramet {

// The code must be the canonical one: AppMessages::setLocale compares it with
// canonicalLanguageCode and pickView tests it literally.
AppLocalizationsEn::AppLocalizationsEn() : AppLocalizations("en") {}

std::string AppLocalizationsEn::setlists_gen_planMany(int sets, int minutesPerSet, int breaks, int minutesPerBreak,
                                                      std::string_view total) const {
    // With 3, 45, 2, 15 and "2 h 45 min" this reads "3 sets of 45 min, with 2 breaks of 15 min: 2
    // h 45 min in all".
    return std::to_string(sets) + " sets of " + std::to_string(minutesPerSet) + " min, with " +
           countPhrase(breaks, "break", "breaks") + " of " + std::to_string(minutesPerBreak) + " min: " +
           std::string(total) + " in all";
}

std::string AppLocalizationsEn::stats_heatmapDayEmpty(std::string_view day) const {
    return std::string(day) + ": you did not play";
}

std::string AppLocalizationsEn::stats_heatmapDayPlayed(std::string_view day, int minutes) const {
    return std::string(day) + ": " + std::to_string(minutes) + " minutes";
}

std::string AppLocalizationsEn::print_summary(int pages, int columns, std::string_view fontSize) const {
    // fontSize arrives already formatted: 2, 1 and "12" give "2 pages · 1 column · 12 pt text".
    return countPhrase(pages, "page", "pages") + " \u00B7 " + countPhrase(columns, "column", "columns") + " \u00B7 " +
           std::string(fontSize) + " pt text";
}

std::string AppLocalizationsEn::print_booklet_summary(int songs, int pages) const {
    return countPhrase(songs, "song", "songs") + " \u00B7 " + countPhrase(pages, "page", "pages");
}

std::string AppLocalizationsEn::songbookProImportDuplicateSetlistName(std::string_view name) const {
    return std::string(name) + " (SongBook Pro)";
}

std::string AppLocalizationsEn::viewer_sourceThanks(std::string_view name) const {
    return "Thanks to " + std::string(name);
}

}  // namespace bramet
