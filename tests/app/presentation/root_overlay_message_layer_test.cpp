// The message layer of the running root over an open sheet, pressed through
// the X server: a sheet stands on the top edge of a shown message, and the
// sheet's lowest button takes its click however many lines the message's text
// would need at its narrowest (the layer was as tall as that, and its empty
// top swallowed the clicks on the sheet's last row); with the sheet gone, the
// message's own button takes its click.

#include "support/settings_test_fixture.hpp"

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "support/x_input.hpp"

#include <optional>

namespace bramet::settings_test {
namespace {

class RootOverlayMessageLayerTest : public SettingsScreensTest {};

TEST_F(RootOverlayMessageLayerTest, TheSheetsLastButtonAndTheMessagesButtonTakeTheirClicks) {
    start();
    int sheetPresses = 0;
    showBrametBottomSheet<bool>(scope().get(sheetHostProvider), [&](SheetRef<bool>) -> Gtk::Widget& {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        body->set_margin_start(20);
        body->set_margin_end(20);
        body->set_margin_bottom(8);
        body->pack_start(*Gtk::make_managed<Gtk::Label>("A sheet"), Gtk::PACK_SHRINK);
        auto* last = Gtk::make_managed<Gtk::Button>("The last row");
        last->set_name("overlay-test-last-row");
        last->signal_clicked().connect([&] { ++sheetPresses; });
        body->pack_start(*last, Gtk::PACK_SHRINK);
        body->show_all();
        return *body;
    });
    int actions = 0;
    // Words enough to wrap into several lines at the bar's narrowest width.
    showAutoSnackBar(scope().get(snackBarHostProvider), scope().get(timerSourceProvider),
                     SnackBar{.text = "The library backup has been created successfully on this device today",
                              .actionLabel = "Share",
                              .onAction = [&] { ++actions; },
                              .duration = std::chrono::milliseconds(60000)});
    ASSERT_TRUE(waitFor([&] { return has("snack_bar_action") && has("overlay-test-last-row"); }));
    paintFrames(2);
    auto& last = named<Gtk::Button>("overlay-test-last-row");
    auto& bar = named<Gtk::Widget>("snack_bar");
    int lastX = 0, lastBottom = 0, barX = 0, barTop = 0;
    ASSERT_TRUE(last.translate_coordinates(root(), 0, last.get_allocated_height(), lastX, lastBottom));
    ASSERT_TRUE(bar.translate_coordinates(root(), 0, 0, barX, barTop));
    ASSERT_LE(lastBottom, barTop) << "the sheet stands on the message's top edge";
    shoot("root_overlay_sheet_over_message");

    // Its bottom edge, nearest the message: where the empty layer stood.
    ASSERT_TRUE(test::clickAt(last, last.get_allocated_width() / 2.0, last.get_allocated_height() - 4.0));
    test::flushInput();
    ASSERT_TRUE(waitFor([&] { return sheetPresses == 1; })) << "the click above the message never reached the sheet";
    // The sheet gone, the message's own button still takes its click.
    ASSERT_TRUE(scope().get(sheetHostProvider).handleEscape());
    ASSERT_TRUE(waitFor([&] { return !scope().get(sheetHostProvider).hasOpenSheet(); }));
    paintFrames(2);
    ASSERT_TRUE(test::clickAt(named<Gtk::Button>("snack_bar_action")));
    test::flushInput();
    EXPECT_TRUE(waitFor([&] { return actions == 1; }));
}

// A message a person must act on ("… forgotten · Undo") comes up while a
// sheet is still open: its button takes the click, and the sheet stays as it
// was and still takes its own (the sheet's hold on the pointer took the
// message's clicks, and the Undo could not be pressed until it timed out).
TEST_F(RootOverlayMessageLayerTest, TheMessagesButtonTakesItsClickOverAnOpenSheet) {
    start();
    SheetHost& sheets = scope().get(sheetHostProvider);
    int sheetPresses = 0;
    bool sheetDone = false;
    SheetRef<bool> held;  // as a sheet's content holds its own
    showBrametBottomSheet<bool>(sheets, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        held = sheet;
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        body->set_margin_start(20);
        body->set_margin_end(20);
        auto* row = Gtk::make_managed<Gtk::Button>("A row");
        row->set_name("overlay-test-row");
        row->signal_clicked().connect([&] { ++sheetPresses; });
        body->pack_start(*row, Gtk::PACK_SHRINK);
        body->show_all();
        return *body;
    }).then(*window, [&](const std::optional<bool>&) { sheetDone = true; });
    ASSERT_TRUE(waitFor([&] { return has("overlay-test-row"); }));
    paintFrames(2);
    int actions = 0;
    showAutoSnackBar(scope().get(snackBarHostProvider), scope().get(timerSourceProvider),
                     SnackBar{.text = "FS-1 BLE forgotten",
                              .actionLabel = "Undo",
                              .onAction = [&] { ++actions; },
                              .duration = std::chrono::milliseconds(60000)});
    ASSERT_TRUE(waitFor([&] { return has("snack_bar_action"); }));
    paintFrames(2);
    shoot("root_overlay_message_over_open_sheet");

