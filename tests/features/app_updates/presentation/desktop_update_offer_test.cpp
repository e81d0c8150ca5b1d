// The AppImage update offer from the first window: the manifest from a
// loopback server, the offer on the library, away while a song shows and
// back after, "Not now" and "Download", in three languages, light and dark.

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/app_updates/data/key_value_desktop_update_store.hpp"
#include "features/app_updates/presentation/app_updates_providers.hpp"
#include "features/app_updates/presentation/desktop_update_scheduler.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/listening/presentation/open_media_link.hpp"
#include "support/settings_test_fixture.hpp"
#include "support/fake_timer_source.hpp"
#include "support/log_capture.hpp"

namespace bramet::settings_test {
namespace {

using namespace std::chrono_literals;

// The same number of milliseconds that the tests expect under kCheckedAtKey.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'800'000'000'000));
constexpr const char* kOfferSong = "11111111-1111-4111-8111-111111111111";

// Answers true without opening a browser and keeps the addresses in order, so a test can also see
// that nothing was opened.
class RecordingLauncher final : public UrlLauncher {
public:
    std::vector<std::string> opened;
    Task<bool> launch(const std::string& url) override {
        opened.push_back(url);
        return readyTask(true);
    }
};

// The version is spliced into the JSON as it is: blanks around it survive, but a quote would break
// the text. The Windows entry has the far higher build 900, so picking the wrong platform would
// show up as 9.0.0 in the title.
std::string manifest(int build, const std::string& version) {
    return R"({"windowsSetup": {"version": "9.0.0", "build": 900, "url": "https://dl.maker.test/w.exe"},
               "linuxAppImage": {"version": ")" +
           version + R"(", "build": )" + std::to_string(build) +
           R"(, "url": "https://dl.maker.test/Bramet.AppImage",
               "notes": {"en": "Setlists print with their notes; faster search in big libraries.",
                         "es": "Los repertorios se imprimen con sus notas.",
                         "it": "Le scalette si stampano con le note."}}})";
}

