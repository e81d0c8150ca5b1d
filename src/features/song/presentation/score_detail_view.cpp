/*
 * Runs the song screen: it finds the version to show, feeds it to the interactive viewer and keeps
 * the floating controls in step with taps, scrolling and layout. A score comes from the memory
 * cache or else from the version's stream, and each change of either leads through refreshScore to
 * showScore or showMessage. Taps go through SheetTaps to the LiveUiController, whose change signal
 * updates the controls, and syncViewer passes the result on as viewer inputs. Callbacks that can
 * outlive the widget hold a copy of the alive flag and test it before touching members. The
 * settings holder is shared across the app, so the version's settings are loaded again whenever
 * the screen comes back to the front.
 */
#include "features/song/presentation/score_detail_view.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "core/layout/pane_scope.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/retry_snack_bar.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/router/keys.hpp"
#include "core/router/router.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/services/screen_awake.hpp"
#include "features/listening/presentation/score_listening.hpp"
#include "features/song/presentation/chord_tap_scope.hpp"
#include "features/song/presentation/score_detail_top_bar.hpp"
#include "features/listening/presentation/listening_texts.hpp"
#include "features/song/presentation/song_texts.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"
#include "features/viewer/presentation/paint/sheet_theme.hpp"
#include "features/viewer/presentation/providers/key_change_answers.hpp"
#include "features/viewer/presentation/widgets/chord_diagram_sheet.hpp"
#include "features/viewer/presentation/widgets/source_link.hpp"
#include "features/viewer/presentation/widgets/viewer_texts.hpp"
#include "l10n/bind_text.hpp"

namespace bramet {

namespace {

// A press on one of the sheet's own controls (cover, chord chip, banner,
// source link) is theirs, not a tap on the sheet.
bool onControl(GtkWidget* target, GtkWidget* stop) {
    // Climbs from the pressed widget towards the body, so a press on a label or an icon inside a
    // button counts as a press on that button. The body itself is not tested, and a null target
    // gives false.
    for (GtkWidget* w = target; w && w != stop; w = gtk_widget_get_parent(w)) {
        if (GTK_IS_BUTTON(w)) return true;
    }
    return false;
}

// The farthest, in pixels, that a pointer may move between press and release and still count as a
// tap.
constexpr double kTapSlop = 8;

}  // namespace

// Remembers where the press began and whether it hit a control, because the release handler needs
// both and may see another widget under the pointer by then.
void scoreDetailPressed(GtkGestureMultiPress* gesture, int, double x, double y, gpointer self) {
    auto* view = static_cast<ScoreDetailView*>(self);
    view->_pressX = x;
    view->_pressY = y;
    GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture));
    const GdkEvent* event = gtk_gesture_get_last_event(GTK_GESTURE(gesture), sequence);
    GtkWidget* target = event ? gtk_get_event_widget(const_cast<GdkEvent*>(event)) : nullptr;
    view->_pressOnControl = onControl(target, GTK_WIDGET(view->_body.gobj()));
}

// Decides whether a finished press is a tap on the sheet. Each test hands the press to someone
// else: a control, a chord chip, the ink layer or scrolling. Only what is left over reaches
// sheetTapped.
void scoreDetailReleased(GtkGestureMultiPress* gesture, int, double x, double y, gpointer self) {
    auto* view = static_cast<ScoreDetailView*>(self);
    if (view->_pressOnControl) return;
    // A pointer a chord chip claimed is the chip's tap, never one of the page's.
    if (TapClaims* claims = view->_services.viewer.sheet.claims) {
        GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture));
        const GdkEvent* event = gtk_gesture_get_last_event(GTK_GESTURE(gesture), sequence);
        if (event && claims->isClaimed(TapClaims::pointerOf(event))) return;
    }
    // In annotation mode a press on the page draws: it is no tap for the controls.
    if (view->_viewer && view->_viewer->drawingInk()) return;
    // The straight distance counts: a release 6 px across and 5 px down is about 7.8 px away and
    // still a tap, while 6 and 6 gives about 8.5 px and is a drag.
    if (std::hypot(x - view->_pressX, y - view->_pressY) > kTapSlop) return;  // a drag scrolled the sheet
    view->sheetTapped();
}

