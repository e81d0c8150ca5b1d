/*
 * Turns mouse and touch events over the sheet into ink strokes or erasing. The GTK handlers feed
 * pointerDown, pointerMove and pointerUp, which follow one pointer at a time through _active. A
 * press picks a line, moves append to _points, and the release turns those points into em around a
 * character and hands them to the controller. While the pointer is down on_draw shows the stroke
 * from _points; after the release the widget holds nothing of it.
 */
#include "features/viewer/presentation/annotations/text_annotation_input.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"
#include "features/viewer/presentation/annotations/annotation_touch_tracker.hpp"
#include "features/viewer/presentation/annotations/text_line_geometry.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"

namespace bramet {

namespace {

// onTouch masks its ids to non-negative numbers, so -1 cannot be mistaken for a finger.
constexpr int kMousePointer = -1;

}  // namespace

TextAnnotationInput::TextAnnotationInput(AnnotationController& controller, SheetCanvas& sheet)
    : _controller(controller), _sheet(sheet) {
    set_name("text_annotation_input");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK |
               Gdk::POINTER_MOTION_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::SCROLL_MASK | Gdk::TOUCH_MASK);
    set_can_focus(false);
    // Connected ahead of the default handler; onTouch returns true, so a touch goes no further
    // than this widget.
    signal_touch_event().connect(sigc::mem_fun(*this, &TextAnnotationInput::onTouch), false);
    _controllerConnection = _controller.signalChanged().connect([this] {
        // A second finger ends the stroke in progress without adding it.
        if (_controller.navigating() && _active) drop();
    });
    // Another grab took the pointer: the stroke is dropped, as a cancel.
    signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
        if (_active) pointerUp(*_active, true);
        return false;
    });
}

// The lambda on the controller's signal captures this, so the connection has to end with the
// widget.
TextAnnotationInput::~TextAnnotationInput() { _controllerConnection.disconnect(); }

std::vector<CollectedLine> TextAnnotationInput::lines() { return collectAnnotationLines(_sheet, *this); }

std::optional<CollectedLine> TextAnnotationInput::pick(const std::vector<CollectedLine>& lines, double x, double y) {
    const CollectedLine* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& line : lines) {
        const auto& r = line.rect;
        const double dy = y < r.y ? r.y - y : y > r.bottom() ? y - r.bottom() : 0;
        const double dx = x < r.x ? r.x - x : x > r.right() ? x - r.right() : 0;
        // Sideways distance dominates: 3 px beside a line scores 30000, while 200 px below another
        // line but within its sides scores 200, so the second one wins.
        const double distance = dx * 10000 + dy;
        if (distance == 0) return line;
        if (distance < bestDistance) {
            best = &line;
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

// Clears what a press set up. With _active empty, later moves and the release of the same finger
// fail their check and do nothing.
void TextAnnotationInput::drop() {
    _active.reset();
    _erasing = false;
    _picked.reset();
    _points.clear();
    queue_draw();
}

void TextAnnotationInput::pointerDown(int pointer, double x, double y) {
    // One pointer owns the gesture until it ends; a press by another one is ignored.
    if (_active || _controller.navigating()) return;
    if (_controller.ink() == AnnotationInk::eraser) {
        _active = pointer;
        _erasing = true;
        // Opened before the first erase call, so a press without any move already erases within
        // the gesture.
        _controller.beginErase();
        erase(x, y);
        return;
    }
    auto line = pick(lines(), x, y);
    if (!line) return;
    _active = pointer;
    _picked = line;
    // Coordinates are stored flat as x, y pairs, so the size stays even. A tap without moves
    // leaves a single point.
    _points = {x, y};
    queue_draw();
}

void TextAnnotationInput::pointerMove(int pointer, double x, double y) {
    // An empty _active equals no id, so plain hovering with the mouse ends here.
    if (_active != pointer) return;
    if (_erasing) {
        erase(x, y);
        return;
    }
    if (!_picked || _points.empty()) return;
    // Measured from the last point kept, not the last event, so slow movement adds up until it
    // counts. A move of (0.3, 0.3) gives 0.18 and is skipped; (0.4, 0.4) gives 0.32 and is kept.
    const double dx = x - _points[_points.size() - 2], dy = y - _points.back();
    // Moves under half a pixel add nothing.
    if (dx * dx + dy * dy < 0.25) return;
    _points.push_back(x);
    _points.push_back(y);
    queue_draw();
}

void TextAnnotationInput::pointerUp(int pointer, bool cancelled) {
    if (_active != pointer) return;
    _active.reset();
    // Release and cancel close an erase gesture alike; the cancelled flag matters only for
    // strokes.
    if (_erasing) {
        _erasing = false;
        _controller.endErase();
        return;
    }
    // Moved out before the controller is called, so the widget's own state is already empty while
    // addStroke runs.
    auto picked = std::exchange(_picked, std::nullopt);
    auto points = std::exchange(_points, {});
    queue_draw();
    if (!picked || points.empty() || cancelled) return;
    // The sheet may have moved since the press: the line as it is now.
    const auto now = lines();
    const CollectedLine* current = nullptr;
    for (const auto& l : now) {
        if (l.lineIndex == picked->lineIndex) {
            current = &l;
            break;
        }
    }
    // If the line is gone, the rectangle and font size from the press still serve, but its marker
    // is not touched, since it may belong to a replaced layout. The stroke is then anchored to the
    // line without a character.
    const CollectedLine& line = current ? *current : *picked;
    std::optional<CharAt> hit;
    if (current) {
        TextLineGeometry geometry(_sheet.displayList(), *current->marker, _sheet.textCache(), _sheet.families());
        hit = geometry.charNear(points[0] - line.rect.x, points[1] - line.rect.y);
    }
    TextLineAnchor anchor{line.lineIndex, hit ? std::optional<int>(hit->index) : std::nullopt};
    // Without a character the origin is the line's top left. With the line at x 40, the character
    // at 60 and a 20 px font, a point at x 120 is stored as (120 - 100) / 20 = 1 em.
    const double ox = line.rect.x + (hit ? hit->origin.x : 0), oy = line.rect.y + (hit ? hit->origin.y : 0);
    // Guards the divisions below against a font size of zero.
    const double f = line.fontSize > 0 ? line.fontSize : 16;
    std::vector<float> em;
    em.reserve(points.size());
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        em.push_back(static_cast<float>((points[i] - ox) / f));
        em.push_back(static_cast<float>((points[i + 1] - oy) / f));
    }
    _controller.addStroke(anchor, std::move(em), kEmPerInkWidth * _controller.inkWidth());
}

void TextAnnotationInput::erase(double x, double y) {
    const auto strokes = _controller.strokes();
    for (const auto& line : lines()) {
        // The line itself first, then every character that has ink on it.
        std::vector<std::optional<int>> characters{std::nullopt};
        if (strokes) {
            for (const auto& s : *strokes) {
                const auto* a = std::get_if<TextLineAnchor>(&s->anchor);
                if (!a || a->line != line.lineIndex || !a->character) continue;
                // Several strokes can share a character; testing it once per line is enough.
                if (std::find(characters.begin(), characters.end(), a->character) == characters.end()) {
                    characters.push_back(a->character);
                }
            }
        }
        TextLineGeometry geometry(_sheet.displayList(), *line.marker, _sheet.textCache(), _sheet.families());
        const double f = line.fontSize > 0 ? line.fontSize : 16;
        for (const auto& c : characters) {
            InkPoint origin;
            // Same fallback as in paintTextAnnotations, so ink whose character is gone is erased
            // where it is painted.
            if (c) origin = geometry.charOrigin(*c).value_or(InkPoint{});
            // Stored points count from their own anchor's origin, so the pointer is converted anew
            // for each anchor. The radius is in em as well: 0.6 em is 12 px at a 20 px font.
            const double qx = (x - line.rect.x - origin.x) / f, qy = (y - line.rect.y - origin.y) / f;
            _controller.eraseAt(TextLineAnchor{line.lineIndex, c}, qx, qy, kEraseRadius);
        }
    }
}

bool TextAnnotationInput::on_button_press_event(GdkEventButton* event) {
    // Touch emulated as a pointer comes as touch events too.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1 &&
        gdk_device_get_source(gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event))) !=
            GDK_SOURCE_TOUCHSCREEN) {
        pointerDown(kMousePointer, event->x, event->y);
    }
    // The press is the ink's: no tap or drag under it.
    return true;
}

