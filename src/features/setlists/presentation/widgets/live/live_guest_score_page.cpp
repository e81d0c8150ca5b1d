/*
 * Shows one score in an embedded viewer and loads its content first when the score arrives without
 * it. watch() settles which score to show, and render() passes it with the current inputs to the
 * viewer, which is made once and then reused.
 */
#include "features/setlists/presentation/widgets/live/live_guest_score_page.hpp"

#include "features/viewer/presentation/layout/sheet_header.hpp"
#include "features/viewer/presentation/providers/viewer_settings_notifier.hpp"

namespace bramet {

LiveGuestScorePage::LiveGuestScorePage(LivePageServices& services, ScoreById scoreById, Inputs inputs)
    : _services(services), _scoreById(std::move(scoreById)), _in(std::move(inputs)) {
    set_name("live_guest_page");
    // The guest covers the setlist on the surface colour.
    get_style_context()->add_class("live-guest-page");
    if (_services.settings && _in.score) _services.settings->loadScoreSettings(_in.score->uuid());
    watch();
    show_all();
}

LiveGuestScorePage::~LiveGuestScorePage() { _streamConnections.clear(); }

void LiveGuestScorePage::setInputs(Inputs inputs) {
    // A missing score on either side also counts as a change.
    const bool other = !_in.score || !inputs.score || inputs.score->uuid() != _in.score->uuid();
    _in = std::move(inputs);
    if (other) {
        if (_services.settings && _in.score) _services.settings->loadScoreSettings(_in.score->uuid());
        watch();
        return;
    }
    // Same score: the resolved _shown is kept and only the other inputs reach the viewer.
    render();
}

void LiveGuestScorePage::watch() {
    // The old connections go first, because their handler reads _stream.
    _streamConnections.clear();
    _stream.reset();
    _shown.reset();
    if (!_in.score) return;
    // Content already present, or no way to look it up, means the score is shown as given.
    if (!std::holds_alternative<UnloadedContent>(_in.score->content()) || !_scoreById) {
        _shown = _in.score;
        render();
        return;
    }
    _stream = _scoreById(_in.score->uuid());
    if (!_stream) {
        _shown = _in.score;
        render();
        return;
    }
    auto take = [this] {
        const auto& value = _stream->state().get();
        // Waits only while there is nothing to show; a reload that still has its old value is
        // drawn.
        if (value.isLoading() && !value.value()) return;
        const auto& found = value.value();
        // If the lookup ends without a score, the one from the inputs is shown.
        _shown = found && *found ? **found : _in.score;
        render();
    };
    _streamConnections += _stream->state().signalChanged().connect(sigc::hide(take));
    take();
}

void LiveGuestScorePage::render() {
    if (!_shown) return;
    InteractiveViewerInputs in;
    in.score = _shown;
    in.active = true;
    in.showControls = _in.controlsVisible;
    in.normalUi = _in.uiState == LiveUiState::normal;
    in.onDoubleTap = _in.onEnterFocus;
    in.onSingleTap = _in.onSingleTap;
    in.onInteraction = _in.onInteraction;
    in.onAutoscrollChanged = _in.onAutoscrollChanged;
    in.onSongScreen = false;
    in.lyricsOnly = _in.lyricsOnly;
    in.headerStyle = ViewerHeaderStyle::compact;
    if (!_viewer) {
        // Without a viewer nothing is stored, so the next render() tries again.
        if (!_services.makeViewer) return;
        _viewer = _services.makeViewer(std::move(in));
        if (!_viewer) return;
        add(*_viewer);
        _viewer->show();
        return;
    }
    _viewer->setInputs(std::move(in));
}

}  // namespace bramet
