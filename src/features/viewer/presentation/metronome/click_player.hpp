#pragma once

// The metronome's click: our own short sound, loaded once into an audio
// player of the platform's audio plugin and kept loaded (paused at its
// start), so that a beat costs a seek and a play. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bramet {

class PlatformChannels;

class ClickPlayer {
public:
    virtual ~ClickPlayer() = default;
    // Loaded and able to play.
    virtual bool ready() const = 0;
    virtual void setVolume(double volume) = 0;
    // From the start of the sound.
    virtual void play() = 0;
};

// Over the audio plugin. Loading starts at construction; a player that
// finishes loading after its owner went is released at once.
class PluginClickPlayer final : public ClickPlayer {
public:
    PluginClickPlayer(const PlatformChannels& channels, std::string soundPath);
    ~PluginClickPlayer() override;

    bool ready() const override { return _state->ready; }
    void setVolume(double volume) override;
    void play() override;

    // The file shipped with the app.
    static std::string defaultSoundPath();

private:
    struct State {
        std::optional<long long> playerId;
        bool ready = false;
        bool disposed = false;
    };
    const PlatformChannels& _channels;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace bramet
