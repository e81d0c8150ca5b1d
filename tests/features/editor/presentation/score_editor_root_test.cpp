// The song editor on the real root: a new song from "/score/new" with a
// draft that carries tags, a link pasted into its text and a tag taken off,
// saved with Ctrl+S onto its song page, and opened again on its edit path
// with the same tags and link. "From the web" shows the page that says it
// is not there yet. Pictures go to <build>/screenshots/editor/.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>

#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/app_review/data/key_value_app_review_prompt_store.hpp"
#include "features/app_review/presentation/app_review_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "features/songs/domain/models/score_draft.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "features/library/presentation/tags/tag_filter_chip.hpp"
#include "features/library/presentation/tags/tag_selection_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

std::vector<ScoreEditorView*> findAllNamed(Gtk::Widget& root, const std::string& name) {
    std::vector<ScoreEditorView*> out;
    if (auto* view = dynamic_cast<ScoreEditorView*>(&root); view && root.get_name() == name) out.push_back(view);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            auto more = findAllNamed(*child, name);
            out.insert(out.end(), more.begin(), more.end());
        }
    }
    return out;
}

// Saves as a person does with the keyboard: Ctrl+S through the X server to
// the editor's text, which has the focus in its window.
void pressSaveIn(Gtk::TextView& text) {
    text.grab_focus();
    focusWindowOf(text);
    pressKey(GDK_KEY_s, GDK_CONTROL_MASK);
}

struct RootOnEditor {
    ScoreLibrary lib;
    std::shared_ptr<AppDatabase> db{lib.db.get(), [](AppDatabase*) {}};
    // No duration lookups: the root's cover check would ask the network.
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(db), durationBackfillProvider.overrideWithValue(nullptr),
                       test::offlineCoverArt()}};
    std::unique_ptr<AppRoot> root;
    // A shown window on the test's X server, so the tests can click through it.
    Gtk::Window window;

    RootOnEditor() {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        SqliteTagRepository tags(*lib.db);
        for (const auto& [uuid, name, colour] : {std::tuple{"t1", "Rock", 1}, {"t2", "Wedding", 4}}) {
            await<std::monostate>([&](auto done) { tags.saveTag(Tag{uuid, name, colour}, done); });
        }
    }
    ~RootOnEditor() {
        window.remove();
        root.reset();
    }
    void show(int width, int height) {
        root = std::make_unique<AppRoot>(scope);
        window.set_size_request(width, height);
        window.add(root->widget());
        window.show_all();
    }
    Router& router() { return scope.get(appRouterProvider); }
    // The first-run sheets were seen: they cover the screens a person presses on.
    void introsSeen() {
        scope.get(preferencesStoreProvider).setBool(EditorModesIntroSheet::kShownKey, true);
        scope.get(preferencesStoreProvider).setBool(GestureCoachingOverlay::kScoreKey, true);
    }
    // A real click through the X server at the widget's place.
    void tap(Gtk::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(clickAt(*widget)) << widget->get_name();
        pumpIdle();
    }
    ScoreEditorView& waitForEditor() {
        ScoreEditorView* found = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            found = findNamedWidget<ScoreEditorView>(root->widget(), "score_editor_view");
            return found && found->get_mapped() && found->activeSession() != nullptr;
        }));
        pumpIdle();
        return *found;
    }
    bool has(const std::string& name) { return findNamedWidget<Gtk::Widget>(root->widget(), name) != nullptr; }
};

