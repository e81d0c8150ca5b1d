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
    signal_size_allocate().connect([this](Gtk::Allocation&) { keepInkInputLow(); }, true);
    _inkTouches = std::make_unique<AnnotationTouchTracker>(
        *_ink, [this](double dx, double dy) { panWhileDrawing(dx, dy); },
        [this](double factor, double, double) { zoomWhileDrawing(factor); });
    if (!_services.annotations) return;
    _inkIsland = std::make_unique<AnnotationIsland>(*_ink, _services.viewer.sheet.messages.current(), [this] {
        saveAnnotations();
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

void InteractiveScoreViewer::saveAnnotations() {
    if (!_services.annotations || !_ink->unsaved() || _inkUuid.empty()) return;
    // Until it has succeeded the store's lists (older than these strokes)
    // are not taken: a failed save leaves the ink on screen, unsaved, and
    // the next Done, version switch or leaving saves it again.
    const std::uint64_t ticket = _ink->beginSave();
    std::weak_ptr<bool> alive = _alive;
    const std::string uuid = _inkUuid;
    // The store's task owns its copy of the list: a save at leaving completes
    // after the viewer is gone.
    _services.annotations->save(
        uuid, *_ink->strokes(),
        [this, alive, uuid, ticket, tell = _services.inkNotSaved](Outcome<std::monostate> outcome) {
            if (!outcome.ok()) reportInkNotSaved(outcome, tell);
            if (alive.lock() && uuid == _inkUuid) _ink->endSave(ticket, outcome.ok());
        });
}

void InteractiveScoreViewer::onAnnotationsChanged() {
    const bool drawing = _ink->drawing(), navigating = _ink->navigating();
    if (drawing == _inkDrawing && navigating == _inkNavigating) return;
    _inkDrawing = drawing;
    _inkNavigating = navigating;
    if (_pdf) _pdf->setNavigable(!drawing || navigating);
    // The inputs are shown only while drawing: a window of their own takes
    // every pointer over it, pass-through or not, and would stand over what
    // the song page lays above the viewer (its bar, the first-run tutorial).
    if (_inkOverlay) _inkOverlay->set_visible(drawing);
    if (_textInk) _textInk->set_visible(drawing);
    keepInkInputLow();
    updateIsland();
    updateInkIsland();
}

void InteractiveScoreViewer::keepInkInputLow() {
    Gtk::Widget* input = _inkOverlay ? static_cast<Gtk::Widget*>(_inkOverlay.get())
                                     : static_cast<Gtk::Widget*>(_textInk.get());
    Gtk::Widget* content = _pdf ? static_cast<Gtk::Widget*>(_pdf.get())
                                : (_chordPro ? static_cast<Gtk::Widget*>(&_chordPro->sheet().canvas()) : nullptr);
    if (!input || !content || !input->get_mapped() || !content->get_realized()) return;
    // The overlay raises every layer of its own each time it lays them out,
    // and the viewer lays itself out without its host: the input would rise
    // over the host's floating bar. It goes back right above the page.
    GdkWindow* layer = gtk_widget_get_parent_window(input->gobj());
    if (!layer) return;
    GdkWindow* parent = gdk_window_get_parent(layer);
    for (GdkWindow* w = gtk_widget_get_window(content->gobj()); w; w = gdk_window_get_parent(w)) {
        if (gdk_window_get_parent(w) != parent) continue;
        if (w != layer) gdk_window_restack(layer, w, TRUE);
        return;
    }
}

void InteractiveScoreViewer::placeInkOverlay() {
    if (!_pdf || !_services.annotations) return;
    _inkOverlay = std::make_unique<PdfAnnotationOverlay>(*_ink, *_pdf);
    _inkOverlay->setTouchTracker(_inkTouches.get());
    add_overlay(*_inkOverlay);
    // Under the tool bars: they stay pressable while drawing.
    reorder_overlay(*_inkOverlay, 0);
    _inkOverlay->set_no_show_all(true);
    _inkOverlay->set_visible(_ink->drawing());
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

void InteractiveScoreViewer::panWhileDrawing(double dx, double dy) {
    // The pages or the text follow the fingers.
    if (_pdf) {
        const PagePoint centre = _pdf->centre();
        _pdf->moveCentreTo(centre.y - dy, std::nullopt, centre.x - dx);
        return;
    }
    if (!_chordPro) return;
    auto& canvas = _chordPro->sheet().canvas();
    canvas.jumpTo(std::clamp(canvas.offset() - dy, 0.0, canvas.maxOffset()));
}

void InteractiveScoreViewer::zoomWhileDrawing(double factor) {
    // Text keeps its size while drawing: the ink sits on its lines.
    if (_pdf) _pdf->setZoom(_pdf->zoom() * factor);
}

void InteractiveScoreViewer::updateInkIsland() {
    if (!_inkIsland) return;
    const bool shown = _pdf != nullptr || _chordPro != nullptr;
    _inkIsland->set_visible(shown);
    if (!shown && _ink->drawing()) _ink->stopDrawing();
    _inkIsland->setShown(_in.showControls);
}

}  // namespace bramet
