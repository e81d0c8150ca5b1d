// The song screen's control state and actions: taps, focus and peek, the
// scroll rule, the version menu and switch, the editor, the settings sheet,
// chord diagrams and the one-time gesture tutorial.

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/scrub_menu_card.hpp"
#include "core/router/router.hpp"
#include "core/logging/app_logger.hpp"
#include "features/song/presentation/score_detail_top_bar.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "features/song/presentation/song_texts.hpp"
#include "features/viewer/presentation/versions/version_menu_card.hpp"
#include "features/viewer/presentation/chords/chord_diagram_services.hpp"
#include "features/viewer/presentation/widgets/chord_diagram_sheet.hpp"
#include "features/stats/application/play_session_tracker.hpp"

namespace bramet {

// Gives -1 while the list does not hold the shown version, for instance before it has been filled;
// callers have to handle that before indexing.
int ScoreDetailView::currentVersionIndex() const {
    for (std::size_t i = 0; i < _versions.size(); ++i) {
        if (_versions[i].uuid == _scoreId) return static_cast<int>(i);
    }
    return -1;
}

void ScoreDetailView::showVersions() {
    if (!_topBar) return;
    const int count = _score ? _score->versionCount() : 0;
    // Either source is enough to keep the menu: a score that counts 3 versions shows the button
    // while the list is still empty, with its label taken from the score itself. The pointers are
    // cleared along with the menu so that a later call builds a new one.
    if (count <= 1 && _versions.size() <= 1) {
        _topBar->setVersionMenu(nullptr);
        _versionAnchor = nullptr;
        _versionPill = nullptr;
        return;
    }
    const AppLocalizations& l10n = _services.viewer.sheet.messages.current();
    const int current = currentVersionIndex();
    std::string label;
    if (current >= 0) {
        label = versionDisplayName(l10n, _versions[static_cast<std::size_t>(current)]);
    } else if (_score) {
        label = versionDisplayName(l10n, ScoreVersionSummary::of(*_score));
    }
    ScrubMenuInputs inputs = versionMenuInputs(
        _versions, current, versionNames(l10n), _services.viewer.sheet.theme, [this, alive = _alive](int index) {
            // The index is looked up in the list as it stands at the time of the pick, which may
            // differ from the one the menu was built with, hence the range check.
            if (*alive && index >= 0 && index < static_cast<int>(_versions.size())) {
                switchVersion(_versions[static_cast<std::size_t>(index)].uuid);
            }
        });
    inputs.menuWidth = 260;
    // The anchor scrolls to the current row first; the card marks it as found.
    inputs.currentIndex = std::max(current, 0);
    // A click on a row is the anchor's: it picks through onSelected.
    inputs.menuBuilder = [this, versions = _versions, current, names = versionNames(l10n)](
                             const ScrubMenuContext& context) -> Gtk::Widget& {
        return *Gtk::make_managed<VersionMenuCard>(versions, current, names, _services.viewer.sheet.theme, context);
    };
    inputs.onInteraction = [this] { _ui->resetPeekTimer(); };
    inputs.onOpened = [this] { _ui->resetPeekTimer(); };
    // An anchor that exists is updated in place. The button's label is set separately because the
    // builder below captured the first label by value.
    if (_versionAnchor) {
        _versionPill->setLabel(label);
        _versionAnchor->update(std::move(inputs));
        return;
    }
    _versionAnchor = Gtk::make_managed<ScrubMenuAnchor>(
        _versionController, std::move(inputs),
        [this, label](std::function<void()> toggle) -> Gtk::Widget& {
            _versionPill = Gtk::make_managed<ScrubMenuButton>(
                label, [this, toggle] {
                    // Even a press that opens nothing restarts the peek's time; the menu itself
                    // toggles just while the top bar is shown.
                    _ui->resetPeekTimer();
                    if (_topBar->shown()) toggle();
                },
                ScrubMenuButton::Weight::normal, 132);
            _versionPill->set_name("score_detail_version_pill");
            return *_versionPill;
        },
        _services.viewer.timers);
    _versionAnchor->set_name("score_detail_version_menu");
    _topBar->setVersionMenu(_versionAnchor);
}

// Brings the top bar, the viewer, the version menu and the back guard in line with the controller.
// It reads the state afresh, so calling it twice changes nothing more.
void ScoreDetailView::showControls() {
    _topBar->setShown(_ui->controlsShown());
    syncViewer();
    if (!_ui->controlsShown()) _versionController.close();
    // Esc first leaves focus or peek, then goes back.
    const bool guarded = _ui->state() != LiveUiState::normal;
    // A _backGuard of -1 means none is registered. Testing it keeps a change from focus to peek
    // from adding a second guard.
    if (guarded && _backGuard < 0) {
        _backGuard = _services.router.addBackGuard([this, alive = _alive] {
            if (!*alive || _ui->state() == LiveUiState::normal) return false;
            _ui->exitFocusMode();
            return true;
        });
    } else if (!guarded && _backGuard >= 0) {
        _services.router.removeBackGuard(_backGuard);
        _backGuard = -1;
    }
}

void ScoreDetailView::setImmersive(bool immersive) {
    if (immersive) {
        _fullscreen.enter(*this);
    } else {
        _fullscreen.leave();
    }
}

void ScoreDetailView::onOffset(double offset) {
    // Turns positions into steps for the controller: from 100 to 130 gives 30, which hides the
    // controls, and from 130 to 120 gives -10, which shows them again.
    const double delta = offset - _lastOffset;
    _lastOffset = offset;
    _ui->onScrollUpdate(delta, offset);
}

void ScoreDetailView::sheetTapped() {
    // The press that closed an open island panel is no tap on the sheet.
    const auto collapsed = _viewer->islandCollapsedAt();
    const auto now = std::chrono::duration_cast<PlaybackDuration>(_services.clock().time_since_epoch());
    // Both times count from the clock's epoch, so they can be subtracted. A tap 499 ms after the
    // collapse is dropped, one at 500 ms counts.
    if (collapsed && now - *collapsed < std::chrono::milliseconds(500)) return;
    _taps->tap();
}

// Runs in a fixed order: the running session stops, the new version is marked as opened, and then
// the view changes over. The versionsUsed hook also runs when the current version is picked again,
// before the early return.
void ScoreDetailView::switchVersion(const std::string& uuid) {
    if (_services.versionsUsed) _services.versionsUsed();
    if (uuid == _scoreId) return;
    // Taken now because _scoreId still names the old version; the callback looks up the new index
    // after changing it.
    const int from = currentVersionIndex();
    auto alive = _alive;
    auto shown = [this, alive, uuid, from](Outcome<std::monostate> done) {
        if (!*alive) return;
        // A failed mark is logged and no more: the switch goes on.
        if (!done.ok()) AppLogger::warning("Version not marked as opened: " + done.errorMessage(), "ScoreDetail");
        _services.viewer.settings.loadScoreSettings(uuid);
        _scoreId = uuid;
        const int to = currentVersionIndex();
        // The sign follows the list order: from index 0 to 2 gives 1, from 2 to 0 gives -1.
        _band.setValue(_scoreId, to >= from ? 1 : -1);
        // Dropped before watchScore() so that the old version's score is not taken for the new
        // one. Until a new score arrives, showVersions() has just the list to go by.
        _score.reset();
        watchScore();
        showVersions();
        if (auto& session = _services.reading.session) session->start(uuid, PlaySource::viewer);
    };
    auto session = _services.reading.session;
    if (!session) {
        _services.scores->markAsAccessed(uuid, std::move(shown));
        return;
    }
    // The first version's session is closed (and kept) before the second opens.
    auto stopping = session->stop();
    // The repository is captured by itself, not through the view, so the version is marked even if
    // the view is gone by then; the inner callback checks the flag before it touches the view.
    stopping.onDone([scores = _services.scores, uuid, shown = std::move(shown)]() mutable {
        scores->markAsAccessed(uuid, std::move(shown));
    });
}

void ScoreDetailView::openEditor(const std::string& uuid) {
    if (!_score) return;
    if (_services.hooks.editor) {
        // The editor may hand back another version to show; no value leaves the view on the
        // current one.
        _services.hooks.editor(uuid, [this, alive = _alive](std::optional<std::string> shown) {
            if (*alive && shown) switchVersion(*shown);
        });
        return;
    }
    _services.router.push("/score/" + uuid + "/edit");
}

void ScoreDetailView::openSettings() {
    if (!_score || !_services.hooks.settings) return;
    _services.hooks.settings(_score, _services.example);
}

void ScoreDetailView::showChordDiagram(const std::string& chord, const std::optional<ChordVoicing>& voicing) {
    if (!_services.diagrams) return;
    const ViewerSettings& settings = _services.viewer.settings.value();
    const InstrumentMode instrument = settings.instrumentMode;
    // The capo applies to guitar and ukulele alone: with a setting of 3, any other instrument
    // still gets 0.
    const bool fretted = instrument == InstrumentMode::guitar || instrument == InstrumentMode::ukulele;
    showChordDiagramSheet(*_services.diagrams, ChordDiagramRequest{.diagramName = chord,
                                                                   .shown = chord,
                                                                   .instrument = instrument,
                                                                   .capo = fretted ? settings.capo : 0,
                                                                   .notation = settings.chordNotation,
                                                                   .authored = voicing});
}

Task<void> ScoreDetailView::askCoaching() {
    auto alive = _alive;
    auto preferences = _services.preferences;
    bool due = false;
    try {
        auto ask = GestureCoachingOverlay::shouldShow(preferences, GestureCoachingOverlay::kScoreKey);
        // A flag that cannot be read leaves due false, so the tutorial stays away rather than
        // showing again.
        due = co_await ask;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Tutorial flag not readable: ") + e.what(), "ScoreDetail");
    }
    // Checked after the wait, since the view may be gone or another call may have put the overlay
    // up meanwhile.
    if (!*alive || !due || _coaching) co_return;
    const auto theme = _services.viewer.sheet.theme.get();
    if (!theme) co_return;
    auto* overlay = Gtk::make_managed<GestureCoachingOverlay>(
        GestureCoachingOverlay::scoreSteps(), GestureCoachingOverlay::kScoreKey, preferences,
        _services.viewer.sheet.messages.current(), *theme, [this, alive] {
            if (*alive) hideCoaching();
        });
    overlay->set_name("score_detail_coaching");
    _coaching = overlay;
    add_overlay(*overlay);
    overlay->show_all();
}

void ScoreDetailView::hideCoaching() {
    if (!_coaching) return;
    Gtk::Widget* coaching = _coaching;
    // Cleared at once, so a second call before the idle handler runs does not remove the overlay
    // twice. The flag guards the case where the view is destroyed first.
    _coaching = nullptr;
    // Not from inside the overlay's own handler: it may still be running.
    Glib::signal_idle().connect_once([this, coaching, alive = _alive] {
        if (*alive) Gtk::Container::remove(*coaching);
    });
}

}  // namespace bramet
