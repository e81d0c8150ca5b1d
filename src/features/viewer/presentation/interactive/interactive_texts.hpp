/*
 * Holds the viewer's error messages and its island's tooltips and labels as compile-time
 * constants, each worded in English, Spanish and Italian in that order. The three wordings are
 * told apart by position alone, so a swapped pair still compiles and shows the wrong language. The
 * island takes one wording from each constant it uses through pick or pickView, and does so again
 * whenever its language is set.
 */
#pragma once

// Texts of the interactive viewer and its live control island, in the three languages.

#include "l10n/pick.hpp"

namespace bramet::interactive_texts {

inline constexpr TriText fileNotFound{"Error: file path not found", "Error: ruta de archivo no encontrada",
                                      "Errore: percorso file non trovato"};
inline constexpr TriText noFile{"No file associated with this score", "Ningún archivo asociado a esta partitura",
                                "Nessun file associato a questo spartito"};
// The three PDF texts share their opening and differ in the cause: unreadable content, a password,
// or a file that has gone.
inline constexpr TriText pdfDamaged{"This PDF cannot be opened: the file is damaged or is not a PDF.",
                                    "No se puede abrir este PDF: el archivo está dañado o no es un PDF.",
                                    "Impossibile aprire questo PDF: il file è danneggiato o non è un PDF."};
inline constexpr TriText pdfEncrypted{"This PDF cannot be opened: it is protected by a password.",
                                      "No se puede abrir este PDF: está protegido con contraseña.",
                                      "Impossibile aprire questo PDF: è protetto da password."};
inline constexpr TriText pdfMissing{"This PDF cannot be opened: the file is no longer there.",
                                    "No se puede abrir este PDF: el archivo ya no está.",
                                    "Impossibile aprire questo PDF: il file non c'è più."};

// One text serves both the autoscroll and the metronome button, so it names neither.
inline constexpr TriText holdForSettings{"Hold for settings", "Mantén pulsado para ver los ajustes",
                                         "Tieni premuto per le impostazioni"};
// Each toggle text names two widgets, the button in the collapsed bar and its twin in the open
// panel.
inline constexpr TriText toggleAutoscroll{"Toggle autoscroll", "Activar/detener desplazamiento",
                                          "Avvia/ferma scorrimento"};
inline constexpr TriText toggleMetronome{"Toggle metronome", "Activar/detener metrónomo", "Avvia/ferma metronomo"};
inline constexpr TriText slower{"Slower", "Más lento", "Rallenta"};
inline constexpr TriText faster{"Faster", "Más rápido", "Accelera"};
// Shown as the button's label, not as a tooltip, and the same in each language.
inline constexpr TriText tap{"TAP", "TAP", "TAP"};
inline constexpr TriText feedback{"Metronome vibration", "Vibración del metrónomo", "Vibrazione metronomo"};
inline constexpr TriText bpmDown{"Decrease BPM", "Reducir BPM", "Riduci BPM"};
inline constexpr TriText bpmUp{"Increase BPM", "Aumentar BPM", "Aumenta BPM"};

}  // namespace bramet::interactive_texts
