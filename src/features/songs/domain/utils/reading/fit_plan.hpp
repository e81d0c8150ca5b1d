#pragma once

// Chooses the layout (one or two columns, normal or tight spacing) and the
// largest font size at which a whole song fits the available height. The
// song keeps its preferred size in one column if it can, else in two, else
// with tight spacing; only then does the font shrink. The caller measures:
// the plan does no layout itself. Not shared between threads.

#include <functional>
#include <ostream>
#include <vector>

namespace bramet {

struct FitLayout {
    int columns = 1;
    bool tight = false;

    bool operator==(const FitLayout&) const = default;
};

struct FitOutcome {
    bool overflows = false;
    int size = 0;

    bool operator==(const FitOutcome&) const = default;
};

struct FitResult {
    FitLayout layout;
    bool overflows = false;
    int size = 0;

    bool operator==(const FitResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FitResult& value);

// The height of the song laid out in a layout at a size.
using FitMeasure = std::function<double(const FitLayout& layout, int size)>;

class FitPlan {
public:
    // Sizes are integers in the caller's unit (the viewer uses half points);
    // a minimum above the preferred size is lowered to it.
    FitPlan(bool twoColumnsAllowed, int preferredSize, int minimumSize);

    FitResult run(const FitMeasure& measure, double availableHeight) const;

    int preferredSize() const { return _preferred; }
    int minimumSize() const { return _minimum; }
    // (1, normal), (2, normal), (1, tight), (2, tight); two-column ones only
    // when allowed.
    const std::vector<FitLayout>& candidates() const { return _candidates; }

private:
    int _preferred;
    int _minimum;
    std::vector<FitLayout> _candidates;
};

}  // namespace bramet
