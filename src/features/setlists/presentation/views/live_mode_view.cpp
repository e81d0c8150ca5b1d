/*
 * Shows a setlist one entry at a time in a pager, with a header, focus and peek states, and at
 * times a guest song laid over the pages. The items holder drives refresh(), which picks the
 * loading, error, empty or items state and passes current values to the built pages. When the page
 * or the guest changes, updatePages(), trackScore() and showHeader() run together, so that pages,
 * play session and header agree. Delayed callbacks that touch the view first check the shared
 * `_alive` flag, which the destructor clears.
 */
#include "features/setlists/presentation/views/live_mode_view.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/spinner.h>

#include <cmath>

#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/router/keys.hpp"
#include "core/router/router.hpp"
#include "features/app_review/domain/app_review_service.hpp"
#include "core/services/screen_awake.hpp"
#include "core/theme/app_icon.hpp"
#include "features/listening/presentation/score_listening.hpp"
#include "features/setlists/domain/live_mode_logic.hpp"
#include "features/setlists/presentation/providers/live_index_notifier.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/widgets/live/live_guest_score_page.hpp"
#include "core/presentation/widgets/drop_managed_child.hpp"
#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "features/setlists/presentation/widgets/live/live_pause_page.hpp"
#include "features/setlists/presentation/widgets/live/live_score_page.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/stats/application/play_session_tracker.hpp"

namespace bramet {

namespace {

// The edge strips: a tenth of the width each, clear of the top and bottom 80 px.
constexpr double kStripFraction = 0.1;
constexpr double kStripInset = 80;
// The furthest a press on a strip may move, in pixels, and still count as a tap.
constexpr double kLiveTapSlop = 8;

// The `@` names are GTK named colours that are defined outside this sheet.
constexpr const char* kLiveCss = R"css(
.live-primary-text { color: @primary; }
.live-guest-page { background-color: @surface; }
.live-back-to-setlist {
  background-image: none; background-color: @tertiary_container; color: @on_tertiary_container; border: none;
  border-radius: 999px; padding: 8px 16px; box-shadow: none; font-weight: bold;
}
.live-back-to-setlist label { color: inherit; }
.live-search-card { background-color: @surface_container_low; border-radius: 16px; padding: 4px; }
.live-search-field { background-color: @surface_container_high; border-radius: 999px; }
.live-capo-chip {
  background-color: @secondary_container; color: @on_secondary_container; border-radius: 8px;
  padding: 2px 8px; font-size: smaller;
}
)css";

// Walks from the pressed widget up to `stop`, which is not tested itself. A press on the label or
// icon inside a button therefore counts as on the button, and a null target gives false.
bool onButton(GtkWidget* target, GtkWidget* stop) {
    for (GtkWidget* w = target; w && w != stop; w = gtk_widget_get_parent(w)) {
        if (GTK_IS_BUTTON(w)) return true;
    }
    return false;
}

}  // namespace

