/*
 * Starts the whole application in a GTK window, with preferences in memory and data in a temporary
 * folder, and uses the settings screens as a person would. A test calls start(), opens the hub
 * from the home page, presses widgets found by name, and then reads the router, the settings
 * holder, the snack bar host or the widgets themselves. Much of the work finishes on later turns
 * of the main loop, so the helpers let it settle before they look, and waitFor covers slower
 * results such as a reset or a network reply. Along the way the screens are drawn to PNG files.
 */
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <stdexcept>

#include "core/data/network/soup_http_client.hpp"
#include "core/presentation/start_up.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/feedback/data/http_feedback_backend.hpp"
#include "features/feedback/presentation/feedback_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings/presentation/views/settings_language_view.hpp"
#include "features/settings/presentation/views/settings_view.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_http_server.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using test::FakeHttpServer;
using test::FakeReply;

// The hint flags that the reset must remove. start() sets all seven and hintsLeft() counts those
// still there, so a flag the reset leaves out shows up as a count above zero.
constexpr const char* kHintKeys[] = {"score_gesture_coaching_v1",  "live_gesture_coaching_v1",
                                     "live_scrub_powerup_v1",      "live_autoscroll_powerup_v1",
                                     "live_metronome_powerup_v1",  "setlist_swipe_hint_shown",
                                     "editor_modes_intro_v1"};

// Searches depth first, the root included, and returns the first match or nullptr. A widget with
// the right name but another type does not end the search; its children are still visited.
template <typename T>
T* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamed<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

// The same walk by type alone. With several widgets of the type it returns the first in
// depth-first order, so pass a root narrow enough to hold just the one meant.
template <typename T>
T* findType(Gtk::Widget& root) {
    if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findType<T>(*child)) return found;
        }
    }
    return nullptr;
}

// A store that refuses to remove one key.
class FailingRemoveStore final : public PreferencesStore {
public:
    std::optional<std::string> getString(std::string_view k) override { return inner.getString(k); }
    std::optional<bool> getBool(std::string_view k) override { return inner.getBool(k); }
    std::optional<std::int64_t> getInt(std::string_view k) override { return inner.getInt(k); }
    std::optional<double> getDouble(std::string_view k) override { return inner.getDouble(k); }
    std::optional<std::vector<std::string>> getStringList(std::string_view k) override { return inner.getStringList(k); }
    bool containsKey(std::string_view k) override { return inner.containsKey(k); }
    void setString(std::string_view k, std::string_view v) override { inner.setString(k, v); }
    void setBool(std::string_view k, bool v) override { inner.setBool(k, v); }
    void setInt(std::string_view k, std::int64_t v) override { inner.setInt(k, v); }
    void setDouble(std::string_view k, double v) override { inner.setDouble(k, v); }
    void setStringList(std::string_view k, const std::vector<std::string>& v) override { inner.setStringList(k, v); }
    // Throws before touching the inner store, so this flag stays and hintsLeft() ends at 1. It is
    // third of the seven in kHintKeys.
    void remove(std::string_view k) override {
        if (k == "live_scrub_powerup_v1") throw std::runtime_error("disk full");
        inner.remove(k);
    }
    test::MemoryPreferencesStore inner;
};

