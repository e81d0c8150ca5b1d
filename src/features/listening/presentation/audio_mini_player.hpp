#pragma once

// The mini player of a local audio link, under the song screen's top bar: a
// floating island with "From the top", play/pause, the link's name over the
// seek bar, and close. It starts playing once built and keeps the host's
// clock in step with the platform player; the file's length is reported once
// (whole seconds, only from one second up). A new link gets a new player.
// Main thread only.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "core/presentation/widgets/floating_island.hpp"
#include "core/providers/timer_source.hpp"
#include "core/services/platform_audio_player.hpp"
#include "features/songs/domain/models/score_media_link.hpp"
#include "features/listening/presentation/playback_clock.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace bramet {

class AppIcon;

// The whole seconds a player passes on as the song's length, or none (under a
// second). 200.6 s gives 201.
std::optional<int> wholeSecondsToReport(std::chrono::milliseconds duration);

class AudioMiniPlayer : public FloatingIsland {
public:
    struct Inputs {
        ScoreMediaLink link;
        std::function<void()> onClose;
        std::function<void(std::exception_ptr)> onError;
        std::function<void(int seconds)> onDuration;
        // Times the start: a player whose position does not move is given up
        // through onError. None: never given up.
        TimerSource* timers = nullptr;
    };

    AudioMiniPlayer(const PlatformChannels& channels, const AppLocalizations& l10n, PlaybackClock& clock,
                    Inputs inputs);
    ~AudioMiniPlayer() override;

    bool playing() const { return _playing; }
    const ScoreMediaLink& link() const { return _inputs.link; }

    // Starts playing; call once the player is in place (a file that fails at
    // once closes it through onError).
    void start();
    void toggle();
    void restart();
    // Taken off the screen, to be destroyed later: from now on the player
    // leaves the clock alone (what the platform still reports is no longer the
    // song's, and the clock may go before the player does).
    void retire();

private:
    void showPlaying(bool playing);

    const AppLocalizations& _l10n;
    PlaybackClock& _clock;
    Inputs _inputs;
    std::unique_ptr<PlatformAudioPlayer> _player;
    PlaybackClock::SeekHandler _seek;
    bool _playing = false;
    bool _durationReported = false;
    // The position moved since the player last said it plays.
    bool _moving = false;
    std::chrono::milliseconds _position{0};
    std::chrono::milliseconds _playingFrom{0};
    bool _toldPlaying = false;  // the platform said it plays since the last end
    std::unique_ptr<TimerHandle> _startCheck;
    Gtk::Button* _toggle = nullptr;
    AppIcon* _toggleIcon = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
