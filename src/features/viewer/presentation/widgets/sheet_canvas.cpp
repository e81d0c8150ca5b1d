/*
 * Keeps a laid-out sheet in _list and paints, scrolls and hit-tests from it. Setters that change
 * the layout's inputs reset _laidOutWidth and call relayout(), which rebuilds _list, sets the
 * scroll extent, queues a redraw and emits the laid-out signal; setters for cues, stamps,
 * annotations and the pinned band only queue a redraw. paint() draws _list shifted by the insets,
 * and paintOverlay() draws the pinned band again over it. chordAtView() turns view points back
 * into sheet coordinates, so it must follow the same insets and pinning as the painting.
 */
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"

#include <gdkmm/frameclock.h>
#include <gtkmm/settings.h>

#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/text_annotation_layer.hpp"
#include "features/viewer/presentation/layout/sheet_layout.hpp"
#include "features/viewer/presentation/paint/sheet_painter.hpp"

namespace bramet {

// The measurer, name cache and feature counter are held by reference and must outlive the canvas.
SheetCanvas::SheetCanvas(PangoTextMeasurer& measurer, ChordNameCache& names, DailyFeatureCounter& features)
    : Glib::ObjectBase("BrametSheetCanvas"), _measurer(measurer), _names(names), _features(features) {
    set_name("sheet_canvas");
    setDragToScroll(true);
    setPainter(sigc::mem_fun(*this, &SheetCanvas::paint));
    // relayout() returns early when the width is unchanged, so a change of height alone costs no
    // new layout.
    signalViewportChanged().connect(sigc::track_obj([this](double, double) { relayout(); }, *this));
    // A press and release in place on a chord is a tap; a drag scrolls.
    _tap = Gtk::GestureMultiPress::create(*this);
    _tap->set_button(GDK_BUTTON_PRIMARY);
    _tap->signal_pressed().connect([this](int, double x, double y) {
        _pressX = x;
        _pressY = y;
        // A chord chip is a button of its own: its pointer is claimed until
        // it goes up, and the song screen does not count it as a tap on the page.
        if (_claims && _scope.chordTaps && chordAtView(x, y)) {
            if (const GdkEvent* event = _tap->get_last_event(_tap->get_current_sequence())) {
                _claimed = TapClaims::pointerOf(event);
                _claims->claim(*_claimed);
            }
        }
    });
    _tap->signal_released().connect([this](int presses, double x, double y) {
        // Given back before the tests below, so a drag or a second press also frees the pointer.
        releaseClaim();
        // Only a first press that ends within 8 pixels on each axis is a tap: from (100, 50) to
        // (107, 58) counts, to (109, 50) does not.
        if (presses != 1 || std::abs(x - _pressX) > 8 || std::abs(y - _pressY) > 8) return;
        if (const auto* hit = chordAtView(x, y)) _chordTapped.emit(*hit);
    });
    // A cancelled gesture may bring no release, and the pointer would stay claimed.
    _tap->signal_cancel().connect([this](GdkEventSequence*) { releaseClaim(); });
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    // Widths measured with the fonts of before no longer hold.
    if (auto settings = Gtk::Settings::get_default()) {
        _fontsConnection = settings->property_gtk_fontconfig_timestamp().signal_changed().connect(
            sigc::track_obj(
                [this] {
                    _measurer.fontsChanged();
                    _texts.clear();
                    // The width itself has not changed, so without this reset relayout() would
                    // keep the old measurements.
                    _laidOutWidth = -1;
                    relayout();
                },
                *this));
    }
}

// Clearing _claimed makes a repeated call do nothing, whether it comes from a release or a cancel.
void SheetCanvas::releaseClaim() {
    if (_claims && _claimed) _claims->releaseAfterEvent(*_claimed);
    _claimed.reset();
}

// The settings object and the annotation controller can live longer than the canvas, and the tick
// callback captures this.
SheetCanvas::~SheetCanvas() {
    _fontsConnection.disconnect();
    _annotationsConnection.disconnect();
    if (_cueTick) remove_tick_callback(_cueTick);
}

void SheetCanvas::setCueLine(std::optional<int> line) {
    if (line == _cueLine) return;
    _cueBefore = _cueLine;
    _cueLine = line;
    _cueProgress = 0;
    _cueStartUs = 0;
    if (!_cueTick) {
        _cueTick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            auto now = clock->get_frame_time();
            // The first frame after a change sets the start, so the fade begins at 0 however late
            // that frame comes. Frame times are in microseconds: 200000 is 200 ms.
            if (_cueStartUs == 0) _cueStartUs = now;
            _cueProgress = std::min(1.0, static_cast<double>(now - _cueStartUs) / 200000.0);
            queue_draw();
            if (_cueProgress < 1) return true;
            // Returning false removes the callback. The id must be cleared with it, so that the
            // next cue adds a new one and the destructor does not remove a dead id.
            _cueTick = 0;
            return false;
        });
    }
    queue_draw();
}

