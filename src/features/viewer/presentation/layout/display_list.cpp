/*
 * Moves drawing primitives, and builds, merges and searches the display list of a laid-out sheet.
 * A layout fills a list through the add methods or append, then calls finish, which sorts the
 * entries by top and records the tallest one. The clip search in entriesBetween rests on both, so
 * entries added later need another finish before the next search. The region and hit lookups scan
 * in insertion order and return pointers into the list's own vectors, which further adding can
 * invalidate.
 */
#include "features/viewer/presentation/layout/display_list.hpp"

#include <algorithm>
#include <type_traits>

#include "core/utils/record_ops.hpp"

namespace bramet {

void translate(Primitive& p, double dx, double dy) {
    std::visit(
        [dx, dy](auto& prim) {
            using T = std::decay_t<decltype(prim)>;
            if constexpr (std::is_same_v<T, RectPrim>) {
                prim.rect.x += dx;
                prim.rect.y += dy;
            } else if constexpr (std::is_same_v<T, LinePrim>) {
                prim.x1 += dx;
                prim.x2 += dx;
                prim.y1 += dy;
                prim.y2 += dy;
            } else if constexpr (std::is_same_v<T, CirclePrim>) {
                prim.cx += dx;
                prim.cy += dy;
            } else if constexpr (std::is_same_v<T, PathPrim>) {
                for (auto& [x, y] : prim.points) {
                    x += dx;
                    y += dy;
                }
                // The control point is a coordinate like the others; left behind, it would change
                // the shape of the curve.
                if (prim.control) {
                    prim.control->first += dx;
                    prim.control->second += dy;
                }
            } else {
                prim.x += dx;
                prim.y += dy;
            }
        },
        p);
}

Primitive translated(const Primitive& p, double dx, double dy) {
    Primitive out = p;
    translate(out, dx, dy);
    return out;
}

void DisplayList::add(DisplayEntry entry) { _entries.push_back(std::move(entry)); }

void DisplayList::finish() {
    // The stable sort keeps entries with the same top in the order they were added.
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const DisplayEntry& a, const DisplayEntry& b) { return a.bounds.y < b.bounds.y; });
    _maxEntryHeight = 0;
    for (const auto& e : _entries) _maxEntryHeight = std::max(_maxEntryHeight, e.bounds.height);
    std::stable_sort(_pageBlocks.begin(), _pageBlocks.end(),
                     [](const PageBlock& a, const PageBlock& b) { return a.top < b.top; });
}

std::optional<double> DisplayList::lineTop(int lineIndex) const {
    // After finish the blocks run by top, so an index shared by several blocks gives the topmost
    // one. Blocks without an index never match.
    for (const auto& b : _pageBlocks) {
        if (b.lineIndex == lineIndex) return b.top;
    }
    return std::nullopt;
}

std::pair<std::size_t, std::size_t> DisplayList::entriesBetween(double top, double bottom) const {
    // Sorted by top: an entry starting above `top - tallest` cannot reach `top`.
    auto byTop = [](const DisplayEntry& e, double y) { return e.bounds.y < y; };
    // With a tallest entry of 50 and a top of 200, the search starts at the first entry whose y is
    // 150 or more.
    auto first = std::lower_bound(_entries.begin(), _entries.end(), top - _maxEntryHeight, byTop);
    auto last = std::lower_bound(first, _entries.end(), bottom, byTop);
    // Entries at the front that end above the clip are left out.
    while (first != last && first->bounds.bottom() <= top) ++first;
    return {static_cast<std::size_t>(first - _entries.begin()), static_cast<std::size_t>(last - _entries.begin())};
}

void DisplayList::append(const DisplayList& other, double dx, double dy) {
    for (const auto& e : other._entries) {
        DisplayEntry moved{{e.bounds.x + dx, e.bounds.y + dy, e.bounds.width, e.bounds.height}, {}};
        moved.items.reserve(e.items.size());
        for (const auto& p : e.items) moved.items.push_back(translated(p, dx, dy));
        _entries.push_back(std::move(moved));
    }
    for (auto h : other._hits) {
        h.rect.x += dx;
        h.rect.y += dy;
        _hits.push_back(std::move(h));
    }
    for (auto b : other._pageBlocks) {
        b.top += dy;
        _pageBlocks.push_back(b);
    }
    for (auto s : other._slots) {
        s.rect.x += dx;
        s.rect.y += dy;
        _slots.push_back(s);
    }
    for (auto r : other._regions) {
        r.rect.x += dx;
        r.rect.y += dy;
        _regions.push_back(std::move(r));
    }
    // Markers refer to their runs by index, so behind 5 existing runs a firstRun of 2 becomes 7.
    // The count has to be taken before the insert. The runs are copied unmoved because their
    // positions are relative to their line.
    const std::size_t runsBefore = _textRuns.size();
    _textRuns.insert(_textRuns.end(), other._textRuns.begin(), other._textRuns.end());
    for (auto m : other._lineMarkers) {
        m.rect.x += dx;
        m.rect.y += dy;
        m.firstRun += runsBefore;
        _lineMarkers.push_back(m);
    }
    _tabStaves = _tabStaves || other._tabStaves;
}

const SheetRegion* DisplayList::region(const std::string& name) const {
    for (const auto& r : _regions) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

const ChordHit* DisplayList::hitAt(double x, double y) const {
    for (const auto& h : _hits) {
        // Right and bottom edges are exclusive, so a point on the edge between two touching labels
        // belongs to one of them. Where labels overlap, the first added wins.
        if (x >= h.rect.x && x < h.rect.right() && y >= h.rect.y && y < h.rect.bottom()) return &h;
    }
    return nullptr;
}

}  // namespace bramet
