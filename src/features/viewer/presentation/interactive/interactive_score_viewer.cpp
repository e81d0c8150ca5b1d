/*
 * Hosts one song version for reading, as ChordPro text, a PDF or a plain message, and lays the
 * live control island, seek bubble and stall note over it. The host pushes state through
 * setInputs, which compares old and new inputs, ends playback where needed and lets buildContent
 * keep or replace the view. Autoscroll and metronome hold no copy of the inputs: they call back
 * into the viewer for settings, tempo and the current surface, and their changes return through
 * updateIsland. Touches, pinches, drags and pedals are sorted here and sent to those controllers,
 * to the settings or to the host. Callbacks that can outlive the viewer carry a weak pointer to
 * _alive and check it before touching members.
 */
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"

#include <glibmm/main.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <chrono>

#include "core/logging/app_logger.hpp"
#include "features/annotations/data/annotation_repository.hpp"
#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/annotation_island.hpp"
#include "features/viewer/presentation/annotations/pdf_annotation_overlay.hpp"
#include "features/viewer/presentation/annotations/annotation_touch_tracker.hpp"
#include "features/viewer/presentation/annotations/text_annotation_input.hpp"
#include "core/presentation/widgets/retry_snack_bar.hpp"
#include "features/viewer/presentation/widgets/viewer_texts.hpp"
#include "features/pedals/presentation/pedal_listener.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chordpro/time_signature.hpp"
#include "features/songs/domain/utils/reading/autoscroll_motion.hpp"
#include "features/listening/presentation/playback_clock.hpp"
#include "features/viewer/presentation/metronome/click_player.hpp"
#include "features/viewer/presentation/metronome/metronome_controller.hpp"
#include "features/viewer/presentation/autoscroll/autoscroll_controller.hpp"
#include "features/viewer/presentation/interactive/interactive_texts.hpp"
#include "features/viewer/presentation/interactive/live_control_island.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "features/viewer/presentation/interactive/tap_detector.hpp"
#include "features/viewer/presentation/interactive/viewer_surfaces.hpp"

