/*
 * Runs DraggableCornerPanel in an offscreen window and checks its place after drags, taps, the
 * tuck signal and a restart with a stored spot. Screen wires the panel to a preferences store on
 * disk, a recorded platform channel and a fake clock, and waits until the stored spot has been
 * read before a test starts. Tests then send pointer events to the panel's frame or move the
 * clock, and compare the target position, the laid out frame, the exclusion areas sent and the
 * arguments given to the content builder.
 */
#include "core/presentation/widgets/draggable_corner_panel.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/overlay.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/data/preferences/json_preferences_store.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// Shared by the constructor that seeds the store, the panel that reads and writes it, and the
// tests that wait for the write.
constexpr const char* kKey = "score_player_panel_spot_v1";

// A 1000 x 700 screen with the panel as a pass-through layer: width 240,
// content 160 tall, margin 16, peek 48, reserve 80.
struct Screen {
    explicit Screen(std::optional<std::string> stored = std::nullopt, double peek = 48, int width = 1000,
                    int height = 700) {
        // Process id and counter together give each screen its own store, so a spot saved by one
        // case cannot be restored by the next.
        static int screens = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("bramet_panel_" + std::to_string(::getpid()) + "_" + std::to_string(++screens));
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        preferences = std::make_shared<JsonPreferencesStore>(folder);
        // Written before the panel exists, since the panel restores its spot from the store after
        // it is built.
        if (stored) preferences->setString(kKey, *stored);
        channels = std::make_unique<PlatformChannels>(
            [this](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
                // Keeps the arguments and answers that no native side is there, so the panel has
                // to work without one.
                sent.push_back(call.arguments);
                reply(engine::MethodResponse::notImplemented());
            });
        // In order: panel width, margin, peek, bottom reserve and the preferences key.
        DraggableCornerPanel::Inputs inputs{240, 16, peek, 80, kKey};
        panel = std::make_unique<DraggableCornerPanel>(
            inputs,
            [this](bool peeking, PanelSide side) -> Gtk::Widget& {
                // Records what the content was told, so builds.back() is the latest state the
                // panel asked content for.
                builds.push_back({peeking, side});
                auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                // The width is left to the panel; the height of 160 is what the expected positions
                // are computed from.
                box->set_size_request(-1, 160);
                box->get_style_context()->add_class("bramet-island");
                box->pack_start(*Gtk::make_managed<Gtk::Label>(peeking ? "tucked" : "video"), Gtk::PACK_EXPAND_WIDGET);
                installComponentCss(*box);
                box->show_all();
                return *box;
            },
            preferences, *channels, timers);
        // The panel gets a pointer, so tuckSignal is declared before panel and outlives it.
        panel->setAutoTuckSignal(&tuckSignal);
        page.set_size_request(width, height);
        overlay.add(page);
        overlay.add_overlay(*panel);
        // A property of the overlay's child, so it can be set once the panel has been added.
        // Pointer events beside the panel then reach the page below.
        overlay.set_overlay_pass_through(*panel, true);
        window.add(overlay);
        window.show_all();
        // Reading the stored spot ends later than the constructor of the panel, and before that
        // the position would not be the one under test.
        test::pumpMainContextUntil(nullptr, [&] { return panel->restored(); }, 5);
        test::settle();
    }
    ~Screen() {
        // The cast reaches Container::remove(Widget&), which Gtk::Bin hides behind a remove()
        // without arguments. The panel leaves the overlay before it is destroyed.
        static_cast<Gtk::Container&>(overlay).remove(*panel);
        panel.reset();
        // A drop's spot write runs on a worker: let it land before the folder goes.
        if (dragged) test::pumpMainContextUntil(nullptr, [&] { return preferences->containsKey(kKey); }, 5);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Drags the panel by (dx, dy) from a point inside it and lets go.
    void drag(double dx, double dy) {
        // Tells the destructor that a spot is going to be written and has to be awaited.
        dragged = true;
        auto& frame = panel->panelFrame();
        test::sendButton(frame, GDK_BUTTON_PRESS, 20, 20, 1, 100);
        // A first motion halfway and a second at the full offset, where the button is also
        // released, so the drop happens exactly (dx, dy) from the start.
        test::sendDragMotion(frame, 20 + dx / 2, 20 + dy / 2, 120);
        test::sendDragMotion(frame, 20 + dx, 20 + dy, 140);
        test::sendButton(frame, GDK_BUTTON_RELEASE, 20 + dx, 20 + dy, 1, 160);
        test::settle();
    }
    void tap() {
        test::click(panel->panelFrame(), 20, 20, 1, 300);
        test::settle();
    }
    // The rectangle the panel really has after layout, as opposed to targetPosition(), which is
    // where it is meant to end.
    Gdk::Rectangle frame() { return panel->panelFrame().get_allocation(); }

    std::filesystem::path folder;
    bool dragged = false;
    std::shared_ptr<JsonPreferencesStore> preferences;
    std::unique_ptr<PlatformChannels> channels;
    std::vector<nlohmann::json> sent;
    std::vector<std::pair<bool, PanelSide>> builds;
    test::FakeTimerSource timers;
    sigc::signal<void()> tuckSignal;
    Gtk::OffscreenWindow window;
    Gtk::Overlay overlay;
    Gtk::Box page;
    std::unique_ptr<DraggableCornerPanel> panel;
};

TEST(DraggableCornerPanelTest, StartsBottomRightAndSnapsByCentreAndNearerEdge) {
    BRAMET_REQUIRE_GTK();
    {
        Screen screen;
        EXPECT_EQ(screen.panel->targetPosition(), (PanelPoint{744, 444}));
        EXPECT_EQ(screen.frame().get_x(), 744);
        EXPECT_EQ(screen.frame().get_y(), 444);
        EXPECT_EQ(screen.frame().get_width(), 240);
        EXPECT_EQ(screen.frame().get_height(), 160);
        ASSERT_FALSE(screen.sent.empty());
        // Left, top, right and bottom of the open panel: 744 + 240 = 984 and 444 + 160 = 604.
        EXPECT_EQ(screen.sent.back(), nlohmann::json::parse("[[744,444,984,604]]"));
    }
    struct Case {
        const char* name;
        double dx, dy;  // from the bottom right (744, 444)
        PanelSide side;
        PanelPoint at;
        bool peeking;
    };
    // Open and tucked stops on the right are 744 and 952, so 848 is halfway. The last case drops
    // at (-256, -556): x is nearer to -192 than to 16, and y is held at the top margin of 16.
    const Case cases[] = {
        // The centre is x + 120: 379 + 120 = 499 goes left, 380 + 120 = 500 stays right.
        {"centre at 499 goes left", 379 - 744, 0, PanelSide::left, {16, 444}, false},
        {"centre at 500 stays right", 380 - 744, 0, PanelSide::right, {744, 444}, false},
        {"x 900 tucks (952 is nearer)", 900 - 744, -100, PanelSide::right, {952, 344}, true},
        {"x 848 is a tie and opens", 848 - 744, 0, PanelSide::right, {744, 444}, false},
        {"far left tucks left", -1000, -1000, PanelSide::left, {-192, 16}, true},
    };
    for (const auto& c : cases) {
        // A new screen for each case, because the offsets are counted from the bottom right start.
        Screen screen;
        screen.drag(c.dx, c.dy);
        EXPECT_EQ(screen.panel->side(), c.side) << c.name;
        EXPECT_EQ(screen.panel->targetPosition(), c.at) << c.name;
        EXPECT_EQ(screen.panel->isPeeking(), c.peeking) << c.name;
        EXPECT_EQ(screen.frame().get_x(), static_cast<int>(c.at.x)) << c.name;
        EXPECT_EQ(screen.builds.back(), std::make_pair(c.peeking, c.side)) << c.name << ": content told";
    }
}

TEST(DraggableCornerPanelTest, RemembersAndRestoresTheSpot) {
    BRAMET_REQUIRE_GTK();
    {
        Screen screen;
        // Drops at x -156, which is nearer to the tucked stop, and at y 844, which is held at 444.
        // The stored text has just the side and the fraction, not that the panel was tucked.
        screen.drag(-900, 400);  // the lowest place on the left
        test::pumpMainContextUntil(nullptr, [&] { return screen.preferences->getString(kKey).has_value(); }, 5);
        EXPECT_EQ(screen.preferences->getString(kKey), "left:1.0000");
    }
    struct Case {
        const char* stored;
        PanelSide side;
        PanelPoint at;
    };
    // A fraction of 0.25 gives 16 + 107 = 123, and 2 is cut to 1, the lowest place. A text that
    // cannot be read leaves the panel at its bottom right start.
    const Case cases[] = {
        {"right:0.2500", PanelSide::right, {744, 16 + 0.25 * 428}},
        {"left:2", PanelSide::left, {16, 444}},
        {"top:0.5", PanelSide::right, {744, 444}},
        {"right", PanelSide::right, {744, 444}},
        {"right:abc", PanelSide::right, {744, 444}},
        {"right:NaN", PanelSide::right, {744, 444}},
        {"right:0.5:1", PanelSide::right, {744, 444}},
    };
    for (const auto& c : cases) {
        Screen screen(std::string(c.stored));
        EXPECT_EQ(screen.panel->side(), c.side) << c.stored;
        EXPECT_EQ(screen.panel->targetPosition(), c.at) << c.stored;
        EXPECT_FALSE(screen.panel->isPeeking()) << c.stored << ": a restored panel shows open";
    }
}

TEST(DraggableCornerPanelTest, TapRevealsForFiveSecondsAndTheSignalTucks) {
    BRAMET_REQUIRE_GTK();
    Screen screen;
    screen.tuckSignal.emit();
    test::settle();
    EXPECT_EQ(screen.panel->targetPosition(), (PanelPoint{952, 444}));
    EXPECT_TRUE(screen.panel->isPeeking());
    // The right edge is 952 + 240 = 1192, beyond the 1000 px screen: the whole panel is reported,
    // not just its visible strip.
    EXPECT_EQ(screen.sent.back(), nlohmann::json::parse("[[952,444,1192,604]]")) << "the tucked rectangle";

    // A tap on the tucked strip opens it for 5 seconds.
    auto& frame = screen.panel->panelFrame();
    // x 10 lies within the 48 px of the panel that still show when it is tucked.
    test::click(frame, 10, 20, 1, 300);
    test::settle();
    EXPECT_TRUE(screen.panel->isRevealed());
    EXPECT_EQ(screen.panel->targetPosition(), (PanelPoint{744, 444}));
    // One millisecond short of the 5 seconds, so the next step of 1 ms pins the exact moment it
    // tucks again.
    screen.timers.advance(4999ms);
    EXPECT_FALSE(screen.panel->isPeeking());
    screen.timers.advance(1ms);
    test::settle();
    EXPECT_TRUE(screen.panel->isPeeking());
    EXPECT_FALSE(screen.panel->isRevealed());

    // Revealed, then dragged within the 5 seconds: the new place stays.
    test::click(frame, 10, 20, 1, 600);
    test::settle();
    ASSERT_TRUE(screen.panel->isRevealed());
    // Dragging has to end the reveal timer; if it still ran, the advance by 6 seconds would tuck
    // the panel away from its new place. The drop is at y 444 - 200 = 244.
    screen.drag(0, -200);
    screen.timers.advance(6s);
    test::settle();
    EXPECT_EQ(screen.panel->targetPosition(), (PanelPoint{744, 244}));
    EXPECT_EQ(screen.timers.pending(), 0u);
}

TEST(DraggableCornerPanelTest, NoPeekAndAShortScreen) {
    BRAMET_REQUIRE_GTK();
    {
        Screen screen(std::nullopt, 0);
        // Ends at x 944, which would tuck with a peek of 48. With 0 there is no tucked stop, and
        // the tuck signal below has no effect either.
        screen.drag(200, 0);  // pushed at the right edge: only ever snaps open
        EXPECT_EQ(screen.panel->targetPosition(), (PanelPoint{744, 444}));
        screen.tuckSignal.emit();
        test::settle();
        EXPECT_FALSE(screen.panel->isPeeking());
        EXPECT_TRUE(screen.sent.empty()) << "no exclusion area without a peek";
    }
    {
        // 700 - 160 - 16 - 80 is 444; at 200 tall the lowest y would be -56: pinned at 16.
        Screen screen(std::nullopt, 48, 600, 200);
        // The open x on the right is 600 - 240 - 16 = 344.
        EXPECT_EQ(screen.panel->targetPosition(), (PanelPoint{344, 16}));
        // Top and lowest y are both 16 here, so a drag down by 100 comes back to where it began.
        screen.drag(0, 100);
        EXPECT_EQ(screen.panel->targetPosition().y, 16);
    }
}

// Writes an open and a tucked picture for each brightness, to be looked at; nothing is compared.
TEST(DraggableCornerPanelTest, Screenshots) {
    BRAMET_REQUIRE_GTK();
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    for (bool dark : {false, true}) {
        ProviderScope scope;
        AppearanceInputs appearance;
        appearance.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
        // Applied before the screen is built, so the panel is laid out in the chosen theme from
        // the start. scope is declared first and therefore outlives the screen.
        scope.get(themeControllerProvider).apply(appearance);
        Screen screen(std::nullopt, 48, 800, 600);
        test::writeWindowPng(screen.window, "corner_panel", std::string("open_") + (dark ? "dark" : "light"));
        screen.tuckSignal.emit();
        test::settle();
        test::writeWindowPng(screen.window, "corner_panel", std::string("tucked_") + (dark ? "dark" : "light"));
    }
}

}  // namespace
}  // namespace bramet