// The order of the steps matters. watchItems() may build pages at once from entries already
// loaded, and those read `_ui`, `_lyricsOnly` and the stack, so all of these must be ready before
// it is called.
LiveModeView::LiveModeView(std::string setlistUuid, int initialIndex, LiveModeServices services)
    : _setlistUuid(std::move(setlistUuid)),
      _initialIndex(initialIndex),
      _services(std::move(services)),
      _currentIndex(initialIndex) {
    set_name("live_mode_view");
    installSetlistCss(*this);
    installScreenCss(*this, "bramet-live", kLiveCss);
    // With this fallback, the later calls of `clock` need no check.
    if (!_services.clock) _services.clock = [] { return std::chrono::steady_clock::now(); };
    auto* session = _services.session.get();
    _ui = std::make_unique<LiveUiController>(
        _services.pages.timers, _services.clock,
        LiveUiController::Hooks{.touch =
                                    [session] {
                                        if (session) session->touch();
                                    },
                                .immersive =
                                    [this](bool immersive) {
                                        if (immersive) {
                                            _fullscreen.enter(*this);
                                        } else {
                                            _fullscreen.leave();
                                        }
                                    }});
    // Autoscroll hides the header whatever the song's kind.
    _ui->setTextContent(true);

    // Set-up, in this order: lyrics only, the sync hold, the count, the
    // index after the first frame, the lifecycle, the outing's start, the
    // screen awake, the coaching.
    readLyricsOnly();
    // Held for the whole life of the view; the destructor gives it back.
    if (_services.syncHolds) _syncHold = _services.syncHolds->hold(kSyncHoldReason);
    if (_services.hooks.liveModeStarted) _services.hooks.liveModeStarted();
    if (_services.liveIndex) {
        // `_currentIndex` is read when the idle call runs, not now, so a clamp made in the
        // meantime is included in what is published.
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (*alive && _services.liveIndex) _services.liveIndex->show(this, _currentIndex);
        });
        _connections += _services.liveIndex->state().signalChanged().connect(
            sigc::mem_fun(*this, &LiveModeView::onLiveIndex));
    }
    if (_services.lifecycle) {
        _connections += _services.lifecycle->state().signalChanged().connect(
            sigc::mem_fun(*this, &LiveModeView::onLifecycle));
    }
    _liveStartedAt = _services.clock();
    if (_services.awake && _services.lifecycle) {
        _awake = std::make_unique<ScreenAwakeWhileShown>(*_services.awake, *_services.lifecycle);
    }

    buildStates();
    _body.add(_states);
    add(_body);
    buildHeader();
    add_overlay(_header);
    set_overlay_pass_through(_header, false);
    if (auto& listening = _services.listening) {
        // Added after the header and therefore stacked above it; pass-through lets presses reach
        // what lies below the layer.
        add_overlay(listening->videoPanelLayer());
        set_overlay_pass_through(listening->videoPanelLayer(), true);
        listening->videoPanelLayer().show();
    }

    // Connected only now that the header exists, because showControls() updates it. The earlier
    // setTextContent() and readLyricsOnly() calls come before these connections and so do not
    // reach it.
    _connections += _ui->signalChanged().connect(sigc::mem_fun(*this, &LiveModeView::showControls));
    if (_services.setlists) {
        _connections += _services.setlists->state().signalChanged().connect(
            sigc::hide(sigc::mem_fun(*this, &LiveModeView::readLyricsOnly)));
    }
    _connections += _lyricsOnly->signalChanged().connect(sigc::hide([this] { showControls(); }));
    _connections += _services.pages.messages.signalChanged().connect(sigc::hide([this] { relabel(); }));
    if (_services.pages.keys) {
        _shortcuts = std::make_unique<DesktopShortcuts>(
            *this, *_services.pages.keys, _services.router,
            std::vector<KeyBinding>{{GDK_KEY_F11, GdkModifierType(0), [this] { _ui->toggleFocus(); }}});
    }
    // Esc closes the open menu first, leaves focus next, then leaves.
    _backGuard = _services.router.addBackGuard([this, alive = _alive] {
        if (!*alive) return false;
        // With the menu open in focus mode, the first step back closes the menu and the second
        // calls exitFocusMode(). Only once the state is normal does false hand the step on to the
        // router.
        if (_scrubMenu.isOpen()) {
            closeDropdown();
            return true;
        }
        if (_ui->state() != LiveUiState::normal) {
            exitFocusMode();
            return true;
        }
        return false;
    });
    watchItems(false);
    relabel();
    if (_services.preferences) askCoaching();
    show_all();
    // show_all() pays no heed to the UI state, so this has to follow it to apply what should be
    // visible.
    showControls();
}

// The flag is cleared before anything else: idle calls and database answers still on their way
// hold a copy of it and return without touching the view.
LiveModeView::~LiveModeView() {
    *_alive = false;
    // Tear-down, in this order: the sync hold, the live index (after this
    // screen is gone), the timers, the window, the session, the outing,
    // the screen awake, the listening.
    _syncHold.release();
    if (auto* index = _services.liveIndex) {
        const void* self = this;
        // Only the index rides along: the other providers the screen kept go
        // with it, while their scope is there. Kept by a callback that may
        // outlive the scope, a settings holder saved itself into a database
        // already closed.
        std::shared_ptr<void> keepIndex;
        for (const auto& kept : _services.keep) {
            if (kept.get() == static_cast<const void*>(index)) keepIndex = kept;
        }
        // `self` serves only as an identity here and must not be followed, since the view no
        // longer exists when the callback runs.
        Glib::signal_idle().connect_once([index, self, keepIndex] { index->release(self); });
    }
    _scrubHintTimer.reset();
    _scrubMenu.close();
    _fullscreen.leave();
    // Cut before the session and listening are stopped below, so changes they cause do not call
    // back into a view that is being destroyed.
    _connections.clear();
    _itemConnections.clear();
    if (_backGuard >= 0) _services.router.removeBackGuard(_backGuard);
    _trackedUuid.reset();
    if (_services.session) _services.session->stop();
    if (_services.review) {
        const auto length =
            std::chrono::duration_cast<std::chrono::milliseconds>(_services.clock() - _liveStartedAt);
        // The second figure counts different songs, guests included: opening A, then B, then A
        // again gives 2.
        _services.review->recordLiveOuting(length, static_cast<int>(_playedUuids.size()));
    }
    _awake.reset();
    if (_services.listening) _services.listening->stopListening();
}

