#include "core/presentation/widgets/progress_ring.hpp"

#include <gdkmm/frameclock.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bramet {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
// One turn of the whole ring, and one grow-and-shrink of the arc.
constexpr double kTurnSeconds = 1.6;
constexpr double kBreathSeconds = 1.3;
constexpr double kShortest = 0.08 * kTurn;
constexpr double kLongest = 0.75 * kTurn;

}  // namespace

RingArc progressRingArc(double seconds) {
    const double t = std::max(0.0, seconds);
    // The arc's length eases between its bounds (a cosine); its head runs
    // ahead while it grows and its tail catches up while it shrinks, so the
    // start moves on by the length lost in each breath and never jumps.
    const double breaths = std::floor(t / kBreathSeconds);
    const double phase = t / kBreathSeconds - breaths;
    const double eased = (1 - std::cos(phase * kTurn)) / 2;
    RingArc arc;
    arc.sweep = kShortest + (kLongest - kShortest) * eased;
    const double tailLead = phase < 0.5 ? 0.0 : (kLongest - arc.sweep);
    arc.start = std::fmod(t / kTurnSeconds * kTurn + breaths * (kLongest - kShortest) + tailLead, kTurn);
    return arc;
}

// A named type of its own: GTK calls the C++ drawing only for such types.
ProgressRing::ProgressRing() : Glib::ObjectBase("BrametProgressRing") {}

bool ProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!property_active().get_value()) return true;
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    const double diameter = std::min(width, height);
    if (diameter < 4) return true;
    const double line = std::max(2.0, std::round(diameter / 10));
    const double radius = (diameter - line) / 2;

    auto style = get_style_context();
    Gdk::RGBA colour;
    if (!style->lookup_color("primary", colour)) colour = style->get_color(get_state_flags());

    double seconds = 0;
    if (auto clock = get_frame_clock()) seconds = static_cast<double>(clock->get_frame_time()) / 1e6;
    const RingArc arc = progressRingArc(seconds);

    cr->save();
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
    cr->set_line_width(line);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->arc(width / 2.0, height / 2.0, radius, arc.start, arc.start + arc.sweep);
    cr->stroke();
    cr->restore();
    return true;
}

}  // namespace bramet
