// The device chips of the library-online card across two libraries on two
// data folders, synced through the fake Google, driven through the X server
// on the first app: both devices show, renaming this device reaches the
// other after its run, forgetting the other and pressing "Undo" keeps it,
// and forgetting it for good turns the other app's sync off with the note
// of who disconnected it.

#include "support/second_library.hpp"
#include "support/settings_test_fixture.hpp"

#include <gtkmm/entry.h>

#include "app/providers/sync_providers.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_device_chip.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/x_input.hpp"
#include "sync_fake_google_overrides.hpp"

namespace bramet::settings_test {
namespace {

using fake::FakeGoogle;

class SyncDevicesRootTest : public SettingsScreensTest {
protected:
    SyncDevicesRootTest() { boundSync = true; }
    FakeGoogle google;
    test::FakeBrowser browser;
    std::shared_ptr<test::MemoryRefreshTokenStore> keyring = std::make_shared<test::MemoryRefreshTokenStore>();

    void TearDown() override {
        second.stop();
        SettingsScreensTest::TearDown();
        setAppDataDirectoryOverride(std::nullopt);
    }
    // A sheet rises for a quarter of a second: a press waits until the widget stands still.
    void waitStill(Gtk::Widget& widget) {
        int lastX = -1, lastY = -1;
        for (int i = 0; i < 100; ++i) {
            int x = 0, y = 0;
            widget.translate_coordinates(root(), 0, 0, x, y);
            if (x == lastX && y == lastY) return;
            lastX = x;
            lastY = y;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
            waitFor([&] { return std::chrono::steady_clock::now() >= until; });
        }
    }
    void press(Gtk::Widget& widget) {
        settle();
        bringIntoView(widget);
        waitStill(widget);
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    void pressTile(const std::string& key) {
        ASSERT_TRUE(waitFor([&] {
            if (!has(key)) return false;
            auto* tile = findNamed<Gtk::Button>(named<GroupedTile>(key), "tile");
            return tile && tile->get_mapped() && tile->get_allocated_width() > 1;
        })) << key;
        press(*findNamed<Gtk::Button>(named<GroupedTile>(key), "tile"));
    }
    SyncController& sync() { return scope().get(syncControllerProvider); }
    SyncRunResult runOn(SyncController& controller) {
        auto running = controller.syncNow();
        EXPECT_TRUE(waitFor([&] { return running.done(); }));
        return running.done() && !running.failed() ? running.result() : SyncRunResult{};
    }
    std::optional<std::string> nameOf(SyncController& controller, const std::string& id) {
        for (const auto& d : controller.value().devices)
            if (d.id == id) return d.name;
        return std::nullopt;
    }
    // Presses a chip where a person aims: this device's pencil, another's square.
    void pressChip(const std::string& id, bool self) {
        settle();
        auto* chip = findNamed<SyncDeviceChip>(root(), "library-device-" + id);
        ASSERT_NE(chip, nullptr) << id;
        bringIntoView(*chip);
        waitStill(*chip);
        const Gdk::Rectangle part = self ? chip->pencilArea() : chip->squareArea();
        ASSERT_GT(part.get_width(), 0) << id;
        ASSERT_TRUE(test::clickAt(*chip, part.get_x() + part.get_width() / 2.0, part.get_y() + part.get_height() / 2.0));
        test::flushInput();
        settle();
    }
    void addSong(ProviderScope& in, const char* uuid, const char* title) {
        const auto t = std::chrono::system_clock::now();
        Score song({.uuid = uuid, .title = title, .artist = "The Beatles",
                    .content = TextContent{std::string("{title: ") + title + "}\n[C]La la\n"}, .createdAt = t,
                    .updatedAt = t});
        bool saved = false;
        in.get(scoreRepositoryProvider).saveScore(song, [&](auto) { saved = true; });
        ASSERT_TRUE(waitFor([&] { return saved; }));
    }
    bool sheetOpen() { return scope().get(sheetHostProvider).hasOpenSheet(); }
    // Both libraries online on their own data folders, the first one's
    // "Backup and devices" page shown with a chip for each device.
    void startBothOnline() {
        setAppDataDirectoryOverride(dir.path());
        start(test::overridesThroughFakeGoogle(google, keyring, browser));
        // Songs on the first, so the second has a library to take and a state to write.
        addSong(scope(), "11111111-1111-4111-8111-111111111111", "Blackbird");
        addSong(scope(), "22222222-2222-4222-8222-222222222222", "Yesterday");
        ASSERT_TRUE(waitFor([&] { return sync().value().loaded; }));
        press(named<Gtk::Button>("home_settings"));
        pressTile("settings-backup");
        ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; }));
        ASSERT_TRUE(waitFor([&] { return has("library_online_card"); }));
        press(*findNamed<Gtk::Button>(named<LibraryOnlineCard>("library_online_card"), "library-card-button"));
        pressTile("library-service-drive");
        ASSERT_TRUE(waitFor([&] { return has("library-card-online"); })) << sync().value().error.value_or("");
        ASSERT_TRUE(waitFor([&] { return sync().value().deviceId.has_value(); }));
        self = *sync().value().deviceId;

        // The second library, on its own data folder, in a window beside the first.
        ASSERT_NO_FATAL_FAILURE(second.startOnline(
            test::overridesThroughFakeGoogle(google, std::make_shared<test::MemoryRefreshTokenStore>(), secondBrowser)));
        auto& secondSync = this->secondSync();
        ASSERT_TRUE(secondSync.value().deviceId.has_value());
        other = *secondSync.value().deviceId;
        ASSERT_NE(other, self);