std::string LiveModeView::bodyState() const {
    // A stack without a visible child reports an empty name, which is taken as loading.
    const auto name = _states.get_visible_child_name();
    return name.empty() ? "loading" : std::string(name);
}

// The names given to the stack's children are the keys that showState() selects by and bodyState()
// returns, so they must be changed together.
void LiveModeView::buildStates() {
    _states.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("live_loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    _states.add(*spinner, "loading");

    auto* error = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    error->set_name("live_error");
    error->set_halign(Gtk::ALIGN_CENTER);
    error->set_valign(Gtk::ALIGN_CENTER);
    _errorText.set_name("live_error_text");
    _errorText.set_line_wrap(true);
    _errorText.set_justify(Gtk::JUSTIFY_CENTER);
    error->pack_start(_errorText, Gtk::PACK_SHRINK);
    auto* retry = _retryButton = Gtk::make_managed<Gtk::Button>();
    retry->set_name("live_retry");
    retry->get_style_context()->add_class("setlist-filled");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] { watchItems(true); });
    error->pack_start(*retry, Gtk::PACK_SHRINK);
    _states.add(*error, "error");

    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    empty->set_name("live_empty");
    empty->set_halign(Gtk::ALIGN_CENTER);
    empty->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<AppIcon>("queue_music", 64);
    icon->get_style_context()->add_class("bramet-secondary-text");
    empty->pack_start(*icon, Gtk::PACK_SHRINK);
    _emptyText.set_name("live_empty_text");
    empty->pack_start(_emptyText, Gtk::PACK_SHRINK);
    auto* back = _emptyBack = Gtk::make_managed<Gtk::Button>();
    back->set_name("live_empty_back");
    back->get_style_context()->add_class("setlist-filled");
    back->set_halign(Gtk::ALIGN_CENTER);
    back->signal_clicked().connect([this] { _services.router.pop(); });
    empty->pack_start(*back, Gtk::PACK_SHRINK);
    _states.add(*empty, "empty");

    _pagerBox.set_name("live_pages");
    _states.add(_pagerBox, "items");
    // A stack shows only a visible child: entries already read choose one at once.
    _states.show_all();

    // The strips take a press in their zone before the page does, unless it
    // lands on one of the page's own buttons (the stage note banner).
    _strips = Gtk::GestureMultiPress::create(_pagerBox);
    _strips->set_button(GDK_BUTTON_PRIMARY);
    _strips->set_propagation_phase(Gtk::PHASE_CAPTURE);
    _strips->signal_pressed().connect([this](int, double x, double y) {
        _stripPressed = false;
        const double width = _pagerBox.get_allocated_width();
        const double height = _pagerBox.get_allocated_height();
        // On a page of 800 by 600, a press counts with x below 80 or above 720, as long as y lies
        // between 80 and 520. The size is read at each press, so a resized window needs no update.
        const bool inZone = (x < width * kStripFraction || x > width * (1 - kStripFraction)) && y >= kStripInset &&
                            y <= height - kStripInset;
        // gtk_get_current_event() hands over a copy that must be freed. The target widget is
        // looked up before that and does not belong to the event.
        GdkEvent* event = gtk_get_current_event();
        GtkWidget* target = event ? gtk_get_event_widget(event) : nullptr;
        if (event) gdk_event_free(event);
        if (!inZone || _guest || onButton(target, GTK_WIDGET(_pagerBox.gobj()))) {
            // Denying the sequence lets the page handle the press. Claiming it, as below, keeps
            // the page's own gestures from also reacting to a strip tap.
            _strips->set_state(Gtk::EVENT_SEQUENCE_DENIED);
            return;
        }
        _stripPressed = true;
        _stripPressX = x;
        _stripPressY = y;
        _strips->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    });
    _strips->signal_released().connect([this](int, double x, double y) {
        if (!_stripPressed) return;
        _stripPressed = false;
        // A slide of 6 across and 5 down is about 7.8 and still a tap; 6 and 6 is about 8.5 and is
        // dropped.
        if (std::hypot(x - _stripPressX, y - _stripPressY) > kLiveTapSlop) return;
        edgeTap(x, y);
    });
}