namespace bramet {

namespace {
// Compared with a strict less-than: a tap 499 ms after the collapse is swallowed, one at 500 ms
// reaches the host.
constexpr PlaybackDuration kTapAfterCollapse = std::chrono::milliseconds(500);
}  // namespace

// The version's tempo and speed factor, stored with its settings.
struct InteractiveScoreViewer::TempoBridge final : TempoSettings {
    explicit TempoBridge(InteractiveScoreViewer& viewer) : _viewer(viewer) {}
    // Reads go through settingsInEffect, so a settingsOverride decides the value; the setters
    // below write to the shared settings notifier instead.
    int bpm() const override { return _viewer.bpm(); }
    void setBpm(int bpm) override { _viewer._services.viewer.settings.setBpm(bpm); }
    // An unset speed counts as 1.0, the same default that autoscroll and the island use.
    double speedFactor() const override { return _viewer.settingsInEffect().autoscrollSpeed.value_or(1.0); }
    void setSpeedFactor(double factor) override { _viewer._services.viewer.settings.setAutoscrollSpeed(factor); }
    // Setters change the value in memory; this writes it under the uuid of the score on show.
    // Without a score there is no key to store under, so nothing happens.
    void save() override {
        if (!_viewer._in.score) return;
        auto& services = _viewer._services.viewer;
        ViewerSettingsNotifier& settings = services.settings;
        // A copy, because the write can be run again after the viewer has moved on to another
        // version or been destroyed.
        const std::string uuid = _viewer._in.score->uuid();
        // The holder is app-wide: a Retry may come after this viewer is gone.
        RetriedAction write = [&settings, uuid](std::function<void(Outcome<std::monostate>)> done) {
            // The exception pointer becomes an Outcome for the retry helper: null means success
            // and gives the empty value, anything else is passed on as the error.
            settings.saveScoreSettings(uuid, [done](std::exception_ptr error) {
                done(error ? Outcome<std::monostate>(error) : Outcome<std::monostate>(std::monostate{}));
            });
        };
        // A retry offer needs both the snack bar holder and timers. Lacking either, the write is
        // tried once and a failure goes to the log.
        if (!services.snackBars || !services.timers) {
            write([](Outcome<std::monostate> done) {
                if (!done.ok()) AppLogger::error("The tempo was not stored: " + done.errorMessage(), "Viewer");
            });
            return;
        }
        runWithRetry({*services.snackBars, *services.timers, services.sheet.messages, viewer_texts::tempoNotSaved,
                      "Viewer"},
                     std::move(write));
    }
    InteractiveScoreViewer& _viewer;
};

// The order of the body matters. The overlay column subscribes to _autoscroll and the island reads
// both controllers, so these come first; buildContent switches double taps on _taps and
// updateIsland fills the island, so both must exist before it runs.
InteractiveScoreViewer::InteractiveScoreViewer(Services services, InteractiveViewerInputs inputs)
    : _services(std::move(services)),
      _in(std::move(inputs)),
      _surfaces(std::make_unique<ViewerSurfaces>()),
      _tempo(std::make_unique<TempoBridge>(*this)) {
    set_name("interactive_score_viewer");
    // A GTK widget receives just the event kinds in its mask; without the touch bit the finger
    // count kept by pointerDown and pointerUp would get no events.
    add_events(Gdk::TOUCH_MASK | Gdk::BUTTON_PRESS_MASK);
    // Captured by value as a plain pointer, so the callbacks below test it for null, and the
    // session has to outlive the controllers that hold them.
    auto* session = _services.session;
    _autoscroll = std::make_unique<AutoscrollController>(AutoscrollController::Inputs{
        .timers = _services.timers,
        .now = _services.now,
        .surface = [this] { return _surfaces->current.get(); },
        .active = [this] { return _in.active; },
        .speedFactor = [this] { return settingsInEffect().autoscrollSpeed.value_or(1.0); },
        .songSeconds =
            [this]() -> std::optional<int> {
                // The stored duration is passed along with the ChordPro source, if there is one;
                // for a PDF the stored duration is all there is to go on.
                if (!_in.score) return std::nullopt;
                const auto* text = std::get_if<TextContent>(&_in.score->content());
                return songDurationSeconds(_in.score->durationSec(),
                                           text ? std::optional<std::string_view>(text->rawChordPro) : std::nullopt);
            },
        .fitsWithoutScrolling = [this] { return fitsWithoutScrolling(); },
        .pagedPdf = [this] { return pagedPdf(); },
        .featureUsed = [this] { _services.featureUsed(false); },
        .onAutoscrollChanged =
            [this, session](bool on) {
                if (session) session->setAutoscrolling(on);
                if (_in.onAutoscrollChanged) _in.onAutoscrollChanged(on);
            },
        .onStateChanged = [this] { updateIsland(); },
    });
    _metronome = std::make_unique<MetronomeController>(MetronomeController::Inputs{
        .timers = _services.timers,
        .now = _services.now,
        .tempo = *_tempo,
        .barBeats =
            [this] {
                // Worked out on first use and then kept, as it may mean parsing the song text.
                // setInputs clears it when the version changes.
                if (!_barBeats) _barBeats = barBeats(timeSignature());
                return *_barBeats;
            },
        .active = [this] { return _in.active; },
        .click = [this] { return _click.get(); },
        .onStateChanged = [this] { updateIsland(); },
        .onRunningChanged =
            [session](bool on) {
                if (session) session->setMetronomeRunning(on);
            },
        .featureUsed = [this] { _services.featureUsed(true); },
    });

    // The click loads at set-up (the player starts on its own thread): loaded
    // on the first switch to sound, it missed the first beats.
    if (_services.channels) {
        // The metronome was given a function that reads _click at call time, so creating the
        // player after the metronome is fine, and without channels it simply gets null.
        _click = std::make_unique<PluginClickPlayer>(*_services.channels, PluginClickPlayer::defaultSoundPath());
    }
    buildOverlayColumn();
    buildIsland();
    buildInk();
    _taps = std::make_unique<TapDetector>(*this, _services.timers, [this](TapKind kind) { onTap(kind); });

    // A press anywhere closes an open island panel (without taking the press).
    _outsidePress = Gtk::GestureMultiPress::create(*this);
    // Zero means any mouse button, not just the primary one.
    _outsidePress->set_button(0);
    // In the capture phase the viewer sees the press before its children do, so a button or the
    // sheet that handles the press cannot hide it from the islands.
    _outsidePress->set_propagation_phase(Gtk::PHASE_CAPTURE);
    _outsidePress->signal_pressed().connect([this](int, double, double) {
        GdkEvent* event = gtk_get_current_event();
        if (!event) return;
        // The islands are handed the widget that was pressed, which lets them tell a press inside
        // their own panel from one elsewhere.
        if (GtkWidget* target = gtk_get_event_widget(event)) {
            _island->pointerDown(*Glib::wrap(target));
            if (_inkIsland) _inkIsland->pointerDown(*Glib::wrap(target));
        }
        // gtk_get_current_event returns a copy owned by the caller, so it must be freed on every
        // path once it is non-null.
        gdk_event_free(event);
    });
    // The false passed after the handler connects it ahead of the default handler. Counting
    // fingers must not consume the touch, so the handler itself returns false and the event
    // carries on.
    signal_event().connect(
        [this](GdkEvent* event) {
            if (event->type == GDK_TOUCH_BEGIN) pointerDown();
            if (event->type == GDK_TOUCH_END || event->type == GDK_TOUCH_CANCEL) pointerUp();
            return false;
        },
        false);
    _pinch = Gtk::GestureZoom::create(*this);
    _pinch->signal_begin().connect([this](GdkEventSequence*) { pinchBegan(); });
    _pinch->signal_scale_changed().connect([this](double scale) { pinchScaled(scale); });
    _pinch->signal_end().connect([this](GdkEventSequence*) { pinchEnded(); });
    // A cancelled pinch ends like a finished one; otherwise the shared pinching flag could stay
    // set and keep the sheet from scrolling.
    _pinch->signal_cancel().connect([this](GdkEventSequence*) { pinchEnded(); });
    if (_services.pinching) {
        // The flag may be set elsewhere too, so scrolling follows its signal and not the gesture
        // directly. track_obj ties the slot to the viewer's lifetime.
        _pinchingConnection = _services.pinching->state().signalChanged().connect(
            sigc::track_obj([this](bool pinching) { holdScroll(pinching); }, *this));
    }

    // No key source means no pedal listener at all, MIDI included. With a router the listener is
    // also given this widget; without one it works from the keys alone.
    if (_services.keys) {
        PedalListener::Inputs pedalInputs{
            .enabled = [this] { return _in.active; },
            .bindings = _services.pedalBindings,
            .onAction = [this](PedalAction action) { onPedal(action); },
            .now = [this] { return std::chrono::duration_cast<std::chrono::milliseconds>(_services.now()); },
            .midi = _services.midi,
        };
        _pedals = _services.router
                      ? std::make_unique<PedalListener>(*_services.keys, *this, *_services.router, pedalInputs)
                      : std::make_unique<PedalListener>(*_services.keys, pedalInputs);
    }

    // A settings change can switch a PDF between paged and continuous, or make the text fit the
    // screen so that there is nothing left to scroll. The view is brought in line first, then
    // autoscroll, then the island that displays both.
    _settingsConnection = _services.viewer.settings.state().signalChanged().connect(
        sigc::track_obj([this](const ViewerSettings&) {
            if (_pdf) _pdf->setMode(pagedPdf() ? PdfLayoutMode::paged : PdfLayoutMode::continuous);
            if (fitsWithoutScrolling()) _autoscroll->pauseIfCannotRun();
            updateIsland();
        }, *this));
    _autoscroll->attachClock(_in.playbackClock);
    buildContent();
    updateIsland();
    show_all();
    // The tool bar shows what its mode asks for, not everything it holds.
    if (_inkIsland) updateInkIsland();
}

// Teardown runs from the outside in: ink is saved while the score and views still exist, then
// signals are cut, then the controllers lose their clock and surface before the members are
// destroyed.
InteractiveScoreViewer::~InteractiveScoreViewer() {
    // Unsaved ink is stored under the version it was drawn on; the save
    // finishes after the viewer is gone.
    _inkWatch->cancel();
    saveAnnotations();
    dropInkOverlay();
    *_alive = false;
    // Cut by hand because the settings, clock and pinch state belong to others and may emit while
    // members are already going.
    _settingsConnection.disconnect();
    _pinchingConnection.disconnect();
    _seekConnection.disconnect();
    _clockConnection.disconnect();
    _fitConnection.disconnect();
    // A pinch cut short by the viewer going must not leave the flag set for the next one.
    if (_services.pinching && _pointers > 1) _services.pinching->set(false);
    for (auto& c : _dragConnections) c.disconnect();
    // Timers and the click player go with their owners; no host callback runs now.
    _pedals.reset();
    // The clock is let go while the surface still exists, since autoscroll asks the viewer for the
    // surface whenever it needs it.
    _autoscroll->attachClock(nullptr);
    // The surface is built on a reference to the text or PDF view, so it goes before them.
    _surfaces->current.reset();
}

double InteractiveScoreViewer::barsRoom() const {
    // The bars are there at rest in the normal state (a scroll hides them
    // for a while) and in a peek.
    if (!_in.normalUi && !_in.showControls) return 0;
    // Room under the host's top bar with a gap of 16, but at least 80: a bar ending at 50 gives
    // 80, one ending at 100 gives 116. Zero from the line above means that no bars are shown.
    return std::max(80.0, _in.topBarBottom + 16);
}

// With bars, the top inset is barsRoom and the bottom one 100; without, 16 all round. The cue
// binding hands out pointers to members of this viewer, so the text view must not outlive it, and
// it is bound only when there is a playback clock.
ChordProViewerOptions InteractiveScoreViewer::chordProOptions() {
    const double room = barsRoom();
    const SheetPadding insets = room > 0 ? SheetPadding{16, room, 16, 100} : SheetPadding{16, 16, 16, 16};
    return ChordProViewerOptions{
        .transposeDelta = _in.transposeDelta,
        .capoOverride = _in.capoOverride,
        .insets = insets,
        .interactiveCover = !_services.exampleSong,
        .stageNote = _in.header != nullptr,
        .settingsOverride = _in.settingsOverride,
        .showKeyChangeProposals = _in.onSongScreen && !_services.exampleSong,
        .lyricsOnly = _in.lyricsOnly,
        .headerStyle = _in.headerStyle,
        .cueBinding = _in.playbackClock ? CueLineBinding{.currentLine = &_cueLine, .recorder = &_cueRecorder}
                                        : CueLineBinding{},
        .header = _in.header,
    };
}

ViewerSettings InteractiveScoreViewer::settingsInEffect() const {
    return _in.settingsOverride ? *_in.settingsOverride : _services.viewer.settings.value();
}

// The setting stores whether pages run on, so paged is its opposite. An unset value falls back to
// the default asked from the services on each call; anything but a PDF is not paged.
bool InteractiveScoreViewer::pagedPdf() const {
    if (!_in.score || !std::holds_alternative<PdfContent>(_in.score->content())) return false;
    auto continuous = settingsInEffect().pdfContinuous;
    return !continuous.value_or(_services.defaultPdfContinuous());
}

// True only when fitting is on, a fitted size has been found and the text does not overflow at
// that size. With an override the fitted state in the shared settings does not describe this
// sheet, so the answer is no.
bool InteractiveScoreViewer::fitsWithoutScrolling() const {
    if (!_chordPro || _in.settingsOverride) return false;
    const auto& s = _services.viewer.settings.value();
    return s.fitToScreen && s.fittedFontSize.has_value() && !s.fitOverflows;
}

int InteractiveScoreViewer::bpm() const {
    return effectiveBpm(settingsInEffect().bpm, _in.score ? _in.score->bpm() : std::nullopt);
}

// The stored signature wins if it can be normalised. A missing or unreadable one falls through to
// the song text, and a PDF has no text to search, so it ends as none.
std::optional<std::string> InteractiveScoreViewer::timeSignature() const {
    if (!_in.score) return std::nullopt;
    const auto& stored = _in.score->timeSignature();
    if (auto normal = normalizeTimeSignature(stored ? std::optional<std::string_view>(*stored) : std::nullopt)) {
        return normal;
    }
    if (const auto* text = std::get_if<TextContent>(&_in.score->content())) {
        return ChordProParser::extractTimeSignature(text->rawChordPro);
    }
    return std::nullopt;
}

void InteractiveScoreViewer::buildIsland() {
    LiveControlIslandActions actions{
        .toggleAutoscroll = [this] { _autoscroll->toggle(); },
        .slower = [this] { _metronome->adjustSpeed(-0.2); },
        .faster = [this] { _metronome->adjustSpeed(0.2); },
        .resetSpeed = [this] { _metronome->resetSpeed(); },
        .cycleFeedback = [this] { _metronome->nextFeedback(); },
        .bpmDown = [this] { _metronome->adjustBpm(-1); },
        .bpmUp = [this] { _metronome->adjustBpm(1); },
        .editBpm =
            [this] {
                if (!_in.editBpm) return;
                // The host may answer long after the question, when the viewer is gone. The weak
                // pointer is locked before the metronome is touched.
                std::weak_ptr<bool> alive = _alive;
                _in.editBpm(bpm(), timeSignature(), [this, alive](std::optional<int> answer) {
                    // A dismissed dialog gives no answer; that and a value of zero or less leave
                    // the tempo as it is.
                    if (alive.lock() && answer && *answer > 0) _metronome->applyBpm(*answer);
                });
            },
        .toggleMetronome = [this] { _metronome->toggle(); },
        .tapTempo = [this] { _metronome->tapTempo(); },
        .outsideTap = [this] { _islandCollapsedAt = _services.now(); },
        .interaction =
            [this] {
                if (_in.onInteraction) _in.onInteraction();
            },
    };
    _island = std::make_unique<LiveControlIsland>(_services.timers, _services.preferences,
                                                  _services.viewer.sheet.messages.current(), std::move(actions));
    _island->setBottomInset(_services.bottomInset);
    _island->setWindowKeys(_services.keys);
    add_overlay(*_island);
    _services.viewer.sheet.messages.signalChanged().connect(sigc::track_obj(
        [this](const std::shared_ptr<const AppLocalizations>& l10n) {
            _island->setLanguage(*l10n);
            // The note takes its language when it is built, so it is removed and onClockChanged
            // makes a new one if the clock is still stalled.
            if (_stallNote) {
                _overlayColumn->remove(*_stallNote);
                _stallNote.reset();
                onClockChanged();
            }
            // The keys for a missing or unloaded file contain the locale name, so a new language
            // changes the key and buildContent makes the label afresh.
            if (_message) buildContent();
        },
        *this));
}

void InteractiveScoreViewer::buildOverlayColumn() {
    // Centred at the top, clear of the host's top bar; touches go through to the sheet.
    _overlayColumn = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    _overlayColumn->set_name("viewer_overlay_column");
    _overlayColumn->set_halign(Gtk::ALIGN_CENTER);
    _overlayColumn->set_valign(Gtk::ALIGN_START);
    _overlayColumn->set_margin_top(72);
    _overlayColumn->set_can_focus(false);
    _seekBubble = std::make_unique<SeekBubble>();
    _overlayColumn->pack_start(*_seekBubble, Gtk::PACK_SHRINK);
    add_overlay(*_overlayColumn);
    // Without this the overlay child would take presses meant for the sheet beneath it.
    set_overlay_pass_through(*_overlayColumn, true);
    _overlayColumn->show();
    _seekConnection = _autoscroll->seekPreview().signalChanged().connect(
        sigc::track_obj([this](const std::optional<PlaybackDuration>& at) { showSeekPreview(at); }, *this));
    // The signal reports changes only, so the value already there is shown once by hand.
    showSeekPreview(_autoscroll->seekPreview().get());
    attachOverlayClock();
}

void InteractiveScoreViewer::showSeekPreview(const std::optional<PlaybackDuration>& at) {
    if (!at) {
        _seekBubble->setPosition(std::nullopt);
        return;
    }
    // The cast cuts off fractions: 83.9 seconds shows as 83.
    _seekBubble->setPosition(std::chrono::duration_cast<std::chrono::seconds>(*at));
}

// The old clock is disconnected first so that it no longer drives the note or cue line. The direct
// call then settles both for the new clock, and clears them when there is none.
void InteractiveScoreViewer::attachOverlayClock() {
    _clockConnection.disconnect();
    if (auto* clock = _in.playbackClock) {
        _clockConnection = clock->signalChanged().connect(sigc::track_obj([this] { onClockChanged(); }, *this));
    }
    onClockChanged();
}

void InteractiveScoreViewer::onClockChanged() {
    auto* clock = _in.playbackClock;
    // An unknown duration is passed as zero. Without a clock the test stops early and any note on
    // show is removed.
    const bool stalled = clock && stallNoteShown(true, clock->stalled(),
                                                 std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     clock->duration().value_or(PlaybackDuration{0})));
    if (stalled && !_stallNote) {
        _stallNote = std::make_unique<StallNote>(_services.viewer.sheet.messages.current());
        _overlayColumn->pack_start(*_stallNote, Gtk::PACK_SHRINK);
        _stallNote->show();
    } else if (!stalled && _stallNote) {
        _overlayColumn->remove(*_stallNote);
        _stallNote.reset();
    }
    // The line of the cue in effect while following the recording; none otherwise.
    std::optional<int> line;
    if (clock && _autoscroll->following()) {
        const auto at = clock->estimatedPosition();
        // The scan runs to the end, so the last cue in list order that has been reached wins. With
        // cues at 0, 10 and 20 seconds, a position of 12 gives the line of the second; before the
        // first cue there is no line.
        for (const auto& cue : *clock->cues()) {
            if (cue.at <= at) line = cue.line;
        }
    }
    _cueLine.set(line);
}

