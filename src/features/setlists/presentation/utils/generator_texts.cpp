/*
 * Turns the generator's numbers into sentences in the current language. generatorNotice speaks
 * about a finished result, generatorInfoLines describes a choice and the songs available for it,
 * and generatorFitLabel offers a smaller number of sets when the songs do not fill the choice.
 */
#include "features/setlists/presentation/utils/generator_texts.hpp"

#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

std::string planLine(const AppLocalizations& l, int sets, int minutes) {
    const std::string m = std::to_string(minutes);
    if (sets == 1) return pick(l, {"1 set of ", "1 set de ", "1 set da "}) + m + " min";
    const int breaks = sets - 1;
    // Breaks fall between sets, so there is one fewer, each of 900 seconds. Two sets of 45 minutes
    // give 1 x 900 + 2 x 45 x 60 = 6300 seconds, or 1 hour 45 minutes in all.
    const std::string span = generatorSpan(breaks * 900 + sets * minutes * 60);
    const std::string n = std::to_string(sets);
    const std::string b = std::to_string(breaks);
    const std::string code = l.localeName();
    // Whole sentences are written per language because the word order differs: Spanish puts the
    // total before its closing words, Italian after "in tutto". Other codes get the English
    // sentence.
    if (code == "it") {
        return n + " set da " + m + " min, con " + (breaks == 1 ? "1 pausa" : b + " pause") + " da 15 min: in tutto " +
               span;
    }
    if (code == "es") {
        return n + " sets de " + m + " min, con " + (breaks == 1 ? "1 pausa" : b + " pausas") + " de 15 min: " + span +
               " en total";
    }
    return n + " sets of " + m + " min, with " + (breaks == 1 ? "1 break" : b + " breaks") + " of 15 min: " + span +
           " in all";
}

}  // namespace

std::optional<std::string> generatorNotice(const AppLocalizations& l, const GeneratorResult& result) {
    // A short result is reported first and alone; the deviations of its sets are not looked at.
    if (result.isShort) {
        const auto n = result.sets.size();
        // In Italian the participle comes before the number, so the plural is built from a piece
        // on each side of it: "generati 3 set".
        const std::string count =
            n == 1 ? pick(l, {"1 set generated", "1 set generado", "generato 1 set"})
                   : pick(l, {"", "", "generati "}) + std::to_string(n) + pick(l, {" sets generated", " sets generados", " set"});
        return pick(l, {"Not enough songs with a duration: ", "No hay canciones con duraci\u00f3n suficientes: ",
                        "Brani con durata insufficienti: "}) +
               count + pick(l, {", the last one is shorter", ", el \u00faltimo es m\u00e1s corto", ", l'ultimo \u00e8 pi\u00f9 corto"});
    }
    for (std::size_t i = 0; i < result.sets.size(); ++i) {
        const auto& set = result.sets[i];
        // Up to 180 seconds off passes without a word. The first set beyond that gives the notice,
        // numbered from 1, and later sets are not mentioned.
        if (set.deviationSec() <= 180) continue;
        return "Set " + std::to_string(i + 1) + ": " + formatDuration(set.totalSec) +
               (set.totalSec < set.targetSec
                    ? pick(l, {", too few songs", ", muy pocas canciones", ", troppo pochi brani"})
                    : pick(l, {", a bit long", ", un poco largo", ", un po' lungo"}));
    }
    return std::nullopt;
}

std::vector<std::string> generatorInfoLines(const AppLocalizations& l, const GeneratorChoice& choice,
                                            const GeneratorOverview& o) {
    // Returns early, since a plan would mean nothing when no song can be used.
    if (o.usableCount == 0) {
        return {pick(l, {"No song here has a duration yet. Add it in the song editor to use the generator.",
                         "Ninguna canci\u00f3n tiene duraci\u00f3n todav\u00eda. A\u00f1\u00e1dela en el editor de la "
                         "canci\u00f3n para usar el generador.",
                         "Nessun brano ha ancora la durata. Aggiungila nell'editor del brano per usare il generatore."})};
    }
    std::vector<std::string> lines;
    if (o.isShort) {
        // Counts music only, without the breaks that planLine adds: 3 sets of 2700 seconds need
        // 8100.
        const std::string needed = generatorSpan(choice.sets * o.targetSec);
        const std::string total = generatorSpan(o.totalSec);
        lines.push_back(pick(l, {"You need ", "Hacen falta ", "Servono "}) + needed +
                        pick(l, {" of music, the chosen songs add up to ", " de m\u00fasica, las canciones elegidas suman ",
                                 " di musica, i brani scelti fanno "}) +
                        total);
    } else {
        lines.push_back(planLine(l, choice.sets, choice.minutes));
    }
    std::string count = o.usableCount == 1
                            ? pick(l, {"1 song has a duration", "1 canci\u00f3n tiene duraci\u00f3n", "1 brano ha la durata"})
                            : std::to_string(o.usableCount) + pick(l, {" songs have a duration", " canciones tienen duraci\u00f3n",
                                                                        " brani hanno la durata"});
    // With 12 songs in the pool and 9 usable, the line goes on with the 3 left out; when all are
    // usable nothing is added.
    if (o.poolSize > o.usableCount) {
        const auto missing = o.poolSize - o.usableCount;
        count += " \u00b7 " + std::to_string(missing) +
                 (missing == 1 ? pick(l, {" without one won't be used", " sin duraci\u00f3n no se usar\u00e1",
                                          " senza durata non verr\u00e0 usato"})
                               : pick(l, {" without one won't be used", " sin duraci\u00f3n no se usar\u00e1n",
                                          " senza durata non verranno usati"}));
    }
    lines.push_back(count);
    return lines;
}

std::optional<std::string> generatorFitLabel(const AppLocalizations& l, const GeneratorChoice& choice,
                                             const GeneratorOverview& o) {
    // Offered only when the songs fall short yet fill at least one set and fewer than were asked:
    // with 4 chosen, a fit of 2 gives "Make 2 sets", while 0 or 4 gives none.
    if (!o.isShort || o.fit <= 0 || o.fit >= choice.sets) return std::nullopt;
    if (o.fit == 1) return pick(l, {"Make 1 set", "Hacer 1 set", "Fai 1 set"});
    return pick(l, {"Make ", "Hacer ", "Fai "}) + std::to_string(o.fit) + pick(l, {" sets", " sets", " set"});
}

}  // namespace bramet
