/*
 * Supplies the import screens' wording in English, Spanish and Italian. The language is fixed at
 * construction, and the call operator picks one wording out of each group of three. Texts with
 * numbers are assembled from such pieces, through count() where zero and one have wordings of
 * their own. Longer summaries join several of these texts with " · ". Within each group the order
 * is English, Spanish, Italian; a swap would still compile and show the wrong language.
 */
#include "features/import/domain/import_texts.hpp"

namespace bramet {

// Only the first two characters count, so "it-IT" selects Italian. A shorter or empty code is
// accepted and ends up as English.
ImportTexts::ImportTexts(std::string_view languageCode) : _language(languageCode.substr(0, 2)) {}

// The comparison is exact, so "IT" in capitals also falls through to English, as does a language
// without wordings here.
std::string ImportTexts::operator()(const ImportText& text) const {
    if (_language == "it") return std::string(text.it);
    if (_language == "es") return std::string(text.es);
    return std::string(text.en);
}

// The zero and one texts are complete, with their number already written in. The third is a tail
// that follows the digits and so begins with a space: 5 and " songs" give "5 songs".
std::string ImportTexts::count(int n, const ImportText& zero, const ImportText& one, const ImportText& other) const {
    if (n == 0) return (*this)(zero);
    if (n == 1) return (*this)(one);
    return std::to_string(n) + (*this)(other);
}

std::string ImportTexts::readingChordProFile() const {
    return (*this)({"Reading the ChordPro file…", "Leyendo el archivo ChordPro…", "Lettura del file ChordPro…"});
}
// The list falls inside the sentence, before the full stop in Spanish and Italian but before
// "file" in English, so each language builds its sentence separately.
std::string ImportTexts::wrongExtension(std::string_view list) const {
    const std::string l(list);
    if (_language == "it") return "Questo file non è supportato. Scegli un file " + l + ".";
    if (_language == "es") return "Este archivo no es compatible. Elige un archivo " + l + ".";
    return "That file is not supported. Choose a " + l + " file.";
}
std::string ImportTexts::errorPrefix() const { return (*this)({"Error: ", "Error: ", "Errore: "}); }
// For 3 and 10 the English text is "Importing songs… 3 of 10". The numbers come last in each
// language, so the leading text needs no plural forms.
std::string ImportTexts::batchProgress(int done, int total) const {
    return (*this)({"Importing songs… ", "Importando canciones… ", "Importazione dei brani… "}) + std::to_string(done) +
           of() + std::to_string(total);
}
// For 12 songs and 2 versions this gives "12 songs imported, with 2 extra versions". Zero versions
// add nothing, so the sentence then ends after the songs.
std::string ImportTexts::songsImported(int songs, int versions) const {
    std::string text = count(songs, {"No songs imported", "Ninguna canción importada", "Nessun brano importato"},
                             {"1 song imported", "1 canción importada", "1 brano importato"},
                             {" songs imported", " canciones importadas", " brani importati"});
    if (versions == 1) {
        text += (*this)({", with 1 extra version", ", con 1 versión más", ", con 1 versione in più"});
    } else if (versions > 1) {
        text += (*this)({", with ", ", con ", ", con "}) + std::to_string(versions) +
                (*this)({" extra versions", " versiones más", " versioni in più"});
    }
    return text;
}
// One file has its own sentence because verb and noun both change with the number. There is no
// wording for zero; batchSummary calls this only for counts above zero.
std::string ImportTexts::repeatedSummary(int n) const {
    if (n == 1) {
        return (*this)({"1 was the same as another file here", "1 era igual a otro archivo de la importación",
                        "1 era uguale a un altro file dell'import"});
    }
    return std::to_string(n) + (*this)({" were the same as other files here",
                                        " eran iguales a otros archivos de la importación",
                                        " erano uguali ad altri file dell'import"});
}
// Spanish and Italian change the verb or adjective with the number where English does not, hence
// the separate sentence for one.
std::string ImportTexts::notReadSummary(int n) const {
    if (n == 1) return (*this)({"1 could not be read", "1 no se pudo leer", "1 non leggibile"});
    return std::to_string(n) + (*this)({" could not be read", " no se pudieron leer", " non leggibili"});
}
// The first part is present even when nothing was imported; the others appear only above zero.
// Three songs added, one repeated and two already stored give "3 songs imported · 1 was the same
// as another file here · 2 were already in your library".
std::string ImportTexts::batchSummary(const ChordProBatchResult& result) const {
    std::string text = songsImported(result.songsAdded(), result.versionsAdded);
    if (result.repeatedInImport > 0) text += " · " + repeatedSummary(result.repeatedInImport);
    if (result.alreadyInLibrary() > 0) text += " · " + alreadyThereSummary(result.alreadyInLibrary());
    // Unreadable and unsupported files are added up, so the reader sees one number for what could
    // not be read.
    if (const int n = result.skippedUnreadable + result.skippedUnsupported; n > 0) text += " · " + notReadSummary(n);
    return text;
}
// The limit is written into each wording, so a change to the size that is enforced has to be made
// here as well.
std::string ImportTexts::fileTooLarge() const {
    return (*this)({"This file is too large to be a song (over 1 MB)",
                    "Este archivo es demasiado grande para ser una canción (más de 1 MB)",
                    "Questo file è troppo grande per essere un brano (oltre 1 MB)"});
}
std::string ImportTexts::runFailed() const {
    // Adjacent literals are joined with nothing between them, so the first piece of each split
    // sentence must end in a space.
    return (*this)({"The import stopped: the songs could not be stored. The songs imported before stay in your library.",
                    "La importación se detuvo: no se pudieron guardar las canciones. Las importadas antes se quedan "
                    "en la biblioteca.",
                    "L'import si è fermato: non è stato possibile salvare i brani. Quelli importati prima restano "
                    "in libreria."});
}
std::string ImportTexts::findCovers() const { return (*this)({"Find covers", "Buscar portadas", "Cerca copertine"}); }

// Folder and zip have separate texts, here and in noChordProInZip, because the noun changes the
// words around it and, in Italian, the order of the sentence.
std::string ImportTexts::noChordProInFolder() const {
    return (*this)({"No ChordPro files in this folder", "No hay archivos ChordPro en esta carpeta",
                    "Nella cartella non ci sono file ChordPro"});
}
std::string ImportTexts::folderUnreadable() const {
    return (*this)({"This folder could not be read", "No se pudo leer esta carpeta",
                    "Impossibile leggere questa cartella"});
}
std::string ImportTexts::readingFiles() const {
    return (*this)({"Reading the files…", "Leyendo los archivos…", "Lettura dei file…"});
}
// Returns an empty string when both counts are zero, which lets a caller see that there is nothing
// to tell. With both above zero the two sentences are joined by " · ".
std::string ImportTexts::leftOut(int skippedLinks, int overTotal) const {
    std::string out;
    if (skippedLinks > 0) {
        // The zero texts are empty because the test above keeps zero from reaching count().
        out = count(skippedLinks, {"", "", ""},
                    {"1 link to a place outside the folder was skipped",
                     "Se omitió 1 enlace a un lugar fuera de la carpeta",
                     "1 collegamento a un percorso fuori dalla cartella è stato saltato"},
                    {" links to places outside the folder were skipped",
                     " enlaces a lugares fuera de la carpeta se omitieron",
                     " collegamenti a percorsi fuori dalla cartella sono stati saltati"});
    }
    if (overTotal > 0) {
        if (!out.empty()) out += " · ";
        out += count(overTotal, {"", "", ""},
                     {"1 file left out: the import reached its size limit",
                      "1 archivo no incluido: la importación llegó a su límite de tamaño",
                      "1 file escluso: l'importazione ha raggiunto il limite di dimensione"},
                     {" files left out: the import reached its size limit",
                      " archivos no incluidos: la importación llegó a su límite de tamaño",
                      " file esclusi: l'importazione ha raggiunto il limite di dimensione"});
    }
    return out;
}
// The plural needs its own tail: English writes "PDFs", while Spanish and Italian keep "PDF" and
// change the words after it.
std::string ImportTexts::pdfsNotImported(int n) const {
    if (n == 1) {
        return (*this)({"1 PDF not imported: only text songs come in from here",
                        "1 PDF no importado: desde aquí solo llegan las canciones de texto",
                        "1 PDF non importato: da qui arrivano solo i brani di testo"});
    }
    return std::to_string(n) + (*this)({" PDFs not imported: only text songs come in from here",
                                        " PDF no importados: desde aquí solo llegan las canciones de texto",
                                        " PDF non importati: da qui arrivano solo i brani di testo"});
}
// Put together from up to four pieces: 2 PDFs and 1 other file give "2 PDFs and 1 other file left
// out: …". At least one count must be above zero, since the closing piece begins with a space and
// needs a subject before it.
std::string ImportTexts::filesLeftOut(int pdfs, int others) const {
    std::string parts;
    if (pdfs == 1) parts = (*this)({"1 PDF", "1 PDF", "1 PDF"});
    // Only English adds an "s"; the other two languages leave the abbreviation unchanged.
    if (pdfs > 1) parts = std::to_string(pdfs) + " PDF" + (*this)({"s", "", ""});
    // The joining word appears only when both kinds are present, so a single kind reads without a
    // stray "and".
    if (pdfs > 0 && others > 0) parts += (*this)({" and ", " y ", " e "});
    if (others == 1) parts += (*this)({"1 other file", "1 archivo más", "1 altro file"});
    if (others > 1) parts += std::to_string(others) + (*this)({" other files", " archivos más", " altri file"});
    return parts + (*this)({" left out: only ChordPro songs and setlists come in from a folder",
                            " fuera: de una carpeta solo llegan canciones ChordPro y listas",
                            " esclusi: da una cartella arrivano solo brani ChordPro e scalette"});
}
std::string ImportTexts::backupTooLarge() const {
    return (*this)({"This backup is too large to import", "La copia es demasiado grande para importarla",
                    "Il backup è troppo grande per essere importato"});
}
// One message covers a file of another kind and a damaged backup, so it names both possibilities.
std::string ImportTexts::notAMobileSheetsBackup() const {
    return (*this)({"This file is not a MobileSheets backup, or it is damaged",
                    "El archivo no es una copia de MobileSheets o está dañado",
                    "Il file non è un backup di MobileSheets, o è danneggiato"});
}
std::string ImportTexts::zipDamaged() const {
    return (*this)({"The zip won't open: it may be damaged", "El zip no se abre: puede estar dañado",
                    "Lo zip non si apre: forse è danneggiato"});
}
std::string ImportTexts::noChordProInZip() const {
    return (*this)({"No ChordPro files in this zip", "No hay archivos ChordPro en este zip",
                    "Nello zip non ci sono file ChordPro"});
}

std::string ImportTexts::back() const { return (*this)({"Back", "Atrás", "Indietro"}); }
std::string ImportTexts::readingFolder() const {
    return (*this)({"Reading the folder…", "Leyendo la carpeta…", "Leggo la cartella…"});
}
std::string ImportTexts::folderFallbackTitle() const { return (*this)({"Folder", "Carpeta", "Cartella"}); }
std::string ImportTexts::chordProFiles() const {
    return (*this)({"ChordPro files", "Archivos ChordPro", "File ChordPro"});
}
// The zero wording starts with a capital, so it can stand alone or open a line, unlike the one in
// setlistCount.
std::string ImportTexts::songCount(int n) const {
    return count(n, {"No songs", "Ninguna canción", "Nessun brano"}, {"1 song", "1 canción", "1 brano"},
                 {" songs", " canciones", " brani"});
}
// withZero matters only for zero: true gives "no setlists" in words, false gives "0 setlists" in
// digits. The words start in lower case, so they fit after other text.
std::string ImportTexts::setlistCount(int n, bool withZero) const {
    if (n == 0 && !withZero) return std::to_string(n) + (*this)({" setlists", " listas", " scalette"});
    return count(n, {"no setlists", "ninguna lista", "nessuna scaletta"}, {"1 setlist", "1 lista", "1 scaletta"},
                 {" setlists", " listas", " scalette"});
}
std::string ImportTexts::setlistsSection() const { return (*this)({"Setlists", "Listas", "Scalette"}); }
std::string ImportTexts::foldersSection() const {
    return (*this)({"Folders (become labels)", "Carpetas (se vuelven etiquetas)", "Cartelle (diventano etichette)"});
}
std::string ImportTexts::songsSection() const { return (*this)({"Songs", "Canciones", "Brani"}); }
std::string ImportTexts::notImportedSection() const {
    return (*this)({"Not imported", "No importadas", "Non importati"});
}
// The spaces on both sides are part of the text. batchProgress and folderSelection put numbers
// directly against it and would run together without them.
std::string ImportTexts::of() const { return (*this)({" of ", " de ", " di "}); }
std::string ImportTexts::everythingInLibrary() const {
    return (*this)({"Everything is already in your library", "Ya está todo en la biblioteca", "Già tutto in libreria"});
}
// Like repeatedSummary it has no wording for zero, and batchSummary leaves it out in that case.
std::string ImportTexts::alreadyThereSummary(int n) const {
    if (n == 1) {
        return (*this)({"1 was already in your library", "1 ya estaba en la biblioteca", "1 era già in libreria"});
    }
    return std::to_string(n) +
           (*this)({" were already in your library", " ya estaban en la biblioteca", " erano già in libreria"});
}
std::string ImportTexts::selectAll() const { return (*this)({"Select all", "Seleccionar todo", "Seleziona tutto"}); }
std::string ImportTexts::deselectAll() const {
    return (*this)({"Deselect all", "Deseleccionar todo", "Deseleziona tutto"});
}
// The number follows the verb with no noun after it, so one wording serves every count.
std::string ImportTexts::importButton(int n) const {
    return (*this)({"Import ", "Importar ", "Importa "}) + std::to_string(n);
}
std::string ImportTexts::cancelImport() const {
    return (*this)({"Cancel import", "Cancelar importación", "Annulla l'import"});
}
std::string ImportTexts::cancel() const { return (*this)({"Cancel", "Cancelar", "Annulla"}); }
std::string ImportTexts::resume() const { return (*this)({"Resume", "Reanudar", "Riprendi"}); }
std::string ImportTexts::done() const { return (*this)({"Done", "Hecho", "Fine"}); }
// The Spanish and Italian words agree in gender with "canción" and "brano", so they describe a
// song and would need other endings for a noun of the other gender.
std::string ImportTexts::statusImported() const { return (*this)({"Imported", "Importada", "Importato"}); }
std::string ImportTexts::statusInLibrary() const {
    return (*this)({"Already in your library", "Ya en la biblioteca", "Già in libreria"});
}
std::string ImportTexts::statusRepeated() const {
    return (*this)({"Same as another file here", "Igual que otro archivo", "Uguale a un altro file"});
}
std::string ImportTexts::statusUnreadable() const {
    return (*this)({"Can't be imported", "No se puede importar", "Non importabile"});
}
// For 3 and 12 this gives "3 of 12 songs". The first number is what is selected, the second what
// it is selected from.
std::string ImportTexts::folderSelection(int selected, int total) const {
    return std::to_string(selected) + of() + std::to_string(total) + (*this)({" songs", " canciones", " brani"});
}
std::string ImportTexts::folderAlreadyThere(int n) const {
    if (n == 1) return (*this)({"1 already in your library", "1 ya en la biblioteca", "1 già in libreria"});
    return std::to_string(n) +
           (*this)({" already in your library", " ya en la biblioteca", " già in libreria"});
}
std::string ImportTexts::showSongs() const { return (*this)({"Show songs", "Mostrar canciones", "Mostra i brani"}); }
std::string ImportTexts::hideSongs() const {
    return (*this)({"Hide songs", "Ocultar canciones", "Nascondi i brani"});
}
std::string ImportTexts::untitled() const { return (*this)({"Untitled", "Sin título", "Senza titolo"}); }
std::string ImportTexts::leaveTitle() const {
    return (*this)({"Cancel the import?", "¿Cancelar la importación?", "Annullare l'import?"});
}
// Promises that cancelling undoes the whole import, whereas runFailed says that the songs stored
// before a failure stay. Each text must keep matching what happens in its own case.
std::string ImportTexts::leaveText() const {
    return (*this)({"Nothing from this import stays in your library: it goes back to how it was.",
                    "Nada de esta importación se queda en tu biblioteca: vuelve a estar como antes.",
                    "Niente di questo import resta in libreria: torna com'era prima."});
}
std::string ImportTexts::keepImporting() const {
    return (*this)({"Keep importing", "Seguir importando", "Continua l'import"});
}
std::string ImportTexts::missingTitle() const {
    return (*this)({"Songs not found", "Canciones no encontradas", "Brani non trovati"});
}
// Speaks of setlists that already exist, so it belongs after the run has stored them and not
// before.
std::string ImportTexts::missingText() const {
    return (*this)({"The setlists were created without these songs: you can add them by hand.",
                    "Las listas se crearon sin estas canciones: puedes añadirlas a mano.",
                    "Le scalette sono state create senza questi brani: puoi aggiungerli a mano."});
}
std::string ImportTexts::gotIt() const { return (*this)({"Got it", "Entendido", "Ho capito"}); }
// Folder and file again have a sentence each, because the article changes with the noun in Spanish
// and Italian.
std::string ImportTexts::couldNotRead() const {
    return (*this)({"Could not read the folder", "No se pudo leer la carpeta", "Impossibile leggere la cartella"});
}
std::string ImportTexts::couldNotReadFile() const {
    return (*this)({"Could not read the file", "No se pudo leer el archivo", "Impossibile leggere il file"});
}
std::string ImportTexts::retry() const { return (*this)({"Retry", "Reintentar", "Riprova"}); }

}  // namespace bramet
