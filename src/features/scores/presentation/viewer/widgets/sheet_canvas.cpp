/*
 * Turns score lines into a scrollable drawing in two separate steps, layout and paint. Setters
 * that affect the layout mark it stale by setting the laid-out width to -1 and lay out again at
 * once; a viewport change does so only if the usable width differs. Layout leaves a display list
 * and the scroll extent, and painting draws from that list for the clip it is given.
 */
#include "features/scores/presentation/viewer/widgets/sheet_canvas.hpp"

#include <gtkmm/settings.h>

#include "features/scores/presentation/viewer/layout/sheet_layout.hpp"
#include "features/scores/presentation/viewer/paint/sheet_painter.hpp"

namespace bramet {

SheetCanvas::SheetCanvas(PangoTextMeasurer& measurer, ChordNameCache& names, DailyFeatureCounter& features)
    : Glib::ObjectBase("BrametSheetCanvas"), _measurer(measurer), _names(names), _features(features) {
    set_name("sheet_canvas");
    setDragToScroll(true);
    setPainter(sigc::mem_fun(*this, &SheetCanvas::paint));
    signalViewportChanged().connect(sigc::track_obj([this](double, double) { relayout(); }, *this));
    // Widths measured with the fonts of before no longer hold.
    if (auto settings = Gtk::Settings::get_default()) {
        _fontsConnection = settings->property_gtk_fontconfig_timestamp().signal_changed().connect(
            sigc::track_obj(
                [this] {
                    _measurer.fontsChanged();
                    // Cached texts were made with the old fonts, and an unchanged width alone
                    // would stop relayout. The -1 never matches, as the usable width is at least
                    // 0.
                    _texts.clear();
                    _laidOutWidth = -1;
                    relayout();
                },
                *this));
    }
}

SheetCanvas::~SheetCanvas() { _fontsConnection.disconnect(); }

void SheetCanvas::setLines(std::shared_ptr<const std::vector<VisibleScoreLine>> lines) {
    _lines = std::move(lines);
    _laidOutWidth = -1;
    relayout();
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
    // Compared before _palette is overwritten. New families change text widths and need a layout;
    // new colours need only a redraw.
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

// A viewport of 400 with insets of 16 on both sides gives a width of 368; a change in height alone
// stops at the comparison. With no lines or no width the list is emptied, so that nothing old is
// painted.
void SheetCanvas::relayout() {
    double width = std::max(0.0, viewportWidth() - _insets.left - _insets.right);
    if (width == _laidOutWidth) return;
    _laidOutWidth = width;
    if (!_lines || width <= 0) {
        _list = DisplayList{};
    } else {
        LineContext ctx{_measurer, _names, _scope};
        _list = layoutSheet(SheetLayoutInput{_lines.get(), &_settings, _columns, _gap}, width, ctx);
        if (_list.hasTabStaves()) _features.used(ViewerFeature::tab);
    }
    setExtent(_list.height() + _insets.top + _insets.bottom);
    queue_draw();
}

void SheetCanvas::paint(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) {
    const auto& bg = _palette[ColorRole::surface];
    cr->set_source_rgb(bg.r, bg.g, bg.b);
    cr->rectangle(clip.x, clip.y, clip.width, clip.height);
    cr->fill();
    cr->save();
    // The insets shift the origin, so the clip is moved back by the same amount: a clip at y 100
    // with a top inset of 16 starts at 84 in the sheet.
    cr->translate(_insets.left, _insets.top);
    paintSheet(_list, cr->cobj(), _palette,
               Rect{clip.x - _insets.left, clip.y - _insets.top, clip.width, clip.height}, &_texts);
    cr->restore();
}

}  // namespace bramet
