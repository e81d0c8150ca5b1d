/*
 * Supplies short interface strings, each function choosing one of three translations by the
 * localisation object passed in. The functions are inline, so several source files can include the
 * header, and each returns a string of its own that the caller may keep. Names such as `remove`
 * and `link` also exist in the C and POSIX libraries, so calls are clearest with the namespace
 * written out.
 */
#pragma once

// Texts of the media links sheet and its add-link sheet in the three languages.

#include <string>

#include "l10n/pick.hpp"

namespace bramet::media_links_texts {

// The order is English, Spanish, Italian, here and in each pick call below. Only the place in the
// list ties a text to its language, so swapped entries still compile and show the wrong language.
inline std::string title(const AppLocalizations& l) { return pick(l, {"Listening", "Grabaciones", "Ascolti"}); }
inline std::string subtitle(const AppLocalizations& l) {
    return pick(l, {"Where to listen to this song while you learn it.",
                    "Dónde escuchar esta canción mientras la aprendes.",
                    "Dove ascoltare questo brano mentre lo impari."});
}
inline std::string addSomething(const AppLocalizations& l) {
    return pick(l, {"Add something to listen to", "Añadir algo para escuchar", "Aggiungi qualcosa da ascoltare"});
}
inline std::string searchTitle(const AppLocalizations& l) {
    return pick(l, {"Search on YouTube", "Buscar en YouTube", "Cerca su YouTube"});
}
// The app's name is written into all three texts; renaming it means editing each.
inline std::string searchSubtitle(const AppLocalizations& l) {
    return pick(l, {"Pick the video without leaving Bramet", "Elige el vídeo sin salir de Bramet",
                    "Scegli il video senza uscire da Bramet"});
}
inline std::string pasteTitle(const AppLocalizations& l) {
    return pick(l, {"Paste a link", "Pegar un enlace", "Incolla un link"});
}
// Service names read the same in the three languages, so nothing is picked. The unused parameter
// keeps the call in the same form as the others.
inline std::string pasteSubtitle(const AppLocalizations&) { return "YouTube, Spotify, Apple Music"; }
inline std::string audioTitle(const AppLocalizations& l) {
    return pick(l, {"Choose an audio file", "Elegir un archivo de audio", "Scegli un file audio"});
}
inline std::string audioSubtitle(const AppLocalizations& l) {
    return pick(l, {"A backing track, or a rehearsal room recording", "Una base, o una grabación del local de ensayo",
                    "Una base, o una registrazione della sala prove"});
}
inline std::string cannotCopy(const AppLocalizations& l) {
    return pick(l, {"I cannot copy this file.", "No puedo copiar este archivo.", "Non riesco a copiare questo file."});
}
// The participles agree with their nouns: "quitada" with the feminine "Grabación", "rimosso" with
// the masculine "Ascolto". A change of noun may need a new ending, and the nouns should stay in
// step with title().
inline std::string removed(const AppLocalizations& l) {
    return pick(l, {"Listening removed", "Grabación quitada", "Ascolto rimosso"});
}
inline std::string remove(const AppLocalizations& l) { return pick(l, {"Remove", "Quitar", "Rimuovi"}); }
inline std::string undo(const AppLocalizations& l) { return pick(l, {"Undo", "Deshacer", "Annulla"}); }
// mediaLinkPlatformLabel returns this for local audio, whatever the link's own label says.
inline std::string audioFile(const AppLocalizations& l) {
    return pick(l, {"Audio file", "Archivo de audio", "File audio"});
}
// The platform label of a link of kind `other` whose address does not parse or has no host.
// English and Italian share the word, but both entries are needed to keep the order.
inline std::string link(const AppLocalizations& l) { return pick(l, {"Link", "Enlace", "Link"}); }

inline std::string addLinkTitle(const AppLocalizations& l) {
    return pick(l, {"Add a link", "Añadir un enlace", "Aggiungi un link"});
}
inline std::string addLinkSubtitle(const AppLocalizations& l) {
    return pick(l, {"Copy the address from the app or the browser, then paste it here.",
                    "Copia la dirección desde la app o el navegador y pégala aquí.",
                    "Copia l'indirizzo dall'app o dal browser, poi incollalo qui."});
}
inline std::string pasteHint(const AppLocalizations& l) {
    return pick(l, {"Paste the address here", "Pega la dirección aquí", "Incolla qui l'indirizzo"});
}
inline std::string giveName(const AppLocalizations& l) {
    return pick(l, {"Give it a name", "Ponle un nombre", "Dagli un nome"});
}
inline std::string name(const AppLocalizations& l) { return pick(l, {"Name", "Nombre", "Nome"}); }
inline std::string nameHint(const AppLocalizations& l) {
    return pick(l, {"What you call it", "Cómo lo llamas", "Come lo chiami"});
}
inline std::string removeName(const AppLocalizations& l) {
    return pick(l, {"Remove the name", "Quitar el nombre", "Togli il nome"});
}
inline std::string add(const AppLocalizations& l) { return pick(l, {"Add", "Añadir", "Aggiungi"}); }
inline std::string notAnAddress(const AppLocalizations& l) {
    return pick(l, {"This does not look like a web address.", "Esto no parece una dirección web.",
                    "Questo non sembra un indirizzo web."});
}

}  // namespace bramet::media_links_texts
