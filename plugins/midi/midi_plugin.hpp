#pragma once

// MIDI input on the channel "app.bramet/midi". "listen" opens an ALSA
// sequencer client "Bramet" with one writable port, connects every readable
// port of the other clients, and follows the system announcements so a
// pedal plugged in later is connected too; each MIDI event comes to the app
// as "onMidi" {"data": raw bytes, "device": the sending client's name}.
// "cancel" closes the client. Without a sequencer (no /dev/snd/seq, as in a
// container) "listen" answers an error with ALSA's text.
//
// With BRAMET_MIDI_LOOPBACK naming a Unix socket path, raw MIDI bytes are
// read from datagrams sent to that socket instead (device "loopback"), so a
// machine without a sequencer can be played with tools/bramet-midi-send.
// Main thread only.

#include <cstdint>
#include <vector>

#include <alsa/asoundlib.h>

#include "engine/plugin_registry.hpp"

namespace bramet::plugins {

inline constexpr const char* kMidiPluginName = "MidiPlugin";
inline constexpr const char* kMidiPluginChannel = "app.bramet/midi";

void midiPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

// The raw MIDI bytes of one sequencer event (empty for events that are no
// MIDI message, such as port announcements).
std::vector<std::uint8_t> decodeSeqEvent(const snd_seq_event_t& event);

}  // namespace bramet::plugins
