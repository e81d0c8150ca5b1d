/*
 * Holds the wording of the song field sheets as small inline functions that choose a text for the
 * current language. Each takes the localizations at the time of the call and keeps no state, so a
 * widget that stored the returned string has to ask again after a language change. Translated
 * texts are listed in the order English, Spanish, Italian, and pick relies on that order. Texts
 * with a variable part append it to, or put it before, a translated piece.
 */
#pragma once

// Texts of the song field sheets (key, duration, time signature, details)
// and of the artist suggestions, in English, Spanish and Italian.

#include <string>
#include <string_view>

#include "l10n/pick.hpp"

namespace bramet::field_texts {

// These three label the actions row that buildFieldSheetActions makes, so a change here shows in
// each sheet that uses the row.
inline std::string remove(const AppLocalizations& l) { return pick(l, {"Remove", "Quitar", "Rimuovi"}); }
inline std::string cancel(const AppLocalizations& l) { return pick(l, {"Cancel", "Cancelar", "Annulla"}); }
inline std::string apply(const AppLocalizations& l) { return pick(l, {"Apply", "Aplicar", "Applica"}); }

// Key
inline std::string keyTitle(const AppLocalizations& l) { return pick(l, {"Key", "Tonalidad", "Tonalità"}); }
inline std::string detectFromText(const AppLocalizations& l) {
    return pick(l, {"Detect from text", "Detectar del texto", "Rileva da testo"});
}
inline std::string mode(const AppLocalizations& l) { return pick(l, {"Mode", "Modo", "Modo"}); }
inline std::string major(const AppLocalizations& l) { return pick(l, {"Major", "Mayor", "Maggiore"}); }
inline std::string minor(const AppLocalizations& l) { return pick(l, {"Minor", "Menor", "Minore"}); }
inline std::string accidentals(const AppLocalizations& l) {
    return pick(l, {"Accidentals", "Alteraciones", "Alterazioni"});
}
inline std::string sharps(const AppLocalizations& l) {
    return pick(l, {"Sharps (#)", "Sostenidos (#)", "Diesis (#)"});
}
inline std::string flats(const AppLocalizations& l) { return pick(l, {"Flats (b)", "Bemoles (b)", "Bemolle (b)"}); }
// The key is appended as given, without translating it into another notation. The trailing space
// belongs to the translated piece and must be kept.
inline std::string detectedKey(const AppLocalizations& l, std::string_view key) {
    return pick(l, {"Detected key: ", "Tonalidad detectada: ", "Tonalità rilevata: "}) + std::string(key);
}
inline std::string noChordsDetected(const AppLocalizations& l) {
    return pick(l, {"No chords detected in the text", "No se han detectado acordes en el texto",
                    "Nessun accordo rilevato nel testo"});
}

// Duration
inline std::string durationTitle(const AppLocalizations& l) { return pick(l, {"Duration", "Duración", "Durata"}); }
// The abbreviation is the same in the three languages; the unused parameter keeps the call alike
// to that of secondsCaption.
inline std::string minutesCaption(const AppLocalizations&) { return "min"; }
inline std::string secondsCaption(const AppLocalizations& l) { return pick(l, {"sec", "seg", "sec"}); }
// The duration sheet puts this in its error label when built and later just shows or hides it. The
// range matches the check in durationTotal, which refuses seconds of 60 or more.
inline std::string secondsRange(const AppLocalizations& l) {
    return pick(l, {"Seconds go from 00 to 59", "Los segundos van de 00 a 59", "I secondi vanno da 00 a 59"});
}

// Time signature
inline std::string timeSignatureTitle(const AppLocalizations& l) {
    return pick(l, {"Time signature", "Compás", "Metrica"});
}
inline std::string otherSignature(const AppLocalizations& l) { return pick(l, {"Other", "Otro", "Altra"}); }
inline std::string signatureHint(const AppLocalizations& l) {
    return pick(l, {"e.g. 7/8", "por ejemplo 7/8", "per esempio 7/8"});
}
inline std::string signatureError(const AppLocalizations& l) {
    return pick(l, {"Write it like 3/4 or 6/8", "Escríbelo como 3/4 o 6/8", "Scrivila come 3/4 o 6/8"});
}

// Details
inline std::string detailsTitle(const AppLocalizations& l) { return pick(l, {"Details", "Detalles", "Dettagli"}); }
inline std::string detailsSubtitle(const AppLocalizations& l) {
    return pick(l, {"Not shown in the song: they stay here and in the export.",
                    "No aparecen en la canción: se quedan aquí y en la exportación.",
                    "Non compaiono nel brano: restano qui e nell'export."});
}
inline std::string detailName(const AppLocalizations& l) { return pick(l, {"Name", "Nombre", "Nome"}); }
// The example is a name a user might type for a detail of their own; it is not one of the keys
// that detailLabel knows.
inline std::string detailNameHint(const AppLocalizations& l) {
    return pick(l, {"e.g. CCLI", "p. ej. CCLI", "es. CCLI"});
}
inline std::string detailValue(const AppLocalizations& l) { return pick(l, {"Value", "Valor", "Valore"}); }
inline std::string addHeading(const AppLocalizations& l) { return pick(l, {"Add", "Añadir", "Aggiungi"}); }
inline std::string otherDetail(const AppLocalizations& l) { return pick(l, {"Other…", "Otro…", "Altro…"}); }
// The label of a standard detail key; any other key reads as written.
inline std::string detailLabel(const AppLocalizations& l, std::string_view key) {
    // Pairs a key as stored with its label, so the key stays the same whatever language is shown.
    struct Row {
        std::string_view key;
        TriText text;
    };
    // These are the same seven keys that standardDetailKeys() offers. A key added there without a
    // row here would still work, but would show its raw name in all languages.
    static constexpr Row kRows[] = {
        {"composer", {"Composer", "Compositor", "Compositore"}},
        {"lyricist", {"Lyricist", "Letrista", "Paroliere"}},
        {"arranger", {"Arranger", "Arreglista", "Arrangiatore"}},
        {"album", {"Album", "Álbum", "Album"}},
        {"year", {"Year", "Año", "Anno"}},
        {"copyright", {"Copyright", "Copyright", "Copyright"}},
        {"subtitle", {"Subtitle", "Subtítulo", "Sottotitolo"}},
    };
    for (const auto& row : kRows) {
        // The match is exact and case-sensitive: "year" becomes "Anno" in Italian, while "Year"
        // falls through and is returned unchanged.
        if (row.key == key) return pick(l, row.text);
    }
    return std::string(key);
}

// Artist suggestions: the song count by the language's plural rules.
inline std::string songCount(const AppLocalizations& l, int n) {
    // Zero has a wording of its own, since Spanish and Italian use a singular phrase here and not
    // the number 0.
    if (n == 0) return pick(l, {"No songs", "Ninguna canción", "Nessun brano"});
    if (n == 1) return pick(l, {"1 song", "1 canción", "1 brano"});
    // The number is joined directly to the noun, so the space at the start of each form is needed:
    // 12 gives "12 songs".
    return std::to_string(n) + pick(l, {" songs", " canciones", " brani"});
}

}  // namespace bramet::field_texts