// Pushes a full snapshot of state into the island, so callers need not say what changed.
// Controllers may report before the island is built, hence the guard.
void InteractiveScoreViewer::updateIsland() {
    if (!_island) return;
    // Text that fits the screen and a paged PDF have nowhere to scroll, so the autoscroll control
    // is not offered for them.
    const bool autoscrollPossible = (_chordPro && !fitsWithoutScrolling()) || (_pdf && !pagedPdf());
    _island->setValues(LiveControlIslandValues{
        .visible = _in.showControls && (_chordPro || _pdf) && !drawingInk(),
        .autoscrolling = _autoscroll->autoscrolling(),
        .autoscrollPossible = autoscrollPossible,
        .speed = settingsInEffect().autoscrollSpeed.value_or(1.0),
        .feedback = _metronome->feedback(),
        .metronomeRunning = _metronome->running(),
        .beatPulse = _metronome->pulse(),
        .bpm = bpm(),
    });
    // A paged PDF cannot be autoscrolled, so a run that was going when the mode changed is paused
    // here.
    if (pagedPdf()) _autoscroll->pauseIfCannotRun();
    updateInkIsland();
}

std::optional<std::string> InteractiveScoreViewer::message() const {
    if (!_message) return std::nullopt;
    return std::string(_message->get_text());
}

