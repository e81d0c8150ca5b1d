#pragma once

// The small controls the players share. Main thread only.
//
// PlaybackRateChip: a stadium chip showing the rate ("1×", "0.75"), filled
// while slowed; disabled without a press action.
// PlayerControlsBar: play/pause, back 10 seconds, the rate chip, a gap and
// close, in a 48-pixel bar; the row runs right to left on the right side,
// and only close works before the player is ready.
// PlaybackSeekBar: the local audio player's slider with its time label; a
// move shows the place, letting go seeks.

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/widgets/draggable_corner_panel_geometry.hpp"
#include "features/listening/presentation/playback_clock.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Label;
class Scale;
}  // namespace Gtk

namespace bramet {

class PlaybackRateChip : public Gtk::Button {
public:
    PlaybackRateChip(const AppLocalizations& l10n, double rate, std::function<void()> onPressed);
    void setRate(double rate);

private:
    Gtk::Label* _label;
    bool _enabled;
};

struct PlayerControls {
    bool playing = false;
    double rate = 1.0;
    PanelSide side = PanelSide::right;
    bool ready = false;
    std::function<void()> onToggle;
    std::function<void()> onBack;
    std::function<void()> onRate;
    std::function<void()> onClose;
};

class PlayerControlsBar : public Gtk::Box {
public:
    PlayerControlsBar(const AppLocalizations& l10n, PlayerControls controls);
    // The player's newer state (playing, rate, side, ready).
    void update(const PlayerControls& controls);

private:
    const AppLocalizations& _l10n;
    PlayerControls _controls;
    Gtk::Button _toggle;
    Gtk::Button _back;
    PlaybackRateChip* _rate;
    Gtk::Button _close;
};

class PlaybackSeekBar : public Gtk::Box {
public:
    PlaybackSeekBar(PlaybackClock& clock, const AppLocalizations& l10n);
    ~PlaybackSeekBar() override;

    std::string timeText() const;
    Gtk::Scale& slider() { return *_slider; }

private:
    void refresh();
    void seekTo(double ms);

    PlaybackClock& _clock;
    Gtk::Scale* _slider;
    Gtk::Label* _time;
    std::optional<double> _dragValue;
    bool _pressed = false;
    bool _refreshing = false;
    sigc::connection _clockChanged;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
