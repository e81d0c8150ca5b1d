#include "features/viewer/presentation/versions/tab_indicator.hpp"

namespace bramet {

IndicatorSpan indicatorFor(const TabRect& tab) { return {tab.x + 12, tab.width - 24}; }

bool TabIndicatorMotion::measured(const TabRect& tab) {
    if (_placed == tab) return false;
    const std::optional<IndicatorSpan> now = current();
    _placed = tab;
    _to = indicatorFor(tab);
    if (!_animate || !now) {
        _from = _to;
        _t = 1;
        return false;
    }
    // From wherever the bar stands now, also in the middle of a slide.
    _from = *now;
    _t = 0;
    return true;
}

std::optional<IndicatorSpan> TabIndicatorMotion::current() const {
    if (!_placed) return std::nullopt;
    return IndicatorSpan{_from.x + (_to.x - _from.x) * _t, _from.width + (_to.width - _from.width) * _t};
}

}  // namespace bramet
