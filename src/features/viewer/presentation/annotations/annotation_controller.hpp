#pragma once

// The ink of the version one viewer shows: its strokes, whether annotation
// mode is on, the chosen ink, colour and width, the undo and redo history of
// the current spell of annotation mode, an erase gesture in progress, and
// whether the strokes changed since they were last saved. Listeners are
// called synchronously, once per change. Main thread only.

#include <sigc++/signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "features/annotations/domain/annotation_stroke.hpp"

namespace bramet {

// The stroke list is shared, never changed: a change installs a new list,
// so "the same list" is a pointer comparison.
using SharedStrokes = std::shared_ptr<const StrokeList>;

class AnnotationController {
public:
    static constexpr std::uint32_t kStartColor = 0xFFE53935;
    static constexpr double kStartWidth = 0.004;
    static constexpr double kMinWidth = 0.0015;
    static constexpr double kMaxWidth = 0.02;

    AnnotationController();

    const SharedStrokes& strokes() const { return _strokes; }
    bool drawing() const { return _drawing; }
    bool navigating() const { return _navigating; }
    AnnotationInk ink() const { return _ink; }
    std::uint32_t color() const { return _color; }
    double width() const { return _width; }
    bool unsaved() const { return _unsaved; }
    bool canUndo() const { return !_undo.empty(); }
    bool canRedo() const { return !_redo.empty(); }

    // What a new stroke gets from the current ink.
    AnnotationTool inkTool() const;
    std::uint32_t inkColor() const;
    double inkWidth() const;

    // The store's latest list; ignored while unsaved ink is being drawn,
    // while a save is on its way and after a save failed (until one succeeds).
    void load(const StrokeList& strokes);
    // The caller saves the strokes right after; no notification.
    void markSaved() { _unsaved = false; }
    // A save failed: the strokes stay unsaved (and are not replaced by the store).
    void markUnsaved() { _unsaved = true; }
    // A save of the current strokes starts (they count as saved): the
    // ticket goes back with its outcome. Until the last save started has
    // succeeded the store's lists are not taken, so a failed one leaves the
    // strokes on screen, unsaved, for the next save to retry.
    std::uint64_t beginSave();
    void endSave(std::uint64_t ticket, bool stored);
    bool saving() const { return _savingTicket != 0; }
    bool saveFailed() const { return _saveFailed; }
    // Another version comes: what its saves did no longer matters here.
    void forgetSaves();
    void startDrawing();
    void stopDrawing();
    void setInk(AnnotationInk ink);
    void setColor(std::uint32_t color);
    void setWidth(double width);
    void setNavigating(bool navigating);
    void undo();
    void redo();

    // One undo step for all pieces; a given width is used as is.
    void addStrokes(const std::vector<StrokePiece>& pieces, std::optional<double> width = std::nullopt);
    void addStroke(AnnotationAnchor anchor, std::vector<float> points, double width);
    StrokeList strokesOn(PdfPageAnchor page) const;

    // An erase gesture: one undo step, whatever it removed along the way.
    void beginErase();
    // x, y and radius in the anchor's units; true when something was removed.
    bool eraseAt(const AnnotationAnchor& anchor, double x, double y, double radius, double yScale = 1);
    void endErase();

    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    void commit(SharedStrokes next);
    void notify() { _changed.emit(); }

    SharedStrokes _strokes;
    std::vector<SharedStrokes> _undo;
    std::vector<SharedStrokes> _redo;
    bool _drawing = false;
    bool _navigating = false;
    AnnotationInk _ink = AnnotationInk::pen;
    std::uint32_t _color = kStartColor;
    double _width = kStartWidth;
    bool _unsaved = false;
    std::uint64_t _lastTicket = 0;
    std::uint64_t _savingTicket = 0;  // the last save started, while on its way
    bool _saveFailed = false;
    bool _erasing = false;
    SharedStrokes _eraseSnapshot;
    sigc::signal<void()> _changed;
};

}  // namespace bramet
