/*
 * Gives pedal keys and pedal actions the names and explanations shown to the user, in English,
 * Spanish or Italian. A key id passes through a chain of lookups, from MIDI trigger to fixed key
 * names, game-pad buttons and the general keyboard label, and the first one that knows it decides
 * the text. Actions need no lookup, since a switch maps each one to its texts. Translated texts
 * are written in that language order, and pick() takes the one that fits the localizations.
 * Nothing here keeps state apart from constant tables built on first use.
 */
#include "features/pedals/presentation/pedal_labels.hpp"

#include <glib.h>

#include <array>
#include <utility>

#include "features/pedals/domain/keyboard_keys.hpp"
#include "features/pedals/domain/midi_trigger.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Game-pad buttons in the logical key numbering (they arrive in ids synced
// from devices that have game pads).
const std::array<std::pair<std::int64_t, const char*>, 15>& gamepadButtons() {
    // The array size must equal the number of rows. A spare slot would hold id 0 and a null name,
    // and pedalKeyLabel would then append that null pointer for key id 0.
    static const std::array<std::pair<std::int64_t, const char*>, 15> buttons{{
        {0x20000031c, "A"}, {0x20000031d, "B"}, {0x20000031e, "C"}, {0x200000328, "X"}, {0x200000329, "Y"},
        {0x20000032a, "Z"}, {0x20000031f, "L1"}, {0x200000322, "R1"}, {0x200000320, "L2"}, {0x200000323, "R2"},
        {0x200000326, "L3"}, {0x200000327, "R3"}, {0x200000325, "Start"}, {0x200000324, "Select"},
        {0x200000321, "Mode"},
    }};
    return buttons;
}

// Builds the label from the trigger's kind and number, then adds the channel if it isn't the
// first. Note and controller numbers are shown as stored, while programs and channels are counted
// from 1. Program number 0 on channel 2 reads "MIDI program 1 · ch. 3" in English.
std::string midiLabel(const AppLocalizations& l10n, const MidiTrigger& trigger) {
    std::string out;
    switch (trigger.kind) {
        case MidiTriggerKind::note:
            out = pick(l10n, {"MIDI note ", "Nota MIDI ", "MIDI nota "}) + std::to_string(trigger.number);
            break;
        case MidiTriggerKind::controlChange:
            out = "MIDI CC " + std::to_string(trigger.number);
            break;
        case MidiTriggerKind::programChange:
            out = pick(l10n, {"MIDI program ", "Programa MIDI ", "MIDI programma "}) +
                  std::to_string(trigger.number + 1);
            break;
    }
    // Channels are stored from 0. The first one is left out of the label, so channel 0 adds
    // nothing and channel 1 adds " · ch. 2".
    if (trigger.channel != 0) {
        out += pick(l10n, {" · ch. ", " · can. ", " · can. "}) + std::to_string(trigger.channel + 1);
    }
    return out;
}

// Cuts ASCII white space from both ends; a text of nothing else becomes empty. For " a " the first
// and last kept positions are both 1, so one character is copied.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

}  // namespace