// The order of the steps matters. The controller and the tap handler come first because the
// viewer's inputs are read from them, then the body and the bar, then the signal connections, and
// the score last, since it may be shown at once from the cache and needs all of the widgets.
ScoreDetailView::ScoreDetailView(std::string scoreId, ScoreDetailServices services)
    : _scoreId(std::move(scoreId)), _services(std::move(services)) {
    set_name("score_detail_view");
    auto& timers = *_services.viewer.timers;
    if (!_services.clock) _services.clock = [] { return std::chrono::steady_clock::now(); };
    // Taps, peeks and the version menu tell the play session the musician is there.
    _ui = std::make_unique<LiveUiController>(
        timers, _services.clock,
        LiveUiController::Hooks{.touch =
                                    [session = _services.reading.session.get()] {
                                        if (session) session->touch();
                                    },
                                .immersive = [this](bool immersive) { setImmersive(immersive); }});
    // A double tap counts only in the normal state, where it enters focus mode; in other states
    // the handler is told that double taps are off. Single taps go to the controller, which
    // decides what they mean.
    _taps = std::make_unique<SheetTaps>(
        timers, _services.clock,
        SheetTaps::Handlers{.doubleTapEnabled = [this] { return _ui->state() == LiveUiState::normal; },
                            .onSingle = [this] { _ui->handleSingleTap(); },
                            .onDouble = [this] { _ui->enterFocusMode(); }});
    // Shared and not owned by the view alone: the snack bar's Undo action holds a reference too
    // and can be pressed after this screen has closed.
    _answers = std::make_shared<KeyChangeAnswers>(_services.scores);
    const auto& reading = _services.reading;
    InteractiveScoreViewer::Services surface{
        .viewer = _services.viewer,
        .timers = timers,
        .now = [clock = _services.clock] {
            return std::chrono::duration_cast<PlaybackDuration>(clock().time_since_epoch());
        },
        .preferences = _services.viewer.preferences,
        .channels = _services.channels,
        .keys = _services.keys,
        .midi = _services.midi,
        .router = &_services.router,
        .pinching = reading.pinching,
        .session = reading.session.get(),
        .exampleSong = _services.example,
    };
    // Optional callbacks are copied only when they are set, so an empty one does not overwrite
    // what the surface starts with.
    if (reading.pedalBindings) surface.pedalBindings = reading.pedalBindings;
    if (reading.defaultPdfContinuous) surface.defaultPdfContinuous = reading.defaultPdfContinuous;
    if (reading.featureUsed) surface.featureUsed = reading.featureUsed;
    // The surface gets a plain pointer; the shared owner stays in `_services`, which belongs to
    // this view.
    surface.annotations = reading.annotations.get();
    surface.inkNotSaved = reading.inkNotSaved;
    // Taps stay the screen's own (below): the viewer reports none of them.
    _viewer = std::make_unique<InteractiveScoreViewer>(
        std::move(surface),
        InteractiveViewerInputs{.showControls = _ui->controlsShown(),
                                .normalUi = _ui->state() == LiveUiState::normal,
                                .onInteraction = [this] { _ui->resetPeekTimer(); },
                                .onAutoscrollChanged = [this](bool on) { _ui->setAutoscrolling(on); },
                                // Follow mode reads the song's own listening: the clock
                                // of its audio or video player, as it plays.
                                .playbackClock = _services.listening ? &_services.listening->clock() : nullptr,
                                .onSongScreen = true,
                                .editBpm = reading.editBpm});
    // The viewer can build its text sheet more than once, so the sheet's signals are connected in
    // this handler and not here in the constructor.
    _viewer->signalSheetBuilt().connect(sigc::mem_fun(*this, &ScoreDetailView::sheetBuilt));

    // The body: the viewer on its band (which slides on a version switch),
    // with the loading ring or a message over it.
    _band.pack_start(*_viewer, Gtk::PACK_EXPAND_WIDGET);
    // The reading surface lays itself out within its band: its island and
    // chips change with every tap, and a layout that reached the window would
    // move every overlay layer around the song and repaint all of them.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_resize_mode(GTK_CONTAINER(_band.gobj()), GTK_RESIZE_QUEUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    _body.add(_band);
    _message.set_name("score_detail_message");
    _message.set_halign(Gtk::ALIGN_CENTER);
    _message.set_valign(Gtk::ALIGN_CENTER);
    _message.set_line_wrap(true);
    _message.set_justify(Gtk::JUSTIFY_CENTER);
    // Keeps the show_all at the end of the constructor from putting an empty message over the
    // song; showMessage shows the label itself.
    _message.set_no_show_all(true);
    _body.add_overlay(_message);
    ChordTapScope::attach(_body, [this](const std::string& chord, const std::optional<ChordVoicing>& voicing) {
        showChordDiagram(chord, voicing);
    });
    // A plain GTK gesture is not owned by the widget it listens on. The view holds this reference
    // and gives it back in the destructor.
    _tapGesture = gtk_gesture_multi_press_new(GTK_WIDGET(_body.gobj()));
    // In the capture phase the body sees a press before its children do, so a child that consumes
    // the event cannot keep the press from being recorded.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(_tapGesture), GTK_PHASE_CAPTURE);
    g_signal_connect(_tapGesture, "pressed", G_CALLBACK(scoreDetailPressed), this);
    g_signal_connect(_tapGesture, "released", G_CALLBACK(scoreDetailReleased), this);

    buildTopBar();
    // The sheet keeps clear of the bar: a new height (the audio player opened
    // or closed under its row) moves the content at rest.
    _topBar->signal_size_allocate().connect([this](Gtk::Allocation&) {
        // Several allocations in a row lead to a single sync: the flag stays set until the idle
        // callback has run.
        if (_barSyncQueued) return;
        _barSyncQueued = true;
        // Not inside the allocation: the sheet's new insets ask for a layout.
        Glib::signal_idle().connect_once([this, alive = _alive] {
            // The idle callback is not cancelled with the view, so the flag is tested before the
            // first member is touched.
            if (!*alive) return;
            _barSyncQueued = false;
            syncViewer();
        });
    });
    // The bar floats over the body and takes no space from it; the viewer learns the bar's height
    // only through the topBarBottom input.
    auto* scaffold = Gtk::make_managed<FloatingScaffold>(_body, _topBar);
    // Clicks between the islands reach the sheet.
    scaffold->set_overlay_pass_through(*_topBar, true);
    _scaffold = scaffold;
    add(*scaffold);
    if (auto& listening = _services.listening) {
        // The audio player under the top row, the hint under the actions, the
        // video panel over the whole screen (clicks beside it reach the sheet).
        _topBar->setAudioPlayer(&listening->audioPlayerSlot());
        _topBar->setListenHint(&listening->listenHint());
        listening->markWhileListening(_topBar->listenButton());
        add_overlay(listening->videoPanelLayer());
        set_overlay_pass_through(listening->videoPanelLayer(), true);
        listening->videoPanelLayer().show();
    }

    // These connections are held in `_connections`, apart from those of the score, the surface and
    // the pane, which are cleared and made anew while the screen lives.
    _connections += _ui->signalChanged().connect(sigc::mem_fun(*this, &ScoreDetailView::showControls));
    auto& theme = _services.viewer.sheet.theme;
    _connections += theme.signalChanged().connect([this](const auto&) { showTheme(); });
    auto& messages = _services.viewer.sheet.messages;
    _connections += messages.signalChanged().connect([this](const auto&) { relabel(); });
    if (_services.tags) {
        _connections += _services.tags->state().signalChanged().connect([this](const auto&) { showTags(); });
    }
    if (_services.keys) {
        _shortcuts = std::make_unique<DesktopShortcuts>(
            *this, *_services.keys, _services.router,
            std::vector<KeyBinding>{{GDK_KEY_F11, GdkModifierType(0), [this] { _ui->toggleFocus(); }}});
    }
    // The hold needs both holders, because it follows the app's lifecycle. With either missing,
    // the screen does nothing about staying awake.
    if (_services.awake && _services.lifecycle) {
        _awake = std::make_unique<ScreenAwakeWhileShown>(*_services.awake, *_services.lifecycle);
    }
    if (_services.lifecycle) {
        _connections += _services.lifecycle->state().signalChanged().connect(
            sigc::mem_fun(*this, &ScoreDetailView::onLifecycle));
    }

    // Set before showTheme, which derives the new scope from this one and hands it to the viewer.
    _scope.chordTaps = true;
    showTheme();
    // The settings are requested before watchScore, which may show a cached score straight away.
    _services.viewer.settings.loadScoreSettings(_scoreId);
    if (auto& session = _services.reading.session) session->start(_scoreId, PlaySource::viewer);
    _band.setValue(_scoreId, 1);
    watchScore();
    relabel();
    if (_services.preferences) askCoaching();
    // This also shows the viewer, which is why it is hidden again right below when no score has
    // arrived.
    show_all();
    // Nothing to read until the version comes.
    if (!_score) _viewer->hide();
    showControls();
}

