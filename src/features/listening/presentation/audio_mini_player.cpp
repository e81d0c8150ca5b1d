/*
 * Plays one audio link and turns the platform player's reports into changes of the shared playback
 * clock. The constructor fills the event callbacks, hands them to the player, attaches a seek
 * handler to the clock and lays out the row; start() then plays the file. Button presses send
 * calls to the player, and the icon changes when the player's report comes back. The clock runs
 * once the position has moved, not at the first report of playing. The event callbacks share a
 * flag that retire() clears, so late reports change nothing.
 */
#include "features/listening/presentation/audio_mini_player.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_icon.hpp"
#include "features/listening/presentation/listening_texts.hpp"
#include "features/listening/presentation/player_controls.hpp"

namespace bramet {

namespace {

constexpr const char* kAudioMiniPlayerCss = R"css(
.bramet-audio-player button { min-width: 40px; min-height: 40px; padding: 0; }
.bramet-audio-player .title { font-weight: bold; }
)css";

// The button shows an icon without text, so the tooltip doubles as the accessible name: a screen
// reader would have no words for it otherwise.
Gtk::Button* playerButton(const char* name, AppIcon& icon, const std::string& tooltip, std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(icon);
    button->set_tooltip_text(tooltip);
    button->get_accessible()->set_name(tooltip);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->signal_clicked().connect(std::move(onClick));
    return button;
}

// Errors of a call nobody waits for go to the log, never up to GLib.
void logFailure(const Task<void>& task, const char* what) {
    task.onDone([task, what] {
        if (!task.failed()) return;
        try {
            // Asking a failed task for its result rethrows the error, which is how its message is
            // reached.
            task.result();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string(what) + ": " + e.what(), "AudioPlayer");
        }
    });
}

// How long a started player may stand still before it counts as not playing.
constexpr std::chrono::seconds kStartWait{4};

}  // namespace

std::optional<int> wholeSecondsToReport(std::chrono::milliseconds duration) {
    // 999 ms gives none, 1499 ms gives 1 and 1500 ms gives 2: the division keeps the fraction and
    // lround takes halves up.
    if (duration < std::chrono::seconds(1)) return std::nullopt;
    return static_cast<int>(std::lround(static_cast<double>(duration.count()) / 1000.0));
}