// Checks the zone again, because within the slop the release may lie just outside the strip. The
// result says whether a strip was hit, not whether the page changed: a left tap on the first entry
// returns true although previousPage() does nothing.
bool LiveModeView::edgeTap(double x, double y) {
    if (!_pager || _items.empty() || _guest) return false;
    const double width = _pagerBox.get_allocated_width();
    const double height = _pagerBox.get_allocated_height();
    if (y < kStripInset || y > height - kStripInset) return false;
    if (x < width * kStripFraction) {
        previousPage();
        return true;
    }
    if (x > width * (1 - kStripFraction)) {
        nextPage();
        return true;
    }
    return false;
}

void LiveModeView::watchItems(bool fresh) {
    // The old connections go first, so a replaced holder can no longer cause a refresh. The direct
    // refresh() at the end shows what the new holder already has, as the signal only tells of
    // later changes.
    _itemConnections.clear();
    if (!_services.items) return;
    _itemsHolder = _services.items(fresh);
    if (!_itemsHolder) return;
    _itemConnections += _itemsHolder->state().signalChanged().connect(sigc::hide([this] { refresh(); }));
    refresh();
}

void LiveModeView::showState(const std::string& state) {
    if (_states.get_visible_child_name() != state) _states.set_visible_child(state);
}

void LiveModeView::refresh() {
    const auto& value = _itemsHolder->value();
    const auto& l10n = _services.pages.messages.current();
    // An error or a reload returns before `_items` and the pager are touched, so the built pages
    // stay behind the other state and are used again with the next good list.
    if (value.hasError()) {
        _errorText.set_text(pick(l10n, live_texts::errorPrefix) + errorSentence(value.errorCause(), l10n.localeName()));
        showState("error");
        showHeader();
        return;
    }
    if (value.isLoading() || !value.value()) {
        showState("loading");
        showHeader();
        return;
    }
    _items = *value.value();
    _itemsLoaded = true;
    if (_items.empty()) {
        showState("empty");
        // With no entries and no guest this finds no song, and so ends the session of the last
        // one.
        trackScore();
        showHeader();
        return;
    }
    // The pager must exist before it gets its count, and the index must be corrected before
    // updatePages(), which marks the page at `_currentIndex` as active.
    ensurePager();
    readSavedCapos();
    _pager->setCount(static_cast<int>(_items.size()));
    effectiveCurrentIndex();
    showState("items");
    updatePages();
    trackScore();
    showHeader();
}

void LiveModeView::ensurePager() {
    if (_pager) return;
    // Made with the first list that has entries and then kept, so later lists reach it through
    // setCount() and updatePages() without losing the reader's place.
    _pager = Gtk::make_managed<LivePager>(
        LivePager::Inputs{.build = [this](int index) { return buildPage(index); },
                          .onPageChanged = [this](int page) { onPageChanged(page); },
                          .onDragStarted = [this] { closeDropdown(); }},
        static_cast<int>(_items.size()), clampLiveIndex(_currentIndex, static_cast<int>(_items.size())));
    _pagerBox.pack_start(*_pager, Gtk::PACK_EXPAND_WIDGET);
    _pager->show();
}

// The index clamped into the entries; a clamp closes the menu and moves
// the pager there after the frame.
int LiveModeView::effectiveCurrentIndex() {
    const int count = static_cast<int>(_items.size());
    const int clamped = clampLiveIndex(_currentIndex, count);
    if (clamped != _currentIndex) {
        _currentIndex = clamped;
        closeDropdown();
        if (_pager) {
            Glib::signal_idle().connect_once([this, alive = _alive, clamped] {
                if (*alive && _pager && _pager->page() != clamped) _pager->jumpTo(clamped);
            });
        }
        // Not published before a list has loaded: until then the count is 0, and the clamped index
        // says nothing about the real entries.
        if (_services.liveIndex && _itemsLoaded) _services.liveIndex->show(this, _currentIndex);
    }
    return clamped;
}

