/*
 * Holds the strokes on screen, the chosen ink, the undo history and the state of saving. Stroke
 * lists are shared and never altered in place: an edit builds a new list and swaps the pointer, so
 * an undo step is just the old pointer. A save runs from beginSave() to endSave() with its ticket,
 * and load() refuses the store's list while newer ink could be lost.
 */
#include "features/viewer/presentation/annotations/annotation_controller.hpp"

#include <algorithm>
#include <utility>

#include "features/annotations/domain/stroke_geometry.hpp"

namespace bramet {

namespace {
// An alpha of 0x66 is 102 of 255, or 40 percent opaque.
constexpr std::uint32_t kHighlighterAlpha = 0x66000000;
constexpr double kHighlighterFactor = 4;
}  // namespace

// Starts with an empty list, not null, because the other methods dereference _strokes without a
// test.
AnnotationController::AnnotationController() : _strokes(std::make_shared<const StrokeList>()) {}

AnnotationTool AnnotationController::inkTool() const {
    return _ink == AnnotationInk::highlighter ? AnnotationTool::highlighter : AnnotationTool::pen;
}

// Swaps the alpha and keeps the colour: 0xFF112233 becomes 0x66112233 for the highlighter.
std::uint32_t AnnotationController::inkColor() const {
    return _ink == AnnotationInk::highlighter ? ((_color & 0xFFFFFF) | kHighlighterAlpha) : _color;
}

double AnnotationController::inkWidth() const {
    return _ink == AnnotationInk::highlighter ? kHighlighterFactor * _width : _width;
}

void AnnotationController::load(const StrokeList& strokes) {
    // Unsaved ink is never replaced by the store (its echo of our own save,
    // or another screen's write); nor is ink whose save has not succeeded
    // yet: the store still holds the list before it.
    if (_drawing && _unsaved) return;
    if (_savingTicket != 0 || _saveFailed) return;
    _strokes = std::make_shared<const StrokeList>(joinTextLinePieces(strokes));
    notify();
}

// Clears _unsaved at the start of the save, so an edit made while it runs sets the flag again and
// is not mistaken for saved.
std::uint64_t AnnotationController::beginSave() {
    _unsaved = false;
    _savingTicket = ++_lastTicket;
    return _savingTicket;
}

// Only the newest ticket ends the saving state or clears a failure. With 1 and 2 issued, success
// of 1 changes nothing, as 2 is still under way. Ticket 0 and numbers not yet issued are ignored.
void AnnotationController::endSave(std::uint64_t ticket, bool stored) {
    if (ticket == 0 || ticket > _lastTicket) return;
    const bool last = ticket == _lastTicket;
    if (last) _savingTicket = 0;
    if (!stored) {
        // Whatever the store holds now is older than the strokes on screen.
        _saveFailed = true;
        _unsaved = true;
    } else if (last) {
        _saveFailed = false;
    }
}

void AnnotationController::forgetSaves() {
    _savingTicket = 0;
    _saveFailed = false;
}

void AnnotationController::startDrawing() {
    if (_drawing) return;
    _drawing = true;
    notify();
}

void AnnotationController::stopDrawing() {
    if (!_drawing) return;
    _drawing = false;
    _navigating = false;
    _undo.clear();
    _redo.clear();
    notify();
}

void AnnotationController::setInk(AnnotationInk ink) {
    if (ink == _ink) return;
    _ink = ink;
    notify();
}

// The stored colour is kept opaque; transparency is added only by inkColor().
void AnnotationController::setColor(std::uint32_t color) {
    color |= 0xFF000000;
    if (color == _color) return;
    _color = color;
    if (_ink == AnnotationInk::eraser) _ink = AnnotationInk::pen;
    notify();
}

void AnnotationController::setWidth(double width) {
    width = std::clamp(width, kMinWidth, kMaxWidth);
    if (width == _width) return;
    _width = width;
    notify();
}

void AnnotationController::setNavigating(bool navigating) {
    if (navigating == _navigating) return;
    _navigating = navigating;
    if (navigating && _erasing) {
        // Two fingers took over: what the gesture erased comes back, no undo step.
        _erasing = false;
        if (_eraseSnapshot && _eraseSnapshot != _strokes) _strokes = _eraseSnapshot;
        _eraseSnapshot.reset();
    }
    notify();
}

void AnnotationController::undo() {
    if (_undo.empty()) return;
    _redo.push_back(_strokes);
    _strokes = _undo.back();
    _undo.pop_back();
    _unsaved = true;
    notify();
}

void AnnotationController::redo() {
    if (_redo.empty()) return;
    _undo.push_back(_strokes);
    _strokes = _redo.back();
    _redo.pop_back();
    _unsaved = true;
    notify();
}

// The single path for a new edit: redo is cleared because its lists descend from the state being
// replaced.
void AnnotationController::commit(SharedStrokes next) {
    _undo.push_back(_strokes);
    _redo.clear();
    _strokes = std::move(next);
    _unsaved = true;
    notify();
}

// All pieces of one call form a single undo step. Pieces with fewer than two values are dropped,
// and if none remain no step is made.
void AnnotationController::addStrokes(const std::vector<StrokePiece>& pieces, std::optional<double> width) {
    if (_ink == AnnotationInk::eraser) return;
    StrokeList made;
    for (const auto& piece : pieces) {
        if (piece.points.size() < 2) continue;
        made.push_back(makeStroke(inkTool(), inkColor(), width.value_or(inkWidth()), piece.anchor, piece.points));
    }
    if (made.empty()) return;
    auto next = std::make_shared<StrokeList>(*_strokes);
    next->insert(next->end(), made.begin(), made.end());
    commit(std::move(next));
}

void AnnotationController::addStroke(AnnotationAnchor anchor, std::vector<float> points, double width) {
    addStrokes({StrokePiece{std::move(anchor), std::move(points)}}, width);
}

StrokeList AnnotationController::strokesOn(PdfPageAnchor page) const {
    StrokeList out;
    for (const auto& stroke : *_strokes) {
        const auto* anchor = std::get_if<PdfPageAnchor>(&stroke->anchor);
        if (anchor && *anchor == page) out.push_back(stroke);
    }
    return out;
}

void AnnotationController::beginErase() {
    _erasing = true;
    _eraseSnapshot = _strokes;
}

// The new list can only lose strokes, so equal sizes mean nothing was hit. Within a gesture the
// list changes without an undo step, which endErase() adds; outside one, each hit commits its own.
bool AnnotationController::eraseAt(const AnnotationAnchor& anchor, double x, double y, double radius, double yScale) {
    auto next = std::make_shared<StrokeList>();
    next->reserve(_strokes->size());
    for (const auto& stroke : *_strokes) {
        if (stroke->anchor == anchor && strokeHit(*stroke, x, y, radius, yScale)) continue;
        next->push_back(stroke);
    }
    if (next->size() == _strokes->size()) return false;
    if (_erasing) {
        _strokes = std::move(next);
        _unsaved = true;
        notify();
    } else {
        commit(std::move(next));
    }
    return true;
}

// Comparing pointers is enough, since every erasure installs a new list. A gesture that hit
// nothing, or whose snapshot setNavigating() already took back, leaves no undo step.
void AnnotationController::endErase() {
    _erasing = false;
    auto snapshot = std::exchange(_eraseSnapshot, nullptr);
    if (snapshot && snapshot != _strokes) {
        _undo.push_back(std::move(snapshot));
        _redo.clear();
        notify();
    }
}

}  // namespace bramet
