/*
 * Walks through the settings hub, the language page and the feedback sheet of a started app,
 * comparing routes, titles, row texts and stored settings with what each step should leave behind.
 * Most tests follow one path: start, with any provider overrides passed in, then openHubFromHome,
 * then row taps or button presses, then settle or waitFor before the checks. The feedback tests
 * either start with a service of their own or with none, which decides whether a report can be
 * sent. The language rules are checked on plain functions, without starting the app.
 */
#include "support/settings_test_fixture.hpp"

#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/router/navigator_view.hpp"
#include "core/theme/app_colors.hpp"

namespace bramet::settings_test {
namespace {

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
    // Each round has to end on the hub, because the next tapRow looks for its row there; that is
    // why the route after back() is an ASSERT while the page's own route is an EXPECT.
    for (const auto& row : rows) {
        EXPECT_EQ(named<GroupedTile>(row.key).hasChevron(), row.chevron) << row.key;
        tapRow(row.key);
        EXPECT_EQ(router().location(), row.path) << row.key;
        router().back();
        settle();
        ASSERT_EQ(router().location(), "/settings") << row.key;
    }
    // These two rows act in place instead of leading to a page, so they are left out of the table
    // and must show no chevron.
    EXPECT_FALSE(named<GroupedTile>("settings-feedback").hasChevron());
    EXPECT_FALSE(named<GroupedTile>("settings-reset-hints").hasChevron());
    EXPECT_EQ(rowText("settings-backup", "tile_subtitle"), "Only on this device");
    EXPECT_EQ(rowText("settings-language", "tile_subtitle"), "System");
}

// The hub is built once, while the app is idle after its first frame, and
// kept between visits; a language or theme chosen while it is away shows on
// its next visit, texts and the badges it paints itself alike.
TEST_F(SettingsScreensTest, TheKeptHubFollowsTheLanguageAndThemeChosenWhileAway) {
    start();
    NavigatorView& navigator = scope().get(rootOverlayProvider).rootNavigator();
    // keptPage gives null until the idle build has run, so the test waits for it before taking the
    // pointer.
    ASSERT_TRUE(waitFor([&] { return navigator.keptPage("settings") != nullptr; })) << "never built ahead";
    Page* kept = navigator.keptPage("settings");
    EXPECT_FALSE(kept->get_visible()) << "built ahead, not shown";
    // Both kept and hub are raw pointers held through four visits. They stay usable because the
    // page is put away and not destroyed, and comparing topPage() with kept is what proves that no
    // second hub was built.
    auto* hub = dynamic_cast<SettingsView*>(&kept->screen());
    ASSERT_NE(hub, nullptr);

    // Finds the back button by walking the widget tree, taking one that is mapped, since a page
    // that is kept but hidden can hold a button of the same name. The result is cleared on each
    // try so that a pointer from an earlier pass is never clicked. The last wait also asks for the
    // kept page, so the next visit starts with the hub put away again.
    const auto leaveToHome = [&] {
        Gtk::Widget* back = nullptr;
        ASSERT_TRUE(waitFor([&] {
            back = nullptr;
            std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
                if (w.get_name() == "sub_page_back" && w.get_mapped()) back = &w;
                if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                    for (auto* child : c->get_children()) walk(*child);
            };
            walk(root());
            return back != nullptr;
        }));
        ASSERT_TRUE(test::clickAt(*back));
        ASSERT_TRUE(waitFor([&] { return router().location() == "/" && navigator.keptPage("settings"); }));
    };
    struct Visit {
        std::optional<std::string> locale;
        AppThemeMode mode;
        const char* title;
        const char* general;
        const char* language;
    };
    // Language and theme both change from one visit to the next. "General" is the same word in
    // English and Spanish, so there the title and the language row tell the two apart; the first
    // and last visits differ in the language row, "System" against "English".
    const Visit visits[] = {
        {std::nullopt, AppThemeMode::light, "Settings", "General", "System"},
        {"es", AppThemeMode::dark, "Ajustes", "General", "Español"},
        {"it", AppThemeMode::light, "Impostazioni", "Generale", "Italiano"},
        {"en", AppThemeMode::dark, "Settings", "General", "English"},
    };
    for (const auto& visit : visits) {
        const std::string label = visit.locale.value_or("system") + (visit.mode == AppThemeMode::dark ? " dark" : " light");
        settings().updateLocaleCode(visit.locale);
        settings().updateThemeMode(visit.mode);
        settle();
        openHubFromHome();
        EXPECT_EQ(navigator.topPage(), kept) << label << ": the hub was built again";
        EXPECT_TRUE(hub->get_mapped()) << label;
        EXPECT_EQ(title(), visit.title) << label;
        EXPECT_EQ(rowText("settings-general", "tile_title"), visit.general) << label;
        EXPECT_EQ(rowText("settings-language", "tile_subtitle"), visit.language) << label;
        // The badge's own paint (not the CSS) in the theme's brightness.
        const bool dark = visit.mode == AppThemeMode::dark;
        const auto [background, foreground] =
            AppColors::getPaletteColors(1, dark ? Brightness::dark : Brightness::light, false);
        auto* badge = findNamed<Gtk::Widget>(named<GroupedTile>("settings-general"), "settings_badge");
        ASSERT_NE(badge, nullptr) << label;
        // The mask drops the top eight bits of the palette colour and keeps the 24 bits of red,
        // green and blue: 0xFF336699 would become 0x336699, which can be compared with a colour
        // read from the screen.
        EXPECT_EQ(colourAt(*badge, 0.5, 0.12), background & 0xFFFFFFu) << label;
        // Comparing the result with dark checks both directions: a dark theme must give a
        // luminance below 0.5, a light one must not.
        EXPECT_EQ(luminance(colourAt(named<GroupedTile>("settings-about"), 0.8, 0.1)) < 0.5, dark) << label;
        shoot(std::string("hub_kept_") + visit.locale.value_or("system") + (dark ? "_dark" : "_light"));
        leaveToHome();
        EXPECT_FALSE(hub->get_mapped()) << label;
    }
}