// Each test that needs the application calls start() itself, because overrides and the store must
// be given before start-up. The helpers that reach into the scope or the widget tree work only
// after that.
class SettingsScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown still runs, which is why it
        // checks the window pointer.
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // One test expects a build with no reporting channel, so a value inherited from the shell
        // must not get in.
        unsetenv("BRAMET_FEEDBACK_BASE_URL");
    }
    // Without a store the test gets a fresh one in memory. The store is kept in preferences, so a
    // test can set and count flags behind the application's back.
    void start(ProviderScope::Overrides overrides = {}, std::shared_ptr<PreferencesStore> store = nullptr) {
        preferences = store ? store : std::make_shared<test::MemoryPreferencesStore>();
        // Set before start-up, so the flags are in place when the application first reads the
        // store.
        for (const char* key : kHintKeys) preferences->setBool(key, true);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 760);
        StartUpOptions options;
        options.appDataFolder = [folder = dir.path()] { return folder; };
        options.show = [this](Gtk::Widget& root) {
            // A GTK window holds a single child, so the previous root has to leave before the next
            // one is added.
            if (window->get_child()) window->remove();
            window->add(root);
            window->show_all();
        };
        options.maintenance = false;
        // Has to come before the list is moved into the options on the next line.
        overrides.push_back(preferencesStoreProvider.overrideWithValue(preferences));
        options.overrides = std::move(overrides);
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        // The order of the two waits matters: scope() is used only once the application is
        // running, and the settings are read asynchronously after that. Tests dereference the held
        // settings directly, so start() does not end before they have data.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return startUp->phase() == AppStartUp::Phase::running; }));
        ASSERT_TRUE(waitFor([&] { return scope().get(appSettingsProvider).state().get().hasData(); }));
        settle();
    }
    void TearDown() override {
        // The root leaves the window while both still exist; then the application goes, and the
        // window last.
        if (window && window->get_child()) window->remove();
        startUp.reset();
        window.reset();
    }

    ProviderScope& scope() { return *startUp->scope(); }
    Router& router() { return scope().get(appRouterProvider); }
    AppSettingsNotifier& settings() { return scope().get(appSettingsProvider); }
    Gtk::Widget& root() { return *window->get_child(); }
    void settle() {
        // Several passes, because handling one idle callback may queue another, as when a state
        // change rebuilds a page that then lays itself out.
        for (int i = 0; i < 6; ++i) test::pumpIdle();
    }
    // Runs idle work before each check, so the condition sees widgets already updated.
    bool waitFor(const std::function<bool()>& condition) {
        return test::pumpMainContextUntil(nullptr, [&] {
            test::pumpIdle();
            return condition();
        });
    }
    template <typename T = Gtk::Widget>
    T& named(const std::string& name) {
        // Settling first lets a page that was just opened appear before the search. A missing
        // widget is recorded by name and then thrown, since a reference cannot be empty; the throw
        // also ends the test at that point. The reference lasts only as long as the page keeps
        // that widget.
        settle();
        auto* found = findNamed<T>(root(), name);
        EXPECT_NE(found, nullptr) << name;
        if (!found) throw std::runtime_error("no widget " + name);
        return *found;
    }
    bool has(const std::string& name) {
        settle();
        return findNamed<Gtk::Widget>(root(), name) != nullptr;
    }
    // A hub row as a person presses it: the whole tile.
    void tapRow(const std::string& key) {
        auto& tile = named<GroupedTile>(key);
        // The inner button is called "tile" in whichever row it sits, so the search starts from
        // the row and not from the window.
        auto* button = findNamed<Gtk::Button>(tile, "tile");
        ASSERT_NE(button, nullptr) << key;
        button->clicked();
        settle();
    }
    // A missing row throws through named(), while a missing label gives an empty string, which
    // then fails the caller's comparison.
    std::string rowText(const std::string& key, const std::string& part) {
        auto* label = findNamed<Gtk::Label>(named<GroupedTile>(key), part);
        return label ? std::string(label->get_text()) : std::string();
    }
    std::string title() {
        // The newest page's bar: the last one the router shows.
        std::string text;
        // Held in a std::function because the walk calls itself. Pages lower in the stack may
        // still be in the tree, so unmapped titles are skipped and a later mapped one replaces an
        // earlier one. The cast is unchecked: the name sub_page_title must be given to labels
        // only.
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (w.get_name() == "sub_page_title" && w.get_mapped()) text = static_cast<Gtk::Label&>(w).get_text();
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (auto* child : c->get_children()) walk(*child);
        };
        settle();
        walk(root());
        return text;
    }
    void openHubFromHome() {
        named<Gtk::Button>("home_settings").clicked();
        settle();
        ASSERT_EQ(router().location(), "/settings");
    }
    void wide() {
        window->resize(1200, 760);
        settle();
    }
    // Draws the window into a file such as screenshots/settings_hub_narrow.png, under
    // BRAMET_BINARY_DIR or, without it, the current folder. The picture is not compared with
    // anything.
    void shoot(const std::string& name) {
        settle();
        const char* binary = std::getenv("BRAMET_BINARY_DIR");
        const auto folder = std::filesystem::path(binary ? binary : ".") / "screenshots";
        std::filesystem::create_directories(folder);
        // Carries out pending size changes now, so the width and height read next match the layout
        // that is drawn.
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        const int w = window->get_allocated_width();
        const int h = window->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        // Draws through GTK into the image surface, so the picture does not depend on what the
        // display shows.
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        surface->write_to_png((folder / ("settings_" + name + ".png")).string());
    }
    FeedbackSheet& sheet() { return named<FeedbackSheet>("feedback_sheet"); }
    // Replaces the whole text, so successive calls do not add up.
    void type(const std::string& text) {
        auto* view = findType<Gtk::TextView>(named<LabeledTextField>("feedback_message"));
        ASSERT_NE(view, nullptr);
        view->get_buffer()->set_text(text);
        settle();
    }
    std::string snack() { return scope().get(snackBarHostProvider).currentText(); }
    // Counts flags that are present, whatever their value: the reset has to remove them, not set
    // them to false.
    int hintsLeft() {
        int n = 0;
        for (const char* key : kHintKeys) n += preferences->containsKey(key) ? 1 : 0;
        return n;
    }

    // Declared first and so destroyed last, after everything that may hold files in the folder.
    test::TempDir dir;
    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<AppStartUp> startUp;
};

