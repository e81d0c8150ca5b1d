/*
 * Builds a floating control in the bottom end corner that switches between a collapsed bar, an
 * autoscroll panel and a metronome panel. Presses leave through the callbacks in _actions, and the
 * results come back through setValues, which stores them and has refresh repaint the widgets from
 * _values, _state and _hintVisible. An open panel closes after a time without use, on Escape, on a
 * press outside it, or when the island is hidden. Each change of _state goes through setState,
 * which keeps the Escape handler and the visible page in step with it.
 */
#include "features/viewer/presentation/interactive/live_control_island.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "core/router/keys.hpp"

#include <gtkmm/stylecontext.h>

#include <cstdio>

#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/stage_icon_button.hpp"
#include "core/theme/app_icon.hpp"
#include "features/viewer/presentation/interactive/interactive_texts.hpp"
#include "features/viewer/presentation/interactive/metronome_glyph.hpp"

namespace bramet {

namespace {

// Counted from the opening of a panel or the last action in it: opened at 0 s and used at 3 s, it
// closes at 8 s.
constexpr std::chrono::seconds kCollapseAfter{5};
constexpr std::chrono::milliseconds kIslandHintFor{2500};

// The running and on classes are switched by islandMark from refresh. The @ colours are named
// colours that the theme has to define, or the rules using them have no effect.
constexpr const char* kLiveControlIslandCss = R"(
.live-island-box { background-color: @surface_container_highest; border: 1px solid alpha(@on_surface, 0.12);
  border-radius: 12px; padding: 0 2px; }
.live-island-pill { background-color: @surface_container_highest; border: 1px solid alpha(@on_surface, 0.12);
  border-radius: 999px; padding: 0 2px; }
.live-island-button { color: alpha(@on_surface, 0.62); border-radius: 999px; min-width: 40px; min-height: 44px;
  padding: 0 2px; }
.live-island-button.running { background-color: @primary_container; color: @on_primary_container; }
.live-island-feedback.on { background-color: @secondary_container; color: @on_secondary_container;
  border: 1px solid alpha(@on_surface, 0.2); }
.live-island-speed { font-family: monospace; font-weight: bold; }
.live-island-bpm { font-weight: bold; min-height: 48px; border-radius: 8px; padding: 0 6px; }
.live-island-bpm.running { background-color: @secondary_container; color: @on_secondary_container; }
.live-island-tap { min-height: 48px; padding: 0 8px; font-weight: bold; }
)";

// One decimal is kept, so 1.5 gives "1.5x". snprintf cuts a text that would not fit the 16 bytes
// instead of writing past them, and the decimal sign follows the C locale.
std::string speedText(double speed) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1fx", speed);
    return text;
}

// The button is managed, so the caller must put it in a container, which then owns it. Its only
// child is the AppIcon, which the panels fetch back with get_child to change the picture later.
Gtk::Button& islandIconButton(const std::string& name, const std::string& icon, std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*Gtk::make_managed<AppIcon>(icon, 28));
    button->get_style_context()->add_class("live-island-button");
    button->signal_clicked().connect(std::move(onClick));
    return *button;
}

// These buttons show only a picture, so the same text also becomes the accessible name that a
// screen reader speaks.
void setIslandTip(Gtk::Widget& widget, const std::string& text) {
    widget.set_tooltip_text(text);
    widget.get_accessible()->set_name(text);
}

void setLabel(Gtk::Button& button, const std::string& text) {
    if (button.get_label() != text) button.set_label(text);
}

// Adding a class that is there, or removing one that is not, changes nothing, so refresh may call
// this on each pass without tracking the old state.
void islandMark(Gtk::Widget& widget, const char* cls, bool on) {
    auto style = widget.get_style_context();
    if (on) {
        style->add_class(cls);
    } else {
        style->remove_class(cls);
    }
}

}  // namespace