TEST_F(SettingsScreensTest, BackupSubtitleFollowsTheSyncStateWithoutReopening) {
    start();
    openHubFromHome();
    // The clock is frozen at this moment and the last sync is placed five minutes before it, so
    // the row reads "5 min ago" however long the test takes to get there.
    const DateTime now = DateTime::nowLocal();
    *scope().share(syncClockProvider) = [now] { return now; };
    scope().get(syncControllerProvider).replace(SyncUiState{
        .loaded = true, .enabled = true, .hasPermission = true,
        .lastOkAt = DateTime::local(now.instant() - std::chrono::minutes(5))});
    EXPECT_EQ(rowText("settings-backup", "tile_subtitle"), "Synced · 5 min ago");
}

// Checks the subtitle and the selection together because they part ways for an unknown code: "fr"
// is shown as "English" but selects no row.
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
    // With no code the subtitle is the word for system in the current language; with a code it is
    // that language's name for itself, so "es" reads "Español" even under Italian.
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
            // Keys are joined instead of stopping at the first match, so two selected rows would
            // give a string like "language_enlanguage_it" and fail, and no selected row leaves it
            // empty.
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
    pressNamed("language_it");
    settle();
    EXPECT_EQ(settings().state().get().value()->localeCode, std::optional<std::string>("it"));
    EXPECT_EQ(title(), "Lingua");
    // The page has stayed open since the choice, so this label shows that a row already on screen
    // was given its new text.
    auto* system = findNamed<Gtk::Label>(named<Gtk::Button>("language_system"), "language_label");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->get_text(), "Sistema");
    EXPECT_TRUE(named<Gtk::Button>("language_it").get_style_context()->has_class("selected"));
    shoot("language_it");
    router().back();
    settle();
    EXPECT_EQ(title(), "Impostazioni");
    EXPECT_EQ(rowText("settings-language", "tile_subtitle"), "Italiano");
    EXPECT_EQ(rowText("settings-language", "tile_title"), "Lingua");

    // A code the app does not offer selects no row; a tap replaces it.
    settings().updateLocaleCode("fr");
    tapRow("settings-language");
    for (const char* key : {"language_system", "language_en", "language_es", "language_it"}) {
        EXPECT_FALSE(named<Gtk::Button>(key).get_style_context()->has_class("selected")) << key;
    }
    pressNamed("language_system");
    settle();
    // Following the system is stored as no code at all, not as a code of its own.
    EXPECT_EQ(settings().state().get().value()->localeCode, std::nullopt);
}