TEST_F(SettingsScreensTest, EveryRowOfTheHubLeadsToItsPage) {
    start();
    openHubFromHome();
    ASSERT_TRUE(has("settings_view"));
    auto* placeholder = findNamed<Gtk::Widget>(root(), "placeholder_page");
    EXPECT_FALSE(placeholder && placeholder->get_mapped()) << "the hub, not its stand-in";
    EXPECT_EQ(title(), "Settings");
    shoot("hub_narrow");
    struct Row {
        const char* key;
        const char* path;
        bool chevron;
    };
    const Row rows[] = {
        {"settings-general", "/settings/appearance", true},  {"settings-customization", "/settings/customization", true},
        {"settings-language", "/settings/language", true},   {"settings-pedal", "/settings/pedal", true},
        {"settings-folders", "/settings/folders", true},     {"settings-backup", "/settings/backup", true},
        {"settings-about", "/settings/about", true},
    };
    // Going back after each row is part of the check: the next row can be pressed only from the
    // hub.
    for (const auto& row : rows) {
        EXPECT_EQ(named<GroupedTile>(row.key).hasChevron(), row.chevron) << row.key;
        tapRow(row.key);
        EXPECT_EQ(router().location(), row.path) << row.key;
        router().back();
        settle();
        ASSERT_EQ(router().location(), "/settings") << row.key;
    }
    // These two rows act without leaving for another page, so they carry no chevron.
    EXPECT_FALSE(named<GroupedTile>("settings-feedback").hasChevron());
    EXPECT_FALSE(named<GroupedTile>("settings-reset-hints").hasChevron());
    EXPECT_EQ(rowText("settings-backup", "tile_subtitle"), "Only on this device");
    EXPECT_EQ(rowText("settings-language", "tile_subtitle"), "System");
}

TEST_F(SettingsScreensTest, BackupSubtitleFollowsTheSyncStateWithoutReopening) {
    start();
    openHubFromHome();
    // One instant serves both as the clock and as the base of lastOkAt, so the age is exactly 5
    // minutes however slowly the test runs.
    const DateTime now = DateTime::nowLocal();
    *scope().share(syncClockProvider) = [now] { return now; };
    scope().get(syncControllerProvider).replace(SyncUiState{
        .enabled = true, .loaded = true, .hasPermission = true,
        .lastOkAt = DateTime::local(now.instant() - std::chrono::minutes(5))});
    EXPECT_EQ(rowText("settings-backup", "tile_subtitle"), "Synced · 5 min ago");
}

// Works on the plain functions behind the screens, so it does not start the application.
TEST_F(SettingsScreensTest, LanguageSubtitleAndSelectionRules) {
    AppLocalizationsEn en;
    AppLocalizationsIt it;
    AppLocalizationsEs es;
    struct Case {
        const AppLocalizations* l10n;
        std::optional<std::string> code;
        const char* subtitle;
        const char* selected;  // the key of the one selected row, or "" for none
    };
    // With no code the subtitle is the word for the system in the current language. With a code it
    // is that language's own name, whatever the current one: "es" reads "Español" under Italian.
    // The unknown "fr" shows "English" but selects no row.
    const Case cases[] = {
        {&en, std::nullopt, "System", "language_system"}, {&it, std::nullopt, "Sistema", "language_system"},
        {&es, std::nullopt, "Sistema", "language_system"}, {&en, "it", "Italiano", "language_it"},
        {&it, "es", "Español", "language_es"},             {&es, "en", "English", "language_en"},
        {&en, "fr", "English", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageRowSubtitle(*c.l10n, c.code), c.subtitle);
        std::string selected;
        for (const auto& option : languageOptions(*c.l10n)) {
            // Keys are joined, so two selected rows would give a longer string and fail the
            // comparison, just as a missing one would.
            if (isSelectedLanguage(option.code, c.code)) selected += option.key;
        }
        EXPECT_EQ(selected, c.selected) << c.subtitle;
    }
}

