/*
 * Turns a restore point, a restore step or a restore failure into a sentence in English, Spanish
 * or Italian. The public functions first map the language code to an enum, then pick among three
 * literals written side by side, so a new language needs another argument at the calls that pick.
 * The two functions that place a point in time convert both the point and now to local calendar
 * fields, count the days between them and branch on today, yesterday or an older date. Nothing is
 * kept between calls.
 */
#include "features/sync/domain/sync_version_texts.hpp"

#include <chrono>

#include <fmt/format.h>

#include "core/utils/short_date.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

namespace {

enum class VersionTextLang { en, es, it };

// The match is exact and case-sensitive: "it" gives Italian, while "it-IT" or "IT" falls through
// to English.
VersionTextLang versionTextLangOf(std::string_view language) {
    if (language == "es") return VersionTextLang::es;
    if (language == "it") return VersionTextLang::it;
    return VersionTextLang::en;
}

// The English text is returned after the switch, so a value outside the enum still yields a text
// and control cannot run off the end.
std::string versionTextPick(VersionTextLang lang, std::string_view en, std::string_view es, std::string_view it) {
    switch (lang) {
        case VersionTextLang::es: return std::string(es);
        case VersionTextLang::it: return std::string(it);
        case VersionTextLang::en: break;
    }
    return std::string(en);
}

std::string_view versionTextLocale(VersionTextLang lang) {
    switch (lang) {
        case VersionTextLang::es: return "es";
        case VersionTextLang::it: return "it";
        case VersionTextLang::en: break;
    }
    return "en";
}

// Converting to local time before splitting into fields matters for the day count: a time held in
// UTC could otherwise fall on the neighbouring date and turn "today" into "yesterday".
CivilFields versionTextFields(const DateTime& time) { return civilFieldsOf(time.toLocal()); }

// Calendar days from the point's local date to today's: counting dates,
// not hours, keeps a 23- or 25-hour day at a clock change one day.
std::int64_t versionDaysAgo(const CivilFields& version, const CivilFields& now) {
    return calendarDaysBetween(version, now);
}

// The month's name and the day, with the year only when it is not this year's.
std::string versionDayText(VersionTextLang lang, const CivilFields& version, const CivilFields& now) {
    const std::chrono::year_month_day date{std::chrono::year(version.year),
                                           std::chrono::month(static_cast<unsigned>(version.month)),
                                           std::chrono::day(static_cast<unsigned>(version.day))};
    // The year comparison uses local fields on both sides, so a point from December 31 seen on
    // January 1 shows its year unless it already counts as yesterday, which the callers handle
    // before coming here.
    const std::string_view locale = versionTextLocale(lang);
    return version.year == now.year ? formatMonthDayDate(locale, date) : formatLongDate(locale, date);
}

// The zero and one forms are whole phrases, but the other form is only the tail after the number
// and must bring its own leading space: 3 with " songs" gives "3 songs". Spanish and Italian need
// the separate zero phrase because their "none" agrees in gender with the noun.
std::string versionTextCount(VersionTextLang lang, std::int64_t n, std::string_view zeroEn, std::string_view zeroEs,
                             std::string_view zeroIt, std::string_view oneEn, std::string_view oneEs,
                             std::string_view oneIt, std::string_view otherEn, std::string_view otherEs,
                             std::string_view otherIt) {
    if (n == 0) return versionTextPick(lang, zeroEn, zeroEs, zeroIt);
    if (n == 1) return versionTextPick(lang, oneEn, oneEs, oneIt);
    return fmt::format("{}{}", n, versionTextPick(lang, otherEn, otherEs, otherIt));
}

}  // namespace

std::string formatVersionTime(const DateTime& time) {
    const CivilFields fields = versionTextFields(time);
    return fmt::format("{}:{:02}", fields.hour, fields.minute);
}

// The day is decided by dates, not by elapsed hours: a point at 23:50 seen at 0:10 the next day is
// 1 day old and reads "Yesterday at 23:50", though only 20 minutes have passed.
std::string formatVersionTitle(std::string_view language, const SyncVersion& version, const DateTime& now) {
    const VersionTextLang lang = versionTextLangOf(language);
    const CivilFields at = versionTextFields(version.at());
    const CivilFields today = versionTextFields(now);
    const std::string time = formatVersionTime(version.at());
    const std::int64_t days = versionDaysAgo(at, today);
    // Below 1 rather than equal to 0, so that a negative count, from a point dated after today,
    // takes this branch too instead of being printed as an old date.
    if (days < 1) return versionTextPick(lang, "Today at ", "Hoy a las ", "Oggi alle ") + time;
    if (days == 1) return versionTextPick(lang, "Yesterday at ", "Ayer a las ", "Ieri alle ") + time;
    return versionDayText(lang, at, today) + versionTextPick(lang, " at ", " a las ", " alle ") + time;
}

// Builds the line from left to right: the optional prefix, the songs, a separator, the setlists.
// The prefix carries its own trailing separator, so nothing has to be trimmed when it is absent.
// The two counts choose their forms independently, as in "No songs · 1 setlist".
std::string formatVersionSubtitle(std::string_view language, const SyncVersion& version) {
    const VersionTextLang lang = versionTextLangOf(language);
    std::string text;
    if (version.beforeRestore()) {
        text =
            versionTextPick(lang, "Before going back · ", "Antes de volver atrás · ", "Prima di tornare indietro · ");
    }
    text += versionTextCount(lang, version.songs(), "No songs", "Ninguna canción", "Nessun brano", "1 song",
                             "1 canción", "1 brano", " songs", " canciones", " brani");
    text += " · ";
    text += versionTextCount(lang, version.setlists(), "No setlists", "Ninguna setlist", "Nessuna scaletta",
                             "1 setlist", "1 setlist", "1 scaletta", " setlists", " setlists", " scalette");
    return text;
}