TEST_F(SettingsScreensTest, ResettingHintsTwiceShowsTwoBarsAndAClosedHubNone) {
    start();
    openHubFromHome();
    tapRow("settings-reset-hints");
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack(), "Hints reset: you'll see them when you open a score");
    EXPECT_EQ(hintsLeft(), 0);
    shoot("hub_hints_reset");
    // One hint is marked as seen again so that the second reset has something to remove. The first
    // bar is still up at that point, so the second one waits in the queue and queued() reaches 1.
    preferences->setBool("score_gesture_coaching_v1", true);
    tapRow("settings-reset-hints");
    ASSERT_TRUE(waitFor([&] { return scope().get(snackBarHostProvider).queued() == 1; }));
    EXPECT_EQ(hintsLeft(), 0);
    scope().get(snackBarHostProvider).current()->close();
    // Closing the first bar lets the queued one come up. Both have to be gone before the last
    // part, which expects an empty snack() and an empty queue.
    ASSERT_TRUE(waitFor([&] { return !snack().empty() || scope().get(snackBarHostProvider).queued() == 0; }));
    if (auto bar = scope().get(snackBarHostProvider).current()) bar->close();
    settle();

    // The hub closes before the reset ends: the flags go, no bar shows.
    for (const char* key : kHintKeys) preferences->setBool(key, true);
    auto* view = findType<SettingsView>(root());
    ASSERT_NE(view, nullptr);
    // The reset is called directly and followed at once by back(), with no settle in between, so
    // that the hub is left while the reset is still under way.
    view->resetGestureHints();
    router().back();
    settle();
    ASSERT_TRUE(waitFor([&] { return hintsLeft() == 0; }));
    // Settling once more after the flags are gone gives a late bar the chance to appear, without
    // which the two checks below could pass too early.
    settle();
    EXPECT_EQ(snack(), "");
    EXPECT_EQ(scope().get(snackBarHostProvider).queued(), 0u);
}

TEST_F(SettingsScreensTest, AStoreFailureDuringTheResetIsShownAndTheOtherHintsStillGo) {
    // This store goes in as the second argument of start, after an empty list of overrides. One
    // hint is left at the end: the failed removal keeps its flag and the remaining ones are still
    // cleared.
    auto store = std::make_shared<FailingRemoveStore>();
    start({}, store);
    openHubFromHome();
    tapRow("settings-reset-hints");
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack(), "Error: The disk is full: free some space and save again");
    EXPECT_EQ(hintsLeft(), 1);
}

