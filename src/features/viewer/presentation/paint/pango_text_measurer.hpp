#pragma once

// Measures sheet texts with Pango, remembering widths for the run (see
// WidthCache). The owner empties the cache when the installed fonts change.
// Main thread only.

#include <pango/pango.h>

#include <map>

#include "features/viewer/presentation/layout/text_measurer.hpp"
#include "features/viewer/presentation/layout/width_cache.hpp"
#include "features/viewer/presentation/paint/pango_text.hpp"

namespace bramet {

class PangoTextMeasurer : public TextMeasurer {
public:
    explicit PangoTextMeasurer(FontFamilies families = {});
    ~PangoTextMeasurer() override;
    PangoTextMeasurer(const PangoTextMeasurer&) = delete;
    PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

    double width(std::string_view text, const SheetTextStyle& style) override;
    FontExtents extents(const SheetTextStyle& style) override;

    // Widths measured with other fonts no longer hold.
    void fontsChanged();
    void setFamilies(FontFamilies families);
    const FontFamilies& families() const { return _families; }
    std::size_t cachedWidths() const { return _widths.size(); }

private:
    FontFamilies _families;
    PangoContext* _context = nullptr;
    PangoLayout* _layout = nullptr;  // reused for every measurement
    WidthCache _widths;
    std::map<std::tuple<double, int, bool, int>, FontExtents> _extents;
};

}  // namespace bramet
