/*
 * Builds the controls that the players share and keeps them in step with the playback state. The
 * chip and the bar report presses through callbacks, and their new state comes in through setRate
 * and update. The seek bar works on a PlaybackClock directly: it redraws on the clock's signal,
 * and a user's move overrides the clock's position until the seek it leads to is done.
 */
#include "features/listening/presentation/player_controls.hpp"

#include <gtkmm/adjustment.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "features/listening/presentation/listening_texts.hpp"
#include "features/listening/presentation/playback_controls_math.hpp"

namespace bramet {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr const char* kPlayerControlsCss = R"css(
.bramet-rate-chip { min-height: 40px; min-width: 40px; padding: 0 8px; border-radius: 999px;
  background: none; border: none; box-shadow: none; font-weight: bold; font-feature-settings: "tnum"; }
.bramet-rate-chip.slowed { background-color: @primary_container; }
.bramet-rate-chip.slowed label { color: @on_primary_container; }
.bramet-player-controls { background-color: @surface_container_highest; min-height: 48px; }
.bramet-player-controls button { min-width: 48px; min-height: 48px; }
.bramet-seek-time { font-feature-settings: "tnum"; }
)css";

// The back-10-seconds glyph of the app's own icons, in the label colour.
class Back10Icon : public Gtk::DrawingArea {
public:
    Back10Icon() { set_size_request(24, 24); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // Read at each draw, so the glyph follows the theme and the widget's state, such as
        // insensitive.
        const Gdk::RGBA c = get_style_context()->get_color(get_state_flags());
        // Channels go from 0..1 to 0..255 and are packed as alpha, red, green, blue: opaque red
        // gives 0xFFFF0000.
        const auto byte = [](double v) { return static_cast<color::Argb>(std::lround(v * 255)); };
        const color::Argb argb = (byte(c.get_alpha()) << 24) | (byte(c.get_red()) << 16) | (byte(c.get_green()) << 8) |
                                 byte(c.get_blue());
        paintBrametIcon(cr->cobj(), BrametIcon::back10, 0, 0, 24, argb);
        return true;
    }
};

// Takes a pointer to the action, not a copy, and looks at it on each click. The function pointed
// to must therefore live as long as the button; an empty one makes the click do nothing.
void playerIconButton(Gtk::Button& button, const char* name, Gtk::Widget& icon, const std::string& tooltip,
                std::function<void()>* action) {
    button.set_name(name);
    button.set_relief(Gtk::RELIEF_NONE);
    button.add(icon);
    button.set_tooltip_text(tooltip);
    // The button holds only an icon, so assistive tools get the tooltip text as its name.
    button.get_accessible()->set_name(tooltip);
    button.signal_clicked().connect([action] {
        if (*action) (*action)();
    });
}

}  // namespace

// _enabled is worked out before onPressed is moved into the click signal, so setRate can still
// tell later whether the chip had a press action.
PlaybackRateChip::PlaybackRateChip(const AppLocalizations& l10n, double rate, std::function<void()> onPressed)
    : _label(Gtk::make_managed<Gtk::Label>()), _enabled(static_cast<bool>(onPressed)) {
    installScreenCss(*this, "bramet-player-controls-css", kPlayerControlsCss);
    set_name("playback_rate_chip");
    get_style_context()->add_class("bramet-rate-chip");
    set_tooltip_text(listening_texts::playbackSpeed(l10n));
    add(*_label);
    set_sensitive(_enabled);
    if (onPressed) signal_clicked().connect(std::move(onPressed));
    setRate(rate);
}

void PlaybackRateChip::setRate(double rate) {
    _label->set_text(playbackRateLabel(rate));
    // A chip without a press action stays unfilled even at 0.75, since it is only a display then.
    if (_enabled && rate != 1.0) {
        get_style_context()->add_class("slowed");
    } else {
        get_style_context()->remove_class("slowed");
    }
}

PlayerControlsBar::PlayerControlsBar(const AppLocalizations& l10n, PlayerControls controls)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), _l10n(l10n), _controls(std::move(controls)) {
    installScreenCss(*this, "bramet-player-controls-css", kPlayerControlsCss);
    set_name("player_controls_bar");
    get_style_context()->add_class("bramet-player-controls");
    playerIconButton(_toggle, "player_toggle", *Gtk::make_managed<AppIcon>("play_arrow", 24), "", &_controls.onToggle);
    playerIconButton(_back, "player_back10", *Gtk::make_managed<Back10Icon>(), listening_texts::back10(l10n),
               &_controls.onBack);
    // This wrapper is never empty, so the chip counts as enabled and can be filled even if onRate
    // is unset; onRate itself is checked at the click.
    _rate = Gtk::make_managed<PlaybackRateChip>(l10n, _controls.rate, [this] {
        if (_controls.onRate) _controls.onRate();
    });
    playerIconButton(_close, "player_close", *Gtk::make_managed<AppIcon>("close", 24), listening_texts::close(l10n),
               &_controls.onClose);
    pack_start(_toggle, Gtk::PACK_SHRINK);
    pack_start(_back, Gtk::PACK_SHRINK);
    pack_start(*_rate, Gtk::PACK_SHRINK);
    pack_end(_close, Gtk::PACK_SHRINK);
    // The first state takes the same path as later ones. It also gives the toggle its real tooltip
    // and accessible name, which were left empty above.
    update(_controls);
    show_all();
}