// Uses the same day boundaries as formatVersionTitle, so the tile and the restore sheet agree on
// what today and yesterday are. Change both together. Unlike the title, an older point gets its
// date without the time. The texts start in lower case because they continue a sentence.
std::string formatRestoreWhen(std::string_view language, const SyncVersion& version, const DateTime& now) {
    const VersionTextLang lang = versionTextLangOf(language);
    const CivilFields at = versionTextFields(version.at());
    const CivilFields today = versionTextFields(now);
    const std::int64_t days = versionDaysAgo(at, today);
    if (days < 1) {
        return versionTextPick(lang, "to today at ", "a hoy a las ", "a oggi alle ") + formatVersionTime(version.at());
    }
    if (days == 1) {
        return versionTextPick(lang, "to yesterday at ", "a ayer a las ", "a ieri alle ") +
               formatVersionTime(version.at());
    }
    // The Italian article is elided on these days ("all'8 marzo").
    const bool elided = at.day == 8 || at.day == 11 || at.day == 18;
    return versionTextPick(lang, "to ", "al ", elided ? "all'" : "al ") + versionDayText(lang, at, today);
}

// The switch has no default label, which lets a compiler that checks enum switches point out a
// step without a text. A value outside the named steps gives an empty string.
std::string restoreStepText(std::string_view language, SyncRestoreStep step) {
    const VersionTextLang lang = versionTextLangOf(language);
    switch (step) {
        case SyncRestoreStep::waiting:
            return versionTextPick(lang, "Waiting for the current sync to finish…",
                                   "Esperando a que termine la sincronización en curso…",
                                   "Aspetto che finisca il sync in corso…");
        case SyncRestoreStep::syncing:
            return versionTextPick(lang, "Syncing the current library…", "Sincronizando la biblioteca de ahora…",
                                   "Allineo la libreria di adesso…");
        case SyncRestoreStep::downloading:
            return versionTextPick(lang, "Downloading the version…", "Descargando la versión…", "Scarico la versione…");
        case SyncRestoreStep::savingBefore:
            return versionTextPick(lang, "Saving the current library…", "Guardando la biblioteca de ahora…",
                                   "Salvo la libreria di adesso…");
        case SyncRestoreStep::writing:
            return versionTextPick(lang, "Writing the library…", "Escribiendo la biblioteca…", "Scrivo la libreria…");
        case SyncRestoreStep::publishing:
            return versionTextPick(lang, "Updating your other devices…", "Actualizando tus otros dispositivos…",
                                   "Aggiorno gli altri dispositivi…");
    }
    return {};
}

// Each text, the general one included, tells the user that nothing changed, so these messages fit
// only failures that leave the library as it was.
std::string restoreProblemText(std::string_view language, SyncRestoreProblem problem) {
    const VersionTextLang lang = versionTextLangOf(language);
    switch (problem) {
        case SyncRestoreProblem::network:
            return versionTextPick(
                lang, "Can't reach the cloud. Nothing changed: try again when you're online.",
                "No puedo llegar a la nube. No ha cambiado nada: inténtalo cuando haya conexión.",
                "Non riesco a raggiungere il cloud. Non è cambiato niente: riprova quando c'è rete.");
        case SyncRestoreProblem::permission:
            return versionTextPick(lang, "The permission on the cloud was removed. Nothing changed.",
                                   "Se ha quitado el permiso sobre la nube. No ha cambiado nada.",
                                   "Il permesso sul cloud è stato tolto. Non è cambiato niente.");
        case SyncRestoreProblem::unreadable:
            return versionTextPick(lang, "This version can't be read any more. Nothing changed.",
                                   "Esta versión ya no se puede leer. No ha cambiado nada.",
                                   "Questa versione non si legge più. Non è cambiato niente.");
        case SyncRestoreProblem::missingFiles:
            return versionTextPick(lang, "Some files of this version are missing from the cloud. Nothing changed.",
                                   "Faltan en la nube archivos de esta versión. No ha cambiado nada.",
                                   "Sul cloud mancano dei file di questa versione. Non è cambiato niente.");
        case SyncRestoreProblem::formatTooNew:
            return versionTextPick(lang, "This version comes from a newer Bramet: update the app. Nothing changed.",
                                   "Esta versión es de un Bramet más nuevo: actualiza la app. No ha cambiado nada.",
                                   "Questa versione è di una Bramet più nuova: aggiorna l'app. Non è cambiato niente.");
        // These three have no wording of their own and share the general text after the switch, as
        // does a value outside the enum.
        case SyncRestoreProblem::unsupported:
        case SyncRestoreProblem::collision:
        case SyncRestoreProblem::notReady: break;
    }
    return versionTextPick(lang, "Couldn't go back. Nothing changed.",
                           "No he podido volver atrás. No ha cambiado nada.",
                           "Non sono riuscito a tornare indietro. Non è cambiato niente.");
}

}  // namespace bramet
