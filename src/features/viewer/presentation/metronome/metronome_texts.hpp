/*
 * Holds the tempo sheet's labels and tips as compile-time constants, each giving its English,
 * Spanish and Italian wording in that order.
 */
#pragma once

// Texts of the tempo sheet, in the three languages.

#include "l10n/pick.hpp"

namespace bramet::metronome_texts {

inline constexpr TriText title{"BPM", "BPM", "BPM"};
// The leading space is part of the text, so a number placed directly before it reads "120 BPM".
inline constexpr TriText chipSuffix{" BPM", " BPM", " BPM"};
inline constexpr TriText minusTip{"Decrease BPM by 1", "Reducir BPM en 1", "Diminuisci BPM di 1"};
inline constexpr TriText plusTip{"Increase BPM by 1", "Aumentar BPM en 1", "Aumenta BPM di 1"};
inline constexpr TriText hint{"120", "120", "120"};
inline constexpr TriText halve{"/2", "/2", "/2"};
inline constexpr TriText doubled{"x2", "x2", "x2"};
// Stays the same in the three languages, while padLabel below is translated.
inline constexpr TriText padTitle{"TAP TEMPO", "TAP TEMPO", "TAP TEMPO"};
inline constexpr TriText padSubtitle{"Tap in time to detect BPM", "Toca al compás para detectar los BPM",
                                     "Tocca a tempo per rilevare i BPM"};
inline constexpr TriText padLabel{"Tap Tempo", "Marcar tempo", "Batti Tempo"};
// Longer than padSubtitle: it says that the tapping must be repeated and that it sets the song's
// BPM.
inline constexpr TriText padHint{"Tap repeatedly to set the song BPM",
                                 "Toca repetidamente al ritmo de la música para fijar los BPM",
                                 "Tocca ripetutamente a tempo di musica per impostare i BPM"};
inline constexpr TriText remove{"Remove", "Quitar", "Rimuovi"};
inline constexpr TriText cancel{"Cancel", "Cancelar", "Annulla"};
inline constexpr TriText apply{"Apply", "Aplicar", "Applica"};

}  // namespace bramet::metronome_texts
