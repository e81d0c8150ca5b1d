#pragma once

// The ChordPro sheet on screen: lays the visible lines out for the canvas
// width (again only when the lines, settings, scope or width change) and
// paints the part in view. Scrolling, drags and glides come from the
// ScrollCanvas it sits on. Main thread only.

#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <vector>

#include <gtkmm/gesturemultipress.h>
#include <sigc++/connection.h>

#include "core/presentation/widgets/claims_tap.hpp"
#include "core/presentation/widgets/scroll_canvas.hpp"
#include "features/songs/domain/models/visible_score_line.hpp"
#include "features/viewer/presentation/layout/chord_names.hpp"
#include "features/viewer/presentation/layout/display_list.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"
#include "features/viewer/presentation/layout/sheet_scope.hpp"
#include "features/viewer/presentation/layout/tab_block_cache.hpp"
#include "features/viewer/presentation/paint/pango_text_measurer.hpp"
#include "features/viewer/presentation/paint/sheet_palette.hpp"
#include "features/viewer/presentation/paint/sheet_text_cache.hpp"
#include "features/viewer/presentation/providers/daily_feature_counter.hpp"
#include "features/viewer/presentation/providers/viewer_settings.hpp"

namespace bramet {

class AnnotationController;

struct SheetInsets {
    double left = 16, top = 16, right = 16, bottom = 16;
};

class SheetCanvas : public ScrollCanvas {
public:
    // Lays the whole sheet out for the canvas width, paddings included.
    using Layout = std::function<DisplayList(double width, LineContext& ctx)>;

    SheetCanvas(PangoTextMeasurer& measurer, ChordNameCache& names, DailyFeatureCounter& features);
    ~SheetCanvas() override;

    void setLines(std::shared_ptr<const std::vector<VisibleScoreLine>> lines);
    // Instead of lines: a layout of the whole sheet (the insets are then its own).
    void setLayout(Layout layout);
    // Lays out again at the next need (an input of the layout changed).
    void invalidate();
    // The layout a measurer gives at a width, without showing it (fit probes).
    DisplayList measure(const Layout& layout, double width, const SheetScope* scope = nullptr);
    const SheetScope& scope() const { return _scope; }
    // Every new layout.
    sigc::signal<void()>& signalLaidOut() { return _laidOut; }
    void setSettings(const ViewerSettings& settings);
    void setScope(const SheetScope& scope);
    void setPalette(const SheetPalette& palette);
    void setInsets(SheetInsets insets);
    // Two columns when the sheet has more than three lines.
    void setColumns(int columns, double gap);

    // The line of the current cue (a document index) is tinted; a change
    // fades the old line out and the new one in over 200 ms.
    void setCueLine(std::optional<int> line);
    std::optional<int> cueLine() const { return _cueLine; }
    // Recorded times shown at the top right of their lines (document index
    // -> "m:ss"); empty: none.
    void setCueStamps(std::map<int, std::string> stamps);
    const std::map<int, std::string>& cueStamps() const { return _cueStamps; }
    // How strong the tint of a line is now, 0 to 1 (tests).
    double cueTint(int line) const;

    // A band of the sheet (the chord strip) that stays at the top of the
    // view once scrolled past; none: nothing pinned.
    void setPinnedBand(std::optional<Rect> band);
    const std::optional<Rect>& pinnedBand() const { return _pinnedBand; }
    // How far below the view's top the band stays once scrolled past: the
    // room of the host's floating bars while they show, 0 otherwise.
    void setPinnedTop(double top);
    double pinnedTop() const { return _pinnedTop; }
    // Where the pinned band shows now (sheet coordinates), if it is pinned out of place.
    std::optional<double> pinnedBandShift() const;
    // The chord under a point of the view (a tap), pinned band first.
    const ChordHit* chordAtView(double x, double y) const;
    // A tap on a chord label or tile.
    sigc::signal<void(ChordHit)>& signalChordTapped() { return _chordTapped; }
    // The app's claimed pointers: a press on a chord that takes taps claims
    // its pointer, so the screen's own taps around the sheet skip it.
    void setTapClaims(TapClaims* claims) { _claims = claims; }

    // The current layout, in sheet coordinates (insets not included).
    const DisplayList& displayList() const { return _list; }
    const SheetInsets& insets() const { return _insets; }
    // The texts as painted, for finding characters on the sheet.
    SheetTextCache& textCache() { return _texts; }
    const FontFamilies& families() const { return _palette.families; }

    // Ink over the song lines: the controller's strokes, painted after the
    // sheet and again whenever the controller changes. Null: none.
    void setAnnotations(AnnotationController* controller);

private:
    void releaseClaim();
    void paintCueStamps(const Cairo::RefPtr<Cairo::Context>& cr);
    void relayout();
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip);
    void paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) override;

    PangoTextMeasurer& _measurer;
    ChordNameCache& _names;
    DailyFeatureCounter& _features;
    std::shared_ptr<const std::vector<VisibleScoreLine>> _lines;
    Layout _layout;
    sigc::signal<void()> _laidOut;
    ViewerSettings _settings;
    SheetScope _scope;
    SheetPalette _palette = SheetPalette::light();
    SheetInsets _insets;
    int _columns = 1;
    double _gap = 24;
    double _laidOutWidth = -1;
    DisplayList _list;
    SheetTextCache _texts;
    TabBlockCache _tabBlocks;
    sigc::connection _fontsConnection;
    AnnotationController* _annotations = nullptr;
    sigc::connection _annotationsConnection;
    std::optional<Rect> _pinnedBand;
    double _pinnedTop = 0;
    sigc::signal<void(ChordHit)> _chordTapped;
    Glib::RefPtr<Gtk::GestureMultiPress> _tap;
    double _pressX = 0, _pressY = 0;
    TapClaims* _claims = nullptr;
    std::optional<TapClaims::PointerId> _claimed;
    std::optional<int> _cueLine;
    std::map<int, std::string> _cueStamps;
    std::optional<int> _cueBefore;
    double _cueProgress = 1;  // of the fade, 0 to 1
    std::int64_t _cueStartUs = 0;
    guint _cueTick = 0;
};

}  // namespace bramet