TEST_F(SettingsScreensTest, ChoosingALanguageRelabelsTheOpenScreenAndTheHub) {
    start();
    openHubFromHome();
    tapRow("settings-language");
    ASSERT_TRUE(has("settings_language_view"));
    EXPECT_TRUE(named<Gtk::Button>("language_system").get_style_context()->has_class("selected"));
    shoot("language_narrow");
    named<Gtk::Button>("language_it").clicked();
    settle();
    EXPECT_EQ(settings().state().get().value()->localeCode, std::optional<std::string>("it"));
    EXPECT_EQ(title(), "Lingua");
    // Searched inside the one button, because the name language_label alone does not say which row
    // is meant.
    auto* system = findNamed<Gtk::Label>(named<Gtk::Button>("language_system"), "language_label");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->get_text(), "Sistema");
    EXPECT_TRUE(named<Gtk::Button>("language_it").get_style_context()->has_class("selected"));
    shoot("language_it");
    // The hub was built in English before the change, so its Italian texts show that it follows
    // the language without a restart.
    router().back();
    settle();
    EXPECT_EQ(title(), "Impostazioni");
    EXPECT_EQ(rowText("settings-language", "tile_subtitle"), "Italiano");
    EXPECT_EQ(rowText("settings-language", "tile_title"), "Lingua");

    // A code the app does not offer selects no row; a tap replaces it.
    settings().updateLocaleCode("fr");
    tapRow("settings-language");
    // Looks at all four rows, so the system row must not stand in as the selection for an unknown
    // code.
    for (const char* key : {"language_system", "language_en", "language_es", "language_it"}) {
        EXPECT_FALSE(named<Gtk::Button>(key).get_style_context()->has_class("selected")) << key;
    }
    // Choosing the system row stores no code at all, rather than a code for the system.
    named<Gtk::Button>("language_system").clicked();
    settle();
    EXPECT_EQ(settings().state().get().value()->localeCode, std::nullopt);
}

TEST_F(SettingsScreensTest, ResettingHintsTwiceShowsTwoBarsAndAClosedHubNone) {
    start();
    openHubFromHome();
    tapRow("settings-reset-hints");
    // The reset finishes on a later turn of the loop, so the bar has to be waited for.
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack(), "Hints reset: you'll see them when you open a score");
    EXPECT_EQ(hintsLeft(), 0);
    shoot("hub_hints_reset");
    // Puts one flag back, so a count of zero after the second press proves that the second reset
    // really removed something.
    preferences->setBool("score_gesture_coaching_v1", true);
    tapRow("settings-reset-hints");
    // The first bar is still showing, so the second waits behind it and the queue holds one.
    ASSERT_TRUE(waitFor([&] { return scope().get(snackBarHostProvider).queued() == 1; }));
    EXPECT_EQ(hintsLeft(), 0);
    scope().get(snackBarHostProvider).current()->close();
    // True once the second bar shows or nothing is queued. Whatever is showing is then closed too,
    // so the next part starts without a bar.
    ASSERT_TRUE(waitFor([&] { return !snack().empty() || scope().get(snackBarHostProvider).queued() == 0; }));
    if (auto bar = scope().get(snackBarHostProvider).current()) bar->close();
    settle();

    // The hub closes before the reset ends: the flags go, no bar shows.
    for (const char* key : kHintKeys) preferences->setBool(key, true);
    auto* view = findType<SettingsView>(root());
    ASSERT_NE(view, nullptr);
    // Called directly because tapRow() settles after the press, which could let the reset finish
    // before the hub is closed.
    view->resetGestureHints();
    router().back();
    settle();
    ASSERT_TRUE(waitFor([&] { return hintsLeft() == 0; }));
    // Gives a late bar the chance to appear before its absence is checked.
    settle();
    EXPECT_EQ(snack(), "");
    EXPECT_EQ(scope().get(snackBarHostProvider).queued(), 0u);
}