TEST(ScoreEditorOnTheRoot, ANewSongWithTagsAndALinkIsSavedAndOpensAgain) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RootOnEditor app;
    app.introsSeen();
    app.show(1280, 800);
    Score fresh = Score::create(TextContent{""}, "");
    fresh = fresh.copyWith({.tagIds = std::vector<std::string>{"t1", "t2"}});
    app.router().push("/score/new", ScoreDraft::of(fresh));
    ScoreEditorView& editor = app.waitForEditor();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.has("editor_tag_chip_t2"); }));
    EXPECT_TRUE(app.has("editor_tag_chip_t1"));
    EXPECT_TRUE(app.has("editor_media_chip_empty"));

    editor.titleField()->setText("Road Song");
    auto buffer = editor.activeSession()->controller->buffer();
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor("{x_bramet_listen: https://www.youtube.com/watch?v=abcdefghijk}\n[G]On the [C]road\n");
    buffer->end_user_action();
    pumpIdle();
    EXPECT_TRUE(app.has("editor_media_chip"));
    app.tap(findNamedWidget<Gtk::Button>(app.root->widget(), "editor_tag_chip_t1_clear"));
    writeWindowPng(app.window, "editor", "root_new_song_wide");

    auto& preferences = app.scope.get(preferencesStoreProvider);
    auto addedSongs = [&] { return preferences.getInt(KeyValueAppReviewPromptStore::kAddedSongsKey).value_or(0); };
    const auto addedBefore = addedSongs();
    pressSaveIn(*editor.activeTextView());
    // The song page takes the editor's place (in the library pane of the wide form).
    const std::string songPage = "/score/" + fresh.uuid();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.router().location().ends_with(songPage); }))
        << app.router().location();
    // The new song counts toward the review prompt, once.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return addedSongs() == addedBefore + 1; }));
    app.router().push(songPage + "/edit");
    // The edit path's editor shows the saved song's version tabs; the new-song one did not.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        for (auto* again : findAllNamed(app.root->widget(), "score_editor_view")) {
            if (again->get_mapped() && again->activeSession() && again->versionTabs()->get_visible()) return true;
        }
        return false;
    }));
    ScoreEditorView* again = nullptr;
    for (auto* found : findAllNamed(app.root->widget(), "score_editor_view")) {
        if (found->get_mapped() && found->versionTabs()->get_visible()) again = found;
    }
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->titleField()->text(), "Road Song");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.has("editor_tag_chip_t2"); }));
    EXPECT_FALSE(app.has("editor_tag_chip_t1"));
    EXPECT_EQ(again->tagIds(), (std::vector<std::string>{"t2"}));
    ASSERT_EQ(again->mediaLinks().size(), 1u);
    EXPECT_EQ(again->activeSession()->controller->text(), "[G]On the [C]road\n");

    // Saving the stored song again adds no song: after a record of our own
    // has gone through, the count has moved by that one only.
    again->titleField()->setText("Road Song II");
    pumpIdle();
    pressSaveIn(*again->activeTextView());
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return !app.router().location().ends_with("/edit") && app.router().location().ends_with(songPage);
    })) << app.router().location();
    pumpIdle();
    auto marker = app.scope.get(appReviewServiceProvider).recordSongAdded();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return marker.done(); }));
    EXPECT_EQ(addedSongs(), addedBefore + 2);
}

TEST(ScoreEditorOnTheRoot, TheLabelChipOpensTheTagPickerAndItsChoiceReachesTheSong) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RootOnEditor app;
    app.introsSeen();
    app.show(420, 800);
    Score fresh = Score::create(TextContent{""}, "");
    fresh = fresh.copyWith({.tagIds = std::vector<std::string>{"t1"}});
    app.router().push("/score/new", ScoreDraft::of(fresh));
    ScoreEditorView& editor = app.waitForEditor();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.has("editor_add_tag_chip"); }));
    auto openPicker = [&]() -> TagSelectionBottomSheet* {
        app.tap(findNamedWidget<Gtk::Button>(app.root->widget(), "editor_add_tag_chip"));
        TagSelectionBottomSheet* picker = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            picker = findNamedWidget<TagSelectionBottomSheet>(app.root->widget(), "tag_selection_sheet");
            return picker && picker->get_mapped() && picker->chipFor("t2") != nullptr;
        }));
        pumpIdle();
        return picker;
    };
    // Cancelling keeps the song's labels.
    auto* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->chosenNames(), std::vector<std::string>{"Rock"});
    app.tap(&picker->cancelButton());
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !app.has("tag_selection_sheet"); }));
    EXPECT_EQ(editor.tagIds(), std::vector<std::string>{"t1"});

    picker = openPicker();
    ASSERT_NE(picker, nullptr);
    app.tap(picker->chipFor("t2"));
    writeWindowPng(app.window, "editor", "root_tag_picker");
    app.tap(&picker->applyButton());
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.has("editor_tag_chip_t2"); }));
    EXPECT_TRUE(app.has("editor_tag_chip_t1"));
    EXPECT_EQ(editor.tagIds(), (std::vector<std::string>{"t1", "t2"}));
}