bool TextAnnotationInput::on_motion_notify_event(GdkEventMotion* event) {
    pointerMove(kMousePointer, event->x, event->y);
    return true;
}

bool TextAnnotationInput::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || _active != kMousePointer) return true;
    // The release position is added first, so the stroke reaches the point where the button went
    // up.
    pointerMove(kMousePointer, event->x, event->y);
    pointerUp(kMousePointer, false);
    return true;
}

bool TextAnnotationInput::onTouch(GdkEventTouch* event) {
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(event->sequence) & 0x7FFFFFFF);
    switch (event->type) {
        case GDK_TOUCH_BEGIN:
            // The tracker hears of the finger before pointerDown reads navigating(), so a change
            // it makes there already counts for this press.
            if (_tracker) _tracker->down(id, event->x_root, event->y_root);
            pointerDown(id, event->x, event->y);
            break;
        case GDK_TOUCH_UPDATE:
            if (_tracker) _tracker->move(id, event->x_root, event->y_root);
            pointerMove(id, event->x, event->y);
            break;
        case GDK_TOUCH_END:
            pointerMove(id, event->x, event->y);
            pointerUp(id, false);
            if (_tracker) _tracker->up(id);
            break;
        case GDK_TOUCH_CANCEL:
            // A cancelled touch adds no last point, and its stroke is discarded in pointerUp.
            pointerUp(id, true);
            if (_tracker) _tracker->up(id);
            break;
        default: break;
    }
    return true;
}

bool TextAnnotationInput::on_scroll_event(GdkEventScroll* event) {
    // The wheel and the touchpad keep moving the sheet while drawing.
    return gtk_widget_event(static_cast<Gtk::Widget&>(_sheet).gobj(), reinterpret_cast<GdkEvent*>(event));
}

bool TextAnnotationInput::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (_points.empty() || !_picked || _erasing) return false;
    // Points are already in widget pixels, hence the scale of 1.0 below, and the width is brought
    // to pixels too: an ink width of 0.005 is 0.2 em, or 4 px at a 20 px font.
    const LiveStroke live{_controller.inkColor(), _points,
                          _controller.inkWidth() * kEmPerInkWidth * _picked->fontSize};
    AnnotationStrokesPainter painter{{}, live, nullptr, 1.0};
    painter.paint(cr->cobj(), get_allocated_width(), get_allocated_height());
    return false;
}

}  // namespace bramet
