// The sync's own screens on the "Backup and devices" page of the running
// app, over a sync engine the test answers for, pressed through the X
// server: the device chips with the rename dialog (blanks and the same name
// change nothing, a 41st character cannot be typed), forgetting a device
// with its 4-second "Undo", the account row with its sheet and the
// disconnect (a long address cut at the row's width), a restore point's
// sheet, the song picker whose take button follows the switch, the
// progress dialog that cannot be dismissed, the 12-second snack bar with
// "Undo" (also after the page has gone) and the diagnostic report saved
// through the save-as dialog. Dismissing any sheet starts nothing. Each
// screen is drawn for a person to look at.

#include "support/settings_test_fixture.hpp"

#include <fstream>
#include <gtkmm/viewport.h>
#include <sstream>

#include "core/data/services/file_chooser.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/restore_pick_page.hpp"
#include "features/sync/presentation/sync_account_row.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_device_chip.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_sync_screens_engine.hpp"
#include "support/fake_timer_source.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

// Puts the real app over fake parts and works its sync screens with simulated pointer and keyboard
// input, then checks two ends: what the widgets show and what the fake engine recorded. The fake
// engine, timers, file chooser and account source are fields shared between a test and the app. A
// test fills them in first, calls startOnline(), which passes them in as provider overrides and
// completes one sync run, and then openBackupPage(). From there a press goes through the X server
// to a widget, on to the sync controller and into the engine, whose lists of renames, restores and
// switches the test reads back. The controller's clock stands still at kScreensNow, and the timers
// move when a test advances them.
constexpr std::int64_t kScreensNow = test::FakeSyncEngine::kNowMillis;  // 2026-06-10 12:00 UTC
// An hour in milliseconds, the unit of kScreensNow, so the two can be subtracted directly: 20
// hours are 72,000,000. The LL suffix keeps the arithmetic in 64 bits.
constexpr std::int64_t kScreensHour = 3600LL * 1000;

// The save-as dialog: answers with a path in the test's folder and keeps what was offered.
class ReportSavingChooser : public FileChooser {
public:
    // Filled in by startOnline(). It is read at the moment of saving, so a test can delete the
    // file and have the next report written to the same place.
    std::filesystem::path target;
    std::vector<std::string> suggested;
    // Answers before returning, with no file, which is how a dialog closed without a choice looks
    // to the caller.
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    // Hands back a path and writes nothing: the file appears when the app writes it, which is why
    // the report test waits for it on disk. The answer comes inside the call, so the offered name
    // is stored first.
    void saveFile(const std::string& name, std::function<void(std::optional<std::string>)> done) override {
        suggested.push_back(name);
        done(target.string());
    }
};

