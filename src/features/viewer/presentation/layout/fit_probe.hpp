#pragma once

// Fit to screen, the parts without widgets: the key a fit result is
// remembered under, the cache of results shared by every viewer of the run
// (64 keys, oldest out first), and the probe that runs a fit plan against
// measured sheets once per plan and size and reports after the frame.
// Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "features/songs/domain/utils/reading/fit_plan.hpp"
#include "features/viewer/presentation/layout/chordpro_sheet_layout.hpp"
#include "features/viewer/presentation/providers/viewer_settings.hpp"

namespace bramet {

// Everything a fit result depends on, compared field by field.
struct FitKey {
    std::string uuid;
    std::string text;
    double width = 0;
    double height = 0;
    // The room the sheet leaves around the song (the host's bars): the same
    // view fits a song smaller under bars than without them.
    SheetPadding padding;
    std::optional<int> transposeDelta;
    std::optional<int> capoOverride;
    bool stageNote = false;
    ViewerSettings settings;  // fitted size, speed and tempo cleared
    int minimumFontSize = 10;
    bool chordLabelFill = true;
    bool operator==(const FitKey&) const = default;

    // The settings as the key holds them.
    static ViewerSettings keyed(const ViewerSettings& settings);
};

class FitResultCache {
public:
    static constexpr std::size_t kLimit = 64;
    std::optional<FitResult> find(const FitKey& key) const;
    // A new key goes last; the first inserted goes when the cache is full.
    void store(const FitKey& key, const FitResult& result);
    std::size_t size() const { return _entries.size(); }
    void clear() { _entries.clear(); }

    // The one cache of the run.
    static FitResultCache& shared();

private:
    std::deque<std::pair<FitKey, FitResult>> _entries;
};

// The smallest font size fit may choose: 10, 2 more with the OpenDyslexic
// font, 2 more at high contrast.
int minimumFitFontSize(bool openDyslexic, bool highContrast);

class FitProbe {
public:
    // The height of the sheet measured in a layout at a size (half points);
    // none when there is no sheet to measure.
    using Measure = std::function<std::optional<double>(const FitLayout& layout, int size)>;
    using Report = std::function<void(FitResult)>;
    // Runs a task after the current frame has been painted.
    using AfterFrame = std::function<void(std::function<void()>)>;

    explicit FitProbe(AfterFrame afterFrame);
    ~FitProbe();

    // Runs `plan` at the given size unless this very plan already ran at
    // this size; the result goes to `report` after the frame. Answers
    // whether a search ran.
    bool layout(const std::shared_ptr<const FitPlan>& plan, double width, double height, const Measure& measure,
                Report report);

private:
    AfterFrame _afterFrame;
    std::shared_ptr<const FitPlan> _lastPlan;
    std::optional<std::pair<double, double>> _lastSize;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