AudioMiniPlayer::AudioMiniPlayer(const PlatformChannels& channels, const AppLocalizations& l10n, PlaybackClock& clock,
                                 Inputs inputs)
    : FloatingIsland(2, FloatingIsland::Size::fullWidth), _l10n(l10n), _clock(clock), _inputs(std::move(inputs)) {
    installScreenCss(*this, "bramet-audio-player-css", kAudioMiniPlayerCss);
    set_name("audio_mini_player");
    get_style_context()->add_class("bramet-audio-player");

    // Each callback holds its own copy of the shared flag, so the flag can still be read after the
    // player is gone. It must be checked before any member is touched.
    auto alive = _alive;
    PlatformAudioPlayer::Events events;
    events.duration = [this, alive](std::chrono::milliseconds d) {
        if (!*alive) return;
        _clock.update({.duration = std::chrono::duration_cast<PlaybackDuration>(d)});
        // The flag is set only for a length that passes: a first report of 400 ms leaves it clear,
        // and a later one of 200600 ms still reports 201.
        if (_durationReported) return;
        if (auto seconds = wholeSecondsToReport(d)) {
            _durationReported = true;
            if (_inputs.onDuration) _inputs.onDuration(*seconds);
        }
    };
    events.position = [this, alive](std::chrono::milliseconds p) {
        if (!*alive) return;
        _position = p;
        _clock.update({.position = std::chrono::duration_cast<PlaybackDuration>(p)});
        // The sound moves: only now does the clock play (and follow mode scroll).
        if (_playing && !_moving && p != _playingFrom) {
            _moving = true;
            _startCheck.reset();
            _clock.update({.playing = true});
        }
    };
    events.playing = [this, alive](bool playing) {
        if (!*alive) return;
        showPlaying(playing);
        if (!playing) {
            // A pause takes back the proof of movement, so the next play has to show a new
            // position before the clock runs again.
            _moving = false;
            _startCheck.reset();
            _clock.update({.playing = false});
            return;
        }
        // Cleared at the end of the file, not on a pause. With _playingFrom at 5000 ms, a further
        // report of 5000 leaves the clock stopped and one of 5200 starts it.
        _toldPlaying = true;
        if (_moving) return;
        // A player that says it plays but stands still (no sound device, a
        // stuck pipeline) must not set the sheet running on an extrapolated
        // clock: it is given up with a message when nothing moves.
        _playingFrom = _position;
        if (_inputs.timers) {
            _startCheck = _inputs.timers->startOneShot(kStartWait, [this, alive] {
                if (!*alive || _moving || !_playing) return;
                AppLogger::warning("The audio player reports playing but its position does not move", "AudioPlayer");
                if (_inputs.onError) {
                    _inputs.onError(std::make_exception_ptr(AudioPlayerError("no_progress", "position stands still")));
                }
            });
        }
    };
    events.completed = [this, alive] {
        if (!*alive) return;
        // Reaching the end proves the sound moved, even when the recording was
        // too short for a position report to show it.
        if (_toldPlaying && !_moving) _clock.update({.playing = true});
        // A clip that ends before any movement was seen thus shows the clock a short play and then
        // a stop. A second end report without a new play finds _toldPlaying false and skips the
        // play.
        _moving = false;
        _toldPlaying = false;
        _clock.update({.position = PlaybackDuration{0}, .playing = false});
    };
    events.error = [this, alive](const std::string& message) {
        if (*alive && _inputs.onError) {
            _inputs.onError(std::make_exception_ptr(AudioPlayerError("playback_failed", message)));
        }
    };
    _player = std::make_unique<PlatformAudioPlayer>(channels, std::move(events));

    // The handler holds a bare pointer to the platform player, so it must leave the clock before
    // _player is reset. The shared pointer is kept because detachSeek() is given the same one.
    _seek = std::make_shared<const std::function<Task<void>(PlaybackDuration)>>(
        [player = _player.get()](PlaybackDuration to) {
            return player->seek(std::chrono::duration_cast<std::chrono::milliseconds>(to));
        });
    _clock.attachSeek(_seek);

    append(*playerButton("audio_player_restart", *Gtk::make_managed<AppIcon>("replay", 24),
                         listening_texts::fromTheTop(l10n), [this] { restart(); }));
    _toggleIcon = Gtk::make_managed<AppIcon>("play_arrow", 24);
    _toggle = playerButton("audio_player_toggle", *_toggleIcon, listening_texts::play(l10n), [this] { toggle(); });
    append(*_toggle);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_hexpand(true);
    column->set_margin_start(4);
    auto* title = Gtk::make_managed<Gtk::Label>(_inputs.link.displayLabel());
    title->set_name("audio_player_title");
    title->get_style_context()->add_class("title");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_xalign(0);
    title->set_margin_top(6);
    column->pack_start(*title, false, false);
    column->pack_start(*Gtk::make_managed<PlaybackSeekBar>(_clock, l10n), false, false);
    append(*column);
    // The name and the seek bar take the island's width between the buttons.
    if (auto* row = dynamic_cast<Gtk::Box*>(column->get_parent())) {
        // These properties belong to the parent box, so they can be set only after append() has
        // given the column a parent.
        row->child_property_expand(*column) = true;
        row->child_property_fill(*column) = true;
    }

    append(*playerButton("audio_player_close", *Gtk::make_managed<AppIcon>("close", 24), listening_texts::close(l10n),
                         [this, alive] {
                             if (*alive && _inputs.onClose) _inputs.onClose();
                         }));
    show_all();
}

// retire() comes first: it takes the seek handler off the clock while the player it points to
// still exists.
AudioMiniPlayer::~AudioMiniPlayer() {
    retire();
    // Dropping the platform player disposes it: the sound stops now.
    _player.reset();
}

// May run twice, once from the host and again from the destructor. The second call must return
// before it reaches the clock, which may be gone by then. The sound is not stopped here.
void AudioMiniPlayer::retire() {
    if (!*_alive) return;
    *_alive = false;
    _startCheck.reset();
    _clock.detachSeek(_seek);
}

void AudioMiniPlayer::start() {
    Task<void> started = _player->playFile(_inputs.link.url);
    started.onDone([started, alive = _alive, this] {
        if (!started.failed() || !*alive) return;
        try {
            // Rethrown inside the try so that current_exception() can pass the original error on
            // to the host.
            started.result();
        } catch (...) {
            if (_inputs.onError) _inputs.onError(std::current_exception());
        }
    });
}

void AudioMiniPlayer::showPlaying(bool playing) {
    if (!*_alive) return;
    _playing = playing;
    _toggleIcon->setIcon(playing ? "pause" : "play_arrow");
    const std::string tip = playing ? listening_texts::pause(_l10n) : listening_texts::play(_l10n);
    _toggle->set_tooltip_text(tip);
    _toggle->get_accessible()->set_name(tip);
}

// Goes by the last state the platform reported, not by the last press: two presses before a new
// report send the same call twice.
void AudioMiniPlayer::toggle() {
    Task<void> call = _playing ? _player->pause() : _player->resume();
    logFailure(call, "pause or resume failed");
}

// The resume waits for the seek to finish, so playback does not start at the old place. When the
// seek fails, the clock stays where it was and nothing is resumed.
void AudioMiniPlayer::restart() {
    Task<void> sought = _player->seek(std::chrono::milliseconds(0));
    auto alive = _alive;
    sought.onDone([sought, alive, this] {
        if (!*alive) return;
        if (sought.failed()) return logFailure(sought, "restart failed");
        _clock.update({.position = PlaybackDuration{0}});
        // After the end of the file too: restart plays it again from the start.
        if (!_playing) logFailure(_player->resume(), "resume failed");
    });
}

}  // namespace bramet