// The overlay takes a single main child, so the caller must have removed the previous view before
// this adds the label.
void InteractiveScoreViewer::showMessage(const std::string& text) {
    _message = std::make_unique<Gtk::Label>(text);
    _message->set_name("viewer_message");
    _message->set_line_wrap(true);
    _message->set_justify(Gtk::JUSTIFY_CENTER);
    _message->set_halign(Gtk::ALIGN_CENTER);
    _message->set_valign(Gtk::ALIGN_CENTER);
    _message->set_margin_start(24);
    _message->set_margin_end(24);
    add(*_message);
    _message->show();
}

// A key describes what the view depends on. The same key keeps the existing view, with new options
// and score passed into it; a different key tears everything down and builds again. This makes it
// cheap to call after any change of input.
void InteractiveScoreViewer::buildContent() {
    const auto& l10n = _services.viewer.sheet.messages.current();
    std::string key;
    const Score* score = _in.score.get();
    const PdfContent* pdf = score ? std::get_if<PdfContent>(&score->content()) : nullptr;
    const bool text = score && std::holds_alternative<TextContent>(score->content());
    if (pdf && pdf->localFilePath) {
        // The update time is part of the key, so a file replaced under the same path is opened
        // again.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(score->updatedAt().time_since_epoch());
        key = "pdf:" + *pdf->localFilePath + "#" + std::to_string(ms.count());
    } else if (text) {
        // The score is left out on purpose: another song or transposition reuses the text view
        // through setScore. Only the room for the bars and the presence of a clock force a
        // rebuild, for example from "text:80" to "text:80:cues".
        key = "text:" + std::to_string(static_cast<int>(barsRoom())) + (_in.playbackClock ? ":cues" : "");
    } else {
        // A message follows the language.
        key = std::string(pdf ? "missing:" : "unloaded:") + l10n.localeName();
    }
    // Options go in before the score, so the song is laid out with the values that belong to it.
    if (key == _contentKey && text && _chordPro) {
        _chordPro->setOptions(chordProOptions());
        _chordPro->setScore(_in.score);
        _taps->setDoubleTapEnabled(_in.normalUi);
        _chordPro->sheet().setPinnedTop(_in.showControls ? barsRoom() : 0);
        return;
    }
    // The pages keep clear of the host's bars as the text does.
    if (key == _contentKey && _pdf) _pdf->setRoom(barsRoom() > 0 ? barsRoom() : kPdfPageGap, kPdfPageGap);
    if (key == _contentKey) return;
    _contentKey = key;
    // Read before the old view is destroyed. Together with the old top inset it places the new
    // sheet: at offset 200, a change of inset from 16 to 80 gives 200 + 80 - 16 = 264, and the
    // same lines stay in view.
    double keepOffset = _chordPro ? _chordPro->sheet().canvas().offset() : 0;
    const double keptTopInset = _shownTopInset;
    // Drag gesture, ink overlay and surface all hang on the old canvas, so they are released
    // before the view they refer to.
    for (auto& c : _dragConnections) c.disconnect();
    _dragConnections.clear();
    _drag.reset();
    dropInkOverlay();
    _surfaces->current.reset();
    if (auto* child = get_child()) Gtk::Container::remove(*child);
    _chordPro.reset();
    // Out of its scroller first: a view destroyed inside it is handed the
    // scroller's released adjustment halfway through its own destruction.
    if (_pdfScroller && _pdf) _pdfScroller->remove();
    _pdf.reset();
    _pdfScroller.reset();
    _message.reset();
    // Double taps are on for PDFs and messages; the text branch below narrows this to the normal
    // state.
    _taps->setDoubleTapEnabled(true);

    if (pdf && pdf->localFilePath) {
        _pdf = std::make_unique<PdfView>(_services.timers, *pdf->localFilePath,
                                         pagedPdf() ? PdfLayoutMode::paged : PdfLayoutMode::continuous);
        _pdfScroller = std::make_unique<Gtk::ScrolledWindow>();
        // Pages are never scrolled sideways; only the vertical bar appears when needed.
        _pdfScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        _pdfScroller->add(*_pdf);
        add(*_pdfScroller);
        _pdfScroller->show_all();
        // Palette, scope and dark mode may have been set before this view existed, so the
        // remembered values are applied to each new one.
        _pdf->setDark(_dark);
        if (_scope) _pdf->setInk(_scope->ink);
        _surfaces->current = std::make_unique<PdfSurface>(*_pdf);
        _pdf->signalFailed().connect([this] {
            const auto& opened = _pdf->opened();
            const auto& texts = _services.viewer.sheet.messages.current();
            // Damaged is the fallback, used also when there is no open result; encrypted and
            // missing files get their own text.
            TriText reason = interactive_texts::pdfDamaged;
            if (opened && opened->error == PdfOpenErrorKind::encrypted) reason = interactive_texts::pdfEncrypted;
            if (opened && opened->error == PdfOpenErrorKind::missing) reason = interactive_texts::pdfMissing;
            AppLogger::warning("PDF not opened: " + (opened ? opened->reason : std::string()), "Viewer");
            const std::string shown = pick(texts, reason);
            std::weak_ptr<bool> alive = _alive;
            // Not inside the view's own signal: it is destroyed here.
            Glib::signal_idle().connect_once([this, alive, shown] {
                // Between the failure and this idle call the viewer may have gone or buildContent
                // may have dropped the PDF; in either case there is nothing left to replace.
                if (!alive.lock() || !_pdf) return;
                dropInkOverlay();
                _surfaces->current.reset();
                Gtk::Container::remove(*_pdfScroller);
                _pdfScroller.reset();
                _pdf.reset();
                showMessage(shown);
                updateIsland();
            });
        });
        _pdf->setRoom(barsRoom() > 0 ? barsRoom() : kPdfPageGap, kPdfPageGap);
        _pdf->signalReady().connect([this] { updateIsland(); });
        watchDrags();
        placeInkOverlay();
    } else if (pdf) {
        showMessage(pick(l10n, interactive_texts::fileNotFound));
    } else if (text) {
        const ChordProViewerOptions options = chordProOptions();
        _chordPro = std::make_unique<ChordProViewer>(_services.viewer, options);
        _shownTopInset = options.insets.top;
        add(*_chordPro);
        _chordPro->show_all();
        if (_palette) _chordPro->sheet().canvas().setPalette(*_palette);
        if (_scope) _chordPro->setScope(*_scope);
        _chordPro->setTags(_tags);
        // Listeners get the new text view before it is given its score, so what they attach is in
        // place for the first layout.
        _sheetBuilt.emit(*_chordPro);
        _chordPro->setScore(_in.score);
        _surfaces->current = std::make_unique<SheetSurface>(*_chordPro);
        _taps->setDoubleTapEnabled(_in.normalUi);
        _chordPro->sheet().setPinnedTop(_in.showControls ? barsRoom() : 0);
        // Scrolled into the song, the lines stay where they were when the
        // room for the bars changes; at the top the song moves with it, so
        // nothing is under the bars at rest.
        if (keepOffset > 0) _chordPro->sheet().canvas().jumpTo(std::max(0.0, keepOffset + _shownTopInset - keptTopInset));
        // A rebuild in the middle of a pinch makes a new canvas that scrolls by default, so the
        // hold is applied again.
        if (_services.pinching && _services.pinching->value()) holdScroll(true);
        watchDrags();
        placeTextInk();
    } else {
        showMessage(pick(l10n, interactive_texts::noFile));
    }
    watchAnnotations();
    updateIsland();
}

