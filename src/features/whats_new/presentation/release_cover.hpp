#pragma once

// The cover at the top of a major release's notes: coloured shapes gliding
// in from the edges, confetti flying out of the middle and then breathing,
// with the version and its date. Decoration only: it takes no input and
// reads as one header. With animations off it shows the last frame at once;
// in the ink style only the handle and the texts. Main thread only.

#include <optional>
#include <string>

#include <gtkmm/drawingarea.h>

#include "core/layout/animator.hpp"

namespace bramet {

struct ThemeData;

class ReleaseCover : public Gtk::DrawingArea {
public:
    static constexpr int kHeight = 280;

    ReleaseCover(std::string version, std::optional<std::string> date, std::string label, const ThemeData* theme);

    double entrance() const { return _entrance; }
    double pulse() const { return _pulse; }
    bool breathing() const { return _pulseAnimator.running(); }
    // The frame at these animation values (tests and screenshots).
    void showFrame(double entrance, double pulse);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;

private:
    void startPulse();

    std::string _version;
    std::optional<std::string> _date;
    const ThemeData* _theme;
    Animator _entranceAnimator;
    Animator _pulseAnimator;
    double _entrance = 0;
    double _pulse = 0;
    bool _started = false;
};

}  // namespace bramet