// Connects the screen to a newly built text sheet. The old surface's connections are dropped
// first, so a rebuilt sheet is not answered twice.
void ScoreDetailView::sheetBuilt(ChordProViewer& viewer) {
    _surfaceConnections.clear();
    auto& sheet = viewer.sheet();
    _surfaceConnections += sheet.signalProposalAnswered().connect(
        sigc::mem_fun(*this, &ScoreDetailView::answerProposal));
    _surfaceConnections += sheet.signalSourceActivated().connect([this](const std::string& url) {
        if (!_services.channels) return;
        auto* snackBars = _services.viewer.snackBars;
        auto* timers = _services.viewer.timers;
        auto& messages = _services.viewer.sheet.messages;
        // The failure callback takes the snack bar host, timers and messages but not `this`, so it
        // never reaches into the view's members.
        openSourceLink(*_services.channels, url, [snackBars, timers, &messages] {
            if (snackBars && timers) {
                showAutoSnackBar(*snackBars, *timers, {.text = listening_texts::cannotOpenLink(messages.current())});
            }
        });
    });
    _surfaceConnections += sheet.signalCoverActivated().connect([this] {
        if (_score && _services.hooks.cover) _services.hooks.cover(_score);
    });
    _surfaceConnections += sheet.canvas().signalOffsetChanged().connect(
        sigc::mem_fun(*this, &ScoreDetailView::onOffset));
}

