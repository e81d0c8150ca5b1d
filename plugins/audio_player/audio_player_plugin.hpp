#pragma once

#include "engine/plugin_registry.hpp"

namespace bramet::plugins {

inline constexpr const char* kAudioPlayerPluginName = "AudioPlayerPlugin";
inline constexpr const char* kAudioPlayerChannel = "bramet/audio_player";
// The GStreamer audio sink to play through (factory name); "autoaudiosink"
// when unset. Machines without sound (CI) use "fakesink".
inline constexpr const char* kAudioSinkVariable = "BRAMET_AUDIO_SINK";

// Players of local audio files and the metronome click over GStreamer.
// Calls (channel bramet/audio_player):
//   create -> {"playerId"}
//   setSource {playerId, path} -> {"durationMs"} once the file is ready to play
//   play / pause / stop {playerId}; setVolume {playerId, volume 0..1};
//   seek {playerId, positionMs}; position {playerId} -> {"positionMs"}; dispose {playerId}
void audioPlayerPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

}  // namespace bramet::plugins
