/*
 * Drives one player of the audio plugin by sending method calls over a platform channel and
 * turning each reply into a task result or an AudioPlayerError. Construction sends "create" at
 * once, and a later command first awaits that same creation task, so commands may be issued before
 * the player id is known. Once the id has arrived, a chain of "events" calls runs beside the
 * commands and feeds the callbacks. The alive flag and the id in the shared State settle whether
 * the destructor or a late "create" reply sends "dispose".
 */
#include "core/services/platform_audio_player.hpp"

#include <optional>

namespace bramet {

namespace {
constexpr const char* kChannel = "bramet/audio_player";
}

// Shared with the pending calls and the events loop, so an answer that comes
// after the player was destroyed finds it gone and does nothing.
struct PlatformAudioPlayer::State : std::enable_shared_from_this<State> {
    const PlatformChannels* channels = nullptr;
    Events events;
    bool alive = true;
    std::optional<int> id;
    Task<int> created;

    // Turns the callback-style invoke into a task. The reply handler holds its own copy of the
    // completer, so the answer can come after this function has returned.
    Task<engine::MethodResponse> call(std::string method, nlohmann::json arguments) {
        Completer<engine::MethodResponse> done;
        channels->invoke(kChannel, {std::move(method), std::move(arguments)},
                         [done](engine::MethodResponse response) mutable { done.complete(std::move(response)); });
        return done.task();
    }

    static void check(const engine::MethodResponse& response) {
        if (response.isSuccess()) return;
        if (response.kind == engine::MethodResponse::Kind::notImplemented) {
            throw AudioPlayerError("not_implemented", "no audio player on this platform");
        }
        throw AudioPlayerError(response.errorCode, response.errorMessage);
    }

    Task<int> create() {
        // Keeps the state alive across the wait, since the player may drop its reference before
        // the reply comes. It needs a shared_ptr owner, so create() cannot run from State's own
        // constructor.
        auto self = shared_from_this();
        auto pending = call("create", nullptr);
        engine::MethodResponse response = co_await pending;
        check(response);
        const int playerId = response.value.at("playerId").get<int>();
        // With "create" still pending, the destructor found no id and could send no dispose, so it
        // is sent from here.
        if (!self->alive) {
            self->channels->invoke(kChannel, {"dispose", {{"playerId", playerId}}}, [](engine::MethodResponse) {});
            co_return -1;  // gone meanwhile: later calls get "no_player", which nobody reads
        }
        // The id must be set before listen(), which returns at once without one.
        self->id = playerId;
        self->listen();
        co_return playerId;
    }

    // The plugin answers an events call once something happened; ask again
    // after each answer until the player is gone.
    void listen() {
        if (!alive || !id) return;
        channels->invoke(kChannel, {"events", {{"playerId", *id}}},
                         [weak = weak_from_this()](engine::MethodResponse response) {
                             // The waiting call holds the state weakly and so does not prolong its
                             // life. A failed reply ends the chain, as no further "events" call is
                             // made.
                             auto self = weak.lock();
                             if (!self || !self->alive || !response.isSuccess()) return;
                             for (const auto& event : response.value) {
                                 // A callback may destroy the player, so this is checked before
                                 // each event and not once per reply.
                                 if (!self->alive) return;
                                 self->dispatch(event);
                             }
                             self->listen();
                         });
    }

    void dispatch(const nlohmann::json& event) {
        const std::string type = event.value("type", "");
        auto ms = [&](const char* key) { return std::chrono::milliseconds(event.value(key, 0LL)); };
        if (type == "duration" && events.duration) {
            events.duration(ms("durationMs"));
        } else if (type == "position" && events.position) {
            events.position(ms("positionMs"));
        } else if (type == "state" && events.playing) {
            events.playing(event.value("state", "") == "playing");
        } else if (type == "completed" && events.completed) {
            events.completed();
        } else if (type == "error" && events.error) {
            events.error(event.value("message", ""));
        }
    }

    Task<void> simple(std::string method, nlohmann::json arguments) {
        auto self = shared_from_this();
        Task<int> ready = created;
        const int playerId = co_await ready;
        arguments["playerId"] = playerId;
        auto pending = self->call(std::move(method), std::move(arguments));
        engine::MethodResponse response = co_await pending;
        check(response);
    }
};

PlatformAudioPlayer::PlatformAudioPlayer(const PlatformChannels& channels, Events events)
    : _state(std::make_shared<State>()) {
    // Kept by address: the channels must outlive the player, including the dispose sent by its
    // destructor.
    _state->channels = &channels;
    _state->events = std::move(events);
    _state->created = _state->create();
}

PlatformAudioPlayer::~PlatformAudioPlayer() {
    _state->alive = false;
    if (_state->id) {
        _state->channels->invoke(kChannel, {"dispose", {{"playerId", *_state->id}}}, [](engine::MethodResponse) {});
    }
}

Task<void> PlatformAudioPlayer::playFile(std::string path) {
    // A copy of the pointer keeps the state usable if the player is destroyed between the two
    // calls.
    auto state = _state;
    Task<void> loaded = state->simple("setSource", {{"path", std::move(path)}});
    co_await loaded;
    Task<void> started = state->simple("play", nlohmann::json::object());
    co_await started;
}

Task<void> PlatformAudioPlayer::pause() { return _state->simple("pause", nlohmann::json::object()); }
Task<void> PlatformAudioPlayer::resume() { return _state->simple("play", nlohmann::json::object()); }
Task<void> PlatformAudioPlayer::seek(std::chrono::milliseconds position) {
    return _state->simple("seek", {{"positionMs", position.count()}});
}

}  // namespace bramet