// The localizations are kept by address and must outlive the island. The three build methods
// create the widgets that setLanguage and refresh use without a null check, so both calls come
// last.
LiveControlIsland::LiveControlIsland(TimerSource& timers, PreferencesStore* preferences, const AppLocalizations& l10n,
                                     LiveControlIslandActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _timers(timers),
      _preferences(preferences),
      _l10n(&l10n),
      _actions(std::move(actions)),
      _island(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("live_control_island");
    installScreenCss(*this, "live-control-island", kLiveControlIslandCss);
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_END);
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(16);

    _hint = Gtk::make_managed<PowerUpHintBubble>(std::string(pickView(l10n, interactive_texts::holdForSettings)));
    _hintRevealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    _hintRevealer.set_transition_duration(250);
    _hintRevealer.set_halign(Gtk::ALIGN_END);
    _hintRevealer.add(*_hint);
    _hintRevealer.set_can_focus(false);
    // Packed before the island, so the hint appears above it.
    pack_start(_hintRevealer, Gtk::PACK_SHRINK);

    auto* floating = Gtk::make_managed<FloatingIsland>(4);
    _stack.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    _stack.set_transition_duration(200);
    // Each page keeps its own size instead of that of the largest one, and the interpolation lets
    // the island grow or shrink smoothly between them.
    _stack.set_hhomogeneous(false);
    _stack.set_vhomogeneous(false);
    _stack.set_interpolate_size(true);
    // The page names must match the strings contentKey returns, as refresh picks the page by name.
    _stack.add(buildCollapsed(), "collapsed");
    _stack.add(buildAutoscrollPanel(), "expandedAutoscroll");
    _stack.add(buildMetronomePanel(), "expandedMetronome");
    floating->append(_stack);
    _island.pack_start(*floating, Gtk::PACK_SHRINK);
    _island.set_halign(Gtk::ALIGN_END);
    _revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
    _revealer.set_transition_duration(300);
    _revealer.add(_island);
    _revealer.set_reveal_child(true);
    pack_start(_revealer, Gtk::PACK_SHRINK);
    // A stack only switches to a child that is itself visible, so the pages are shown before
    // refresh selects one. refresh also has to follow because show_all would undo its hiding of
    // the autoscroll button.
    show_all();
    setLanguage(l10n);
    refresh();
}

LiveControlIsland::~LiveControlIsland() {
    // The handler captures this, so it must leave the key list before the island goes. The
    // WindowKeys object therefore has to be alive here, or have been replaced through
    // setWindowKeys(nullptr).
    if (_keys && _escapeHandler) _keys->remove(_escapeHandler);
    *_alive = false;
    _collapseTimer.reset();
    _hintTimer.reset();
}

// A tap toggles the function and a long press opens its panel. The tap is also the moment to tell
// the user about the long press, through maybeShowHint.
Gtk::Widget& LiveControlIsland::buildCollapsed() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row->set_name("collapsed");
    _autoscrollButton = Gtk::make_managed<StageIconButton>(
        _timers, StageIconButton::Parts{.iconName = "",
                                        .onTap =
                                            [this] {
                                                runAction(_actions.toggleAutoscroll);
                                                maybeShowHint(kAutoscrollHint);
                                            },
                                        .onLongPress = [this] { expandAutoscroll(); }});
    _autoscrollButton->set_name("live_autoscroll_button");
    _autoscrollIcon = Gtk::make_managed<AppIcon>("arrow_downward", 28);
    _autoscrollButton->set_image(*_autoscrollIcon);
    _autoscrollButton->set_always_show_image(true);
    _autoscrollButton->get_style_context()->add_class("live-island-button");
    _metronomeButton = Gtk::make_managed<StageIconButton>(
        _timers, StageIconButton::Parts{.iconName = "",
                                        .onTap =
                                            [this] {
                                                runAction(_actions.toggleMetronome);
                                                maybeShowHint(kMetronomeHint);
                                            },
                                        .onLongPress = [this] { expandMetronome(); }});
    _metronomeButton->set_name("live_metronome_button");
    _metronomeGlyph = Gtk::make_managed<MetronomeGlyph>(28);
    _metronomeButton->set_image(*_metronomeGlyph);
    _metronomeButton->set_always_show_image(true);
    _metronomeButton->get_style_context()->add_class("live-island-button");
    // A right click is the desktop's hold.
    for (auto* button : {_autoscrollButton, _metronomeButton}) {
        // Connected ahead of the button's own handler, so returning true keeps a secondary press
        // from it. Other buttons return false and go on as ordinary taps and holds.
        button->signal_button_press_event().connect(
            [this, button](GdkEventButton* event) {
                if (event->button != GDK_BUTTON_SECONDARY) return false;
                if (button == _autoscrollButton) {
                    expandAutoscroll();
                } else {
                    expandMetronome();
                }
                return true;
            },
            false);
    }
    row->pack_start(*_autoscrollButton, Gtk::PACK_SHRINK);
    row->pack_start(*_metronomeButton, Gtk::PACK_SHRINK);
    return *row;
}