// PDF pages scroll like the sheet: the controls follow their offset too.
void ScoreDetailView::watchSurface() {
    // Does nothing for a text version. For PDF pages it replaces the connections of the previous
    // surface, so calling it repeatedly after input changes does not stack up handlers.
    if (auto* pages = _viewer->pdfView()) {
        _surfaceConnections.clear();
        _surfaceConnections += pages->signalOffsetChanged().connect(sigc::mem_fun(*this, &ScoreDetailView::onOffset));
    }
}

// Sends the viewer the controls' state and the bar's bottom edge, and only when one of them has
// changed.
void ScoreDetailView::syncViewer() {
    // The island holds the pause of autoscroll, so it stays while a text
    // version autoscrolls (the top bar gets out of the way then); it follows
    // taps, scrolling, focus and peek like the other controls.
    const bool normal = _ui->state() == LiveUiState::normal;
    // In the normal state the controller's own visibility decides. In peek the controls show
    // although normalUi is false, and in other states they are hidden.
    const bool shown = normal ? _ui->controlsVisible() : _ui->state() == LiveUiState::peek;
    const double barBottom = topBarBottom();
    const auto& now = _viewer->inputs();
    // This test also ends a loop: new inputs can cause a layout, a layout of the bar queues
    // another sync, and that sync stops here once the values agree. Comparing the doubles exactly
    // works because the bottom is a whole number of pixels or the stored value itself.
    if (now.showControls == shown && now.normalUi == normal && now.topBarBottom == barBottom) return;
    auto inputs = now;
    inputs.showControls = shown;
    inputs.normalUi = normal;
    inputs.topBarBottom = barBottom;
    _viewer->setInputs(std::move(inputs));
    watchSurface();
}

double ScoreDetailView::topBarBottom() const {
    // Where the bar's own place ends (its row slides inside it): with the
    // audio player open under the row it reaches further down.
    int x = 0, y = 0;
    // Maps the bar's lower left corner into the viewer's coordinates. For a bar at y 8 with height
    // 56 over a viewer that starts at y 20 the result is 8 + 56 - 20 = 44. A bar that ends above
    // the viewer gives 0.
    if (_topBar && _topBar->get_realized() && _viewer->get_realized() &&
        _topBar->translate_coordinates(*_viewer, 0, _topBar->get_allocated_height(), x, y)) {
        return std::max(0, y);
    }
    // Before both widgets are realized there is nothing to measure, so the last known value is
    // kept and the content does not jump.
    return _viewer->inputs().topBarBottom;
}

// The alive flag falls first, so a pending idle callback or repository answer that runs from now
// on returns without using the view.
ScoreDetailView::~ScoreDetailView() {
    *_alive = false;
    if (auto& session = _services.reading.session) session->stop();
    // A negative id means that no guard is registered. A guard left behind would have the router
    // call into a destroyed view.
    if (_backGuard >= 0) _services.router.removeBackGuard(_backGuard);
    setImmersive(false);
    _versionController.close();
    if (_tapGesture) g_object_unref(_tapGesture);
}

