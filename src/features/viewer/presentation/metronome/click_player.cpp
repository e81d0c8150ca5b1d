/*
 * Drives the metronome's click through the audio plugin's method channel. Construction sends
 * "create", whose answer triggers "setSource"; only when that succeeds does the shared state turn
 * ready, and until then setVolume() and play() do nothing. Answers may come after the object is
 * gone, so the loading callbacks hold the shared state and a pointer to the channels instead of
 * the player itself. The channels must therefore outlive the pending calls.
 */
#include "features/viewer/presentation/metronome/click_player.hpp"

#include "core/logging/app_logger.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/utils/asset_bundle.hpp"

namespace bramet {

namespace {
constexpr const char* kClickChannel = "bramet/audio_player";

void logClickFailure(const engine::MethodResponse& response, const char* step) {
    // A scope without the desktop's plugins (tests) has no player: nothing to tell.
    if (response.kind == engine::MethodResponse::Kind::error) AppLogger::warning(std::string("Metronome click: ") + step + " failed", "Metronome");
}
}  // namespace

std::string PluginClickPlayer::defaultSoundPath() {
    return (FileAssetBundle().assetsDir() / "sounds" / "metronome_click.wav").string();
}

PluginClickPlayer::PluginClickPlayer(const PlatformChannels& channels, std::string soundPath) : _channels(channels) {
    auto state = _state;
    const PlatformChannels* ch = &_channels;
    _channels.invoke(kClickChannel, {"create", nlohmann::json::object()},
                     [state, ch, path = std::move(soundPath)](engine::MethodResponse created) {
                         if (!created.isSuccess() || !created.value.is_object() || !created.value.contains("playerId")) {
                             logClickFailure(created, "create");
                             return;
                         }
                         // An id of another type ends the loading without a log line; ready stays
                         // false and the player stays mute.
                         if (!created.value["playerId"].is_number_integer()) return;
                         const long long id = created.value["playerId"].get<long long>();
                         state->playerId = id;
                         // The destructor ran before the id was known and had nothing to dispose,
                         // so the dispose is sent from here. Once the id is stored, the destructor
                         // sends it.
                         if (state->disposed) {
                             ch->invoke(kClickChannel, {"dispose", {{"playerId", id}}}, [](engine::MethodResponse) {});
                             return;
                         }
                         ch->invoke(kClickChannel, {"setSource", {{"playerId", id}, {"path", path}}},
                                    [state](engine::MethodResponse loaded) {
                                        logClickFailure(loaded, "load");
                                        // Destruction between "setSource" and its answer must not
                                        // turn ready on again, hence the second look at disposed.
                                        if (loaded.isSuccess() && !state->disposed) state->ready = true;
                                    });
                     });
}

PluginClickPlayer::~PluginClickPlayer() {
    _state->disposed = true;
    _state->ready = false;
    // A player still being created is released when its answer comes.
    if (_state->playerId) {
        _channels.invoke(kClickChannel, {"dispose", {{"playerId", *_state->playerId}}}, [](engine::MethodResponse) {});
    }
}

void PluginClickPlayer::setVolume(double volume) {
    // ready implies a stored playerId, which is why the optional is read unchecked. A volume given
    // earlier is dropped, not kept for later.
    if (!_state->ready) return;
    _channels.invoke(kClickChannel, {"setVolume", {{"playerId", *_state->playerId}, {"volume", volume}}},
                     [](engine::MethodResponse r) { logClickFailure(r, "volume"); });
}

void PluginClickPlayer::play() {
    if (!_state->ready) return;
    // The play follows without waiting for the seek's answer, and a failed seek does not hold it
    // back.
    _channels.invoke(kClickChannel, {"seek", {{"playerId", *_state->playerId}, {"positionMs", 0}}},
                     [](engine::MethodResponse r) { logClickFailure(r, "seek"); });
    _channels.invoke(kClickChannel, {"play", {{"playerId", *_state->playerId}}},
                     [](engine::MethodResponse r) { logClickFailure(r, "play"); });
}

}  // namespace bramet
