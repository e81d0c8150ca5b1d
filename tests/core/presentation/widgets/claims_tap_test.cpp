/*
 * Keeps taps on a claiming child away from the multi-press gesture of the surface around it.
 * ClaimsTap wraps the child and marks the pointer that went down on it in a TapClaims object, and
 * ignoreClaimedPointers makes the surface's gesture respect that same object. The tests send
 * synthetic button events with chosen timestamps and count what reaches either side. A claim ends
 * only when the main loop runs after the release, so the tests pump it between taps.
 */
#include "core/presentation/widgets/claims_tap.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

// A surface (an event box) that counts taps and double taps, with a chip on it.
struct Surface {
    Gtk::Window window;
    Gtk::EventBox surface;
    Gtk::Fixed layer;
    Gtk::Button chipButton{"Am"};
    TapClaims claims;
    // Members are initialised in the order they are declared, so claims and chipButton have to
    // stand before the chip built from them.
    ClaimsTap* chip = Gtk::make_managed<ClaimsTap>(claims, chipButton);
    Glib::RefPtr<Gtk::GestureMultiPress> taps = Gtk::GestureMultiPress::create(surface);
    int singles = 0, doubles = 0, chipTaps = 0;

    Surface() {
        window.set_default_size(400, 300);
        surface.add(layer);
        layer.put(*chip, 10, 10);
        window.add(surface);
        // n counts the presses in a row. A double tap arrives as n = 1 and then n = 2, adding one
        // to singles and one to doubles.
        taps->signal_pressed().connect([this](int n, double, double) { (n == 2 ? doubles : singles)++; });
        ignoreClaimedPointers(taps, claims);
        chipButton.signal_clicked().connect([this] { ++chipTaps; });
        window.show_all();
        test::settle();
    }
};

TEST(ClaimsTapTest, DoubleTapOnAClaimedChipIsTheChipsAlone) {
    BRAMET_REQUIRE_GTK();
    Surface f;
    test::click(f.chipButton, 5, 5, 1, 100);
    test::pumpPending();
    test::click(f.chipButton, 5, 5, 1, 200);
    test::pumpPending();
    EXPECT_EQ(f.chipTaps, 2) << "the chip runs its own action for each tap";
    EXPECT_EQ(f.doubles, 0) << "and the surface sees no double tap";
    EXPECT_EQ(f.singles, 0);

    // These two taps are 100 ms apart, close enough to count as a double tap, and come 800 ms
    // after the last tap on the chip.
    test::click(f.surface, 300, 200, 1, 1000);
    test::click(f.surface, 300, 200, 1, 1100);
    EXPECT_EQ(f.doubles, 1) << "a double tap next to it reaches the surface";
}

TEST(ClaimsTapTest, AClaimEndsRightAfterTheReleaseEvent) {
    BRAMET_REQUIRE_GTK();
    Surface f;
    test::sendButton(f.chipButton, GDK_BUTTON_PRESS, 5, 5, 1, 100);
    // The address of the pointer device serves as the pointer's id, so the test must cast the same
    // device that sendButton uses.
    const auto pointer = reinterpret_cast<TapClaims::PointerId>(test::pointerDevice());
    EXPECT_TRUE(f.claims.isClaimed(pointer));
    test::sendButton(f.chipButton, GDK_BUTTON_RELEASE, 5, 5, 1, 150);
    EXPECT_TRUE(f.claims.isClaimed(pointer)) << "still claimed while the release is being delivered";
    test::pumpPending();
    EXPECT_FALSE(f.claims.isClaimed(pointer)) << "free before the next event";
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

TEST(ClaimsTapTest, ASurfaceIgnoresPointersThatWentDownOnAClaimingChild) {
    BRAMET_REQUIRE_GTK();
    Gtk::Window window;
    Gtk::EventBox surface;
    Gtk::Fixed layer;
    Gtk::Label label("Am");  // takes no presses itself: they reach the surface
    TapClaims claims;
    auto* chip = Gtk::make_managed<ClaimsTap>(claims, label);
    auto taps = Gtk::GestureMultiPress::create(surface);
    int presses = 0;
    taps->signal_pressed().connect([&](int, double, double) { ++presses; });
    ignoreClaimedPointers(taps, claims);
    window.set_default_size(400, 300);
    surface.add(layer);
    layer.put(*chip, 10, 10);
    window.add(surface);
    window.show_all();
    test::settle();
    // Unlike the button above, the label handles no press, so the claim alone has to keep these
    // two clicks from being counted.
    test::click(*chip, 3, 3, 1, 100);
    test::pumpPending();
    test::click(*chip, 3, 3, 1, 200);
    test::pumpPending();
    EXPECT_EQ(presses, 0);
    test::click(surface, 300, 200, 1, 1000);
    EXPECT_EQ(presses, 1) << "a pointer that went down elsewhere is handled as usual";
}

}  // namespace
}  // namespace bramet