void ScoreDetailView::buildTopBar() {
    auto* back = _services.makeBackButton([this] {
        // A screen opened directly by its address may have no page under it; then Back leads to
        // the start page.
        if (_services.router.canPop()) {
            _services.router.pop();
        } else {
            _services.router.go("/");
        }
    });
    // Reads the member at the moment of the click, so the action gets the version on screen and
    // not the one present when the bar was built.
    const auto score = [this] { return _score; };
    ScoreDetailTopBar::Actions actions{
        .listen = [this, score] { if (_services.hooks.listen && _score) _services.hooks.listen(score()); },
        .manageListening =
            [this, score] {
                if (_services.hooks.manageListening && _score) _services.hooks.manageListening(score());
            },
        .settings = [this] { openSettings(); },
        .interacted = [this] { _ui->resetPeekTimer(); },
    };
    // Left empty for the example song, which makes the bar omit its Edit button.
    if (!_services.example) actions.edit = [this] { openEditor(_scoreId); };
    _topBar = Gtk::make_managed<ScoreDetailTopBar>(*_services.viewer.timers, *back, std::move(actions));
    // The actions stay disabled until showScore has a version for them.
    _topBar->setScoreLoaded(false);
}

// Follows the current version in both sources, the cache and its stream. The old connections go
// first, so changes of a version no longer watched cannot trigger a refresh.
void ScoreDetailView::watchScore() {
    _scoreConnections.clear();
    _stream = _services.scoreById ? _services.scoreById(_scoreId) : nullptr;
    if (_services.cache) {
        _scoreConnections += _services.cache->state().signalChanged().connect([this](const auto&) { refreshScore(); });
    }
    if (_stream) {
        _scoreConnections += _stream->state().signalChanged().connect([this](const auto&) { refreshScore(); });
    }
    // Nothing for 300 ms, then a ring, while the version is read.
    if (!_progress && _services.viewer.timers) {
        _progress = std::make_unique<DelayedProgress>(*_services.viewer.timers);
        _progress->set_name("score_detail_progress");
        _progress->set_halign(Gtk::ALIGN_CENTER);
        _progress->set_valign(Gtk::ALIGN_CENTER);
        _body.add_overlay(*_progress);
        _progress->show();
    }
    // The signals report later changes only, so the present state has to be read once by hand. A
    // version already in the cache is shown here, and the ring is dropped before its delay has
    // passed.
    refreshScore();
}

// Looks in the cache first and asks the stream only if nothing usable is there, so an error in the
// stream does not replace a cached song. While the stream is loading, the screen stays as it is.
void ScoreDetailView::refreshScore() {
    std::shared_ptr<const Score> found;
    if (_services.cache) {
        // A library row's record has no content yet: it cannot be shown.
        auto cached = _services.cache->find(_scoreId);
        if (cached && !std::holds_alternative<UnloadedContent>(cached->content())) found = cached;
    }
    const AppLocalizations& l10n = _services.viewer.sheet.messages.current();
    if (!found && _stream) {
        const auto& value = _stream->state().get();
        if (value.hasError()) {
            AppLogger::error("The song could not be read: " + value.errorMessage(), "ScoreDetail");
            showMessage(pick(l10n, song_texts::errorPrefix) + errorSentence(value.errorCause(), l10n.localeName()));
            return;
        }
        if (value.isLoading()) return;
        // Two layers are opened here: the outer one says that a read has finished, the inner one
        // whether it found the version.
        if (value.value() && *value.value()) found = **value.value();
    }
    if (!found) {
        // With neither a stream nor a cache nothing was searched, so nothing is reported as
        // missing.
        if (_stream || _services.cache) showMessage(pick(l10n, song_texts::scoreNotFound));
        return;
    }
    // Compares the pointers and not the contents. The same record reported again, by both sources
    // for example, changes nothing, while a new record of the same version is shown afresh.
    if (found != _score) showScore(found);
}

void ScoreDetailView::dropProgress() {
    if (!_progress) return;
    // The ring must leave the overlay before it is destroyed on the next line. The call is
    // qualified because Gtk::Bin's own remove() takes no widget.
    _body.Gtk::Container::remove(*_progress);
    _progress.reset();
}

