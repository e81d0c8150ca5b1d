/*
 * Tries three column ratios, lets bestSplit() choose where the blocks divide for each, and returns
 * the widths, split and taller column's height of the ratio kept. Block heights are measured
 * through heightAt and remembered per width for one call.
 */
#include "features/viewer/presentation/layout/two_column_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "features/songs/domain/utils/reading/score_blocks.hpp"

namespace bramet {

namespace {

double tenth(double v) { return std::round(v * 10) / 10; }  // halves away from zero

}  // namespace

TwoColumnPlacement placeTwoColumns(int count, double width, double gap,
                                   const std::function<double(int, double)>& heightAt) {
    double available = std::max(0.0, width - gap);
    // The map's nodes stay put on insert, so the references heightsAt() hands out remain valid
    // while other widths are added.
    std::map<double, std::vector<double>> heights;  // per width, for this pass
    auto heightsAt = [&](double w) -> const std::vector<double>& {
        auto it = heights.find(w);
        if (it != heights.end()) return it->second;
        std::vector<double> hs;
        hs.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) hs.push_back(heightAt(i, w));
        return heights.emplace(w, std::move(hs)).first->second;
    };
    int split = count;
    double cost = std::numeric_limits<double>::infinity();
    double left = available / 2;
    for (double ratio : {0.5, 0.45, 0.55}) {
        // Rounding makes mirrored ratios share cache entries: 400 available gives 180/220 and
        // 220/180, so three widths serve all three tries.
        double l = tenth(ratio * available);
        double r = tenth(available - l);
        auto result = bestSplit(heightsAt(l), heightsAt(r));
        // With 300 kept so far, 299.6 is refused and 299.4 is taken.
        if (result.height < cost - 0.5) {
            cost = result.height;
            split = result.index;
            left = l;
        }
    }
    double right = tenth(available - left);
    double leftHeight = 0, rightHeight = 0;
    const auto& lh = heightsAt(left);
    const auto& rh = heightsAt(right);
    for (int i = 0; i < count; ++i) {
        if (i < split) leftHeight += lh[static_cast<std::size_t>(i)];
        else rightHeight += rh[static_cast<std::size_t>(i)];
    }
    return {left, right, split, std::max(leftHeight, rightHeight)};
}

}  // namespace bramet
