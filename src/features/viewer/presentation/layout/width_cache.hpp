#pragma once

// Measured text widths remembered for the run, keyed by text and style.
// Emptied whole past its limit and whenever the installed fonts change.
// Main thread only.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "features/viewer/presentation/layout/text_measurer.hpp"

namespace bramet {

class WidthCache {
public:
    static constexpr std::size_t limit = 8000;

    template <typename Measure>
    double get(std::string_view text, const SheetTextStyle& style, Measure&& measure) {
        Key key{std::string(text), style};
        if (auto it = _widths.find(key); it != _widths.end()) return it->second;
        if (_widths.size() > limit) _widths.clear();
        double w = measure(text, style);
        _widths.emplace(std::move(key), w);
        return w;
    }
    void clear() { _widths.clear(); }
    std::size_t size() const { return _widths.size(); }

private:
    struct Key {
        std::string text;
        SheetTextStyle style;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::string>{}(k.text) ^ (k.style.hash() * 31);
        }
    };
    std::unordered_map<Key, double, KeyHash> _widths;
};

}  // namespace bramet
