/*
 * Checks the words shown for pedal keys and actions in English, Spanish and Italian. One key id
 * goes through the same label function with each language's texts, so a row of the table fixes all
 * three results at once. MIDI triggers arrive as ids too, packed by MidiTrigger, and share that
 * path with keyboard keys. Actions are checked on a few exact texts, then swept for empty ones.
 */
#include "features/pedals/presentation/pedal_labels.hpp"

#include <gtest/gtest.h>

#include "features/pedals/domain/midi_trigger.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {
namespace {

using K = MidiTriggerKind;
using namespace pedal_keys;

TEST(PedalLabels, KeysInThreeLanguages) {
    AppLocalizationsEn en;
    AppLocalizationsEs es;
    AppLocalizationsIt it;
    struct Case {
        std::int64_t id;
        const char* en;
        const char* es;
        const char* it;
    };
    // Channels count from 0 inside and from 1 on screen: 15 reads "ch. 16", and channel 0 is left
    // out. Programs shift the same way, 0 to 1 and 127 to 128, but note and CC numbers are shown
    // as they are. Character ids are shown in upper case, accents included, so 0xe8 gives È. An id
    // with no name falls back to its decimal value: 0x7F00030000 becomes 545461043200.
    const Case cases[] = {
        {MidiTrigger{K::note, 0, 60}.id(), "MIDI note 60", "Nota MIDI 60", "MIDI nota 60"},
        {MidiTrigger{K::note, 15, 60}.id(), "MIDI note 60 · ch. 16", "Nota MIDI 60 · can. 16",
         "MIDI nota 60 · can. 16"},
        {MidiTrigger{K::controlChange, 9, 64}.id(), "MIDI CC 64 · ch. 10", "MIDI CC 64 · can. 10",
         "MIDI CC 64 · can. 10"},
        {MidiTrigger{K::programChange, 0, 0}.id(), "MIDI program 1", "Programa MIDI 1", "MIDI programma 1"},
        {MidiTrigger{K::programChange, 0, 127}.id(), "MIDI program 128", "Programa MIDI 128",
         "MIDI programma 128"},
        {pageDown, "Page Down", "Av Pág", "Pag giù"},
        {arrowLeft, "Left arrow", "Flecha izquierda", "Freccia sinistra"},
        {space, "Space", "Espacio", "Spazio"},
        {enter, "Enter", "Intro", "Invio"},
        {volumeUp, "Volume up", "Subir volumen", "Volume su"},
        {mediaTrackPrevious, "Previous track", "Pista anterior", "Traccia precedente"},
        {0x20000031f, "Gamepad L1", "Mando L1", "Joypad L1"},
        {0x20000031d, "Gamepad B", "Mando B", "Joypad B"},
        {0x62, "B", "B", "B"},
        {0xe8, "È", "È", "È"},
        {0x100000805, "F5", "F5", "F5"},
        {0x100000306, "Home", "Home", "Home"},
        {0x7F00030000, "Key 545461043200", "Tecla 545461043200", "Tasto 545461043200"},
        {0x1234500000, "Key 78187069440", "Tecla 78187069440", "Tasto 78187069440"},
    };
    for (const auto& c : cases) {
        // A failure prints the id in hex, the form used by most rows of the table.
        EXPECT_EQ(pedalKeyLabel(en, c.id), c.en) << std::hex << c.id;
        EXPECT_EQ(pedalKeyLabel(es, c.id), c.es) << std::hex << c.id;
        EXPECT_EQ(pedalKeyLabel(it, c.id), c.it) << std::hex << c.id;
    }
}

TEST(PedalLabels, ActionsInThreeLanguages) {
    AppLocalizationsEn en;
    AppLocalizationsEs es;
    AppLocalizationsIt it;
    EXPECT_EQ(pedalActionLabel(en, PedalAction::forward), "Forward");
    EXPECT_EQ(pedalActionLabel(es, PedalAction::toggleAutoscroll), "Iniciar/detener desplazamiento");
    EXPECT_EQ(pedalActionLabel(it, PedalAction::previousSong), "Brano precedente");
    EXPECT_EQ(pedalActionDescription(it, PedalAction::nextSong),
              "In live mode passa subito al brano dopo, senza sfogliare quello che resta.");
    // The exact texts above cover a few actions; this sweep catches an action added without a
    // label or description in one of the languages.
    for (auto action : allPedalActions) {
        // The casts give the list a single element type, which the braces can't deduce from three
        // different classes.
        for (const AppLocalizations* l : {static_cast<const AppLocalizations*>(&en),
                                          static_cast<const AppLocalizations*>(&es),
                                          static_cast<const AppLocalizations*>(&it)}) {
            EXPECT_FALSE(pedalActionLabel(*l, action).empty());
            EXPECT_FALSE(pedalActionDescription(*l, action).empty());
        }
    }
}

}  // namespace
}  // namespace bramet