// Must run again for each new view, since the gesture belongs to one canvas. A message has no
// canvas and gets no drag handling.
void InteractiveScoreViewer::watchDrags() {
    ScrollCanvas* canvas = _pdf ? static_cast<ScrollCanvas*>(_pdf.get())
                                : (_chordPro ? static_cast<ScrollCanvas*>(&_chordPro->sheet().canvas()) : nullptr);
    if (!canvas) return;
    _drag = Gtk::GestureDrag::create(*canvas);
    _drag->set_button(0);
    _drag->set_propagation_phase(Gtk::PHASE_BUBBLE);
    _dragConnections.push_back(_drag->signal_drag_update().connect([this](double, double dy) {
        // The distance is counted from the start of the drag: 7 pixels is still a tap, 8 in either
        // direction begins a drag. Once dragging, further updates are ignored here.
        if (_autoscroll->dragging() || std::abs(dy) < 8) return;
        _autoscroll->setDragging(true);
        if (_island->state() != IslandState::collapsed) {
            // The time is noted as for an outside press, so the release that follows is not passed
            // to the host as a single tap.
            _islandCollapsedAt = _services.now();
            _island->collapse();
        }
    }));
    _dragConnections.push_back(_drag->signal_drag_end().connect([this](double, double) {
        _autoscroll->setDragging(false);
    }));
    _dragConnections.push_back(canvas->signalUserScrolled().connect([this] { _autoscroll->dragMoved(); }));
}

