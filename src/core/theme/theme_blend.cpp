/*
 * Moves the colours a painter reads from one theme to the next. A change in the holder reaches
 * onTheme, which records the target and runs the animator; a step stores a fresh mix in _blended
 * and queues a redraw, and the widget then paints with current().
 */
#include "core/theme/theme_blend.hpp"

#include <gtkmm/widget.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/layout/curves.hpp"

namespace bramet {

ThemeData blendThemes(const ThemeData& a, const ThemeData& b, double t) {
    // Starting from b leaves the fields not mixed below at their target value from the first step.
    ThemeData blended = b;
    for (std::size_t i = 0; i < color::kColorRoleCount; ++i) {
        blended.colorScheme.colors[i] = color::lerpArgb(a.colorScheme.colors[i], b.colorScheme.colors[i], t);
    }
    blended.colorScheme.isDark = t < 0.5 ? a.colorScheme.isDark : b.colorScheme.isDark;
    blended.divider = color::lerpArgb(a.divider, b.divider, t);
    blended.readingStyle = ReadingStyle::lerp(a.readingStyle, b.readingStyle, t);
    blended.logoColors = LogoColors::lerp(a.logoColors, b.logoColors, t);
    return blended;
}

ThemeBlend::ThemeBlend(Gtk::Widget& widget, ThemeDataHolder& theme)
    : _widget(widget), _to(theme.get()), _animator(kDuration, curves::linear) {
    // Tying the slot to the widget disconnects it when the widget is destroyed.
    theme.signalChanged().connect(sigc::track_obj([this](const auto& next) { onTheme(next); }, widget));
}

void ThemeBlend::onTheme(const std::shared_ptr<const ThemeData>& next) {
    // A switch during a blend starts from what shows now.
    const ThemeData from = current();
    // Order matters: with no blend running, current() returns *_to, so the starting copy has to be
    // taken before this.
    _to = next;
    if (!Animator::animationsEnabled() || !_widget.get_mapped()) {
        _blending = false;
        _widget.queue_draw();
        return;
    }
    _blending = true;
    _blended = from;
    _animator.start(
        _widget,
        [this, from](double t) {
            _blended = blendThemes(from, *_to, t);
            _widget.queue_draw();
        },
        [this] {
            _blending = false;
            _widget.queue_draw();
        });
}

}  // namespace bramet