// Holds the fakes and the pressing helpers. The order in a test is: change the fakes,
// startOnline(), openBackupPage(), then press. The helpers look widgets up by name at the time of
// use, because a change of theme builds some of them again and a kept reference would point at a
// widget that has gone.
class SyncScreensRootTest : public SettingsScreensTest {
protected:
    void SetUp() override {
        // A zone with daylight saving: the restore points are read in local time.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // The C library takes over a changed TZ here. Both steps come before the base SetUp() so
        // that what it builds already sees this zone. In June the zone is two hours ahead of UTC,
        // so kScreensNow reads 14:00 on 10 June, and a point from 9:05 that day counts as today.
        tzset();
        SettingsScreensTest::SetUp();
    }
    // Leaves the app running with sync on and one run finished, so the page opens with the online
    // card and with a name for one of the two other devices. What the engine or the account should
    // answer from the start has to be set before this call.
    void startOnline() {
        // Written straight into the stored state, not through the engine's switch, so
        // enabledWrites stays empty and later shows just what the screens did.
        engine->local.enabled = true;
        // With the clock at 12:00 UTC on 10 June these are 16:00 on 9 June and 10:00 on 8 June.
        // The two ids make the two extra chips; the run below names other-1 alone, which leaves
        // other-2 as the device without a name.
        engine->local.lastContacts = {{"other-1", kScreensNow - 20 * kScreensHour},
                                      {"other-2", kScreensNow - 50 * kScreensHour}};
        chooser->target = dir.path() / "saved-report.txt";
        // A lambda cannot capture a member by its name. The local copy gives the factory a shared
        // pointer of its own, so it does not depend on the fixture's `this`.
        auto engine = this->engine;
        auto timers = this->timers;
        auto account = this->account;
        start({
            timerSourceProvider.overrideWithValue(std::static_pointer_cast<TimerSource>(timers)),
            driveAvailableProvider.overrideWith([](ProviderScope&) { return std::make_shared<Observable<bool>>(true); }),
            backupFileChooserProvider.overrideWithValue(std::static_pointer_cast<FileChooser>(chooser)),
            syncAccountSourceProvider.overrideWithValue(account),
            syncControllerProvider.overrideWith([engine](ProviderScope& scope) {
                // The controller gets the scope's own holds object, not a separate one, so a test
                // can read from syncHoldsProvider the hold that a restore takes. It is a plain
                // pointer: the scope keeps the ownership.
                auto controller = std::make_shared<SyncController>(SyncController::Services{
                    .engine = engine,
                    .memory = scope.share(syncUiMemoryStoreProvider),
                    .clock = [] { return DateTime::fromMillisecondsSinceEpoch(kScreensNow); },
                    .isForeground = [] { return true; },
                    .holds = &scope.get(syncHoldsProvider),
                    .autoStatus = [] { return std::optional<SyncAutoStatus>(SyncAutoStatus{}); }});
                controller->load();
                return controller;
            }),
        });
        *scope().share(syncClockProvider) = [] { return DateTime::fromMillisecondsSinceEpoch(kScreensNow); };
        // A run names the other devices, so their chips carry names.
        engine->reports.push_back(SyncReport{
            .devices = {{"other-1", SyncDeviceInfo("Tablet in the kitchen", SyncDeviceKind::tablet)}}});
        auto& controller = scope().get(syncControllerProvider);
        // The run starts after load() has brought in the stored state, where sync is on. Waiting
        // for the run to be done as well means its report, with the device names, is in place
        // before a page is opened.
        ASSERT_TRUE(waitFor([&] { return controller.value().loaded; }));
        auto running = controller.syncNow();
        ASSERT_TRUE(waitFor([&] { return running.done(); }));
    }
    // Goes to the page by the same clicks a person makes and returns once the online card is
    // there. It needs startOnline() first: with sync off the card has another name and the last
    // wait would fail.
    void openBackupPage() {
        settle();
        press(named<Gtk::Button>("home_settings"));
        // The tile exists before it can be clicked. GTK 3 gives a widget that has not been laid
        // out a width of 1, so a mapped tile wider than 1 is one that has a real place on the
        // screen.
        ASSERT_TRUE(waitFor([&] {
            auto* tile = findNamed<Gtk::Button>(named<GroupedTile>("settings-backup"), "tile");
            return tile && tile->get_mapped() && tile->get_allocated_width() > 1;
        }));
        press(*findNamed<Gtk::Button>(named<GroupedTile>("settings-backup"), "tile"));
        // The route changes before the page's content is ready, so the card is waited for
        // separately.
        ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; }));
        ASSERT_TRUE(waitFor([&] { return has("library-card-online"); }));
        settle();
    }
    // Scrolls the page so that `widget` stands in the middle of its view, as a person would.
    void reveal(Gtk::Widget& widget) {
        // Climbs from the widget to the nearest scrolled window that has a child, moves that one
        // and stops. Scrolled windows further out stay where they are, and a widget with none
        // above it is left alone.
        for (Gtk::Widget* up = widget.get_parent(); up; up = up->get_parent()) {
            auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
            if (!scroller || !scroller->get_child()) continue;
            // In the content's own coordinates: the viewport's child, not the viewport.
            Gtk::Widget* content = scroller->get_child();
            // GTK puts a viewport between a scrolled window and content that cannot scroll by
            // itself. The position must be measured in the content, since measured in the viewport
            // it would change with the current scroll.
            if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content); viewport && viewport->get_child()) {
                content = viewport->get_child();
            }
            int x = 0, y = 0;
            // Fails when the two widgets share no laid-out ancestor. There is then no position to
            // scroll to, and the page stays as it is.
            if (!widget.translate_coordinates(*content, 0, 0, x, y)) return;
            auto adjustment = scroller->get_vadjustment();
            // Leaves equal space above and below. A widget 40 high at y 900 in a view of 600 gives
            // 900 - (600 - 40) / 2 = 620, and its middle, 920, is then the middle of the view, 620
            // + 300.
            const double target = y - (adjustment->get_page_size() - widget.get_allocated_height()) / 2;
            // Near the ends the widget cannot be centred. If the content is 1000 high and the view
            // 600, the scroll stops at 400, so the 620 of the example above becomes 400.
            adjustment->set_value(std::clamp(target, adjustment->get_lower(),
                                             adjustment->get_upper() - adjustment->get_page_size()));
            // The click position is worked out from where the widget stands, so the scroll has to
            // be drawn before the caller goes on.
            settle();
            return;
        }
    }
    // The order matters: settle so the layout is current, scroll the widget into view, click, push
    // the input through, and settle again so the caller sees the result. A failed ASSERT leaves
    // this helper alone, not the test that called it, and it is also why the helpers that use one
    // return void.
    void press(Gtk::Widget& widget) {
        settle();
        reveal(widget);
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    // The named widget is the GroupedTile; the part that takes the click is the button called
    // "tile" inside it. The result is used without a check, so callers first wait for the tile to
    // be there.
    void pressTile(const std::string& name) { press(*findNamed<Gtk::Button>(named<GroupedTile>(name), "tile")); }
    // X sends key presses to the window that has the input focus, so the app's window asks for it
    // first.
    void escape() {
        test::focusWindowOf(root());
        test::pressKey(GDK_KEY_Escape);
        test::flushInput();
        settle();
    }
    bool sheetOpen() { return scope().get(sheetHostProvider).hasOpenSheet(); }
    // Returns the answer instead of asserting, so that the ASSERT stands in the test and ends the
    // test itself when a sheet stays open.
    bool waitClosed() { return waitFor([&] { return !sheetOpen(); }); }
    SyncDeviceChip& chip(const std::string& id) { return named<SyncDeviceChip>("library-device-" + id); }
    SyncAccountRow& accountRow() { return named<SyncAccountRow>("library-card-account"); }
    // Presses the account row on one of its painted parts, as a person aims.
    void pressAccountAt(Gdk::Rectangle (SyncAccountRow::*part)() const) {
        settle();
        reveal(accountRow());
        // Looked up after reveal(), which settles and may let the row be built again.
        auto& row = accountRow();
        // `part` is a pointer to one of the row's area methods, such as
        // &SyncAccountRow::titleArea. The rectangle is in the row's own coordinates, the ones
        // clickAt() is given next.
        const Gdk::Rectangle area = (row.*part)();
        // A part that was not painted has no width, and a click on it would land on whatever is
        // beside it. With a width, the click goes to the middle: a part at x 40 and 100 wide is
        // clicked at 90.
        ASSERT_GT(area.get_width(), 0);
        ASSERT_TRUE(test::clickAt(row, area.get_x() + area.get_width() / 2.0, area.get_y() + area.get_height() / 2.0));
        test::flushInput();
        settle();
    }
    // Presses a chip where a person aims: this device's pencil, another's square.
    void pressChip(const std::string& id) {
        settle();
        reveal(chip(id));
        auto& on = chip(id);
        // In these tests "self-1" is this device, whose chip carries a pencil for renaming; the
        // other ids carry a square and lead to forgetting.
        const Gdk::Rectangle part = id == "self-1" ? on.pencilArea() : on.squareArea();
        ASSERT_GT(part.get_width(), 0) << id;
        ASSERT_TRUE(test::clickAt(on, part.get_x() + part.get_width() / 2.0, part.get_y() + part.get_height() / 2.0));
        test::flushInput();
        settle();
    }
    std::string text(const std::string& name) { return named<Gtk::Label>(name).get_text(); }
    // Reads the controller's state, not the drawn chips, so it shows the order and the presence of
    // devices. What the chips display is checked through chip().
    std::vector<std::string> chipIds() {
        std::vector<std::string> ids;
        for (const auto& d : scope().get(syncControllerProvider).value().devices) ids.push_back(d.id);
        return ids;
    }
    // Sets theme and language directly, without the settings pages. The change may build widgets
    // again, so references taken before this call should not be used after it.
    void look(AppThemeMode mode, const std::string& locale) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        scope().get(appMessagesProvider).setLocale(locale);
        settle();
    }
    void narrow() {
        // A resize is a request that is granted later, hence the wait. The limit of 430 leaves ten
        // pixels over the 420 asked for.
        window->resize(420, 760);
        ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() <= 430; }));
        settle();
    }

    // The app holds this same object, so a test can change its answers while a screen is open, as
    // the restore test does with holdRestores.
    std::shared_ptr<test::FakeSyncScreensEngine> engine = std::make_shared<test::FakeSyncScreensEngine>();
    // These timers stand still until advance() is called, so a snack bar stays up however long the
    // presses take and its closing can be tested to the millisecond.
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::shared_ptr<ReportSavingChooser> chooser = std::make_shared<ReportSavingChooser>();
    // Tests that need another account replace `load` on this shared object, and do so before
    // startOnline().
    std::shared_ptr<SyncAccountSource> account = std::make_shared<SyncAccountSource>(SyncAccountSource{
        .load = [] {
            return readyTask(std::optional<SyncAccount>(
                SyncAccount{.emailAddress = "anna.rossi@example.com", .displayName = "anna maria rossi"}));
        }});
};

