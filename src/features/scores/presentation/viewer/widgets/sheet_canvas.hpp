#pragma once

// The ChordPro sheet on screen: lays the visible lines out for the canvas
// width (again only when the lines, settings, scope or width change) and
// paints the part in view. Scrolling, drags and glides come from the
// ScrollCanvas it sits on. Main thread only.

#include <memory>
#include <vector>

#include <sigc++/connection.h>

#include "core/presentation/widgets/scroll_canvas.hpp"
#include "features/scores/domain/models/visible_score_line.hpp"
#include "features/scores/presentation/viewer/layout/chord_names.hpp"
#include "features/scores/presentation/viewer/layout/display_list.hpp"
#include "features/scores/presentation/viewer/layout/sheet_scope.hpp"
#include "features/scores/presentation/viewer/paint/pango_text_measurer.hpp"
#include "features/scores/presentation/viewer/paint/sheet_palette.hpp"
#include "features/scores/presentation/viewer/paint/sheet_text_cache.hpp"
#include "features/scores/presentation/viewer/providers/daily_feature_counter.hpp"
#include "features/scores/presentation/viewer/providers/viewer_settings.hpp"

namespace bramet {

struct SheetInsets {
    double left = 16, top = 16, right = 16, bottom = 16;
};

class SheetCanvas : public ScrollCanvas {
public:
    SheetCanvas(PangoTextMeasurer& measurer, ChordNameCache& names, DailyFeatureCounter& features);
    ~SheetCanvas() override;

    void setLines(std::shared_ptr<const std::vector<VisibleScoreLine>> lines);
    void setSettings(const ViewerSettings& settings);
    void setScope(const SheetScope& scope);
    void setPalette(const SheetPalette& palette);
    void setInsets(SheetInsets insets);
    // Two columns when the sheet has more than three lines.
    void setColumns(int columns, double gap);

    // The current layout, in sheet coordinates (insets not included).
    const DisplayList& displayList() const { return _list; }
    const SheetInsets& insets() const { return _insets; }

private:
    void relayout();
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip);

    PangoTextMeasurer& _measurer;
    ChordNameCache& _names;
    DailyFeatureCounter& _features;
    std::shared_ptr<const std::vector<VisibleScoreLine>> _lines;
    ViewerSettings _settings;
    SheetScope _scope;
    SheetPalette _palette = SheetPalette::light();
    SheetInsets _insets;
    int _columns = 1;
    double _gap = 24;
    double _laidOutWidth = -1;
    DisplayList _list;
    SheetTextCache _texts;
    sigc::connection _fontsConnection;
};

}  // namespace bramet
