// The viewer's ink: one controller for its whole life, the watch of the
// shown version's strokes, the tool bar over PDF pages and the input layer,
// and the saves on Done, on a version switch and on leaving.

#include <glibmm/main.h>

#include <algorithm>

#include "core/logging/app_logger.hpp"
#include "features/annotations/data/annotation_repository.hpp"
#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/annotation_island.hpp"
#include "features/viewer/presentation/annotations/annotation_touch_tracker.hpp"
#include "features/viewer/presentation/annotations/pdf_annotation_overlay.hpp"
#include "features/viewer/presentation/annotations/text_annotation_input.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/interactive/live_control_island.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"

namespace bramet {

namespace {

// A failed save keeps the ink on screen and unsaved, and says so.
void reportInkNotSaved(const Outcome<std::monostate>& outcome, const std::function<void()>& tell) {
    AppLogger::error("The ink was not saved: " + outcome.errorMessage(), "Annotations");
    if (tell) tell();
}

}  // namespace

bool InteractiveScoreViewer::drawingInk() const { return _ink && _ink->drawing(); }

void InteractiveScoreViewer::buildInk() {
    _ink = std::make_unique<AnnotationController>();
    _inkWatch = std::make_unique<StreamSubscription>();
    _ink->signalChanged().connect(sigc::track_obj([this] { onAnnotationsChanged(); }, *this));
    _inkTouches = std::make_unique<AnnotationTouchTracker>(
        *_ink, [this](double dx, double dy) { panTextWhileDrawing(dx, dy); });
    if (!_services.annotations) return;
    _inkIsland = std::make_unique<AnnotationIsland>(*_ink, _services.viewer.sheet.messages.current(), [this] {
        saveAnnotations(true);
        _ink->stopDrawing();
    });
    // The viewer's show_all must not undo what the tool bar's mode shows.
    _inkIsland->set_no_show_all(true);
    _inkIsland->setBottomInset(_services.bottomInset);
    _inkIsland->setWindowKeys(_services.keys);
    add_overlay(*_inkIsland);
    _services.viewer.sheet.messages.signalChanged().connect(sigc::track_obj(
        [this](const std::shared_ptr<const AppLocalizations>& l10n) { _inkIsland->setLanguage(*l10n); }, *this));
}

void InteractiveScoreViewer::watchAnnotations() {
    const Score* score = _in.score.get();
    const std::string uuid = score ? score->uuid() : std::string();
    const bool pdf = _pdf != nullptr;
    const bool text = _chordPro != nullptr;
    if (!_services.annotations || (!pdf && !text)) {
        // Unloaded content gets no subscription.
        _inkWatch->cancel();
        _inkUuid.clear();
        return;
    }
    if (uuid == _inkUuid && _inkWatch->active()) return;
    _inkUuid = uuid;
    std::weak_ptr<bool> alive = _alive;
    *_inkWatch = _services.annotations->watch(uuid, [this, alive, uuid](Outcome<StrokeList> outcome) {
        if (!alive.lock() || uuid != _inkUuid) return;
        if (!outcome.ok()) {
            AppLogger::warning("The ink could not be read: " + outcome.errorMessage(), "Annotations");
            return;
        }
        _ink->load(outcome.value());
    });
}

void InteractiveScoreViewer::saveAnnotations(bool markSaved) {
    if (!_services.annotations || !_ink->unsaved() || _inkUuid.empty()) return;
    if (markSaved) _ink->markSaved();
    std::weak_ptr<bool> alive = _alive;
    const std::string uuid = _inkUuid;
    // The store's task owns its copy of the list: a save at leaving completes
    // after the viewer is gone.
    _services.annotations->save(
        uuid, *_ink->strokes(),
        [this, alive, uuid, tell = _services.inkNotSaved](Outcome<std::monostate> outcome) {
            if (outcome.ok()) return;
            reportInkNotSaved(outcome, tell);
            if (alive.lock() && uuid == _inkUuid) _ink->markUnsaved();
        });
}

void InteractiveScoreViewer::onAnnotationsChanged() {
    const bool drawing = _ink->drawing(), navigating = _ink->navigating();
    if (drawing == _inkDrawing && navigating == _inkNavigating) return;
    _inkDrawing = drawing;
    _inkNavigating = navigating;
    if (_pdf) _pdf->setNavigable(!drawing || navigating);
    if (_inkOverlay) set_overlay_pass_through(*_inkOverlay, !drawing);
    // Shown only while drawing: its window would otherwise stand over what
    // the song page lays above the viewer (the first-run tutorial).
    if (_textInk) _textInk->set_visible(drawing);
    updateIsland();
    updateInkIsland();
}

void InteractiveScoreViewer::placeInkOverlay() {
    if (!_pdf || !_services.annotations) return;
    _inkOverlay = std::make_unique<PdfAnnotationOverlay>(*_ink, *_pdf);
    add_overlay(*_inkOverlay);
    // Under the tool bars: they stay pressable while drawing.
    reorder_overlay(*_inkOverlay, 0);
    set_overlay_pass_through(*_inkOverlay, !_ink->drawing());
    _inkOverlay->show();
    _pdf->setNavigable(!_ink->drawing() || _ink->navigating());
}

void InteractiveScoreViewer::placeTextInk() {
    if (!_chordPro || !_services.annotations) return;
    auto& canvas = _chordPro->sheet().canvas();
    canvas.setAnnotations(_ink.get());
    _textInk = std::make_unique<TextAnnotationInput>(*_ink, canvas);
    _textInk->setTouchTracker(_inkTouches.get());
    add_overlay(*_textInk);
    // Under the tool bars: they stay pressable while drawing.
    reorder_overlay(*_textInk, 0);
    _textInk->set_no_show_all(true);
    _textInk->set_visible(_ink->drawing());
}

void InteractiveScoreViewer::dropInkOverlay() {
    if (_textInk) {
        if (_chordPro) _chordPro->sheet().canvas().setAnnotations(nullptr);
        Gtk::Container::remove(*_textInk);
        _textInk.reset();
    }
    if (!_inkOverlay) return;
    Gtk::Container::remove(*_inkOverlay);
    _inkOverlay.reset();
}

void InteractiveScoreViewer::panTextWhileDrawing(double, double dy) {
    if (!_chordPro) return;
    auto& canvas = _chordPro->sheet().canvas();
    // The text follows the fingers.
    canvas.jumpTo(std::clamp(canvas.offset() - dy, 0.0, canvas.maxOffset()));
}

void InteractiveScoreViewer::updateInkIsland() {
    if (!_inkIsland) return;
    const bool shown = _pdf != nullptr || _chordPro != nullptr;
    _inkIsland->set_visible(shown);
    if (!shown && _ink->drawing()) _ink->stopDrawing();
    _inkIsland->setShown(_in.showControls);
}

}  // namespace bramet