// Goes through the chips from end to end in one run of the app. The engine's lists are never
// cleared on the way, so the later counts include what the earlier steps did.
TEST_F(SyncScreensRootTest, TheChipsRenameThisDeviceAndForgetAnother) {
    startOnline();
    openBackupPage();
    // This device comes first, then the others.
    ASSERT_EQ(chipIds(), (std::vector<std::string>{"self-1", "other-1", "other-2"}));
    EXPECT_EQ(accountRow().titleText(), "anna.rossi@example.com");
    EXPECT_EQ(accountRow().captionText(), "Google Drive");
    // The display name has three lower-case words, and the first two give the letters: first and
    // last, or the address, would have given "AR".
    EXPECT_EQ(accountRow().initials(), "AM");
    EXPECT_EQ(accountRow().get_accessible()->get_name(), "anna.rossi@example.com");
    EXPECT_EQ(atk_object_get_role(accountRow().get_accessible()->gobj()), ATK_ROLE_PUSH_BUTTON);
    auto nameOn = [&](const std::string& id) { return chip(id).nameText(); };
    EXPECT_EQ(nameOn("self-1"), "Desk");
    EXPECT_EQ(nameOn("other-1"), "Tablet in the kitchen");
    EXPECT_EQ(nameOn("other-2"), "Another device") << "a device without a name";
    // A screen reader hears what a press does on this device's chip, and just the name on
    // another's.
    EXPECT_EQ(chip("self-1").get_accessible()->get_name(), "Rename Desk");
    EXPECT_EQ(chip("other-2").get_accessible()->get_name(), "Another device");
    for (const auto& id : chipIds()) {
        EXPECT_EQ(atk_object_get_role(chip(id).get_accessible()->gobj()), ATK_ROLE_PUSH_BUTTON) << id;
        EXPECT_TRUE(chip(id).get_can_focus()) << id;
    }
    EXPECT_EQ(chip("self-1").contactText(), "this one");
    shoot("sync_chips_en_light");
    // Hovered by the pointer, and another chip focused from the keyboard.
    test::movePointerTo(test::screenCentreOf(chip("other-1")));
    settle();
    shoot("sync_chips_hovered_en_light");
    chip("other-2").grab_focus();
    test::focusWindowOf(root());
    // Shift alone types nothing, but GTK shows the focus ring in answer to keyboard use, so a key
    // has to be pressed before the picture is taken.
    test::pressKey(GDK_KEY_Shift_L);
    test::flushInput();
    settle();
    shoot("sync_chips_focused_en_light");
    // The keyboard reaches what a press does: Space on another device's
    // chip opens its forget sheet, Enter on this one's the rename dialog.
    test::pressKey(GDK_KEY_space);
    test::flushInput();
    ASSERT_TRUE(waitFor([&] { return has("library-forget"); })) << "Space on a focused chip did nothing";
    escape();
    ASSERT_TRUE(waitClosed());
    chip("self-1").grab_focus();
    test::focusWindowOf(root());
    test::pressKey(GDK_KEY_Return);
    test::flushInput();
    ASSERT_TRUE(waitFor([&] { return has("library-device-rename-field"); })) << "Enter on a focused chip did nothing";
    escape();
    ASSERT_TRUE(waitClosed());

    // Rename: the field has the focus and the name; blanks change nothing.
    pressChip("self-1");
    ASSERT_TRUE(waitFor([&] { return has("library-device-rename-field"); }));
    // A pointer and not a reference, because the dialog builds a new field when it opens again and
    // this has to be pointed at it.
    auto* field = &named<Gtk::Entry>("library-device-rename-field");
    EXPECT_TRUE(field->has_focus());
    EXPECT_EQ(std::string(field->get_text()), "Desk");
    shoot("sync_rename_dialog_en_light");
    // Selects "Desk" so that the typed blanks replace it. Without this the field could still hold
    // the old name and the blank case would not be tested.
    test::pressKey(GDK_KEY_a, GDK_CONTROL_MASK);
    test::typeText("   ");
    test::flushInput();
    // Save closes the dialog even though there is nothing to rename; the proof is that the
    // engine's list stays empty.
    press(named<Gtk::Button>("library-device-rename-save"));
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(engine->renames.empty());

    // The same name reaches the controller, which ignores it.
    pressChip("self-1");
    ASSERT_TRUE(waitFor([&] { return has("library-device-rename-field"); }));
    test::pressKey(GDK_KEY_Return);
    test::flushInput();
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(engine->renames.empty());

    // Esc changes nothing, whatever was typed.
    pressChip("self-1");
    ASSERT_TRUE(waitFor([&] { return has("library-device-rename-field"); }));
    test::typeText("Zzz");
    test::flushInput();
    escape();
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(engine->renames.empty());

    // A 41st character cannot be typed.
    pressChip("self-1");
    ASSERT_TRUE(waitFor([&] { return has("library-device-rename-field"); }));
    field = &named<Gtk::Entry>("library-device-rename-field");
    test::pressKey(GDK_KEY_a, GDK_CONTROL_MASK);
    test::typeText(std::string(41, 'x'));
    test::flushInput();
    settle();
    EXPECT_EQ(field->get_text_length(), 40u);
    EXPECT_EQ(text("library-device-rename-count"), "40/40");
    // Another letter than the x's, so that a full field which swapped its last character, instead
    // of refusing the new one, would be noticed.
    test::typeText("Y");
    test::flushInput();
    EXPECT_EQ(std::string(field->get_text()), std::string(40, 'x'));
    press(named<Gtk::Button>("library-device-rename-save"));
    ASSERT_TRUE(waitClosed());
    // One entry in total: the blanks, the unchanged name and the Esc before this left no trace in
    // the list.
    ASSERT_EQ(engine->renames, std::vector<std::string>{std::string(40, 'x')});
    ASSERT_TRUE(waitFor([&] { return nameOn("self-1") == std::string(40, 'x'); }));

    // Forget: a dismissed sheet and a cancelled dialog forget nothing.
    pressChip("other-1");
    ASSERT_TRUE(waitFor([&] { return has("library-forget"); }));
    EXPECT_EQ(rowText("library-forget", "tile_title"), "Disconnect this device");
    shoot("sync_forget_sheet_en_light");
    escape();
    ASSERT_TRUE(waitClosed());
    pressChip("other-1");
    ASSERT_TRUE(waitFor([&] { return has("library-forget"); }));
    pressTile("library-forget");
    // Forgetting takes two steps, the sheet's tile and then this dialog, and the engine hears
    // nothing until the second is confirmed.
    ASSERT_TRUE(waitFor([&] { return has("library-forget-confirm"); }));
    shoot("sync_forget_dialog_en_light");
    press(named<Gtk::Button>("confirm_cancel"));
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(engine->forgotten.empty());

    // Confirmed: the chip goes, and "Undo" within the 4 s brings it back.
    pressChip("other-1");
    ASSERT_TRUE(waitFor([&] { return has("library-forget"); }));
    pressTile("library-forget");
    ASSERT_TRUE(waitFor([&] { return has("library-forget-confirm"); }));
    press(named<Gtk::Button>("library-forget-confirm"));
    ASSERT_TRUE(waitFor([&] { return has("snack_bar_text"); }));
    EXPECT_EQ(text("snack_bar_text"), "Tablet in the kitchen disconnected");
    ASSERT_EQ(engine->forgotten.size(), 1u);
    EXPECT_EQ(engine->forgotten[0], (std::pair<std::string, std::optional<std::string>>{"other-1", "Tablet in the kitchen"}));
    ASSERT_TRUE(waitFor([&] { return chipIds() == std::vector<std::string>{"self-1", "other-2"}; }));
    // Half a second before the end of the 4 s, so the button must still be there and work.
    timers->advance(std::chrono::milliseconds(3500));
    settle();
    press(named<Gtk::Button>("snack_bar_action"));
    ASSERT_TRUE(waitFor([&] { return chipIds().size() == 3; }));
    EXPECT_EQ(engine->reconnects.back(), "other-1");

    // Once the snack bar has closed there is no undo.
    const auto reconnects = engine->reconnects.size();
    pressChip("other-2");
    ASSERT_TRUE(waitFor([&] { return has("library-forget"); }));
    pressTile("library-forget");
    ASSERT_TRUE(waitFor([&] { return has("library-forget-confirm"); }));
    EXPECT_TRUE(has("library-forget-dialog"));
    press(named<Gtk::Button>("library-forget-confirm"));
    ASSERT_TRUE(waitFor([&] { return has("snack_bar_text"); }));
    EXPECT_EQ(text("snack_bar_text"), "Another device disconnected");
    // One millisecond past the 4 s. The snack bar closes by itself, and closing must not count as
    // an undo: no reconnect is added and other-2 stays away.
    timers->advance(std::chrono::milliseconds(4001));
    ASSERT_TRUE(waitFor([&] { return !has("snack_bar_action"); }));
    EXPECT_EQ(engine->reconnects.size(), reconnects);
    EXPECT_EQ(chipIds(), (std::vector<std::string>{"self-1", "other-1"}));

    wide();
    look(AppThemeMode::dark, "es");
    EXPECT_EQ(chip("self-1").contactText(), "este");
    shoot("sync_chips_es_dark_wide");
    pressChip("other-1");
    ASSERT_TRUE(waitFor([&] { return has("library-forget"); }));
    shoot("sync_forget_sheet_es_dark_wide");
    escape();
    ASSERT_TRUE(waitClosed());
    pressChip("self-1");
    ASSERT_TRUE(waitFor([&] { return has("library-device-rename-field"); }));
    EXPECT_EQ(std::string(named<Gtk::Button>("library-device-rename-save").get_label()), "Guardar");
    shoot("sync_rename_dialog_es_dark_wide");
    press(named<Gtk::Button>("library-device-rename-cancel"));
    ASSERT_TRUE(waitClosed());
    // The one rename is still that of the forty x's.
    EXPECT_EQ(engine->renames.size(), 1u) << "Cancel changes nothing";
}

