#pragma once

// Shaped sheet texts kept between paints: scrolling repaints the same texts
// over and over, and shaping costs far more than drawing. Emptied whole past
// its limit or when the fonts change. Main thread only.

#include <pango/pango.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "features/viewer/presentation/layout/text_measurer.hpp"

namespace bramet {

class SheetTextCache {
public:
    static constexpr std::size_t limit = 4000;

    SheetTextCache();
    ~SheetTextCache();
    SheetTextCache(const SheetTextCache&) = delete;
    SheetTextCache& operator=(const SheetTextCache&) = delete;

    // The text shaped in the style; owned by the cache.
    PangoLayout* layout(std::string_view text, const SheetTextStyle& style, const FontFamilies& families);
    void clear();

private:
    struct Key {
        std::string text;
        SheetTextStyle style;
        FontFamilies families;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    PangoContext* _context = nullptr;
    std::unordered_map<Key, PangoLayout*, KeyHash> _layouts;
};

}  // namespace bramet