TEST_F(SettingsScreensTest, AStoreFailureDuringTheResetIsShownAndTheOtherHintsStillGo) {
    auto store = std::make_shared<FailingRemoveStore>();
    start({}, store);
    openHubFromHome();
    tapRow("settings-reset-hints");
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    // The text of the store's exception reaches the person after the "Error: " prefix.
    EXPECT_EQ(snack(), "Error: disk full");
    // Only the refused flag is left: one failure must not stop the removal of the other six.
    EXPECT_EQ(hintsLeft(), 1);
}

TEST_F(SettingsScreensTest, FeedbackFormRulesAndNoChannel) {
    start();
    openHubFromHome();
    tapRow("settings-feedback");
    ASSERT_TRUE(has("feedback_sheet"));
    EXPECT_EQ(sheet().kind(), FeedbackKind::bug);
    EXPECT_TRUE(named<Gtk::ToggleButton>("feedback_kind_bug").get_active());
    // Both references are kept through the whole form test, so changing the text or the kind must
    // not rebuild these widgets.
    auto& send = named<Gtk::Button>("feedback_send");
    auto& email = named<Gtk::Revealer>("feedback_email_revealer");
    shoot("feedback_bug_narrow");

    struct Case {
        const char* text;
        bool sendable;
    };
    // White space alone does not count as a message, but spaces around real text are allowed. The
    // last case stays in the field and is looked for again after the failed sends.
    const Case cases[] = {{"", false}, {"    ", false}, {"\n \t", false}, {"x", true}, {"  The app froze  ", true}};
    for (const auto& c : cases) {
        type(c.text);
        EXPECT_EQ(send.get_sensitive(), c.sendable) << "[" << c.text << "]";
        EXPECT_EQ(email.get_reveal_child(), c.sendable) << "[" << c.text << "]";
    }

    struct Kind {
        const char* key;
        FeedbackKind kind;
        const char* label;
    };
    // The sheet opens on bug, so bug comes last: each press then changes the kind, and the form
    // ends where it began.
    const Kind kinds[] = {{"feedback_kind_idea", FeedbackKind::idea, "Your idea"},
                          {"feedback_kind_translation", FeedbackKind::translation, "The translation"},
                          {"feedback_kind_bug", FeedbackKind::bug, "What happened"}};
    for (const auto& k : kinds) {
        named<Gtk::ToggleButton>(k.key).clicked();
        EXPECT_EQ(sheet().kind(), k.kind);
        EXPECT_EQ(named<Gtk::Label>("field_label").get_text(), k.label);
        if (k.kind == FeedbackKind::idea) shoot("feedback_idea_narrow");
    }
    // start() was given no feedback service here, so sending ends with the line about the missing
    // channel and the form stays open.
    send.clicked();
    settle();
    EXPECT_EQ(sheet().errorText(), std::optional<std::string>("The reporting channel is not available in this build."));
    EXPECT_TRUE(named<Gtk::Widget>("feedback_error").get_visible());
    EXPECT_FALSE(sheet().sending());
    shoot("feedback_unavailable_narrow");
    send.clicked();  // the same line each time; the texts stay
    EXPECT_EQ(sheet().errorText(), std::optional<std::string>("The reporting channel is not available in this build."));
    // The message is compared with its outer spaces, so a failed send must not trim what was
    // typed.
    EXPECT_EQ(findType<Gtk::TextView>(named<LabeledTextField>("feedback_message"))->get_buffer()->get_text(),
              "  The app froze  ");

    // Esc closes it: nothing chosen, nothing sent.
    scope().get(sheetHostProvider).handleEscape();
    settle();
    EXPECT_FALSE(has("feedback_sheet"));
}

TEST_F(SettingsScreensTest, TheTranslationCardOpensTheSheetOnTranslation) {
    start();
    openHubFromHome();
    tapRow("settings-language");
    named<Gtk::Button>("translation_help_write").clicked();
    settle();
    ASSERT_TRUE(has("feedback_sheet"));
    // From the hub the sheet opens on bug; from this card the kind, its toggle and the field label
    // must all agree on translation.
    EXPECT_EQ(sheet().kind(), FeedbackKind::translation);
    EXPECT_TRUE(named<Gtk::ToggleButton>("feedback_kind_translation").get_active());
    EXPECT_EQ(named<Gtk::Label>("field_label").get_text(), "The translation");
    shoot("feedback_translation_narrow");
}