Gtk::Widget& LiveControlIsland::buildAutoscrollPanel() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("expandedAutoscroll");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    box->get_style_context()->add_class("live-island-box");
    _slower = &islandIconButton("live_slower", "remove", [this] { runAction(_actions.slower); });
    // The speed readout is itself a button: pressing it asks for the speed to be reset.
    _speed = Gtk::make_managed<Gtk::Button>();
    _speed->set_name("live_speed");
    _speed->set_relief(Gtk::RELIEF_NONE);
    _speed->get_style_context()->add_class("live-island-speed");
    _speed->signal_clicked().connect([this] { runAction(_actions.resetSpeed); });
    _faster = &islandIconButton("live_faster", "add", [this] { runAction(_actions.faster); });
    box->pack_start(*_slower, Gtk::PACK_SHRINK);
    box->pack_start(*_speed, Gtk::PACK_SHRINK);
    box->pack_start(*_faster, Gtk::PACK_SHRINK);
    _panelAutoscroll = &islandIconButton("live_panel_autoscroll", "arrow_downward", [this] {
        runAction(_actions.toggleAutoscroll);
    });
    // Kept so that refresh can swap the arrow for the pause sign. The cast gives null if the child
    // is no AppIcon, which refresh checks before use.
    _panelAutoscrollIcon = dynamic_cast<AppIcon*>(_panelAutoscroll->get_child());
    row->pack_start(*box, Gtk::PACK_SHRINK);
    row->pack_start(*_panelAutoscroll, Gtk::PACK_SHRINK);
    return *row;
}

Gtk::Widget& LiveControlIsland::buildMetronomePanel() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_name("expandedMetronome");
    _tap = Gtk::make_managed<Gtk::Button>();
    _tap->set_name("live_tap_tempo");
    _tap->set_relief(Gtk::RELIEF_NONE);
    _tap->get_style_context()->add_class("live-island-tap");
    _tap->signal_clicked().connect([this] { runAction(_actions.tapTempo); });
    _feedback = &islandIconButton("live_feedback", "volume_off", [this] { runAction(_actions.cycleFeedback); });
    _feedback->get_style_context()->add_class("live-island-feedback");
    _feedbackIcon = dynamic_cast<AppIcon*>(_feedback->get_child());
    auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    pill->get_style_context()->add_class("live-island-pill");
    _bpmDown = &islandIconButton("live_bpm_down", "remove", [this] { runAction(_actions.bpmDown); });
    _bpm = Gtk::make_managed<Gtk::Button>();
    _bpm->set_name("live_bpm");
    _bpm->set_relief(Gtk::RELIEF_NONE);
    _bpm->get_style_context()->add_class("live-island-bpm");
    // The number doubles as the way to the tempo editor. With no editBpm callback the press still
    // counts as use and keeps the panel open.
    _bpm->signal_clicked().connect([this] { runAction(_actions.editBpm); });
    _bpmUp = &islandIconButton("live_bpm_up", "add", [this] { runAction(_actions.bpmUp); });
    pill->pack_start(*_bpmDown, Gtk::PACK_SHRINK);
    pill->pack_start(*_bpm, Gtk::PACK_SHRINK);
    pill->pack_start(*_bpmUp, Gtk::PACK_SHRINK);
    _panelMetronome = Gtk::make_managed<Gtk::Button>();
    _panelMetronome->set_name("live_panel_metronome");
    _panelMetronome->set_relief(Gtk::RELIEF_NONE);
    _panelMetronome->get_style_context()->add_class("live-island-button");
    _panelGlyph = Gtk::make_managed<MetronomeGlyph>(28);
    _panelMetronome->add(*_panelGlyph);
    _panelMetronome->signal_clicked().connect([this] { runAction(_actions.toggleMetronome); });
    row->pack_start(*_tap, Gtk::PACK_SHRINK);
    _feedback->set_margin_start(4);
    row->pack_start(*_feedback, Gtk::PACK_SHRINK);
    pill->set_margin_start(4);
    row->pack_start(*pill, Gtk::PACK_SHRINK);
    _panelMetronome->set_margin_start(4);
    row->pack_start(*_panelMetronome, Gtk::PACK_SHRINK);
    return *row;
}