void ScoreDetailView::showMessage(const std::string& text) {
    dropProgress();
    // With the score gone, Listen, the cover and the tags all return early, so none of them acts
    // on the version shown before the message.
    _score.reset();
    _viewer->hide();
    _message.set_text(text);
    _message.show();
    _topBar->setScoreLoaded(false);
    if (_services.listening) _services.listening->scoreChanged();
}

// Swaps the loading ring or a message for the song. The score is stored first, because the steps
// after it, such as showTags and the version watch, read it from the member.
void ScoreDetailView::showScore(std::shared_ptr<const Score> score) {
    dropProgress();
    _message.hide();
    _score = std::move(score);
    _topBar->setScoreLoaded(true);
    if (_services.listening) _services.listening->scoreChanged();
    const bool text = std::holds_alternative<TextContent>(_score->content());
    _ui->setTextContent(text);
    if (text) showTags();
    _viewer->show();
    _lastOffset = 0;
    // Starts from a copy of the current inputs, so the control state and the bar height that
    // syncViewer has set are kept and only the score changes.
    auto inputs = _viewer->inputs();
    inputs.score = _score;
    _viewer->setInputs(std::move(inputs));
    watchSurface();
    watchVersions(_score->songUuid());
    showVersions();
}

void ScoreDetailView::watchVersions(const std::string& songUuid) {
    // Switching between versions of one song keeps the running watch and its list; only another
    // song starts a new one.
    if (_watchedSong == songUuid) return;
    _watchedSong = songUuid;
    // Cleared at once, so the menu cannot offer the former song's versions until the new read
    // answers.
    _versions.clear();
    auto alive = _alive;
    _versionsWatch = _services.scores->watchVersions(
        songUuid, [this, alive](Outcome<std::vector<ScoreVersionSummary>> read) {
            if (!*alive) return;
            if (!read.ok()) {
                // An empty version menu would say nothing: the user is told, with a Retry that reads again.
                auto* snackBars = _services.viewer.snackBars;
                auto* timers = _services.viewer.timers;
                if (!snackBars || !timers) {
                    AppLogger::error("Versions not readable: " + read.errorMessage(), "ScoreDetail");
                    return;
                }
                reportWithRetry({*snackBars, *timers, _services.viewer.sheet.messages, song_texts::versionsNotRead,
                                 "ScoreDetail"},
                                [this, alive](auto done) {
                                    if (!*alive || !_score) return;
                                    // Without this the call below would see the same song and
                                    // return at once, and the Retry would read nothing.
                                    _watchedSong.reset();
                                    watchVersions(_score->songUuid());
                                    // The retry counts as done as soon as the new watch has
                                    // started. If that read fails too, the new watch reports it
                                    // with a bar of its own.
                                    done(std::monostate{});
                                },
                                read.errorMessage());
                return;
            }
            _versions = std::move(read.value());
            showVersions();
        });
}

void ScoreDetailView::showTheme() {
    const auto theme = _services.viewer.sheet.theme.get();
    // The theme may not be there yet; its change signal calls this method again.
    if (!theme) return;
    _viewer->setPalette(sheetPaletteOf(*theme), theme->isDark());
    _scope = withReadingStyle(_scope, *theme);
    _viewer->setScope(_scope);
}

// Also runs when the language changes. The final refreshScore is there for the message label: with
// no score on screen, it writes the error or not-found text again in the new language.
void ScoreDetailView::relabel() {
    const auto& l10n = _services.viewer.sheet.messages.current();
    _scope.language = sectionLanguageFor(l10n.localeName());
    _viewer->setScope(_scope);
    _topBar->setTooltips(pick(l10n, song_texts::listen), pick(l10n, song_texts::edit),
                         pick(l10n, song_texts::settings));
    showVersions();
    refreshScore();
}

// Turns the score's tag ids into names and colours. The order is that of the tag list and not of
// the score: with the ids b, a, x and a list of a, b, c, the header shows a, then b, and the
// unknown x is dropped.
void ScoreDetailView::showTags() {
    if (!_score || !_services.tags) return;
    std::vector<HeaderTag> shown;
    const auto& value = _services.tags->value().value();
    if (value && *value) {
        const auto& ids = _score->tagIds();
        for (const auto& tag : **value) {
            if (std::find(ids.begin(), ids.end(), tag.uuid) != ids.end()) {
                shown.push_back(HeaderTag{tag.name, tag.colorIndex});
            }
        }
    }
    // Reached with an empty list too, while the tags are still loading or when none match, so
    // chips from the former version do not stay.
    _viewer->setTags(std::move(shown));
}