// The song screen's Edit waits for the editor: a save answers the version the
// editor showed, and the screen switches to it; leaving unsaved answers none.
TEST(ScoreEditorOnTheRoot, TheSongScreensEditSwitchesToTheVersionSaved) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RootOnEditor app;
    const auto song = app.lib.addSong({.uuid = "song-1", .title = "Two Takes"});
    app.lib.addVersion(song, {.uuid = "v-1", .label = "Guitar", .text = "[G]One\n", .createdMs = 1'000});
    app.lib.addVersion(song, {.uuid = "v-2", .label = "Bass", .text = "[C]Two\n", .createdMs = 2'000});
    app.introsSeen();
    app.show(420, 800);
    app.router().go("/score/v-1");
    ScoreDetailView* screen = nullptr;
    const auto pressEdit = [&] {
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            auto* edit = findNamedWidget<Gtk::Button>(app.root->widget(), "score_detail_edit");
            return edit && edit->get_mapped() && edit->is_sensitive();
        }));
        app.tap(findNamedWidget<Gtk::Button>(app.root->widget(), "score_detail_edit"));
    };
    ASSERT_NO_FATAL_FAILURE(pressEdit());
    screen = findNamedWidget<ScoreDetailView>(app.root->widget(), "score_detail_view");
    ASSERT_NE(screen, nullptr);
    ScoreEditorView* editor = &app.waitForEditor();
    EXPECT_EQ(app.router().location(), "/score/v-1/edit");

    // Closed unsaved: the screen stays where it was.
    app.router().back();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.router().location() == "/score/v-1"; }));
    pumpIdle();
    EXPECT_EQ(screen->scoreId(), "v-1");

    ASSERT_NO_FATAL_FAILURE(pressEdit());
    editor = &app.waitForEditor();
    bool selected = false;
    editor->selectVersion("v-2", [&] { selected = true; });
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return selected; }));
    auto buffer = editor->activeSession()->controller->buffer();
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor("[D]", true);
    buffer->end_user_action();
    pumpIdle();
    pressSaveIn(*editor->activeTextView());
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return app.router().location() == "/score/v-1" && screen->scoreId() == "v-2";
    })) << app.router().location() << " shows " << screen->scoreId();
    const auto stored = await<std::optional<Score>>([&](auto done) { app.lib.repo->getScoreById("v-2", done); });
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::get<TextContent>(stored->content()).rawChordPro, "[D][C]Two\n");

    // Saving the version on screen: the screen has the saved text as soon as
    // the editor is gone, not once its own read of the version comes back.
    ASSERT_NO_FATAL_FAILURE(pressEdit());
    editor = &app.waitForEditor();
    buffer = editor->activeSession()->controller->buffer();
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor("[A]", true);
    buffer->end_user_action();
    pumpIdle();
    pressSaveIn(*editor->activeTextView());
    std::string shownOnReturn;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        if (app.router().location() != "/score/v-1") return false;
        const auto score = screen->score();
        shownOnReturn = score ? std::get<TextContent>(score->content()).rawChordPro : "";
        return true;
    })) << app.router().location();
    EXPECT_EQ(shownOnReturn, "[A][D][C]Two\n");
}

// Directives pasted into a new song's text move into its fields with a
// notice; a real click on the notice's Undo, in the app's own window, puts
// them back, in the narrow and the wide form.
TEST(ScoreEditorOnTheRoot, TheNoticesUndoTakesAClickAndPutsThePastedTitleBack) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Form {
        const char* name;
        int width, height;
    };
    for (const Form form : {Form{"narrow", 420, 800}, Form{"wide", 1280, 800}}) {
        SCOPED_TRACE(form.name);
        RootOnEditor app;
        app.introsSeen();
        app.show(form.width, form.height);
        app.router().push("/score/new", ScoreDraft::of(Score::create(TextContent{""}, "")));
        ScoreEditorView& editor = app.waitForEditor();
        const std::string pasted = "{title: Night Train}\n[G]La la\n";
        Gtk::Clipboard::get()->set_text(pasted);
        ASSERT_NO_FATAL_FAILURE(app.tap(editor.activeTextView()));
        focusWindowOf(*editor.activeTextView());
        pressKey(GDK_KEY_v, GDK_CONTROL_MASK);
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return editor.notice().get_child_revealed(); }));
        EXPECT_EQ(editor.notice().text(), "Moved to the fields: Title Night Train");
        EXPECT_EQ(editor.titleField()->text(), "Night Train");
        writeWindowPng(app.window, "editor", std::string("root_pasted_title_notice_") + form.name);

        app.tap(findNamedWidget<Gtk::Button>(editor, "editor_notice_action"));
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return editor.titleField()->text().empty(); }))
            << "the click on Undo missed it";
        EXPECT_EQ(editor.activeSession()->controller->text(), pasted);
    }
}

// The window as drawn, to read back what a person sees.
struct Drawn {
    cairo_surface_t* surface = nullptr;
    explicit Drawn(Gtk::Window& window) {
        pumpIdle();
        window.check_resize();
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, window.get_allocated_width(),
                                             window.get_allocated_height());
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    ~Drawn() { cairo_surface_destroy(surface); }
    std::uint32_t at(int x, int y) const {
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffff;
    }
};