// No page in the pager is active while a guest is open, not even the current one beneath it.
bool LiveModeView::pageActive(int index) const { return index == _currentIndex && !_guest; }

// Focus and peek decide outright; the controller's own flag counts only in the normal state.
bool LiveModeView::pageControlsVisible() const {
    switch (_ui->state()) {
        case LiveUiState::focus: return false;
        case LiveUiState::peek: return true;
        case LiveUiState::normal: break;
    }
    return _ui->controlsVisible();
}

// Called back by the pager, with null for an index outside the entries. The inputs are a snapshot
// of the present state, so a new input that depends on changing state has to be set both here and
// in updatePages().
Gtk::Widget* LiveModeView::buildPage(int index) {
    if (index < 0 || index >= static_cast<int>(_items.size())) return nullptr;
    const SetlistItem& item = _items[static_cast<std::size_t>(index)];
    auto step = [this](int s) { songStep(s); };
    if (item.kind == SetlistItemKind::song) {
        auto* page = Gtk::make_managed<LiveModeScorePage>(
            _services.pages,
            LiveModeScorePage::Inputs{
                .setlistUuid = _setlistUuid,
                .item = item,
                .isActive = pageActive(index),
                .controlsVisible = pageControlsVisible(),
                .uiState = _ui->state(),
                .lyricsOnly = _lyricsOnly->get(),
                .onEnterFocus = [this] { enterFocusMode(); },
                .onSingleTap = [this] { handleSingleTap(); },
                .onInteraction = [this] { resetPeekTimer(); },
                .onAutoscrollChanged = [this](bool running) { onAutoscroll(running); },
                .playbackClock = _services.listening ? &_services.listening->clock() : nullptr,
                .onSongStep = step,
                .onItemChanged = [this](const SetlistItem& changed) { updateItem(changed); },
                .onScroll = [this](double delta, double offset) { _ui->onScrollUpdate(delta, offset); },
            });
        return page;
    }
    return Gtk::make_managed<LivePausePage>(
        _services.pages, LivePausePage::Inputs{.item = item,
                                               .nextSongTitle = nextSongTitle(_items, index),
                                               .isActive = pageActive(index),
                                               .onTap = [this] { handleSingleTap(); },
                                               .onDoubleTap = [this] { enterFocusMode(); },
                                               .onSongStep = step});
}

// Null without a pager, and also when the page found at this index is a pause, because the cast
// fails then.
LiveModeScorePage* LiveModeView::scorePage(int index) {
    return _pager ? dynamic_cast<LiveModeScorePage*>(_pager->pageAt(index)) : nullptr;
}

LivePausePage* LiveModeView::pausePage(int index) {
    return _pager ? dynamic_cast<LivePausePage*>(_pager->pageAt(index)) : nullptr;
}

void LiveModeView::updatePages() {
    if (!_pager) return;
    // Pages whose entry changed between song and pause need a different widget. They are collected
    // here and rebuilt after the loop, as replacing them on the way could disturb the collection
    // being walked.
    std::vector<int> rebuilt;
    for (const auto& [index, widget] : _pager->pages()) {
        // After the list has shrunk, a built page may have no entry left; reading one for it would
        // run past the end of `_items`.
        if (index >= static_cast<int>(_items.size())) continue;
        const SetlistItem& item = _items[static_cast<std::size_t>(index)];
        if (auto* song = dynamic_cast<LiveModeScorePage*>(widget)) {
            if (item.kind != SetlistItemKind::song) {
                rebuilt.push_back(index);
                continue;
            }
            // Starts from the page's present inputs and replaces only what can change, which keeps
            // the callbacks set in buildPage().
            auto in = song->inputs();
            in.item = item;
            in.isActive = pageActive(index);
            in.controlsVisible = pageControlsVisible();
            in.uiState = _ui->state();
            in.lyricsOnly = _lyricsOnly->get();
            song->setInputs(std::move(in));
        } else if (auto* pause = dynamic_cast<LivePausePage*>(widget)) {
            if (item.kind == SetlistItemKind::song) {
                rebuilt.push_back(index);
                continue;
            }
            auto in = pause->inputs();
            in.item = item;
            // Depends on the entries after this one, so it can change even when the pause itself
            // has not.
            in.nextSongTitle = nextSongTitle(_items, index);
            in.isActive = pageActive(index);
            pause->setInputs(std::move(in));
        }
    }
    for (int index : rebuilt) _pager->rebuild(index);
}