// Saves the musician's answer to a proposed key change and then offers Undo. The callback may come
// after the screen has closed, so it captures the holders it needs one by one and does not use
// `this`.
void ScoreDetailView::answerProposal(const KeyChangeProposal& proposal, bool accepted) {
    auto alive = _alive;
    auto answers = _answers;
    auto* snackBars = _services.viewer.snackBars;
    auto* timers = _services.viewer.timers;
    auto& messages = _services.viewer.sheet.messages;
    // Content without ChordPro text gives null, and an empty string is passed in its place.
    const auto* shown = _score ? chordProTextOf(_score->content()) : nullptr;
    _answers->answer(_scoreId, shown ? *shown : std::string(), proposal, accepted,
                     [alive, answers, snackBars, timers, &messages, accepted](
                         std::optional<KeyChangeAnswers::Answered> done) {
                         if (!snackBars || !timers) return;
                         if (auto current = snackBars->current()) current->close();
                         const auto& l10n = messages.current();
                         // The answer went nowhere: the banner is gone, so say it.
                         if (!done) {
                             // This comes before the alive test, so a failed save is reported even
                             // when the screen has closed.
                             showAutoSnackBar(*snackBars, *timers, {.text = pick(l10n, viewer_texts::answerNotSaved)});
                             return;
                         }
                         // A successful answer needs no bar once its song is off the screen.
                         if (!*alive) return;
                         showAutoSnackBar(
                             *snackBars, *timers,
                             SnackBar{.text = pick(l10n, accepted ? viewer_texts::keyChangeMarked
                                                                  : viewer_texts::wontAskAgain),
                                      .actionLabel = pick(l10n, viewer_texts::undo),
                                      .onAction = [answers, answered = *done, snackBars, timers, &messages] {
                                          // Undo works through its own reference to the answers,
                                          // so it can still be pressed after the view is gone.
                                          // Success is silent, and only a failure brings up
                                          // another bar.
                                          answers->undo(answered, [snackBars, timers, &messages](bool restored) {
                                              if (restored) return;
                                              showAutoSnackBar(*snackBars, *timers,
                                                               {.text = pick(messages.current(),
                                                                             viewer_texts::answerNotUndone)});
                                          });
                                      }});
                     });
}

void ScoreDetailView::on_map() {
    Gtk::Overlay::on_map();
    // Back from under another page: that page may have loaded its own
    // version into the one app-wide settings holder.
    if (_mappedBefore) _services.viewer.settings.loadScoreSettings(_scoreId);
    _mappedBefore = true;
}

void ScoreDetailView::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    Gtk::Overlay::on_hierarchy_changed(previousToplevel);
    PaneScope* pane = PaneScope::maybeOf(*this);
    // The hierarchy can change without the pane changing; returning here keeps the existing
    // connection. Outside a pane the pointer is null, and the old connections are dropped below.
    if (pane == _pane) return;
    _pane = pane;
    _paneConnections.clear();
    if (!_pane) return;
    // The present state is read before connecting, so the first change is compared with what the
    // pane really was.
    _paneMuted = _pane->muted();
    _paneConnections += _pane->signalMutedChanged().connect(sigc::mem_fun(*this, &ScoreDetailView::onPaneMuted));
}

// The session covers the time the app is in front: another window in
// front or the window iconified closes it, coming back opens a new one.
// (The screen-awake hold follows the same state.)
void ScoreDetailView::onLifecycle(AppLifecycleState state) {
    auto& session = _services.reading.session;
    if (!session) return;
    // Only the resumed state opens a session; each other state ends it.
    if (state == AppLifecycleState::resumed) {
        session->start(_scoreId, PlaySource::viewer);
    } else {
        session->stop();
    }
}

void ScoreDetailView::onPaneMuted(bool muted) {
    // Loads only on the step from muted to unmuted, when the pane's screen takes over again and
    // another page may have used the shared settings meanwhile. A repeated unmuted signal changes
    // nothing.
    if (_paneMuted && !muted) _services.viewer.settings.loadScoreSettings(_scoreId);
    _paneMuted = muted;
}

}  // namespace bramet