// All comparisons are made before the new inputs replace the old ones. Playback is stopped and
// per-version state cleared before buildContent, so that nothing from the old song acts on the new
// view.
void InteractiveScoreViewer::setInputs(InteractiveViewerInputs inputs) {
    const bool clockChanged = inputs.playbackClock != _in.playbackClock;
    const bool wasActive = _in.active;
    // A missing score on either side counts as a change, even when both are missing; otherwise the
    // uuids decide.
    const bool versionChanged = !_in.score || !inputs.score || inputs.score->uuid() != _in.score->uuid();
    _in = std::move(inputs);
    if (clockChanged) {
        _autoscroll->attachClock(_in.playbackClock);
        attachOverlayClock();
    }
    if (wasActive && !_in.active) stopLivePlayback();
    // Follow mode is entered from an idle call, after buildContent below has put the new surface
    // in place, and only if the viewer is alive and mapped by then.
    if (!wasActive && _in.active) {
        std::weak_ptr<bool> alive = _alive;
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock() && get_mapped()) _autoscroll->maybeEnterFollow();
        });
    }
    if (versionChanged && _ink) {
        // The old version's ink is stored under its own uuid before the
        // controller is emptied for the new one.
        saveAnnotations();
        _ink->stopDrawing();
        _ink->forgetSaves();
        _ink->load({});
        _inkWatch->cancel();
        _inkUuid.clear();
    }
    if (versionChanged) {
        stopLivePlayback();
        _barBeats.reset();
        // Positions waiting to be restored belong to the old version and would land in the wrong
        // place in the new one.
        _pendingTextTarget.reset();
        _pendingPagedTarget.reset();
    }
    buildContent();
    updateIsland();
}