TEST_F(SyncScreensRootTest, TheAccountRowTurnsSyncOffOnlyWhenConfirmed) {
    startOnline();
    // Set before the page is opened, so the page is built in Italian from the start.
    look(AppThemeMode::dark, "it");
    openBackupPage();
    pressAccountAt(&SyncAccountRow::titleArea);
    ASSERT_TRUE(waitFor([&] { return has("library-disconnect"); })) << "a press on the address did nothing";
    EXPECT_EQ(rowText("library-disconnect", "tile_title"), "Scollega");
    shoot("sync_account_sheet_it_dark");
    escape();
    ASSERT_TRUE(waitClosed());
    // The address and the avatar are pressed in turn to show that the row is one button over its
    // whole face, not just over its text.
    pressAccountAt(&SyncAccountRow::avatarArea);
    ASSERT_TRUE(waitFor([&] { return has("library-disconnect"); })) << "a press on the avatar did nothing";
    pressTile("library-disconnect");
    ASSERT_TRUE(waitFor([&] { return has("library-disconnect-confirm"); }));
    shoot("sync_disconnect_dialog_it_dark");
    press(named<Gtk::Button>("confirm_cancel"));
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(engine->enabledWrites.empty()) << "a cancelled dialog changes nothing";

    press(named<Gtk::Button>("library-card-account"));
    ASSERT_TRUE(waitFor([&] { return has("library-disconnect"); }));
    pressTile("library-disconnect");
    ASSERT_TRUE(waitFor([&] { return has("library-disconnect-confirm"); }));
    press(named<Gtk::Button>("library-disconnect-confirm"));
    ASSERT_TRUE(waitFor([&] { return has("library-card-off"); }));
    // A single write, false, after three openings of the sheet: one dismissed, one cancelled and
    // one confirmed.
    EXPECT_EQ(engine->enabledWrites, std::vector<bool>{false});
}

