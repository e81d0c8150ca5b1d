#pragma once

// What the tempo sheet holds while open: the field's text and the tempo it
// reads as, the steps, halving and doubling, the tap pad's series, and the
// beat preview pulsing the tempo (accent on each bar's first beat) against a
// monotonic stopwatch. It stores nothing: Apply hands back a number (0 for
// an emptied field). Plain C++ on injected time and timers; main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/timer_source.hpp"
#include "features/songs/domain/utils/reading/tempo_math.hpp"

namespace bramet {

class BpmInputState {
public:
    struct Deps {
        TimerSource& timers;
        std::function<TempoTime()> now;                // monotonic
        std::function<void(bool accent)> pulse = [](bool) {};  // the haptic beat
        std::function<void()> featureUsed = [] {};
        std::function<void()> onChanged = [] {};       // redraw
    };

    BpmInputState(Deps deps, std::optional<int> given, std::optional<std::string> timeSignature);
    ~BpmInputState();
    BpmInputState(const BpmInputState&) = delete;
    BpmInputState& operator=(const BpmInputState&) = delete;

    const std::string& text() const { return _text; }
    std::optional<int> tempo() const { return _tempo; }
    // The field changed (typing): digits only, at most three.
    void setText(const std::string& text);

    void minus();
    void plus();
    void halve();
    void doubleTempo();
    void remove();
    void tap();

    bool stepsEnabled() const { return _tempo.has_value(); }
    bool removeEnabled() const;
    bool applyEnabled() const;
    // What Apply hands back: 0 for an empty field, else the tempo.
    std::optional<int> applyResult() const;

    // Starts the beat preview for the given tempo (after the sheet's first frame).
    void startPreview();
    // The sheet closed: nothing runs any more.
    void close();

    bool dotLit() const { return _dotLit; }
    bool padLit() const { return _padLit; }
    int beats() const { return _beats; }
    int lightTaps() const { return _lightTaps; }
    bool previewRunning() const { return _tick != nullptr; }

private:
    void write(int bpm);
    void onTextChanged();
    void tick();

    Deps _deps;
    std::string _text;
    std::optional<int> _tempo;
    std::vector<double> _bar;
    SheetTapTempo _taps;
    BeatSchedule _schedule;
    TempoTime _started{0};
    int _beats = 0;
    int _lightTaps = 0;
    bool _dotLit = false;
    bool _padLit = false;
    bool _closed = false;
    std::unique_ptr<TimerHandle> _tick;
    std::unique_ptr<TimerHandle> _dotTimer;
    std::unique_ptr<TimerHandle> _padTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