// The controller is not owned. paint() reads through the pointer, so it must stay alive until it
// is replaced or cleared with null.
void SheetCanvas::setAnnotations(AnnotationController* controller) {
    if (controller == _annotations) return;
    _annotationsConnection.disconnect();
    _annotations = controller;
    if (_annotations) {
        _annotationsConnection = _annotations->signalChanged().connect(sigc::track_obj([this] { queue_draw(); }, *this));
    }
    queue_draw();
}

void SheetCanvas::setPinnedBand(std::optional<Rect> band) {
    if (band == _pinnedBand) return;
    _pinnedBand = band;
    queue_draw();
}

void SheetCanvas::setPinnedTop(double top) {
    if (top == _pinnedTop) return;
    _pinnedTop = top;
    queue_draw();
}

// With the band at y 40, a top inset of 16 and a pinned top of 10, the band pins once the offset
// passes 46. At offset 100 the shift is 54, which puts the band at 40 + 16 + 54 - 100 = 10 in the
// view.
std::optional<double> SheetCanvas::pinnedBandShift() const {
    if (!_pinnedBand) return std::nullopt;
    double top = _pinnedBand->y + _insets.top - _pinnedTop;
    if (offset() <= top) return std::nullopt;
    return offset() - top;
}

const ChordHit* SheetCanvas::chordAtView(double x, double y) const {
    double sx = x - _insets.left;
    double sy = y + offset() - _insets.top;
    // The pinned band covers the lines scrolled under it, so it is asked first. With the band at y
    // 40 pinned at 10, a tap at view y 15 looks up sheet y 45.
    if (auto shift = pinnedBandShift(); shift && y >= _pinnedTop && y < _pinnedTop + _pinnedBand->height) {
        return _list.hitAt(sx, _pinnedBand->y + y - _pinnedTop);
    }
    return _list.hitAt(sx, sy);
}

void SheetCanvas::paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) {
    auto shift = pinnedBandShift();
    if (!shift) return;
    const auto& band = *_pinnedBand;
    const auto& bg = _palette[ColorRole::surface];
    // The view is painted from a whole device pixel: the band stands on that
    // too, so none of the lines behind it shows through its edge rows.
    const double painted = paintedOffset();
    // Works out to the painted offset minus the pinning threshold, so the band's rows match the
    // background rectangle filled below.
    const double bandShift = *shift + painted - offset();
    cr->save();
    cr->set_source_rgb(bg.r, bg.g, bg.b);
    cr->rectangle(clip.x, painted + _pinnedTop, clip.width, band.height);
    cr->fill();
    cr->translate(_insets.left, _insets.top + bandShift);
    // The clip keeps sheet content above and below the band from showing outside its height.
    cr->rectangle(band.x - _insets.left, band.y, clip.width, band.height);
    cr->clip();
    paintSheet(_list, cr->cobj(), _palette, band, &_texts);
    cr->restore();
}

double SheetCanvas::cueTint(int line) const {
    if (_cueLine == line) return _cueProgress;
    if (_cueBefore == line) return 1 - _cueProgress;
    return 0;
}

void SheetCanvas::setLines(std::shared_ptr<const std::vector<VisibleScoreLine>> lines) {
    // No equality test here: each call lays out again. While a _layout is set, relayout() uses it
    // instead of these lines.
    _lines = std::move(lines);
    _laidOutWidth = -1;
    relayout();
}

void SheetCanvas::setLayout(Layout layout) {
    _layout = std::move(layout);
    // The insets stay zero even if an empty layout later brings the lines back, until setInsets()
    // is called.
    _insets = SheetInsets{0, 0, 0, 0};
    invalidate();
}

void SheetCanvas::invalidate() {
    _laidOutWidth = -1;
    relayout();
}

// Leaves _list and the insets alone and uses the width as given, but shares the measurer, name
// cache and tab block cache with the shown sheet. The layout must not be empty, since calling an
// empty std::function throws.
DisplayList SheetCanvas::measure(const Layout& layout, double width, const SheetScope* scope) {
    LineContext ctx{_measurer, _names, scope ? *scope : _scope};
    ctx.tabBlocks = &_tabBlocks;
    return layout(width, ctx);
}

void SheetCanvas::setSettings(const ViewerSettings& settings) {
    if (settings == _settings) return;
    _settings = settings;
    _laidOutWidth = -1;
    relayout();
}

void SheetCanvas::setScope(const SheetScope& scope) {
    if (scope == _scope) return;
    _scope = scope;
    _laidOutWidth = -1;
    relayout();
}

void SheetCanvas::setPalette(const SheetPalette& palette) {
    if (palette == _palette) return;
    // Compared before _palette is overwritten. New colours need only a redraw; new families change
    // text widths, so the cached texts and the layout go too.
    bool fonts = palette.families != _palette.families;
    _palette = palette;
    if (fonts) {
        _measurer.setFamilies(palette.families);
        _texts.clear();
        _laidOutWidth = -1;
        relayout();
    }
    queue_draw();
}