// The one place where a move of the pager becomes the new `_currentIndex`. Listening and
// autoscroll belong to the page just left, so both are ended before the pages are updated.
void LiveModeView::onPageChanged(int page) {
    closeDropdown();
    if (_services.listening) _services.listening->stopListening();
    _currentIndex = page;
    _ui->setAutoscrolling(false);
    _autoscrolling = false;
    _ui->showControls();
    updatePages();
    trackScore();
    showHeader();
    if (_services.liveIndex) _services.liveIndex->show(this, page);
}

void LiveModeView::nextPage() {
    // Only asks the pager to move; `_currentIndex` follows in onPageChanged(). With 5 entries,
    // nothing happens at index 4.
    if (!_pager || _currentIndex >= static_cast<int>(_items.size()) - 1) return;
    _pager->animateTo(_currentIndex + 1);
}

void LiveModeView::previousPage() {
    if (!_pager || _currentIndex <= 0) return;
    _pager->animateTo(_currentIndex - 1);
}

void LiveModeView::songStep(int step) {
    // Only the sign counts: a step of 2 still moves by one entry.
    if (step > 0) {
        nextPage();
    } else {
        previousPage();
    }
}

void LiveModeView::jumpToSetlistItem(int index) {
    closeDropdown();
    if (_services.listening) _services.listening->stopListening();
    _ui->showControls();
    // The guest must go before the jump, since pageActive() is false for the target page while a
    // guest is open.
    if (_guest) returnToSetlist();
    if (_pager) _pager->jumpTo(index);
}

void LiveModeView::openGuestScore(std::shared_ptr<const Score> score) {
    if (!score) return;
    closeDropdown();
    if (_services.listening) _services.listening->stopListening();
    // Set before the UI controller is called, because its change signal leads to updatePages(),
    // which asks pageActive() about the guest.
    _guest = std::move(score);
    _ui->showControls();
    _ui->setAutoscrolling(false);
    _autoscrolling = false;
    // Filled after the controller calls above, as visibility and UI state are copied in by value.
    LiveGuestScorePage::Inputs in{.score = _guest,
                                  .controlsVisible = pageControlsVisible(),
                                  .uiState = _ui->state(),
                                  .lyricsOnly = _lyricsOnly->get(),
                                  .onEnterFocus = [this] { enterFocusMode(); },
                                  .onSingleTap = [this] { handleSingleTap(); },
                                  .onInteraction = [this] { resetPeekTimer(); },
                                  .onAutoscrollChanged = [this](bool running) { onAutoscroll(running); }};
    // Choosing another guest while one is open reuses the page, so there is at most one such
    // overlay.
    if (_guestPage) {
        _guestPage->setInputs(std::move(in));
    } else {
        _guestPage = Gtk::make_managed<LiveGuestScorePage>(_services.pages, _services.scoreById, std::move(in));
        _body.add_overlay(*_guestPage);
        _guestPage->show();
    }
    updatePages();
    trackScore();
    showHeader();
}

void LiveModeView::returnToSetlist() {
    closeDropdown();
    if (_services.listening) _services.listening->stopListening();
    // Removed and set to null before the controller calls below, whose change signal would
    // otherwise let showControls() write to a page that is gone.
    if (_guestPage) {
        dropManagedChild(_body, *_guestPage);
        _guestPage = nullptr;
    }
    _guest.reset();
    _ui->showControls();
    _ui->setAutoscrolling(false);
    _autoscrolling = false;
    updatePages();
    trackScore();
    showHeader();
}