        // Both chips on the first card once both have run.
        ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
        ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
        ASSERT_TRUE(waitFor([&] { return has("library-device-" + self) && has("library-device-" + other); })) << [&] {
            std::string ids;
            for (const auto& d : sync().value().devices) ids += d.id + " ";
            return ids + "| self " + self + " other " + other;
        }();
    }
    SyncController& secondSync() { return second.sync(); }

    test::FakeBrowser secondBrowser;
    test::SecondLibrary second{[this](const std::function<bool()>& condition) { return waitFor(condition); }};
    std::string self;
    std::string other;
};

TEST_F(SyncDevicesRootTest, BothChipsShowAndARenameReachesTheOtherLibrary) {
    startBothOnline();
    if (HasFatalFailure()) return;
    auto& secondSync = this->secondSync();
    shoot("sync_two_libraries_chips_en_light");

    // Renaming this device: the other shows the new name after its run.
    pressChip(self, true);
    ASSERT_TRUE(waitFor([&] { return has("library-device-rename-field"); }));
    // The keys go to the first window (the second was shown after it).
    test::focusWindowOf(root());
    settle();
    named<Gtk::Entry>("library-device-rename-field").grab_focus();
    test::pressKey(GDK_KEY_a, GDK_CONTROL_MASK);
    test::typeText("Stage laptop");
    test::flushInput();
    shoot("sync_two_libraries_rename_en_light");
    test::pressKey(GDK_KEY_Return);  // Enter is "Save"
    test::flushInput();
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(); }));
    ASSERT_TRUE(waitFor([&] { return sync().value().deviceName == std::optional<std::string>("Stage laptop"); }));
    ASSERT_TRUE(waitFor([&] { return !sync().value().running; }));
    ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
    ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
    EXPECT_EQ(nameOf(secondSync, self), std::optional<std::string>("Stage laptop"));
}

TEST_F(SyncDevicesRootTest, ForgettingTheOtherDeviceUndoKeepsItAndForGoodTurnsItsSyncOff) {
    startBothOnline();
    if (HasFatalFailure()) return;
    auto& secondSync = this->secondSync();
    auto listed = [&](SyncController& on, const std::string& id) {
        const auto& devices = on.value().devices;
        return std::any_of(devices.begin(), devices.end(), [&](const SyncDeviceEntry& d) { return d.id == id; });
    };
    // The forget sheet, its confirmation, then the snack bar with "Undo".
    auto forgetOther = [&](const std::string& look, const std::string& disconnected) {
        // The turn-on's backup message goes first, as a person sees it go.
        ASSERT_TRUE(waitFor([&] { return !has("snack_bar_text"); }));
        pressChip(other, false);
        ASSERT_TRUE(waitFor([&] { return has("library-forget"); }));
        shoot("sync_two_libraries_forget_sheet_" + look);
        pressTile("library-forget");
        ASSERT_TRUE(waitFor([&] { return has("library-forget-confirm"); })) << "the sheet's tile led nowhere";
        press(named<Gtk::Button>("library-forget-confirm"));
        ASSERT_TRUE(waitFor([&] {
            return has("snack_bar_action") &&
                   named<Gtk::Label>("snack_bar_text").get_text().find(disconnected) != Glib::ustring::npos;
        })) << "no snack bar saying the device was disconnected";
    };

    forgetOther("en_light", " disconnected");
    if (HasFatalFailure()) return;
    EXPECT_FALSE(listed(sync(), other)) << "a forgotten device leaves the list";
    shoot("sync_two_libraries_forget_undo_en_light");
    // Within the snack bar's 4 s, once the dialog has gone down.
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(); }));
    press(named<Gtk::Button>("snack_bar_action"));
    // Back at once, and after this device's next run, before the other has run again.
    ASSERT_TRUE(waitFor([&] { return has("library-device-" + other); })) << "Undo left the chip out";
    ASSERT_TRUE(waitFor([&] { return !sync().value().running; }));
    ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
    EXPECT_TRUE(listed(sync(), other));
    ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
    EXPECT_TRUE(secondSync.value().enabled) << "undone: the other device stays connected";
    EXPECT_FALSE(secondSync.value().disconnected.has_value());
    ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
    EXPECT_TRUE(listed(sync(), other)) << "still listed after the next run";
    EXPECT_TRUE(has("library-device-" + other));

    // For good, in Spanish and dark: the snack bar goes by untouched.
    AppearanceInputs dark;
    dark.mode = AppThemeMode::dark;
    scope().get(themeControllerProvider).apply(dark);
    scope().get(appMessagesProvider).setLocale("es");
    settle();
    forgetOther("es_dark", " desvinculado");
    if (HasFatalFailure()) return;
    shoot("sync_two_libraries_forget_undo_es_dark");
    ASSERT_TRUE(waitFor([&] { return !has("snack_bar_action"); }));
    ASSERT_TRUE(waitFor([&] { return !sync().value().running; }));
    ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
    EXPECT_FALSE(listed(sync(), other));

    // The other app's next run finds itself forgotten: its sync goes off with the note.
    runOn(secondSync);
    ASSERT_TRUE(waitFor([&] { return !secondSync.value().enabled; })) << secondSync.value().error.value_or("");
    ASSERT_TRUE(secondSync.value().disconnected.has_value());
    EXPECT_EQ(secondSync.value().disconnected->by, sync().value().deviceName);
    second.scope().get(appRouterProvider).go("/settings/backup");
    auto* note = static_cast<Gtk::Label*>(nullptr);
    ASSERT_TRUE(waitFor([&] {
        note = findNamed<Gtk::Label>(*second.window().get_child(), "library-card-disconnected");
        return note && note->get_mapped();
    }));
    EXPECT_TRUE(std::string(note->get_text()).starts_with("Disconnected by «")) << note->get_text();
}

}  // namespace
}  // namespace bramet::settings_test