std::uint32_t opaqueRgb(color::Argb argb) { return argb & 0xffffff; }

// GTK's own buttons on the editor's top bar and its mode switch wear no
// bevel in either theme: at rest the page shows through them from edge to
// middle (a bevel, a gradient or a border would not), while Save keeps its
// filled primary colour.
TEST(ScoreEditorOnTheRoot, TheTopBarsStockButtonsAreFlatInBothThemes) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    for (const auto mode : {AppThemeMode::light, AppThemeMode::dark}) {
        const bool dark = mode == AppThemeMode::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        RootOnEditor app;
        app.scope.get(preferencesStoreProvider).setBool(EditorModesIntroSheet::kShownKey, true);
        app.show(420, 800);
        AppearanceInputs look;
        look.mode = mode;
        app.scope.get(themeControllerProvider).apply(look);
        const auto theme = app.scope.get(themeControllerProvider).themeData().get();
        ASSERT_EQ(theme->isDark(), dark);
        Score fresh = Score::create(TextContent{"[G]On the [C]road\n"}, "Road Song", {.musicalKey = "G"});
        app.router().push("/score/new", ScoreDraft::of(fresh));
        ScoreEditorView& editor = app.waitForEditor();
        const Drawn drawn(app.window);
        const std::uint32_t page = opaqueRgb(theme->colorScheme[color::ColorRole::surface]);
        for (const char* name : {"editor_back", "editor_undo", "editor_redo", "editor_delete", "editor_mode_button"}) {
            SCOPED_TRACE(name);
            auto* button = findNamedWidget<Gtk::Button>(editor, name);
            ASSERT_NE(button, nullptr);
            if (!button->get_mapped()) continue;  // the delete button of a new song's only version
            int x = 0, y = 0;
            ASSERT_TRUE(button->translate_coordinates(app.window, 0, 0, x, y));
            const int w = button->get_allocated_width(), h = button->get_allocated_height();
            // Along the middle row, from the left edge inwards, up to the icon.
            for (int dx : {0, 1, 2, 4}) {
                EXPECT_EQ(drawn.at(x + dx, y + h / 2), page) << "at " << dx << " px from the left edge";
            }
            EXPECT_EQ(drawn.at(x + w / 2, y + 1), page) << "at the top edge";
            EXPECT_EQ(drawn.at(x + w / 2, y + h - 2), page) << "at the bottom edge";
        }
        auto* save = findNamedWidget<Gtk::Button>(editor, "editor_save");
        ASSERT_NE(save, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(save->translate_coordinates(app.window, 0, 0, x, y));
        EXPECT_EQ(drawn.at(x + save->get_allocated_width() / 2, y + 3),
                  opaqueRgb(theme->colorScheme[color::ColorRole::primary]));
        writeWindowPng(app.window, "editor", std::string("root_top_bar_") + (dark ? "dark" : "light"));
    }
}

TEST(ScoreEditorOnTheRoot, Pictures) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Shot {
        const char* name;
        int width, height;
        AppThemeMode mode;
        const char* locale;
    };
    const Shot shots[] = {
        {"new_en_light_narrow", 420, 800, AppThemeMode::light, "en"},
        {"new_en_dark_wide", 1280, 800, AppThemeMode::dark, "en"},
        {"new_es_light_narrow", 420, 800, AppThemeMode::light, "es"},
        {"new_it_dark_narrow", 420, 800, AppThemeMode::dark, "it"},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        RootOnEditor app;
        app.show(shot.width, shot.height);
        AppearanceInputs look;
        look.mode = shot.mode;
        app.scope.get(themeControllerProvider).apply(look);
        app.scope.get(appMessagesProvider).setLocale(shot.locale);
        Score fresh = Score::create(TextContent{"{c: Verse 1}\n[G]On the [C]road\n"}, "Road Song", {.musicalKey = "G"});
        fresh = fresh.copyWith({.tagIds = std::vector<std::string>{"t1", "t2"}});
        app.router().push("/score/new", ScoreDraft::of(fresh));
        app.waitForEditor();
        pumpMainContextUntil(nullptr, [&] { return app.has("editor_tag_chip_t2"); });
        pumpIdle();
        writeWindowPng(app.window, "editor", std::string("root_") + shot.name);
    }
    // From the web, on its own page.
    RootOnEditor app;
    app.show(420, 800);
    app.router().push("/web-import");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return app.has("ug_search_view"); }));
    pumpIdle();
    writeWindowPng(app.window, "editor", "root_web_import");
}

}  // namespace
}  // namespace bramet::test