// Runs at the end of construction and again for a change of language. Speed, BPM and icons do not
// depend on it and are left to refresh.
void LiveControlIsland::setLanguage(const AppLocalizations& l10n) {
    using namespace interactive_texts;
    _l10n = &l10n;
    setIslandTip(*_autoscrollButton, pick(l10n, toggleAutoscroll));
    setIslandTip(*_panelAutoscroll, pick(l10n, toggleAutoscroll));
    setIslandTip(*_metronomeButton, pick(l10n, toggleMetronome));
    setIslandTip(*_panelMetronome, pick(l10n, toggleMetronome));
    setIslandTip(*_slower, pick(l10n, slower));
    setIslandTip(*_faster, pick(l10n, faster));
    setIslandTip(*_feedback, pick(l10n, feedback));
    setIslandTip(*_bpmDown, pick(l10n, bpmDown));
    setIslandTip(*_bpmUp, pick(l10n, bpmUp));
    _tap->set_label(pick(l10n, tap));
    // The bubble's text is expected in its last child, so the bubble must have at least one. If
    // that child is not a label, the text stays as it was.
    if (auto* label = dynamic_cast<Gtk::Label*>(_hint->get_children().back())) {
        label->set_text(pick(l10n, holdForSettings));
    }
}

void LiveControlIsland::setValues(const LiveControlIslandValues& values) {
    // Compared before _values is overwritten, since only the step from shown to hidden closes a
    // panel. An island shown again then starts from the collapsed bar, with no timer or Escape
    // handler left over.
    const bool hidden = _values.visible && !values.visible;
    _values = values;
    if (hidden) collapse();
    refresh();
}

// An inset of 0 or less leaves the margin as it is. Otherwise it is added to the usual 16 px and
// the fraction dropped: 24 gives 40, and 10.5 gives 26.
void LiveControlIsland::setBottomInset(double inset) {
    if (inset <= 0) return;
    _bottomInset = inset;
    set_margin_bottom(static_cast<int>(16 + inset));
}

// Turns the state into a stack page name. If autoscroll becomes impossible while its panel is
// open, the bar shows instead, and the panel returns if autoscroll becomes possible before the
// collapse timer ends.
std::string LiveControlIsland::contentKey() const {
    switch (_state) {
        case IslandState::collapsed: return "collapsed";
        case IslandState::expandedAutoscroll:
            // Without autoscroll the panel shows the collapsed bar; the state stays.
            return _values.autoscrollPossible ? "expandedAutoscroll" : "collapsed";
        case IslandState::expandedMetronome: return "expandedMetronome";
    }
    return "collapsed";
}

// Repaints everything from the stored values and may be called at any time after construction. It
// changes neither _state nor the timers.
void LiveControlIsland::refresh() {
    _revealer.set_reveal_child(_values.visible);
    // The revealer takes 300 ms to slide away, and the buttons must not take presses during that
    // time.
    set_sensitive(_values.visible);
    _stack.set_visible_child(contentKey());
    _autoscrollButton->set_visible(_values.autoscrollPossible);
    const char* arrow = _values.autoscrolling ? "pause" : "arrow_downward";
    _autoscrollIcon->setIcon(arrow);
    if (_panelAutoscrollIcon) _panelAutoscrollIcon->setIcon(arrow);
    islandMark(*_autoscrollButton, "running", _values.autoscrolling);
    islandMark(*_panelAutoscroll, "running", _values.autoscrolling);
    islandMark(*_metronomeButton, "running", _values.metronomeRunning);
    islandMark(*_panelMetronome, "running", _values.metronomeRunning);
    _metronomeGlyph->setPulse(_values.beatPulse);
    _panelGlyph->setPulse(_values.beatPulse);
    // A button given a label builds its label widget again: only on a change,
    // as every beat's pulse comes through here.
    setLabel(*_speed, speedText(_values.speed));
    setLabel(*_bpm, std::to_string(_values.bpm));
    islandMark(*_bpm, "running", _values.metronomeRunning);
    // Silent is the only mode without the highlight; vibration and the remaining case both get it
    // and differ by icon.
    const bool on = _values.feedback != MetronomeFeedback::silent;
    islandMark(*_feedback, "on", on);
    if (_feedbackIcon) {
        _feedbackIcon->setIcon(_values.feedback == MetronomeFeedback::silent      ? "volume_off"
                               : _values.feedback == MetronomeFeedback::vibration ? "vibration"
                                                                                  : "volume_up");
    }
    _hintRevealer.set_reveal_child(_hintVisible);
}