// The order of the lookups matters: each step returns as soon as it matches, so a later table
// can't rename an id that an earlier one knows.
std::string pedalKeyLabel(const AppLocalizations& l10n, std::int64_t keyId) {
    // MIDI triggers and keys share one range of ids, so the id is first tried as a trigger.
    if (auto trigger = MidiTrigger::fromId(keyId)) return midiLabel(l10n, *trigger);
    using namespace pedal_keys;
    // These come before the general keyboard label so that they get a translated name. The array
    // size must match the rows here too, or a spare slot would answer for id 0 with an unset text.
    static const std::array<std::pair<std::int64_t, TriText>, 13> named{{
        {pageDown, {"Page Down", "Av Pág", "Pag giù"}},
        {pageUp, {"Page Up", "Re Pág", "Pag su"}},
        {arrowDown, {"Down arrow", "Flecha abajo", "Freccia giù"}},
        {arrowUp, {"Up arrow", "Flecha arriba", "Freccia su"}},
        {arrowLeft, {"Left arrow", "Flecha izquierda", "Freccia sinistra"}},
        {arrowRight, {"Right arrow", "Flecha derecha", "Freccia destra"}},
        {space, {"Space", "Espacio", "Spazio"}},
        {enter, {"Enter", "Intro", "Invio"}},
        {volumeUp, {"Volume up", "Subir volumen", "Volume su"}},
        {volumeDown, {"Volume down", "Bajar volumen", "Volume giù"}},
        {mediaPlayPause, {"Play/pause", "Play/pausa", "Play/pausa"}},
        {mediaTrackNext, {"Next track", "Pista siguiente", "Traccia successiva"}},
        {mediaTrackPrevious, {"Previous track", "Pista anterior", "Traccia precedente"}},
    }};
    for (const auto& [id, text] : named) {
        if (id == keyId) return pick(l10n, text);
    }
    for (const auto& [id, button] : gamepadButtons()) {
        if (id == keyId) return pick(l10n, {"Gamepad ", "Mando ", "Joypad "}) + button;
    }
    // A label made only of blanks counts as no label, so such a key falls through to the numbered
    // text instead of showing an empty name.
    const std::string label = trim(keyboardKeyLabel(keyId));
    if (!label.empty()) {
        // One character (however many bytes): upper case, as printed on the key.
        const char* text = label.c_str();
        // g_utf8_strlen needs valid UTF-8, hence the check before it. "é" is two bytes but one
        // character and becomes "É", while "F1" has two characters and is returned unchanged.
        if (g_utf8_validate(text, -1, nullptr) && g_utf8_strlen(text, -1) == 1) {
            // The upper-case form can be longer than the input ("ß" becomes "SS"), so GLib
            // allocates a new string. It is copied into out before it is freed.
            gchar* upper = g_utf8_strup(text, -1);
            std::string out(upper);
            g_free(upper);
            return out;
        }
        return label;
    }
    // Last resort for an id that no lookup knows: 12345 reads "Key 12345" in English.
    return pick(l10n, {"Key ", "Tecla ", "Tasto "}) + std::to_string(keyId);
}

std::string pedalActionLabel(const AppLocalizations& l10n, PedalAction action) {
    switch (action) {
        case PedalAction::forward: return pick(l10n, {"Forward", "Adelante", "Avanti"});
        case PedalAction::back: return pick(l10n, {"Back", "Atrás", "Indietro"});
        case PedalAction::nextSong: return pick(l10n, {"Next song", "Canción siguiente", "Brano successivo"});
        case PedalAction::previousSong:
            return pick(l10n, {"Previous song", "Canción anterior", "Brano precedente"});
        case PedalAction::toggleAutoscroll:
            return pick(l10n,
                        {"Toggle autoscroll", "Iniciar/detener desplazamiento", "Avvia/ferma scorrimento"});
    }
    // Reached only by a value that no case names. With no default label, compilers that check
    // switches can point out an action added to the enum but not here.
    return {};
}

// The longer text beside the label. A new action needs a case in both switches, or one of its two
// texts stays empty.
std::string pedalActionDescription(const AppLocalizations& l10n, PedalAction action) {
    switch (action) {
        case PedalAction::forward:
            return pick(l10n, {"Turns the page. At the end of a song, in live mode, it moves to the next one.",
                               "Pasa de página. Al final de la canción, en modo directo, pasa a la siguiente.",
                               "Gira pagina. In fondo al brano, in live mode, passa al successivo."});
        case PedalAction::back:
            return pick(l10n,
                        {"Goes back a page. At the top of a song, in live mode, it moves to the previous one.",
                         "Vuelve una página atrás. Al principio de la canción, en modo directo, pasa a la anterior.",
                         "Torna indietro di una pagina. In cima al brano, in live mode, passa al precedente."});
        case PedalAction::nextSong:
            return pick(l10n, {"In live mode, jumps to the next song without paging through the rest.",
                               "En modo directo pasa enseguida a la canción siguiente, sin recorrer lo que queda.",
                               "In live mode passa subito al brano dopo, senza sfogliare quello che resta."});
        case PedalAction::previousSong:
            return pick(l10n, {"In live mode, jumps back to the previous song.",
                               "En modo directo vuelve enseguida a la canción anterior.",
                               "In live mode torna subito al brano prima."});
        case PedalAction::toggleAutoscroll:
            return pick(l10n, {"Starts autoscroll, or stops it if it's running.",
                               "Inicia el desplazamiento automático, o lo detiene si ya está en marcha.",
                               "Fa partire lo scorrimento automatico, o lo ferma se è già partito."});
    }
    return {};
}

}  // namespace bramet