TEST_F(SyncScreensRootTest, WithoutAnAccountTheRowAndItsSheetSayGoogleDrive) {
    // Replaced before startOnline(), so the app never sees the fixture's usual account.
    account->load = [] { return readyTask(std::optional<SyncAccount>()); };
    startOnline();
    openBackupPage();
    EXPECT_EQ(accountRow().titleText(), "Google Drive");
    EXPECT_EQ(accountRow().captionText(), "");
    // An empty caption must take no height either, or the title would sit off centre over a blank
    // line.
    EXPECT_EQ(accountRow().captionArea().get_height(), 0);
    EXPECT_EQ(accountRow().initials(), "");
    EXPECT_EQ(accountRow().get_accessible()->get_name(), "Google Drive");
    shoot("sync_account_row_none_en_light");
    pressAccountAt(&SyncAccountRow::chevronArea);
    ASSERT_TRUE(waitFor([&] { return has("library-disconnect"); }));
    auto& sheet = named<Gtk::Widget>("library_account_sheet");
    // Searched inside the account sheet, since the name "sheet_title" is general and says nothing
    // of which sheet it belongs to.
    EXPECT_EQ(std::string(findNamed<Gtk::Label>(sheet, "sheet_title")->get_text()), "Google Drive");
    EXPECT_EQ(findNamed<Gtk::Label>(sheet, "sheet_subtitle"), nullptr) << "no subtitle without an account";
    escape();
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(engine->enabledWrites.empty());
}