void LiveModeView::addGuestToSetlist() {
    if (!_guest || !_services.controller) return;
    const auto& l10n = _services.pages.messages.current();
    // Composed now, because the guest may be closed or replaced before the answer arrives.
    const std::string added =
        pick(l10n, live_texts::addedBefore) + _guest->title() + pick(l10n, live_texts::addedAfter);
    // Captured apart from `this`: a failure is reported before `alive` is checked, so it must not
    // reach these through the view.
    auto* snackBars = _services.pages.snackBars;
    auto& timers = _services.pages.timers;
    auto& messages = _services.pages.messages;
    _services.controller->addScore(_guest->uuid(), [this, alive = _alive, added, snackBars, &timers,
                                                    &messages](Outcome<SetlistItem> done) {
        if (!done.ok()) {
            // The guest stays, and the player is told why it was not added.
            AppLogger::error("Guest song not added: " + done.errorMessage(), "Live");
            if (snackBars) {
                showAutoSnackBar(*snackBars, timers,
                                 {.text = pick(messages.current(), live_texts::errorPrefix) +
                                          errorSentence(done.error(), messages.current().localeName())});
            }
            return;
        }
        // If the view has gone, there is no guest left to close, and the message of success is
        // dropped too.
        if (!*alive) return;
        returnToSetlist();
        if (snackBars) showAutoSnackBar(*snackBars, timers, {.text = added});
    });
}

void LiveModeView::handleSingleTap() { _ui->handleSingleTap(); }

void LiveModeView::enterFocusMode() { _ui->enterFocusMode(); }

void LiveModeView::exitFocusMode() { _ui->exitFocusMode(); }

void LiveModeView::resetPeekTimer() { _ui->resetPeekTimer(); }

void LiveModeView::onAutoscroll(bool running) {
    // The session hears of the change at once, while the view's own flag and the controller wait
    // for the idle call.
    if (_services.session) _services.session->setAutoscrolling(running);
    // After the frame: the report may come while the page is being built.
    Glib::signal_idle().connect_once([this, alive = _alive, running] {
        if (!*alive) return;
        _autoscrolling = running;
        _ui->setAutoscrolling(running);
    });
}

void LiveModeView::showControls() {
    showHeader();
    updatePages();
    // updatePages() covers only the pager's pages. The guest page lies in an overlay outside it
    // and has to be given the new state separately.
    if (_guestPage) {
        auto in = _guestPage->inputs();
        in.controlsVisible = pageControlsVisible();
        in.uiState = _ui->state();
        in.lyricsOnly = _lyricsOnly->get();
        _guestPage->setInputs(std::move(in));
    }
}

bool LiveModeView::headerShown() const { return _ui->controlsShown(); }

void LiveModeView::readLyricsOnly() {
    // Stays false without a list, and when this setlist is not in it.
    bool lyrics = false;
    if (_services.setlists) {
        // While it loads or after an error: the last list it had.
        if (const auto& list = _services.setlists->value().value()) {
            for (const auto& setlist : *list) {
                if (setlist.uuid == _setlistUuid) {
                    lyrics = setlist.lyricsOnly;
                    break;
                }
            }
        }
    }
    _lyricsOnly->set(lyrics);
}

void LiveModeView::onLiveIndex(const std::optional<int>& index) {
    // The view's own show() calls come back here as well. They are made after `_currentIndex` has
    // been set, so the comparison stops them from causing another jump. An empty index is ignored.
    if (index && *index != _currentIndex) jumpToSetlistItem(*index);
}

// The screen is held awake only in front (ScreenAwakeWhileShown); leaving
// the front closes the menu and the song's session, which opens again at
// the next change of the screen.
void LiveModeView::onLifecycle(AppLifecycleState state) {
    if (state == AppLifecycleState::resumed) {
        trackScore();
        return;
    }
    closeDropdown();
    // Without this reset trackScore() would find the same uuid on return and not start the
    // session. It also means that the songOpened hook fires again for that song.
    _trackedUuid.reset();
    if (_services.session) _services.session->stop();
}

// Settles which song counts as being played: a guest goes before the current entry, and an entry
// without a score has no uuid. A repeated call for the same song changes nothing, so it can follow
// any update.
void LiveModeView::trackScore() {
    std::optional<std::string> uuid;
    std::optional<bool> pdf;
    if (_guest) {
        uuid = _guest->uuid();
        pdf = std::holds_alternative<PdfContent>(_guest->content());
    } else if (!_items.empty()) {
        const SetlistItem& item = _items[static_cast<std::size_t>(clampLiveIndex(_currentIndex, static_cast<int>(_items.size())))];
        if (item.score) {
            uuid = item.score->uuid();
            pdf = std::holds_alternative<PdfContent>(item.score->content());
        }
    }
    // Leaves `_trackedUuid` as it is while the app is not in front, so the call on return still
    // sees a difference. Without a lifecycle holder the screen counts as in front.
    if (_services.lifecycle && _services.lifecycle->state().get() != AppLifecycleState::resumed) return;
    if (uuid == _trackedUuid) return;
    _trackedUuid = uuid;
    if (pdf && _services.hooks.songOpened) _services.hooks.songOpened(*pdf);
    // Moving from song A to a pause empties the uuid and stops A's session; going back to A starts
    // a new one.
    if (!uuid) {
        if (_services.session) _services.session->stop();
        return;
    }
    _playedUuids.insert(*uuid);
    if (_services.session) _services.session->start(*uuid, PlaySource::live, _setlistUuid);
}

