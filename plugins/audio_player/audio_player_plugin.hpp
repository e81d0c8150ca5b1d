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
//   events {playerId} -> [event, ...]: answered once at least one event is
//     waiting (a long poll: the app asks again after each answer). Events:
//     {"type":"duration","durationMs"} when the length becomes known or changes,
//     {"type":"position","positionMs"} about every 200 ms while playing and after a seek,
//     {"type":"state","state":"playing"|"paused"|"stopped"},
//     {"type":"completed"} at the end of the file (the player then rests paused at 0),
//     {"type":"error","message"} when playback fails after the source was set.
//     A newer events call answers the older one with an empty list; dispose
//     answers it with the error "disposed".
void audioPlayerPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

}  // namespace bramet::plugins