TEST_F(SettingsScreensTest, FeedbackFormRulesAndNoChannel) {
    start();
    openHubFromHome();
    // Without a channel the hub's row opens nothing (see FeedbackHubRowRootTest):
    // the sheet still guards its own Send when it is opened without one.
    showFeedbackSheet(scope(), FeedbackKind::bug);
    settle();
    ASSERT_TRUE(has("feedback_sheet"));
    EXPECT_EQ(sheet().kind(), FeedbackKind::bug);
    EXPECT_TRUE(named<Gtk::ToggleButton>("feedback_kind_bug").get_active());
    // These references are used across all the texts typed below, which works because the same
    // sheet stays open until Esc at the end.
    auto& send = named<Gtk::Button>("feedback_send");
    auto& email = named<Gtk::Revealer>("feedback_email_revealer");
    shoot("feedback_bug_narrow");

    struct Case {
        const char* text;
        bool sendable;
    };
    // Text made of spaces, tabs or line breaks counts as empty: Send stays off and the email field
    // folded away. The last entry can be sent and stays in the field for the checks further down,
    // with its outer spaces.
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
    // The sheet opens on bug, so starting with idea and ending with bug makes each press a real
    // change, and leaves the sheet on bug for the Send that follows.
    const Kind kinds[] = {{"feedback_kind_idea", FeedbackKind::idea, "Your idea"},
                          {"feedback_kind_translation", FeedbackKind::translation, "The translation"},
                          {"feedback_kind_bug", FeedbackKind::bug, "What happened"}};
    for (const auto& k : kinds) {
        pressNamed(k.key);
        EXPECT_EQ(sheet().kind(), k.kind);
        EXPECT_EQ(named<Gtk::Label>("field_label").get_text(), k.label);
        if (k.kind == FeedbackKind::idea) shoot("feedback_idea_narrow");
    }
    pressNamed("feedback_send");
    EXPECT_EQ(sheet().errorText(), std::optional<std::string>("The reporting channel is not available in this build."));
    EXPECT_TRUE(named<Gtk::Widget>("feedback_error").get_visible());
    EXPECT_FALSE(sheet().sending());
    shoot("feedback_unavailable_narrow");
    pressNamed("feedback_send");  // the same line each time; the texts stay
    EXPECT_EQ(sheet().errorText(), std::optional<std::string>("The reporting channel is not available in this build."));
    // The outer spaces are still there: they are ignored when deciding whether there is something
    // to send, but the field itself is not rewritten.
    EXPECT_EQ(findType<Gtk::TextView>(named<LabeledTextField>("feedback_message"))->get_buffer()->get_text(),
              "  The app froze  ");

    // Esc closes it: nothing chosen, nothing sent.
    scope().get(sheetHostProvider).handleEscape();
    settle();
    EXPECT_FALSE(has("feedback_sheet"));
}

TEST_F(SettingsScreensTest, TheTranslationCardOpensTheSheetOnTranslation) {
    // A build with a channel offers the card (one without offers none).
    auto service = std::make_shared<FeedbackService>(
        std::make_shared<HttpFeedbackBackend>(std::make_shared<SoupHttpClient>(), "http://127.0.0.1:9"),
        [] { return std::string("c0000000-0000-4000-8000-000000000003"); }, [] { return DateTime::nowLocal(); });
    start({feedbackServiceProvider.overrideWithValue(service)});
    openHubFromHome();
    tapRow("settings-language");
    pressNamed("translation_help_write");
    settle();
    ASSERT_TRUE(has("feedback_sheet"));
    // Opened from the card, the sheet starts on translation, where the hub's row starts it on bug;
    // the toggle and the field label have to follow the same choice.
    EXPECT_EQ(sheet().kind(), FeedbackKind::translation);
    EXPECT_TRUE(named<Gtk::ToggleButton>("feedback_kind_translation").get_active());
    EXPECT_EQ(named<Gtk::Label>("field_label").get_text(), "The translation");
    shoot("feedback_translation_narrow");
}

TEST_F(SettingsScreensTest, SendingToTheCollectorShowsTheCodeToCopy) {
    FakeHttpServer collector;
    // The collector answers two paths: the session, which hands out a token, and the report, whose
    // path ends in the id that the service's id function returns below. The two ids have to match
    // or the report finds no scripted reply.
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
    // Typed with a space on each side; the body checked below holds the address without them.
    named<LabeledTextField>("feedback_email").setText(" me@example.org ");
    shoot("feedback_wide_dark");
    pressNamed("feedback_send");
    ASSERT_TRUE(waitFor([&] { return has("feedback_confirmation"); }));
    // The code shown to the user is the first eight characters of the report id, the part before
    // the first hyphen.
    EXPECT_EQ(named<Gtk::Label>("feedback_report_code").get_text(), "a1b2c3d4");
    // An ASSERT, because the next line takes the last recorded request, and back() on an empty
    // list is undefined. It also shows that one press sent one report.
    ASSERT_EQ(collector.countFor("/feedback/a1b2c3d4-0000-4000-8000-000000000001"), 1);
    const auto& put = collector.requests().back();
    EXPECT_NE(put.body.find(R"("contactEmail":"me@example.org")"), std::string::npos);
    EXPECT_NE(put.body.find(R"("deviceModel":"linux desktop")"), std::string::npos);
    shoot("feedback_received_wide_dark");

    pressNamed("feedback_copy");
    // wait_for_text runs the main loop until the clipboard answers, so no settle is needed before
    // it.
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "a1b2c3d4");
    EXPECT_TRUE(sheet().showsCopied());
    pressNamed("feedback_close");
    settle();
    EXPECT_FALSE(has("feedback_sheet"));
}