void SheetCanvas::setInsets(SheetInsets insets) {
    _insets = insets;
    _laidOutWidth = -1;
    relayout();
}

void SheetCanvas::setColumns(int columns, double gap) {
    if (columns == _columns && gap == _gap) return;
    _columns = columns;
    _gap = gap;
    _laidOutWidth = -1;
    relayout();
}

// A viewport of 400 with side insets of 16 lays out at 368. The width is clamped to 0 or more, so
// the -1 set elsewhere never matches it and forces a new layout.
void SheetCanvas::relayout() {
    double width = std::max(0.0, viewportWidth() - _insets.left - _insets.right);
    if (width == _laidOutWidth) return;
    _laidOutWidth = width;
    if (_layout && width > 0) {
        LineContext ctx{_measurer, _names, _scope};
        ctx.annotationMarks = true;
        ctx.tabBlocks = &_tabBlocks;
        _list = _layout(width, ctx);
        if (_list.hasTabStaves()) _features.used(ViewerFeature::tab);
    } else if (!_lines || width <= 0) {
        _list = DisplayList{};
    } else {
        LineContext ctx{_measurer, _names, _scope};
        ctx.annotationMarks = true;
        ctx.tabBlocks = &_tabBlocks;
        _list = layoutSheet(SheetLayoutInput{_lines.get(), &_settings, _columns, _gap}, width, ctx);
        if (_list.hasTabStaves()) _features.used(ViewerFeature::tab);
    }
    setExtent(_list.height() + _insets.top + _insets.bottom);
    queue_draw();
    // Emitted last, so listeners find the new list and extent in place.
    _laidOut.emit();
}

void SheetCanvas::paint(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) {
    const auto& bg = _palette[ColorRole::surface];
    cr->set_source_rgb(bg.r, bg.g, bg.b);
    cr->rectangle(clip.x, clip.y, clip.width, clip.height);
    cr->fill();
    cr->save();
    cr->translate(_insets.left, _insets.top);
    // The cue tint lies under the line: primary container at 55 %.
    for (auto line : {_cueBefore, _cueLine}) {
        if (!line) continue;
        double tint = cueTint(*line);
        if (tint <= 0) continue;
        // A line may own several blocks, and each one is tinted. Halfway through the fade the
        // opacity is 0.55 * 0.5 = 0.275.
        for (const auto& b : _list.pageBlocks()) {
            if (b.lineIndex != line) continue;
            paintPrimitive(RectPrim{.rect = {0, b.top, std::max(0.0, _list.width() - _insets.left - _insets.right), b.height},
                                    .corners = Corners::all(6),
                                    .fill = Ink{ColorRole::primaryContainer, 0.55 * tint}},
                           cr->cobj(), _palette);
        }
    }
    // The context is already translated by the insets, so the clip must be moved back into sheet
    // coordinates.
    paintSheet(_list, cr->cobj(), _palette,
               Rect{clip.x - _insets.left, clip.y - _insets.top, clip.width, clip.height}, &_texts);
    paintCueStamps(cr);
    if (_annotations && _annotations->strokes()) {
        paintTextAnnotations(cr->cobj(), _list, *_annotations->strokes(),
                             Rect{clip.x - _insets.left, clip.y - _insets.top, clip.width, clip.height}, _texts,
                             _palette.families);
    }
    cr->restore();
}

void SheetCanvas::setCueStamps(std::map<int, std::string> stamps) {
    if (stamps == _cueStamps) return;
    _cueStamps = std::move(stamps);
    queue_draw();
}

// Must run inside paint()'s translated context: positions are in sheet coordinates. A stamp 30
// pixels wide on a 368 pixel sheet starts at 338.
void SheetCanvas::paintCueStamps(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (_cueStamps.empty()) return;
    const double right = std::max(0.0, viewportWidth() - _insets.left - _insets.right);
    const auto& ink = _palette[ColorRole::onSurfaceVariant];
    for (const auto& b : _list.pageBlocks()) {
        if (!b.lineIndex) continue;
        auto stamp = _cueStamps.find(*b.lineIndex);
        if (stamp == _cueStamps.end()) continue;
        auto layout = create_pango_layout(stamp->second);
        Pango::FontDescription font("Sans");
        // An absolute size is not scaled by the screen's font resolution.
        font.set_absolute_size(11 * PANGO_SCALE);
        font.set_weight(Pango::WEIGHT_SEMIBOLD);
        layout->set_font_description(font);
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        cr->set_source_rgb(ink.r, ink.g, ink.b);
        cr->move_to(right - w, b.top);
        layout->show_in_cairo_context(cr);
    }
}

}  // namespace bramet