TEST_F(SyncScreensRootTest, ALongAddressIsCutAtTheRowsWidthAndDoesNotWidenTheCard) {
    const std::string address = "giovanni.battista.pergolesi.maestro.di.cappella@conservatorio-napoli.example.it";
    account->load = [address] {
        return readyTask(std::optional<SyncAccount>(SyncAccount{.emailAddress = address, .displayName = "G B P"}));
    };
    startOnline();
    openBackupPage();
    narrow();
    // These references serve up to wide() below; after the change of colours the row is asked for
    // again.
    auto& row = accountRow();
    auto& frame = named<LibraryOnlineCard>("library_online_card");
    // The row keeps the full address as its text. What is cut is the drawing, checked through the
    // widths below.
    EXPECT_EQ(row.titleText(), address);
    // The card keeps the page's column, as wide as the tiles under it.
    auto& tile = named<GroupedTile>("backup-save-file-tile");
    EXPECT_EQ(frame.get_allocated_width(), tile.get_allocated_width());
    EXPECT_LE(window->get_allocated_width(), 430);
    // The address needs more than the row has: it is cut, and its line
    // ends before the chevron.
    int minimum = 0, natural = 0;
    row.get_preferred_width(minimum, natural);
    // The two checks belong together. The row would like more than it has, so the address is
    // really too long for it; and the least it accepts is under the card's width, so the address
    // cannot push the card wider.
    EXPECT_GT(natural, row.get_allocated_width());
    EXPECT_LT(minimum, frame.get_allocated_width());
    const Gdk::Rectangle title = row.titleArea();
    const Gdk::Rectangle chevron = row.chevronArea();
    // With a title that starts at 50 and is 200 wide, the chevron may start no earlier than 250
    // plus the gap.
    EXPECT_LE(title.get_x() + title.get_width() + SyncAccountRow::kGap, chevron.get_x());
    EXPECT_LE(chevron.get_x() + chevron.get_width(), row.get_allocated_width());
    EXPECT_EQ(row.get_allocated_width(), named<Gtk::Button>("library-card-button").get_allocated_width());
    shoot("sync_account_row_long_en_light_narrow");
    wide();
    look(AppThemeMode::dark, "en");
    shoot("sync_account_row_long_en_dark_wide");
    // The new colours built the rows again: as wide as the card's main
    // button once laid out, not wider, at any width.
    auto mainButtonWidth = [&] { return named<Gtk::Button>("library-card-button").get_allocated_width(); };
    // Rows that were just built have a width of 1 until they are laid out, and two such widths
    // would be equal without proving anything.
    ASSERT_TRUE(waitFor([&] { return mainButtonWidth() > 1 && accountRow().get_allocated_width() > 1; }));
    EXPECT_EQ(accountRow().get_allocated_width(), mainButtonWidth());
    EXPECT_LT(accountRow().get_allocated_width(), window->get_allocated_width());
}

TEST_F(SyncScreensRootTest, GoingBackToARestorePointAndUndoingIt) {
    // The name carries what the tile shows: 0905 becomes "Today at 9:05", with no shift between
    // zones, and 12-3 becomes "12 songs · 3 setlists". In the second name the ending ~r marks a
    // point made before going back, which gives its tile the words "Before going back".
    const char* morning = "2026-06-10-0905~self-1~a1b2c3d4e5f6~12-3.json.gz";
    const char* before = "2026-06-10-1201~self-1~0a0b0c0d0e0f~9-3~r.json.gz";
    // tryParse() may give nothing and its result is used without a check, so the names written in
    // these tests have to be valid ones.
    engine->versions = std::vector<SyncVersion>{*SyncVersion::tryParse(morning)};
    engine->beforeName = before;
    startOnline();
    openBackupPage();
    ASSERT_TRUE(waitFor([&] { return has(std::string("version-") + morning); }));
    EXPECT_EQ(rowText(std::string("version-") + morning, "tile_title"), "Today at 9:05");
    EXPECT_EQ(rowText(std::string("version-") + morning, "tile_subtitle"), "12 songs · 3 setlists");

    // A dismissed sheet starts nothing.
    pressTile(std::string("version-") + morning);
    ASSERT_TRUE(waitFor([&] { return has("restore-all"); }));
    EXPECT_EQ(std::string(named<Gtk::Button>("restore-all").get_label()), "Go back to today at 9:05");
    shoot("sync_restore_sheet_en_light");
    escape();
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(engine->restores.empty());

    // The whole library: the dialog shows the steps and cannot be dismissed.
    engine->holdRestores = true;
    pressTile(std::string("version-") + morning);
    ASSERT_TRUE(waitFor([&] { return has("restore-all"); }));
    press(named<Gtk::Button>("restore-all"));
    ASSERT_TRUE(waitFor([&] { return engine->heldRestore.has_value(); }));
    ASSERT_TRUE(has("restore_progress_dialog"));
    EXPECT_EQ(text("restore-step"), "Writing the library…");
    EXPECT_FALSE(named<Gtk::Label>("restore-count").get_visible()) << "no upload count while the library is written";
    // The restore takes a hold on the sync while it writes, so that no automatic run starts in the
    // middle. It must be released at the end, which is checked after the dialog closes.
    EXPECT_EQ(scope().get(syncHoldsProvider).reason(), std::optional<std::string>("ritorno a una versione"));
    shoot("sync_restore_progress_en_light");
    escape();
    EXPECT_TRUE(has("restore_progress_dialog")) << "Esc does not close it";
    // Cleared before the held restore is completed, because the undo further down is a second
    // restore and would otherwise wait without end.
    engine->holdRestores = false;
    engine->heldRestore->complete();
    ASSERT_TRUE(waitFor([&] { return !has("restore_progress_dialog") && has("snack_bar_text"); }));
    EXPECT_EQ(text("snack_bar_text"), "Library went back to today at 9:05");
    ASSERT_EQ(engine->restores.size(), 1u);
    // No set of songs means the whole library; a choice of songs would be passed as a set of their
    // ids.
    EXPECT_EQ(engine->restores[0].onlySongs, std::nullopt);
    EXPECT_FALSE(scope().get(syncHoldsProvider).isHeld());
    ASSERT_TRUE(waitFor([&] { return has(std::string("version-") + before); })) << "the before-restore point is listed";
    EXPECT_EQ(rowText(std::string("version-") + before, "tile_subtitle"), "Before going back · 9 songs · 3 setlists");

    // "Undo" after leaving the page still goes back, without a dialog.
    router().back();
    ASSERT_TRUE(waitFor([&] { return router().location() != "/settings/backup"; }));
    settle();
    // A second before the end of the 12 s. The page that started the restore has gone by now, so
    // the undo cannot depend on it.
    timers->advance(std::chrono::milliseconds(11000));
    press(named<Gtk::Button>("snack_bar_action"));
    ASSERT_TRUE(waitFor([&] { return engine->restores.size() == 2; }));
    // The undo is itself a restore, to the point the engine made just before the first one.
    EXPECT_EQ(engine->restores[1].version, before);
    EXPECT_FALSE(has("restore_progress_dialog"));
}

