// Taps on the reading surface as presses and releases arrive, on fake timers.

#include "features/viewer/presentation/interactive/tap_detector.hpp"

#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>

#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

using std::chrono::milliseconds;

// Feeds scripted presses, releases, waits and long presses to a TapDetector and compares the kinds
// of tap it reports with an expected list. Each table row is a list of steps, replayed in order
// against a new detector on fake timers, so time passes only in a wait step. The callback collects
// the reports, which makes their order and number part of the check.
struct Step {
    enum Kind { press, release, wait, hold } kind;
    double x = 0;
    // Place of this press in a run of clicks, 2 for the second of a double; only press steps read
    // it.
    int count = 1;
    unsigned button = 1;
    // Read by wait steps alone; a hold reports the long press directly and moves no time.
    int ms = 0;
};

TEST(TapDetector, TellsSingleDoubleLongAndSecondaryApart) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const struct {
        const char* name;
        bool doubleEnabled;
        std::vector<Step> steps;
        std::vector<TapKind> expected;
    } cases[] = {
        {"single after the double-tap window", true,
         {{Step::press}, {Step::release}, {Step::wait, 0, 1, 1, 249}}, {}},
        {"single reported at 250 ms", true,
         {{Step::press}, {Step::release}, {Step::wait, 0, 1, 1, 250}}, {TapKind::single}},
        {"double tap", true,
         {{Step::press}, {Step::release}, {Step::wait, 0, 1, 1, 100}, {Step::press, 0, 2}, {Step::release},
          {Step::wait, 0, 1, 1, 500}},
         {TapKind::doubleTap}},
        {"without double taps a single comes at once", false, {{Step::press}, {Step::release}}, {TapKind::single}},
        {"a second press without double taps is another single", false,
         {{Step::press}, {Step::release}, {Step::press, 0, 2}, {Step::release}}, {TapKind::single, TapKind::single}},
        {"a drag is no tap", true, {{Step::press}, {Step::release, 40}, {Step::wait, 0, 1, 1, 500}}, {}},
        {"right click", true, {{Step::press, 0, 1, 3}, {Step::release, 0, 1, 3}}, {TapKind::secondary}},
        {"long press and its release", true, {{Step::press}, {Step::hold}, {Step::release}, {Step::wait, 0, 1, 1, 500}},
         {TapKind::longPress}},
    };
    for (const auto& c : cases) {
        // New timers and a new detector for each case, so no pending single leaks into the next
        // one.
        test::FakeTimerSource timers;
        Gtk::DrawingArea area;
        std::vector<TapKind> got;
        TapDetector taps(area, timers, [&](TapKind kind) { got.push_back(kind); });
        taps.setDoubleTapEnabled(c.doubleEnabled);
        for (const auto& s : c.steps) {
            switch (s.kind) {
                case Step::press: taps.pressed(s.count, s.x, 0, s.button); break;
                case Step::release: taps.released(s.x, 0, s.button); break;
                case Step::wait: timers.advance(milliseconds(s.ms)); break;
                case Step::hold: taps.longPressed(); break;
            }
        }
        // Compared only after the last step, so a single still pending at 249 ms counts as no
        // report.
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace bramet