// The common path of the button callbacks. The timer restarts and the host hears of the
// interaction before the action runs, even when the action is empty.
void LiveControlIsland::runAction(const std::function<void()>& action) {
    resetCollapseTimer();
    if (_actions.interaction) _actions.interaction();
    if (action) action();
}

// Drops the running timer first, so at most one is held. In the collapsed bar there is nothing to
// close and none is started.
void LiveControlIsland::resetCollapseTimer() {
    _collapseTimer.reset();
    if (_state == IslandState::collapsed) return;
    std::weak_ptr<bool> alive = _alive;
    _collapseTimer = _timers.startOneShot(kCollapseAfter, [this, alive] {
        // The lock fails once the island and its _alive pointer are gone, so a late callback does
        // not touch a dead object.
        if (!alive.lock()) return;
        _collapseTimer.reset();
        setState(IslandState::collapsed);
    });
}

// The state is stored first because both calls read it. The collapse timer is left to the callers.
void LiveControlIsland::setState(IslandState state) {
    _state = state;
    listenForEscape();
    refresh();
}

// The handler is taken off the old key source before the pointer changes, as its id means
// something only there. With a panel open it is registered anew on the new source; null turns
// Escape off.
void LiveControlIsland::setWindowKeys(WindowKeys* keys) {
    if (_keys && _escapeHandler) _keys->remove(_escapeHandler);
    _escapeHandler = 0;
    _keys = keys;
    listenForEscape();
}

void LiveControlIsland::listenForEscape() {
    const bool open = _state != IslandState::collapsed;
    // An id of 0 means no handler. Leaving when handler and state already agree avoids a second
    // registration when one panel replaces the other.
    if (!_keys || open == (_escapeHandler != 0)) return;
    if (!open) {
        _keys->remove(_escapeHandler);
        _escapeHandler = 0;
        return;
    }
    _escapeHandler = _keys->addFirst([this](const GdkEventKey& event) {
        // Escape with Ctrl, Shift or Alt held is passed on. The default modifier mask leaves out
        // Caps Lock, so that lock does not get in the way.
        if (event.keyval != GDK_KEY_Escape || (event.state & gtk_accelerator_get_default_mod_mask())) return false;
        // An island that is not on screen leaves Escape to others, even with its panel still open.
        if (!get_mapped()) return false;
        // This removes the handler while it is still running, so nothing captured is used after
        // it.
        collapse();
        return true;
    });
}

void LiveControlIsland::expandAutoscroll() {
    // Where the song fits, there is no autoscroll button to hold.
    if (!_values.autoscrollPossible) return;
    _collapseTimer.reset();
    setState(IslandState::expandedAutoscroll);
    // Must come after setState: with the state still collapsed it would return without starting
    // the timer.
    resetCollapseTimer();
}

void LiveControlIsland::expandMetronome() {
    _collapseTimer.reset();
    setState(IslandState::expandedMetronome);
    resetCollapseTimer();
}

void LiveControlIsland::collapse() {
    _collapseTimer.reset();
    setState(IslandState::collapsed);
}

// Expects the widget that was pressed. A press that finds the bar collapsed is ignored, so
// outsideTap is reported only when it closed a panel.
void LiveControlIsland::pointerDown(Gtk::Widget& target) {
    if (_state == IslandState::collapsed) return;
    // Climbs from the pressed widget to the top, looking for the box that holds the panels. The
    // hint bubble lies outside that box, so a press on it also closes the panel.
    for (Gtk::Widget* w = &target; w; w = w->get_parent()) {
        if (w == &_island) return;
    }
    collapse();
    if (_actions.outsideTap) _actions.outsideTap();
}

// Shows the hint once per key, so the first autoscroll tap and the first metronome tap each bring
// it up. Without a preference store it could not be remembered, and no hint appears.
void LiveControlIsland::maybeShowHint(const char* key) {
    if (!_preferences) return;
    if (_preferences->getBool(key).value_or(false)) return;
    _preferences->setBool(key, true);
    _hintVisible = true;
    refresh();
    // A hint that follows another gets its full time: taps at 0 s and 1 s keep the bubble up until
    // 3.5 s.
    _hintTimer.reset();
    std::weak_ptr<bool> alive = _alive;
    _hintTimer = _timers.startOneShot(kIslandHintFor, [this, alive] {
        if (!alive.lock()) return;
        _hintTimer.reset();
        _hintVisible = false;
        refresh();
    });
}

}  // namespace bramet
