// A shared button's tooltip never lies over the button itself: GTK anchors a
// tooltip at the pointer once a widget is taller than 48 px, which put it
// over the lower part of the stage buttons. Hovered through the X server.

#include "core/presentation/widgets/tooltip_placement.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <string>

#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/stage_icon_button.hpp"
#include "support/fake_timer_source.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

Gtk::Window* tooltipPlacementShownTip() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (window->get_type_hint() == Gdk::WINDOW_TYPE_HINT_TOOLTIP && window->get_mapped()) return window;
    }
    return nullptr;
}

TEST(TooltipPlacementTest, AButtonsTooltipLiesBesideItWhateverItsHeight) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        int height;
        bool nearTheMonitorsFoot;  // no room below: the tooltip goes above
    };
    const Case cases[] = {
        {"small, as GTK places it", 40, false},
        {"just over 48 px", 52, false},
        {"a stage button", 64, false},
        {"a tall tile", 160, false},
        {"tall, at the foot of the screen", 64, true},
    };
    for (const auto& c : cases) {
        test::FakeTimerSource timers;
        Gtk::Window window;
        auto* button = Gtk::make_managed<StageIconButton>(
            timers, StageIconButton::Parts{.iconName = "audio-headphones-symbolic", .tooltip = "Listen"});
        button->set_size_request(52, c.height);
        window.add(*button);
        // As the app's root does before its first frame.
        installComponentCss(window);
        window.set_decorated(false);
        const int monitorHeight = window.get_screen()->get_height();
        window.move(200, c.nearTheMonitorsFoot ? monitorHeight - c.height : 200);
        window.show_all();
        ASSERT_TRUE(test::settles(*button)) << c.name;
        test::movePointerTo(test::screenCentreOf(*button));
        Gtk::Window* tip = nullptr;
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return (tip = tooltipPlacementShownTip()) != nullptr; }, 5))
            << c.name << ": no tooltip";
        test::settle();
        const test::ScreenPoint corner = test::screenPointOf(*button, 0, 0);
        const GdkRectangle buttonRect{corner.x, corner.y, button->get_allocated_width(), button->get_allocated_height()};
        int x = 0, y = 0;
        tip->get_window()->get_origin(x, y);
        const GdkRectangle tipRect{x, y, tip->get_window()->get_width(), tip->get_window()->get_height()};
        EXPECT_FALSE(gdk_rectangle_intersect(&buttonRect, &tipRect, nullptr))
            << c.name << ": tooltip at " << x << "," << y << " " << tipRect.width << "x" << tipRect.height
            << " over the button at " << corner.x << "," << corner.y << " " << buttonRect.width << "x"
            << buttonRect.height;
        // Right beside the button, not thrown elsewhere.
        const int gapBelow = y - (buttonRect.y + buttonRect.height);
        const int gapAbove = buttonRect.y - (y + tipRect.height);
        if (c.nearTheMonitorsFoot) {
            EXPECT_TRUE(gapAbove >= 0 && gapAbove <= 8) << c.name << ": " << gapAbove;
        } else {
            EXPECT_TRUE(gapBelow >= 0 && gapBelow <= 8) << c.name << ": " << gapBelow;
        }
        // The pointer leaves: the tooltip goes, for the next case's to be its own.
        test::movePointerTo(test::ScreenPoint{5, 5});
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return tooltipPlacementShownTip() == nullptr; }, 5))
            << c.name;
    }
}

}  // namespace
}  // namespace bramet