TEST_F(SyncScreensRootTest, TakingOnlySomeSongsCountsWhatTheSwitchLeavesVisible) {
    const char* morning = "2026-06-08-0730~self-1~a1b2c3d4e5f6~3-1.json.gz";
    engine->versions = std::vector<SyncVersion>{*SyncVersion::tryParse(morning)};
    engine->beforeName = "2026-06-10-1201~self-1~0a0b0c0d0e0f~3-1~r.json.gz";
    // One song is the same as now, one is missing from the library and one was changed. The
    // missing one counts as different, so the picker opens with two rows out of three.
    engine->songs = SyncVersionSongs{.songs = std::vector<RestoreSongChoice>{
                                         {.uuid = "s-alba", .title = "Alba", .artist = "Mina", .differs = false},
                                         {.uuid = "s-blu", .title = "Blu", .missingNow = true, .differs = true},
                                         {.uuid = "s-cielo", .title = "Cielo", .artist = "Dalla", .differs = true}}};
    startOnline();
    look(AppThemeMode::light, "it");
    openBackupPage();
    ASSERT_TRUE(waitFor([&] { return has(std::string("version-") + morning); }));

    // Back from the picker starts nothing.
    pressTile(std::string("version-") + morning);
    ASSERT_TRUE(waitFor([&] { return has("restore-some"); }));
    // A point from an earlier day is called by its date, where today's is called by its time.
    EXPECT_EQ(std::string(named<Gtk::Button>("restore-all").get_label()), "Torna all'8 giugno");
    shoot("sync_restore_sheet_it_light");
    press(named<Gtk::Button>("restore-some"));
    ASSERT_TRUE(waitFor([&] { return has("pick-take"); }));
    // One Esc is enough to leave the picker, and no sheet is left open under it.
    escape();
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(engine->restores.empty());

    pressTile(std::string("version-") + morning);
    ASSERT_TRUE(waitFor([&] { return has("restore-some"); }));
    press(named<Gtk::Button>("restore-some"));
    ASSERT_TRUE(waitFor([&] { return has("pick-take"); }));
    auto& view = named<RestorePickView>("restore_pick_view");
    auto& take = named<Gtk::Button>("pick-take");
    EXPECT_EQ(view.list().rowCount(), 2u) << "only the different songs at first";
    EXPECT_FALSE(take.get_sensitive());
    EXPECT_EQ(std::string(take.get_label()), "Scegli almeno un brano");

    auto pressRow = [&](const std::string& uuid) {
        // The row is looked up in what is listed now, so a song hidden by the switch has no row
        // and the ASSERT stops here. Alba can be pressed only after the switch is turned off.
        const auto row = view.model().rowOf(uuid);
        ASSERT_TRUE(row) << uuid;
        auto& list = view.list();
        list.scrollToRow(*row);
        settle();
        const auto& g = list.geometry();
        // The list has no widget to click for a row, so the place is computed: the row's top in
        // the content, less the scroll, plus half a row. With rows 60 high, a top of 600 and a
        // scroll of 400 give y 230. The offset must be read after scrollToRow() has settled.
        const double y = g.rowTop(*row) - list.offset() + RestorePickView::kRowExtent / 2;
        ASSERT_TRUE(test::clickAt(list, 60, y));
        test::flushInput();
        settle();
    };
    press(named<Gtk::Switch>("pick-only-different"));
    ASSERT_EQ(view.list().rowCount(), 3u);
    pressRow("s-alba");
    pressRow("s-cielo");
    EXPECT_EQ(std::string(take.get_label()), "Prendi 2 brani");
    shoot("sync_restore_pick_it_light");
    // Hiding a chosen song takes it out of the count without forgetting the choice: the button
    // goes from 2 to 1, and back to 2 when the switch shows Alba again.
    press(named<Gtk::Switch>("pick-only-different"));
    EXPECT_EQ(std::string(take.get_label()), "Prendi 1 brano") << "the hidden Alba is not taken";
    press(named<Gtk::Switch>("pick-only-different"));
    EXPECT_EQ(std::string(take.get_label()), "Prendi 2 brani");
    press(take);
    ASSERT_TRUE(waitFor([&] { return has("snack_bar_text"); }));
    EXPECT_EQ(text("snack_bar_text"), "2 brani ripresi") << "a chosen song that did not differ counts too";
    ASSERT_EQ(engine->restores.size(), 1u);
    // A set of ids, so the order in which the rows were pressed does not matter.
    EXPECT_EQ(engine->restores[0].onlySongs, (std::set<std::string>{"s-alba", "s-cielo"}));

    wide();
    look(AppThemeMode::dark, "en");
    pressTile(std::string("version-") + morning);
    ASSERT_TRUE(waitFor([&] { return has("restore-some"); }));
    shoot("sync_restore_sheet_en_dark_wide");
    press(named<Gtk::Button>("restore-some"));
    ASSERT_TRUE(waitFor([&] { return has("pick-take"); }));
    shoot("sync_restore_pick_en_dark_wide");
    escape();
    ASSERT_TRUE(waitClosed());
}