// Kept as well as applied, because buildContent hands it to views made later. The tags and palette
// below work the same way.
void InteractiveScoreViewer::setScope(const SheetScope& scope) {
    _scope = scope;
    if (_chordPro) _chordPro->setScope(scope);
    if (_pdf) _pdf->setInk(scope.ink);
}

void InteractiveScoreViewer::setTags(std::vector<HeaderTag> tags) {
    _tags = std::move(tags);
    if (_chordPro) _chordPro->setTags(_tags);
}

void InteractiveScoreViewer::setPalette(const SheetPalette& palette, bool dark) {
    _palette = palette;
    _dark = dark;
    if (_chordPro) _chordPro->sheet().canvas().setPalette(palette);
    if (_pdf) _pdf->setDark(dark);
}

void InteractiveScoreViewer::stopLivePlayback() {
    _autoscroll->stop();
    _metronome->stopLivePlayback();
    updateIsland();
}

// A double tap counts only in the normal state, whatever the detector is set to report. Long and
// secondary presses have no action here.
void InteractiveScoreViewer::onTap(TapKind kind) {
    switch (kind) {
        case TapKind::single: singleTap(); break;
        case TapKind::doubleTap:
            if (_in.normalUi && _in.onDoubleTap) _in.onDoubleTap();
            break;
        case TapKind::longPress:
        case TapKind::secondary: break;
    }
}