    ASSERT_TRUE(test::clickAt(named<Gtk::Button>("snack_bar_action")));
    test::flushInput();
    EXPECT_TRUE(waitFor([&] { return actions == 1; })) << "the click never reached the message";
    EXPECT_EQ(sheetPresses, 0);
    EXPECT_FALSE(sheetDone) << "the sheet stays open under the message";
    ASSERT_TRUE(test::clickAt(named<Gtk::Button>("overlay-test-row")));
    EXPECT_TRUE(waitFor([&] { return sheetPresses == 1; })) << "the sheet still takes its own clicks";
    EXPECT_FALSE(sheetDone);
    ASSERT_TRUE(sheets.handleEscape());
    EXPECT_TRUE(sheetDone);
}

// The pointer over a message's button while a sheet is open lights the
// button up as it does with no sheet, and moving on to the sheet's row puts
// the light there (the sheet's hold on the pointer sent the crossings to the
// sheets, so the button never showed that it could be pressed).
TEST_F(RootOverlayMessageLayerTest, TheMessagesButtonLightsUpUnderThePointerOverAnOpenSheet) {
    start();
    showBrametBottomSheet<bool>(scope().get(sheetHostProvider), [&](SheetRef<bool>) -> Gtk::Widget& {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        body->set_margin_start(20);
        body->set_margin_end(20);
        auto* row = Gtk::make_managed<Gtk::Button>("A row");
        row->set_name("overlay-test-row");
        body->pack_start(*row, Gtk::PACK_SHRINK);
        body->show_all();
        return *body;
    });
    ASSERT_TRUE(waitFor([&] { return has("overlay-test-row"); }));
    paintFrames(2);
    showAutoSnackBar(scope().get(snackBarHostProvider), scope().get(timerSourceProvider),
                     SnackBar{.text = "FS-1 BLE forgotten", .actionLabel = "Undo", .duration = std::chrono::milliseconds(60000)});
    ASSERT_TRUE(waitFor([&] { return has("snack_bar_action"); }));
    paintFrames(2);
    auto& action = named<Gtk::Button>("snack_bar_action");
    auto& row = named<Gtk::Button>("overlay-test-row");
    auto lit = [](Gtk::Widget& w) { return (w.get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0; };

    test::movePointerTo(test::screenCentreOf(action));
    test::flushInput();
    EXPECT_TRUE(waitFor([&] { return lit(action); })) << "the message's button shows no hover";
    test::movePointerTo(test::screenCentreOf(row));
    test::flushInput();
    EXPECT_TRUE(waitFor([&] { return lit(row) && !lit(action); })) << "the light stays on the message";
}

}  // namespace
}  // namespace bramet::settings_test