TEST_F(SettingsScreensTest, SendingToTheCollectorShowsTheCodeToCopy) {
    FakeHttpServer collector;
    // The collector answers two paths: one hands out a token, the other takes the report under its
    // id. The id is fixed below, so the path can be scripted before anything is sent.
    collector.script("/session", {FakeReply::json(R"({"token":"t"})")});
    collector.script("/feedback/a1b2c3d4-0000-4000-8000-000000000001", {FakeReply::json("{}")});
    auto backend = std::make_shared<HttpFeedbackBackend>(std::make_shared<SoupHttpClient>(), collector.baseUrl());
    auto service = std::make_shared<FeedbackService>(
        backend, [] { return std::string("a1b2c3d4-0000-4000-8000-000000000001"); }, [] { return DateTime::nowLocal(); });
    start({feedbackServiceProvider.overrideWithValue(service)});
    wide();
    settings().updateThemeMode(AppThemeMode::dark);
    openHubFromHome();
    shoot("hub_wide_dark");
    tapRow("settings-feedback");
    type("Chords overlap");
    // Typed with spaces around it on purpose; the request body must hold the address without them.
    named<LabeledTextField>("feedback_email").setText(" me@example.org ");
    shoot("feedback_wide_dark");
    named<Gtk::Button>("feedback_send").clicked();
    // The reply travels over a real local connection, so the confirmation comes only after more
    // turns of the main loop.
    ASSERT_TRUE(waitFor([&] { return has("feedback_confirmation"); }));
    // The code shown is the first eight characters of the report's id.
    EXPECT_EQ(named<Gtk::Label>("feedback_report_code").get_text(), "a1b2c3d4");
    ASSERT_EQ(collector.countFor("/feedback/a1b2c3d4-0000-4000-8000-000000000001"), 1);
    // The report is the latest request, as the session had to be opened before it.
    const auto& put = collector.requests().back();
    EXPECT_NE(put.body.find(R"("contactEmail":"me@example.org")"), std::string::npos);
    EXPECT_NE(put.body.find(R"("deviceModel":"linux desktop")"), std::string::npos);
    shoot("feedback_received_wide_dark");

    named<Gtk::Button>("feedback_copy").clicked();
    // Reads the real clipboard, running the main loop until the text arrives.
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "a1b2c3d4");
    EXPECT_TRUE(sheet().showsCopied());
    named<Gtk::Button>("feedback_close").clicked();
    settle();
    EXPECT_FALSE(has("feedback_sheet"));
}

TEST_F(SettingsScreensTest, AFailedSendKeepsTheTextsAndSaysSo) {
    FakeHttpServer collector;
    collector.script("/session", {FakeReply::json(R"({"token":"t"})")});
    auto backend = std::make_shared<HttpFeedbackBackend>(std::make_shared<SoupHttpClient>(), collector.baseUrl());
    auto service = std::make_shared<FeedbackService>(backend, [] { return std::string("b0000000-0000-4000-8000-000000000002"); },
                                                     [] { return DateTime::nowLocal(); });
    // The session still opens normally and only the report itself is refused, so the error comes
    // from the last step of sending.
    collector.script("/feedback/b0000000-0000-4000-8000-000000000002", {FakeReply::withStatus(500)});
    start({feedbackServiceProvider.overrideWithValue(service)});
    // Set before the sheet opens, so the error line must come from the Spanish messages.
    settings().updateLocaleCode("es");
    openHubFromHome();
    shoot("hub_es");
    tapRow("settings-feedback");
    type("Se cuelga");
    named<Gtk::Button>("feedback_send").clicked();
    ASSERT_TRUE(waitFor([&] { return sheet().errorText().has_value(); }));
    EXPECT_EQ(*sheet().errorText(), "No he podido enviarlo. Comprueba la conexión y vuelve a intentarlo.");
    // The button works again and the message is still there, so the person can retry without
    // typing it anew.
    EXPECT_TRUE(named<Gtk::Button>("feedback_send").get_sensitive());
    EXPECT_EQ(findType<Gtk::TextView>(named<LabeledTextField>("feedback_message"))->get_buffer()->get_text(), "Se cuelga");
    shoot("feedback_error_es");
}

}  // namespace
}  // namespace bramet
