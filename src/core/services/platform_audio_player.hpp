#pragma once

// One player of the runner's audio plugin ("bramet/audio_player") seen from
// the app: calls as tasks, the plugin's events (length, position about every
// 200 ms, playing or not, end of file, failure) as callbacks. Destroying it
// disposes the plugin's player, which stops the sound. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/platform/platform_channels.hpp"
#include "core/utils/task.hpp"

namespace bramet {

// A call the plugin refused: `code` is the plugin's error code ("load_failed",
// "bad_source", "no_gstreamer", "not_implemented" without a plugin, ...).
class AudioPlayerError : public std::runtime_error {
public:
    AudioPlayerError(std::string code, const std::string& message)
        : std::runtime_error(message), _code(std::move(code)) {}
    const std::string& code() const { return _code; }

private:
    std::string _code;
};

class PlatformAudioPlayer {
public:
    struct Events {
        std::function<void(std::chrono::milliseconds)> duration;
        std::function<void(std::chrono::milliseconds)> position;
        std::function<void(bool playing)> playing;
        std::function<void()> completed;
        std::function<void(const std::string& message)> error;
    };

    PlatformAudioPlayer(const PlatformChannels& channels, Events events);
    ~PlatformAudioPlayer();
    PlatformAudioPlayer(const PlatformAudioPlayer&) = delete;
    PlatformAudioPlayer& operator=(const PlatformAudioPlayer&) = delete;

    // Loads the file at `path` and starts it; fails with AudioPlayerError.
    Task<void> playFile(std::string path);
    Task<void> pause();
    Task<void> resume();
    Task<void> seek(std::chrono::milliseconds position);

private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace bramet
