/*
 * Tries the candidate layouts in order of preference and runs one FontFitSearch for each, feeding
 * it the heights the caller measures. The first layout that holds the preferred size ends the run.
 * Otherwise the outcomes of the tight layouts are compared to choose between one and two columns.
 */
#include "features/songs/domain/utils/reading/fit_plan.hpp"

#include <algorithm>
#include <optional>

#include "features/songs/domain/utils/reading/font_fit_search.hpp"

namespace bramet {

namespace {

// Layout heights are real numbers: a song half a unit too tall still fits.
constexpr double kFitTolerance = 0.5;
// Two tight columns beat one only for a clearly larger font.
constexpr int kTwoColumnGain = 4;

}  // namespace

std::ostream& operator<<(std::ostream& out, const FitResult& value) {
    return out << "FitResult(columns: " << value.layout.columns << ", tight: " << value.layout.tight
               << ", overflows: " << value.overflows << ", size: " << value.size << ")";
}

FitPlan::FitPlan(bool twoColumnsAllowed, int preferredSize, int minimumSize)
    : _preferred(preferredSize), _minimum(std::min(minimumSize, preferredSize)) {
    // The push order is the order of preference that run follows.
    _candidates.push_back({1, false});
    if (twoColumnsAllowed) _candidates.push_back({2, false});
    _candidates.push_back({1, true});
    if (twoColumnsAllowed) _candidates.push_back({2, true});
}

FitResult FitPlan::run(const FitMeasure& measure, double availableHeight) const {
    std::optional<FitOutcome> oneTight;
    std::optional<FitOutcome> twoTight;
    for (const FitLayout& layout : _candidates) {
        // Normal layouts get a range of one size, so they cost a single measurement; tight ones
        // may shrink down to the minimum.
        FontFitSearch search(layout.tight ? _minimum : _preferred, _preferred, _preferred);
        while (!search.isOver()) {
            const double height = measure(layout, search.probe());
            search.record(height <= availableHeight + kFitTolerance, height, availableHeight);
        }
        // When nothing fitted, fitting() is still min - 1, while result() gives the minimum size
        // to show anyway.
        const FitOutcome outcome{search.fitting() < search.min(), search.result()};
        if (!outcome.overflows && outcome.size == _preferred) return {layout, false, outcome.size};
        if (layout.tight) (layout.columns == 1 ? oneTight : twoTight) = outcome;
    }

    const FitLayout one{1, true};
    const FitLayout two{2, true};
    // The one-column tight layout is a candidate in every plan, so its outcome is set here; the
    // two-column one is missing when two columns are not allowed.
    if (!twoTight) return {one, oneTight->overflows, oneTight->size};
    if (oneTight->overflows != twoTight->overflows) {
        return oneTight->overflows ? FitResult{two, false, twoTight->size} : FitResult{one, false, oneTight->size};
    }
    // Neither fits even at the minimum size, so two columns are taken.
    if (oneTight->overflows) return {two, true, twoTight->size};
    // Against 20 in one column, two columns win at 24 but not at 23.
    if (twoTight->size >= oneTight->size + kTwoColumnGain) return {two, false, twoTight->size};
    return {one, false, oneTight->size};
}

}  // namespace bramet