TEST_F(SettingsScreensTest, AFailedSendKeepsTheTextsAndSaysSo) {
    FakeHttpServer collector;
    // The session succeeds and the report itself gets status 500, so the failure comes at the last
    // step of sending.
    collector.script("/session", {FakeReply::json(R"({"token":"t"})")});
    auto backend = std::make_shared<HttpFeedbackBackend>(std::make_shared<SoupHttpClient>(), collector.baseUrl());
    auto service = std::make_shared<FeedbackService>(backend, [] { return std::string("b0000000-0000-4000-8000-000000000002"); },
                                                     [] { return DateTime::nowLocal(); });
    collector.script("/feedback/b0000000-0000-4000-8000-000000000002", {FakeReply::withStatus(500)});
    start({feedbackServiceProvider.overrideWithValue(service)});
    settings().updateLocaleCode("es");
    openHubFromHome();
    shoot("hub_es");
    tapRow("settings-feedback");
    type("Se cuelga");
    pressNamed("feedback_send");
    // errorText is an optional that stays empty until the reply has come back, so it is waited for
    // before it is dereferenced.
    ASSERT_TRUE(waitFor([&] { return sheet().errorText().has_value(); }));
    EXPECT_EQ(*sheet().errorText(), "No he podido enviarlo. Comprueba la conexión y vuelve a intentarlo.");
    // Send stays usable and the message stays in its field, so the user can try again without
    // typing it a second time.
    EXPECT_TRUE(named<Gtk::Button>("feedback_send").get_sensitive());
    EXPECT_EQ(findType<Gtk::TextView>(named<LabeledTextField>("feedback_message"))->get_buffer()->get_text(), "Se cuelga");
    shoot("feedback_error_es");
}

}  // namespace
}  // namespace bramet::settings_test

namespace bramet::settings_test {
namespace {

// Focus goes from general down to customization and back up, so Enter acts on general and the
// route ends at the appearance page.
TEST_F(SettingsScreensTest, ArrowKeysWalkTheHubRowsAndEnterOpens) {
    start();
    openHubFromHome();
    auto rowButton = [&](const std::string& key) { return findNamed<Gtk::Button>(named<GroupedTile>(key), "tile"); };
    auto* general = rowButton("settings-general");
    ASSERT_NE(general, nullptr);
    // Two kinds of focus are needed: grab_focus picks the row inside the window, and focusWindowOf
    // below directs the keyboard to that window so that the typed keys arrive there.
    general->grab_focus();
    ASSERT_TRUE(general->is_focus());
    // Keys typed on the keyboard, to the window that holds the focus.
    test::focusWindowOf(*general);
    auto key = [&](guint keyval) {
        test::pressKey(keyval);
        settle();
    };
    key(GDK_KEY_Down);
    auto* customization = rowButton("settings-customization");
    ASSERT_NE(customization, nullptr);
    EXPECT_TRUE(customization->is_focus());
    key(GDK_KEY_Up);
    EXPECT_TRUE(general->is_focus());
    key(GDK_KEY_Return);
    EXPECT_EQ(router().location(), "/settings/appearance");
}

}  // namespace
}  // namespace bramet::settings_test