// Read once per version on the database worker; an open menu shows them as they come.
void LiveModeView::readSavedCapos() {
    if (!_services.scoreSettings) return;
    for (const auto& item : _items) {
        if (item.kind != SetlistItemKind::song || !item.scoreUuid || item.scoreUuid->empty()) continue;
        const std::string uuid = *item.scoreUuid;
        // The insert fails for a uuid already asked for, so a song that appears twice, or a later
        // refresh, causes no second read. A read that failed is not repeated either.
        if (!_capoAsked.insert(uuid).second) continue;
        _services.scoreSettings->getByScoreId(uuid, [this, alive = _alive, uuid](Outcome<std::optional<ScoreSettings>> read) {
            // A failed read shows no capo from that source.
            if (!*alive || !read.ok()) return;
            _savedCapos[uuid] = read.value() ? read.value()->capo : std::nullopt;
            // An open search is left undisturbed; the value is already stored for the next time
            // the menu is built.
            if (_scrubMenu.isOpen() && !_searchOpen) _scrubMenu.rebuild();
        });
    }
}

void LiveModeView::updateItem(const SetlistItem& item) {
    if (!_services.controller) return;
    auto* snackBars = _services.pages.snackBars;
    auto& timers = _services.pages.timers;
    auto& messages = _services.pages.messages;
    // The answer is handled without `this`, so a refused write is reported even after the view has
    // gone. Success changes nothing here: the pages get new entries through the items holder.
    _services.controller->updateItem(item, [snackBars, &timers, &messages](Outcome<std::monostate> done) {
        if (done.ok()) return;
        AppLogger::error("Setlist entry not saved: " + done.errorMessage(), "Live");
        if (snackBars) {
            showAutoSnackBar(*snackBars, timers,
                             {.text = pick(messages.current(), live_texts::errorPrefix) +
                                      errorSentence(done.error(), messages.current().localeName())});
        }
    });
}

Task<void> LiveModeView::askCoaching() {
    // Copied into the coroutine before it first waits: afterwards the view may be gone, and its
    // members may be read only once this flag has been checked.
    auto alive = _alive;
    auto preferences = _services.preferences;
    // A flag that cannot be read leaves this false, so the failure is logged and no coaching
    // appears.
    bool due = false;
    try {
        auto ask = GestureCoachingOverlay::shouldShow(preferences, GestureCoachingOverlay::kLiveKey);
        due = co_await ask;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Tutorial flag not readable: ") + e.what(), "Live");
    }
    // `alive` has to be tested first, since `_coaching` is a member of a view that may no longer
    // exist. An overlay already on screen is not doubled.
    if (!*alive || !due || _coaching) co_return;
    const auto theme = _services.pages.theme.get();
    if (!theme) co_return;
    auto* overlay = Gtk::make_managed<GestureCoachingOverlay>(
        GestureCoachingOverlay::liveSteps(), GestureCoachingOverlay::kLiveKey, preferences,
        _services.pages.messages.current(), *theme, [this, alive] {
            if (*alive) hideCoaching();
        });
    overlay->set_name("live_coaching");
    _coaching = overlay;
    add_overlay(*overlay);
    overlay->show_all();
}

void LiveModeView::hideCoaching() {
    if (!_coaching) return;
    Gtk::Widget* coaching = _coaching;
    // Cleared at once, so a second call returns early. The widget is dropped only on idle, because
    // the overlay's own callback leads here and must not destroy the overlay while it is still
    // running.
    _coaching = nullptr;
    Glib::signal_idle().connect_once([this, coaching, alive = _alive] {
        if (*alive) dropManagedChild(*this, *coaching);
    });
}

}  // namespace bramet