class DesktopUpdateOfferTest : public SettingsScreensTest {
protected:
    // The loopback manifest answers at once, but a loaded machine may not turn
    // the loop for a while: only the stalled case gets a short time-out.
    void startWith(std::optional<std::string> appImage, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        // A new store for each start, so a test that starts the app several times begins each
        // round with no check time and no dismissed build.
        auto store = std::make_shared<test::MemoryPreferencesStore>();
        // Captured weakly so that the provider does not keep the store alive; once the store is
        // gone, lock() gives null.
        std::weak_ptr<PreferencesStore> weakStore = store;
        auto service = desktopUpdateServiceProvider.overrideWith([this, appImage, weakStore, timeout](ProviderScope&) {
            return makeDesktopUpdateService({
                .environment = [appImage](const std::string& name) -> std::optional<std::string> {
                    // Only APPIMAGE is answered. The optional lets a test tell an unset variable
                    // from an empty one.
                    return name == "APPIMAGE" ? appImage : std::nullopt;
                },
                .manifestUrl = server.baseUrl() + "/version.json",
                .makerDomain = "maker.test",
                .runningBuild = [] { return std::optional<std::int64_t>(57); },
                .preferences = [weakStore] { return weakStore.lock(); },
                .clock = [] { return kNow; },
                .timeout = timeout,
            });
        });
        // With fake timers the offer's time on screen passes only through advance(), however slow
        // the machine is.
        start({service, updateUrlLauncherProvider.overrideWithValue(launcher), timerSourceProvider.overrideWithValue(timers)},
              store);
    }
    // Looks for a part of the title, which the English, Spanish and Italian wordings share.
    bool offerShown() { return waitFor([&] { return snack().find("Bramet 1.5.0") != std::string::npos; }); }
    // A missing label reads as empty text, so the comparison fails with a message instead of
    // following a null pointer.
    std::string detail() {
        auto* label = findNamed<Gtk::Label>(scope().get(snackBarHostProvider), "snack_bar_detail");
        return label ? std::string(label->get_text()) : std::string();
    }
    // A failed ASSERT leaves only this helper, not the calling test, whose next expectations still
    // run. settle() lets the work started by the click finish before they do.
    void press(const std::string& name) {
        auto* button = findNamed<Gtk::Button>(scope().get(snackBarHostProvider), name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(test::clickAt(*button)) << name;
        settle();
    }
    // The save reports through a callback that sets a local, so the helper waits for it before
    // returning; the song is then there for the route pushed next.
    void addSong() {
        bool done = false;
        auto t = std::chrono::system_clock::time_point{};
        Score s({.uuid = kOfferSong, .title = "Song", .artist = "A", .content = TextContent{"{title: Song}\n[G]La\n"},
                 .createdAt = t, .updatedAt = t});
        scope().get(scoreRepositoryProvider).saveScore(s, [&](auto) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    // An empty result stands for a key that was not written.
    std::optional<std::int64_t> stored(const char* key) { return preferences->getInt(key); }

    FakeHttpServer server;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
};

TEST_F(DesktopUpdateOfferTest, TheOfferWaitsWhileASongShowsAndNotNowStoresTheBuild) {
    // The blanks around the version are deliberate: the title below must read "Bramet 1.5.0"
    // without them.
    server.script("/version.json", {FakeReply::json(manifest(58, "  1.5.0 "))});
    startWith("/home/u/Bramet.AppImage");
    settings().updateThemeMode(AppThemeMode::light);
    ASSERT_TRUE(offerShown());
    EXPECT_EQ(snack(), "Bramet 1.5.0 is available");
    EXPECT_EQ(detail(), "Setlists print with their notes; faster search in big libraries.");
    EXPECT_EQ(stored(KeyValueDesktopUpdateStore::kCheckedAtKey), 1'800'000'000'000) << "stored before the fetch ended";
    shoot("desktop_update_offer_light_narrow");
    wide();
    shoot("desktop_update_offer_light_wide");

    addSong();
    router().push(std::string("/score/") + kOfferSong);
    // Opening the song hides the offer without answering it, so it is still pending when the route
    // goes back.
    ASSERT_TRUE(waitFor([&] { return snack().empty(); })) << "never over a song";
    router().back();
    ASSERT_TRUE(offerShown()) << "back on the library";
    // offerShown() looks only at the text, so the route is checked apart.
    EXPECT_FALSE(router().location().starts_with("/score/"));

    press("snack_bar_secondary");
    EXPECT_TRUE(snack().empty());
    // The bar closes at once but the write may end later, hence the wait.
    ASSERT_TRUE(waitFor([&] { return stored(KeyValueDesktopUpdateStore::kDismissedBuildKey) == 58; }));
    // Turned down for this run: another route change brings nothing back.
    router().go("/stats");
    router().go("/");
    settle();
    EXPECT_TRUE(snack().empty());
    // One fetch for the whole test: the offer that came back after the song was the one already
    // held.
    EXPECT_EQ(server.countFor("/version.json"), 1);
    EXPECT_TRUE(launcher->opened.empty());
}

TEST_F(DesktopUpdateOfferTest, DownloadOpensTheAddressAndStoresNothing) {
    server.script("/version.json", {FakeReply::json(manifest(58, "1.5.0"))});
    startWith("/home/u/Bramet.AppImage");
    settings().updateThemeMode(AppThemeMode::dark);
    ASSERT_TRUE(offerShown());
    shoot("desktop_update_offer_dark_narrow");
    press("snack_bar_action");
    EXPECT_EQ(launcher->opened, std::vector<std::string>{"https://dl.maker.test/Bramet.AppImage"});
    EXPECT_TRUE(snack().empty());
    settle();
    // Download does not count as a refusal: with no dismissed build stored, 58 is still newer than
    // the running 57 at the next due check.
    EXPECT_FALSE(stored(KeyValueDesktopUpdateStore::kDismissedBuildKey)) << "offered again on a later day";
}

TEST_F(DesktopUpdateOfferTest, AnOfferLeftAloneGoesAfterTwentySecondsForThisRun) {
    server.script("/version.json", {FakeReply::json(manifest(58, "1.5.0"))});
    startWith("/home/u/Bramet.AppImage");
    ASSERT_TRUE(offerShown());
    // Steps to both sides of the limit: 19,999 ms still shows the offer, one more makes 20,000 and
    // removes it.
    timers->advance(19'999ms);
    EXPECT_FALSE(snack().empty());
    timers->advance(1ms);
    EXPECT_TRUE(snack().empty());
    // The same trip through a song brings a pending offer back, so here it shows that the expired
    // one is no longer pending.
    addSong();
    router().push(std::string("/score/") + kOfferSong);
    settle();
    router().back();
    settle();
    EXPECT_TRUE(snack().empty()) << "not again until a later check";
    // Running out of time is not "Not now": nothing is stored, so a later check may offer 58
    // again.
    EXPECT_FALSE(stored(KeyValueDesktopUpdateStore::kDismissedBuildKey));
}

TEST_F(DesktopUpdateOfferTest, TheOfferSpeaksTheAppsLanguage) {
    struct Case {
        const char* locale;
        const char* title;
        const char* notes;
        const char* notNow;
        const char* download;
    } cases[] = {
        {"es", "Bramet 1.5.0 ya está disponible", "Los repertorios se imprimen con sus notas.", "Ahora no", "Descargar"},
        {"it", "È disponibile Bramet 1.5.0", "Le scalette si stampano con le note.", "Non ora", "Scarica"},
    };
    // Scripted once for both languages: the notes change with the locale while the manifest stays
    // the same.
    server.script("/version.json", {FakeReply::json(manifest(58, "1.5.0"))});
    startWith("/home/u/Bramet.AppImage");
    ASSERT_TRUE(offerShown());
    addSong();
    for (const auto& c : cases) {
        settings().updateLocaleCode(c.locale);
        settings().updateThemeMode(std::string(c.locale) == "es" ? AppThemeMode::dark : AppThemeMode::light);
        settle();
        // Shown anew after a song, in the language of that moment.
        router().push(std::string("/score/") + kOfferSong);
        // The old bar has to be gone first, so that the title found below belongs to one built
        // after the language change.
        ASSERT_TRUE(waitFor([&] { return snack().empty(); })) << c.locale;
        router().back();
        ASSERT_TRUE(waitFor([&] { return snack() == c.title; })) << c.locale << ": " << snack();
        EXPECT_EQ(detail(), c.notes) << c.locale;
        auto* notNow = findNamed<Gtk::Button>(scope().get(snackBarHostProvider), "snack_bar_secondary");
        auto* download = findNamed<Gtk::Button>(scope().get(snackBarHostProvider), "snack_bar_action");
        // Both pointers are checked before their labels are read; findNamed can give null.
        ASSERT_TRUE(notNow && download);
        EXPECT_EQ(notNow->get_label(), c.notNow);
        EXPECT_EQ(download->get_label(), c.download);
        shoot(std::string("desktop_update_offer_") + c.locale);
    }
}

// No offer whatever goes wrong on the way; a check that started keeps its time.
TEST_F(DesktopUpdateOfferTest, AFailedCheckShowsNothing) {
    struct Case {
        const char* name;
        FakeReply reply;
        // Only the stalled case shortens this, so a slow machine cannot turn the other two into
        // time-outs.
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
    } cases[] = {
        {"not found", FakeReply::withStatus(404)},
        {"a stall past the time-out", FakeReply::never(), 300ms},
        {"not an object", FakeReply::json("[58]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before the app starts, so that a line logged early is not lost.
        test::LogCapture logs;
        server.script("/version.json", {c.reply});
        startWith("/a.AppImage", c.timeout);
        // The log line marks the end of the check. An empty snack bar alone would prove nothing,
        // since it is empty before the check as well.
        ASSERT_TRUE(waitFor([&] { return !logs.linesTagged("DesktopUpdate").empty(); }));
        EXPECT_TRUE(logs.linesTagged("DesktopUpdate").front().starts_with("controllo saltato: "));
        settle();
        EXPECT_TRUE(snack().empty());
        // The time stays stored though the check failed, so the next one is due a day later.
        EXPECT_EQ(stored(KeyValueDesktopUpdateStore::kCheckedAtKey), 1'800'000'000'000);
        // Closes this round's app before the next case starts another. GoogleTest calls TearDown()
        // again after the test body, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(DesktopUpdateOfferTest, WithoutAnAppImageNothingIsAskedOrStored) {
    // Unset and empty must behave alike: both mean that the app does not run from an AppImage.
    for (std::optional<std::string> appImage : {std::optional<std::string>(), std::optional<std::string>("")}) {
        // A valid, newer build is on offer, so the silence can come only from the missing
        // AppImage.
        server.script("/version.json", {FakeReply::json(manifest(58, "1.5.0"))});
        startWith(appImage);
        // The check runs after the first frame: let a few frames pass.
        for (int i = 0; i < 3; ++i) {
            // Asks for a redraw each time, since an idle window might draw no further frame and
            // the check would not get its chance to run.
            root().queue_draw();
            settle();
        }
        EXPECT_TRUE(snack().empty());
        // No request at all, which is stronger than no offer: the check stops before the network
        // and before the store.
        EXPECT_EQ(server.countFor("/version.json"), 0);
        EXPECT_FALSE(stored(KeyValueDesktopUpdateStore::kCheckedAtKey));
        TearDown();
    }
}

}  // namespace
}  // namespace bramet::settings_test