// Copies only the four state fields. The callbacks given to the constructor stay, because the
// buttons point into _controls, so a caller may leave them out of later updates.
void PlayerControlsBar::update(const PlayerControls& controls) {
    _controls.playing = controls.playing;
    _controls.rate = controls.rate;
    _controls.side = controls.side;
    _controls.ready = controls.ready;
    // Right side: the whole row mirrored, close first.
    set_direction(controls.side == PanelSide::right ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR);
    // The cast relies on the constructor having put an AppIcon into the toggle; a different child
    // there needs a change here too.
    static_cast<AppIcon*>(_toggle.get_child())->setIcon(controls.playing ? "pause" : "play_arrow");
    const std::string toggleText = controls.playing ? listening_texts::pause(_l10n) : listening_texts::play(_l10n);
    _toggle.set_tooltip_text(toggleText);
    _toggle.get_accessible()->set_name(toggleText);
    _rate->setRate(controls.rate);
    // Close is left out on purpose of this list, so a player that never gets ready can still be
    // dismissed.
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&_toggle), static_cast<Gtk::Widget*>(&_back),
                           static_cast<Gtk::Widget*>(_rate)}) {
        w->set_sensitive(controls.ready);
    }
}

// The slider works in milliseconds. Its three handlers are connected ahead of GTK's own (the last
// argument, false), since GTK's handling of a button event could keep later ones from seeing it,
// and they return false so that the slider still does its normal work.
PlaybackSeekBar::PlaybackSeekBar(PlaybackClock& clock, const AppLocalizations& l10n)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      _clock(clock),
      _slider(Gtk::make_managed<Gtk::Scale>(Gtk::ORIENTATION_HORIZONTAL)),
      _time(Gtk::make_managed<Gtk::Label>()) {
    installScreenCss(*this, "bramet-player-controls-css", kPlayerControlsCss);
    set_name("playback_seek_bar");
    set_size_request(-1, 40);
    _slider->set_name("playback_seek_slider");
    _slider->set_draw_value(false);
    _slider->set_range(0, 1);
    _slider->get_accessible()->set_name(listening_texts::positionInSong(l10n));
    _time->get_style_context()->add_class("bramet-seek-time");
    _time->set_tooltip_text(listening_texts::positionInSong(l10n));
    _time->set_margin_end(8);
    pack_start(*_slider, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*_time, Gtk::PACK_SHRINK);

    // A user's move (pointer or keys) holds the shown place; letting go of
    // the pointer seeks, a key seeks at once (keys have no release).
    _slider->signal_change_value().connect(
        [this](Gtk::ScrollType, double value) {
            // Changes reported while refresh writes to the slider are not the user's and must not
            // start a seek.
            if (_refreshing) return false;
            _dragValue = value;
            refresh();
            // With the pointer down, a drag that passes 10000 and ends at 42000 only moves the
            // label and the slider; the release then makes one seek, to 42000 ms.
            if (!_pressed) seekTo(value);
            return false;
        },
        false);
    _slider->signal_button_press_event().connect(
        [this](GdkEventButton*) {
            _pressed = true;
            return false;
        },
        false);
    _slider->signal_button_release_event().connect(
        [this](GdkEventButton*) {
            _pressed = false;
            // A press and release that moved nothing leaves _dragValue empty, so no seek is made.
            if (_dragValue) seekTo(*_dragValue);
            return false;
        },
        false);
    _clockChanged = _clock.signalChanged().connect(sigc::mem_fun(*this, &PlaybackSeekBar::refresh));
    refresh();
    show_all();
}

// A seek can outlast the bar, and its callback looks at _alive before it touches a member. The
// clock is only borrowed, so its signal is cut here as well.
PlaybackSeekBar::~PlaybackSeekBar() {
    *_alive = false;
    _clockChanged.disconnect();
}

std::string PlaybackSeekBar::timeText() const { return _time->get_text(); }

// Shows the held drag value if there is one, otherwise the clock's position. At 65000 ms of 200000
// ms the label reads "1:05 / 3:20"; without a known duration it shows the time alone.
void PlaybackSeekBar::refresh() {
    const double durationMs =
        _clock.duration() ? static_cast<double>(duration_cast<milliseconds>(*_clock.duration()).count()) : 0;
    const double shown =
        _dragValue.value_or(static_cast<double>(duration_cast<milliseconds>(_clock.position()).count()));
    std::string text = formatPlaybackTime(milliseconds(std::llround(shown)));
    if (_clock.duration()) text += " / " + formatPlaybackTime(*_clock.duration());
    _time->set_text(text);
    _refreshing = true;
    // An unknown or zero duration still gets a range, 0 to 1, with the slider at 0 and
    // insensitive.
    _slider->set_range(0, durationMs > 0 ? durationMs : 1);
    _slider->set_value(durationMs > 0 ? std::clamp(shown, 0.0, durationMs) : 0);
    _refreshing = false;
    _slider->set_sensitive(durationMs > 0);
}

// _dragValue is kept until the seek is done, so that a clock signal in between does not throw the
// slider back to the old position.
void PlaybackSeekBar::seekTo(double ms) {
    auto task = _clock.seekTo(milliseconds(std::llround(ms)));
    task.onDone([this, alive = _alive] {
        if (!*alive) return;
        _dragValue.reset();
        refresh();
    });
}

}  // namespace bramet
