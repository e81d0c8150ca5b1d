#pragma once

// The live control island: a small floating bar at the bottom right of the
// song with the autoscroll and metronome stage buttons. A tap runs the
// button's function; a hold (300 ms, a right click or the Menu key) opens
// its panel (speed; tap tempo, feedback and tempo), which closes 5 s after
// the last action in it, at once on a press anywhere else, or on Esc (before
// Esc takes the song's page back). The first tap
// on each button teaches the hold once. The island only shows state and
// forwards actions: the viewer owns autoscroll and the metronome.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <string>

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/timer_source.hpp"
#include "features/viewer/presentation/metronome/metronome_controller.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class AppIcon;
class WindowKeys;
class MetronomeGlyph;
class PowerUpHintBubble;
class StageIconButton;

enum class IslandState { collapsed, expandedAutoscroll, expandedMetronome };

struct LiveControlIslandValues {
    bool visible = true;
    bool autoscrolling = false;
    bool autoscrollPossible = true;
    double speed = 1.0;
    MetronomeFeedback feedback = MetronomeFeedback::silent;
    bool metronomeRunning = false;
    bool beatPulse = false;
    int bpm = 120;
    bool operator==(const LiveControlIslandValues&) const = default;
};

struct LiveControlIslandActions {
    std::function<void()> toggleAutoscroll, slower, faster, resetSpeed;
    std::function<void()> cycleFeedback, bpmDown, bpmUp, editBpm, toggleMetronome, tapTempo;
    std::function<void()> outsideTap;
    // Called before every action (the host restarts its peek timer).
    std::function<void()> interaction;
};

class LiveControlIsland : public Gtk::Box {
public:
    static constexpr const char* kAutoscrollHint = "live_autoscroll_powerup_v1";
    static constexpr const char* kMetronomeHint = "live_metronome_powerup_v1";

    LiveControlIsland(TimerSource& timers, PreferencesStore* preferences, const AppLocalizations& l10n,
                      LiveControlIslandActions actions);
    ~LiveControlIsland() override;

    void setValues(const LiveControlIslandValues& values);
    const LiveControlIslandValues& values() const { return _values; }
    void setLanguage(const AppLocalizations& l10n);
    // The system's bottom inset; only a positive one is taken.
    void setBottomInset(double inset);

    IslandState state() const { return _state; }
    // The key of the content shown ("collapsed", "expandedAutoscroll", "expandedMetronome").
    std::string contentKey() const;
    bool hintVisible() const { return _hintVisible; }
    bool timersRunning() const { return _collapseTimer || _hintTimer; }

    void expandAutoscroll();
    void expandMetronome();
    void collapse();
    // The window's keys, where an open panel listens for Esc; none: Esc
    // leaves the panel alone.
    void setWindowKeys(WindowKeys* keys);
    // A press anywhere on the song: one outside the bar closes an open panel.
    void pointerDown(Gtk::Widget& target);
    Gtk::Widget& bar() { return _island; }

private:
    void runAction(const std::function<void()>& action);
    void resetCollapseTimer();
    void maybeShowHint(const char* key);
    void setState(IslandState state);
    void listenForEscape();
    void refresh();
    Gtk::Widget& buildCollapsed();
    Gtk::Widget& buildAutoscrollPanel();
    Gtk::Widget& buildMetronomePanel();

    TimerSource& _timers;
    PreferencesStore* _preferences;
    const AppLocalizations* _l10n;
    LiveControlIslandActions _actions;
    LiveControlIslandValues _values;
    IslandState _state = IslandState::collapsed;
    WindowKeys* _keys = nullptr;
    int _escapeHandler = 0;  // while a panel is open
    bool _hintVisible = false;
    double _bottomInset = 0;
    std::unique_ptr<TimerHandle> _collapseTimer;
    std::unique_ptr<TimerHandle> _hintTimer;

    Gtk::Revealer _revealer;
    Gtk::Box _island;
    Gtk::Stack _stack;
    Gtk::Revealer _hintRevealer;
    PowerUpHintBubble* _hint = nullptr;
    // Collapsed
    StageIconButton* _autoscrollButton = nullptr;
    AppIcon* _autoscrollIcon = nullptr;
    StageIconButton* _metronomeButton = nullptr;
    MetronomeGlyph* _metronomeGlyph = nullptr;
    // Autoscroll panel
    Gtk::Button* _slower = nullptr;
    Gtk::Button* _speed = nullptr;
    Gtk::Button* _faster = nullptr;
    Gtk::Button* _panelAutoscroll = nullptr;
    AppIcon* _panelAutoscrollIcon = nullptr;
    // Metronome panel
    Gtk::Button* _tap = nullptr;
    Gtk::Button* _feedback = nullptr;
    AppIcon* _feedbackIcon = nullptr;
    Gtk::Button* _bpmDown = nullptr;
    Gtk::Button* _bpm = nullptr;
    Gtk::Button* _bpmUp = nullptr;
    Gtk::Button* _panelMetronome = nullptr;
    MetronomeGlyph* _panelGlyph = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
