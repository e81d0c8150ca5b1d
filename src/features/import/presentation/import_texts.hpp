/*
 * Builds `ImportTexts` from the app's localizations and holds the short labels of the add-song
 * sheet as inline functions. A label normally hands `pick` its English, Spanish and Italian
 * wording in that order; `addQuery` tests the locale itself, and the app names in
 * `fromOtherAppSubtitle` are the same in every language. Nothing is cached here, so a screen that
 * asks again after a language change gets the new wording.
 */
#pragma once

// The import screens' texts in the current language: the feature's own
// table (ImportTexts) plus the add-song sheet's texts. Main thread only.

#include <string>

#include "features/import/domain/import_texts.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// Only the locale name passes over, so the result follows the language `l10n` has at the time of
// the call; ask again after a change.
inline ImportTexts importTexts(const AppLocalizations& l10n) { return ImportTexts(l10n.localeName()); }

namespace add_song_texts {

// The three wordings are positional: swapping two would still compile and show the wrong language.
inline std::string addScore(const AppLocalizations& l) { return pick(l, {"Add Score", "Añadir canción", "Aggiungi brano"}); }
// The setlist flow names the searched song.
inline std::string addQuery(const AppLocalizations& l, const std::string& query) {
    // The quotes differ by language as well as the verb, so the whole phrase is built per branch.
    // The code is compared whole: "it" and "es" must match exactly, and any other value gets the
    // English form. A query of Imagine gives Aggiungi «Imagine», Añadir «Imagine» or Add
    // “Imagine”.
    const std::string code = l.localeName();
    if (code == "it") return "Aggiungi «" + query + "»";
    if (code == "es") return "Añadir «" + query + "»";
    return "Add \u201C" + query + "\u201D";
}
inline std::string sourcesSubtitle(const AppLocalizations& l) {
    return pick(l, {"Import a song from a source or start with a blank score.",
                    "Importa una canción desde una fuente o empieza con una en blanco.",
                    "Importa un brano da una fonte o parti da un brano vuoto."});
}
inline std::string fromChordPro(const AppLocalizations& l) {
    return pick(l, {"From ChordPro file", "Desde archivo ChordPro", "Da file ChordPro"});
}
// Names the three inputs that the ChordPro choices further down offer; keep it in step with
// `chooseFilesSubtitle` and `chooseFolder`.
inline std::string fromChordProSubtitle(const AppLocalizations& l) {
    return pick(l, {"Files, a .zip or a folder", "Archivos, un .zip o una carpeta", "File, uno .zip o una cartella"});
}
inline std::string fromWeb(const AppLocalizations& l) { return pick(l, {"From web", "Desde la web", "Dal web"}); }
inline std::string fromWebSubtitle(const AppLocalizations& l) {
    return pick(l, {"Import from supported websites", "Importa desde sitios compatibles", "Importa dai siti supportati"});
}
inline std::string fromPdf(const AppLocalizations& l) { return pick(l, {"From PDF", "Desde PDF", "Da PDF"}); }
inline std::string fromPdfSubtitle(const AppLocalizations& l) {
    return pick(l, {"Import a PDF file", "Importa un archivo PDF", "Importa un file PDF"});
}
inline std::string fromOtherApp(const AppLocalizations& l) {
    return pick(l, {"From another app", "Desde otra app", "Da un'altra app"});
}
// App names need no translation. The parameter is unused and so unnamed, but it keeps the
// signature equal to that of the other labels.
inline std::string fromOtherAppSubtitle(const AppLocalizations&) {
    return "SongBook Pro, LinkeSoft Songbook, OnSong…";
}
inline std::string blankScore(const AppLocalizations& l) { return pick(l, {"Blank score", "Canción en blanco", "Brano vuoto"}); }
inline std::string blankScoreSubtitle(const AppLocalizations& l) {
    return pick(l, {"Create a new score from scratch", "Crea una canción desde cero", "Crea un brano da zero"});
}
inline std::string chordProSubtitle(const AppLocalizations& l) {
    return pick(l, {"A zip opens like a folder", "Un zip se abre como una carpeta", "Uno zip si apre come una cartella"});
}
inline std::string chooseFiles(const AppLocalizations& l) { return pick(l, {"Choose files", "Elegir archivos", "Scegli i file"}); }
// The extensions are written out in each of the three wordings, so a change to the accepted ones
// has to be made three times here.
inline std::string chooseFilesSubtitle(const AppLocalizations& l) {
    return pick(l, {"One or more .cho, .pro, .chordpro or .zip files", "Uno o más archivos .cho, .pro, .chordpro o .zip",
                    "Uno o più file .cho, .pro, .chordpro o .zip"});
}
inline std::string chooseFolder(const AppLocalizations& l) {
    return pick(l, {"Choose a folder", "Elegir una carpeta", "Scegli una cartella"});
}
inline std::string chooseFolderSubtitle(const AppLocalizations& l) {
    return pick(l, {"Each subfolder becomes a label", "Cada subcarpeta se vuelve una etiqueta",
                    "Ogni sottocartella diventa un'etichetta"});
}
inline std::string otherAppSubtitle(const AppLocalizations& l) {
    return pick(l, {"Bring your songs, tags and setlists", "Trae tus canciones, etiquetas y listas",
                    "Porta i tuoi brani, etichette e scalette"});
}
// The `.sbpbackup` ending is the one the SongBook Pro importer reads.
inline std::string songbookProSubtitle(const AppLocalizations& l) {
    return pick(l, {"Make a backup in SongBook Pro and choose the .sbpbackup file",
                    "Haz una copia en SongBook Pro y elige el archivo .sbpbackup",
                    "Fai un backup in SongBook Pro e scegli il file .sbpbackup"});
}
inline std::string mobileSheetsSubtitle(const AppLocalizations& l) {
    return pick(l, {"Make a backup in MobileSheets and choose the .msb file",
                    "Haz una copia en MobileSheets y elige el archivo .msb",
                    "Fai un backup in MobileSheets e scegli il file .msb"});
}
inline std::string linkesoftSubtitle(const AppLocalizations& l) {
    return pick(l, {"Download your songbook folder from the Dropbox website and choose the .zip",
                    "Descarga la carpeta del cancionero desde la web de Dropbox y elige el .zip",
                    "Scarica la cartella del canzoniere dal sito di Dropbox e scegli lo .zip"});
}
inline std::string onSong(const AppLocalizations& l) {
    return pick(l, {"OnSong and other apps", "OnSong y otras apps", "OnSong e altre app"});
}
// The route is a ChordPro export, so the inputs named are the same three as in
// `fromChordProSubtitle`.
inline std::string onSongSubtitle(const AppLocalizations& l) {
    return pick(l, {"Export as ChordPro, then choose the files, a .zip or the folder",
                    "Exporta como ChordPro y elige los archivos, un .zip o la carpeta",
                    "Esporta come ChordPro, poi scegli i file, uno .zip o la cartella"});
}

}  // namespace add_song_texts

}  // namespace bramet