void InteractiveScoreViewer::singleTap() {
    // The press that closed the island is no tap for the host.
    if (_islandCollapsedAt && _services.now() - *_islandCollapsedAt < kTapAfterCollapse) return;
    if (_in.onSingleTap) _in.onSingleTap();
}

// The shared flag goes up with the second finger and comes down in pointerUp when fewer than two
// remain.
void InteractiveScoreViewer::pointerDown() {
    ++_pointers;
    if (_pointers > 1 && _services.pinching) _services.pinching->set(true);
}

void InteractiveScoreViewer::pointerUp() {
    // Held at zero, as an end can arrive for a touch whose start was not counted; a negative count
    // would hide the next real pinch.
    _pointers = std::max(0, _pointers - 1);
    if (_pointers < 2 && _services.pinching) _services.pinching->set(false);
}

void InteractiveScoreViewer::holdScroll(bool pinching) {
    // Two fingers resize the text; they must not drag the sheet along meanwhile.
    if (!_chordPro) return;
    auto& canvas = _chordPro->sheet().canvas();
    canvas.setDragToScroll(!pinching);
    // The canvas may sit in some other container, so the cast is checked. Kinetic scrolling is
    // switched off too, or the fingers could still fling the sheet.
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(canvas.get_parent())) {
        scroller->set_kinetic_scrolling(!pinching);
    }
}

void InteractiveScoreViewer::pinchEnded() {
    // The gesture may end while two fingers still rest on the screen; the flag then stays until
    // pointerUp. A touchpad pinch has a count of zero and is cleared here.
    if (_pointers < 2 && _services.pinching) _services.pinching->set(false);
}

void InteractiveScoreViewer::pinchBegan() {
    // A touchpad pinch has no touch points: the gesture alone says it began.
    if (_services.pinching) _services.pinching->set(true);
    const auto s = settingsInEffect();
    // With fitting on, the size on screen is the fitted one, not the stored font size. Starting
    // from it keeps the text from jumping at the first movement.
    _pinchBase = s.fitToScreen && s.fittedFontSize ? *s.fittedFontSize : s.fontSize;
}

void InteractiveScoreViewer::pinchScaled(double scale) {
    // A one-finger scale does nothing; a touchpad pinch counts as two fingers.
    if (!_chordPro || _pointers == 1) return;
    // The scale is relative to the start of the gesture, so it is applied to the size saved then
    // and not to the current one: 14 at scale 1.5 gives 21, however many updates came before.
    _services.viewer.settings.setFontSize(_pinchBase * scale);
}

}  // namespace bramet