TEST_F(SyncScreensRootTest, AFailedRestoreSaysNothingChangedAndUnreadableSongsSaySo) {
    const char* morning = "2026-06-10-0905~self-1~a1b2c3d4e5f6~12-3.json.gz";
    engine->versions = std::vector<SyncVersion>{*SyncVersion::tryParse(morning)};
    // Two different failures are prepared, one for going back and one for reading the songs, so
    // each screen can be seen to show its own message.
    engine->restoreProblem = SyncRestoreProblem::missingFiles;
    engine->songs = SyncVersionSongs{.problem = SyncRestoreProblem::network};
    startOnline();
    look(AppThemeMode::light, "es");
    openBackupPage();
    ASSERT_TRUE(waitFor([&] { return has(std::string("version-") + morning); }));
    pressTile(std::string("version-") + morning);
    ASSERT_TRUE(waitFor([&] { return has("restore-all"); }));
    press(named<Gtk::Button>("restore-all"));
    ASSERT_TRUE(waitFor([&] { return has("snack_bar_text"); }));
    EXPECT_EQ(text("snack_bar_text"), "Faltan en la nube archivos de esta versión. No ha cambiado nada.");
    // Nothing changed, so there is nothing to undo.
    EXPECT_FALSE(has("snack_bar_action"));
    // The message has to be gone before the next steps. It goes within 8001 ms, while the one
    // after a successful restore still offers its undo at 11,000.
    timers->advance(std::chrono::milliseconds(8001));
    ASSERT_TRUE(waitFor([&] { return !has("snack_bar_text"); }));

    pressTile(std::string("version-") + morning);
    ASSERT_TRUE(waitFor([&] { return has("restore-some"); }));
    press(named<Gtk::Button>("restore-some"));
    // The label may be in the tree while it is hidden, so being there is not enough: it must be
    // mapped too.
    ASSERT_TRUE(waitFor([&] { return has("pick-failed") && named<Gtk::Widget>("pick-failed").get_mapped(); }));
    EXPECT_EQ(text("pick-failed"), "No puedo leer esta versión.");
    escape();
    ASSERT_TRUE(waitClosed());
    // The one entry is the restore that failed; opening the picker added none.
    EXPECT_EQ(engine->restores.size(), 1u);
}

TEST_F(SyncScreensRootTest, TheReportIsSavedThroughTheSaveAsDialog) {
    // Given in this order on purpose: the report is expected to list them sorted, with other-1
    // before self-1.
    engine->stateFiles = {"self-1~0001.json.gz", "other-1~0003.json.gz"};
    startOnline();
    openBackupPage();
    ASSERT_TRUE(waitFor([&] { return has("sync-send-report"); }));
    pressTile("sync-send-report");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(chooser->target); }));
    EXPECT_EQ(chooser->suggested, std::vector<std::string>{"bramet-sync.txt"});
    std::ifstream in(chooser->target);
    std::stringstream saved;
    saved << in.rdbuf();
    // The app runs in English here and the report is still in Italian: its text does not follow
    // the chosen language.
    EXPECT_TRUE(saved.str().starts_with("Bramet, sync in prova\nDispositivo: Desk (self-1)\n")) << saved.str();
    EXPECT_TRUE(saved.str().ends_with("File di stato visti:\n  other-1~0003.json.gz\n  self-1~0001.json.gz"));

    // Offline, the report still comes, and says why the list is missing.
    engine->listingFails = "elenco state: rete assente";
    // Without this the wait below would be satisfied at once by the first report, and the old text
    // would be read.
    std::filesystem::remove(chooser->target);
    pressTile("sync-send-report");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(chooser->target); }));
    std::ifstream again(chooser->target);
    std::stringstream offline;
    offline << again.rdbuf();
    // The reason is the engine's own message, carried over as it is after the report's words.
    EXPECT_TRUE(offline.str().ends_with("  elenco non disponibile: elenco state: rete assente")) << offline.str();
}

}  // namespace
}  // namespace bramet::settings_test
