// The song editor's text core in a real window (run under Xvfb): loading a
// stored version, highlighting while typing, a converted paste taken back by
// one undo, palette clicks in both modes and the mode switch.
#include "features/editor/presentation/views/score_editor_view.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>

#include <gdkmm/frameclock.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "core/data/database_test_support.hpp"
#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/settings/data/app_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// Answers within the call itself and with a null error, so a reply needs no turn of the main loop.
// A save reports success but keeps nothing: a later get still hands out the settings given to the
// constructor.
class ReadySettings final : public AppSettingsRepository {
public:
    explicit ReadySettings(AppSettings settings) : _settings(std::move(settings)) {}
    void get(GetDone done) override { done(_settings, nullptr); }
    void save(AppSettings, Done done) override { done(nullptr); }
    void saveDeviceIdentity(std::string, std::string, Done done) override { done(nullptr); }

private:
    AppSettings _settings;
};

// Dispatches what is ready now and stops at the first iteration that finds nothing to do. It never
// blocks, so a timer not yet due or a frame still to come is not waited for; waitFrames covers
// that case.
void pump() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Finds a descendant by its widget name.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    // The root itself can be the match. The search goes depth first, so with duplicate names the
    // first in child order wins. GTK leaves internal children out of get_children, so a name on
    // one of those is not found.
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

// Lets the frame clock run two frames, so pending layout and palette rebuilds are done.
void waitFrames(Gtk::Widget& widget) {
    int frames = 0;
    // The callback stays installed while it returns true: the first frame makes the count 1 and
    // keeps it, the second makes it 2 and removes it.
    widget.add_tick_callback([&frames](const Glib::RefPtr<Gdk::FrameClock>&) { return ++frames < 2; });
    test::pumpMainContextUntil(nullptr, [&] { return frames >= 2; }, 10);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void saveScreenshot(Gtk::Widget& widget, const std::string& name) {
    waitFrames(widget);
    // Pictures go to a "screenshots" folder below BRAMET_BINARY_DIR, or below the working
    // directory when the variable is unset.
    const char* binary = std::getenv("BRAMET_BINARY_DIR");
    const std::filesystem::path dir = std::filesystem::path(binary ? binary : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    // The image is sized in device pixels while GTK draws in logical ones: at scale 2 a 900 wide
    // widget needs 1800 pixels. Setting the device scale on the surface makes the drawing fill it;
    // without that it would cover just the top left quarter.
    const int scale = widget.get_scale_factor();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width() * scale,
                                               widget.get_allocated_height() * scale);
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface->write_to_png((dir / (name + ".png")).string());
}

// Owns one editor with its database, notifiers and window. The field order matters: timers stands
// before settingsNotifier, whose construction uses it, and since members are destroyed in reverse,
// the view goes before the window, the notifiers and the repository it was given.
struct Harness {
    // The notifier's clock returns a constant, so a run does not depend on the time of day. The
    // database and repository are made in the body, one from the other, once the library file
    // exists.
    explicit Harness(std::string locale = "en", AppSettings settings = AppSettings::defaults())
        : messages(locale),
          settingsNotifier(std::make_shared<ReadySettings>(std::move(settings)), timers,
                           [] { return DateTime::local(DateTime::Microseconds(std::chrono::seconds(1'800'000'000))); }) {
        database = library.openMain();
        scores = std::make_unique<SqliteScoreRepository>(*database);
    }

    ScoreEditorView& open(ScoreEditorParams params, int width = 900, int height = 700) {
        view = std::make_unique<ScoreEditorView>(
            ScoreEditorDeps{*scores, settingsNotifier, messages, editorState, editorText, timers, [this] { ++closes; }},
            std::move(params));
        window.set_default_size(width, height);
        window.add(*view);
        window.show_all();
        // Loading may finish later than the constructor, so this waits for either outcome. Without
        // the loadFailed half, a missing version would hold the wait until it gave up.
        test::pumpMainContextUntil(nullptr, [&] { return view->activeTextView() != nullptr || view->loadFailed(); });
        pump();
        return *view;
    }

    // Waits for the save to finish, so the returned uuid can be passed to open as scoreId straight
    // away.
    std::string storeSong(const std::string& text) {
        Score score = Score::create(TextContent{text}, "Song", {.musicalKey = "G"});
        test::await<std::monostate>([&](auto done) { scores->saveScore(score, done); });
        return score.uuid();
    }

    // Dereferences the active session, so call it after an open that has loaded a text.
    ChordProHighlightController& controller() { return *view->activeSession()->controller; }

    // One user action, as typing or a paste makes it.
    void userInsert(const std::string& text) {
        auto buffer = controller().buffer();
        buffer->begin_user_action();
        // The interactive insert goes in at the caret and respects text tagged as not editable, as
        // a key press does; a plain buffer insert would ignore that.
        buffer->insert_interactive_at_cursor(text);
        buffer->end_user_action();
        pump();
    }

    test::LibraryFile library;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<SqliteScoreRepository> scores;
    test::FakeTimerSource timers;
    AppMessages messages;
    AppSettingsNotifier settingsNotifier;
    EditorStateNotifier editorState;
    EditorControllerNotifier editorText;
    Gtk::Window window;
    std::unique_ptr<ScoreEditorView> view;
    int closes = 0;
};

class ScoreEditorViewTest : public ::testing::Test {
protected:
    // The theme preference belongs to the whole process, so it is put back to light before each
    // test, even if an earlier one stopped halfway. GTEST_SKIP returns from here, so without a
    // display the settings are not touched.
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
};

// The offset counts characters from the start of the buffer, line breaks included, and not bytes.
bool hasTag(ChordProHighlightController& controller, int offset, const char* tag) {
    return controller.buffer()->get_iter_at_offset(offset).has_tag(controller.buffer()->get_tag_table()->lookup(tag));
}

TEST_F(ScoreEditorViewTest, OpensAStoredVersionWithoutItsAuthorLine) {
    Harness h;
    const std::string uuid = h.storeSong("{x_bramet_source_author: Ann}\n[G]Hello [C]world\n{c: Chorus}");
    auto& view = h.open({.scoreId = uuid});
    ASSERT_FALSE(view.loadFailed());
    // The author line is taken out of the visible text, yet the session's chordProText still
    // carries it. Text read from the buffer alone would lose the author.
    EXPECT_EQ(h.controller().text(), "[G]Hello [C]world\n{c: Chorus}");
    EXPECT_EQ(view.activeSession()->chordProText(), "{x_bramet_source_author: Ann}\n[G]Hello [C]world\n{c: Chorus}");
    // In the visible text offset 1 is the G of "[G]", offset 4 the "e" of "Hello" and offset 20
    // the colon in "{c: Chorus}", which starts at 18. The lyric offset shows that the chord colour
    // stops at the bracket.
    EXPECT_TRUE(hasTag(h.controller(), 1, "hl-chord"));
    EXPECT_TRUE(hasTag(h.controller(), 20, "hl-directive"));
    EXPECT_FALSE(hasTag(h.controller(), 4, "hl-chord"));
    // Hiding the author line on loading must not count as an edit by the user.
    EXPECT_FALSE(h.editorState.value().isDirty);
    EXPECT_NE(findNamed(view, "editor_text_" + uuid), nullptr);
    saveScreenshot(h.window, "editor_chordpro_light_wide");
}

TEST_F(ScoreEditorViewTest, MissingVersionShowsTheLoadError) {
    Harness h;
    // No score is stored under this id, so the wait in open ends through loadFailed and there is
    // no text to work on afterwards.
    auto& view = h.open({.scoreId = std::string("no-such-version")});
    EXPECT_TRUE(view.loadFailed());
    EXPECT_NE(findNamed(view, "editor_load_error"), nullptr);
}

TEST_F(ScoreEditorViewTest, TypingColoursChordsAndMarksDirty) {
    Harness h;
    h.open({.initialScore = Score::create(TextContent{""}, "New")});
    h.userInsert("Hello [Am");
    // "Hello " takes offsets 0 to 5 and "[" is 6, so 7 is the "A" of a group that has no closing
    // bracket yet.
    EXPECT_TRUE(hasTag(h.controller(), 7, "hl-unclosed"));
    h.userInsert("]");
    EXPECT_TRUE(hasTag(h.controller(), 7, "hl-chord"));
    // Closing the bracket has to remove the old tag as well as add the new one; tags on a text
    // buffer pile up unless they are taken off.
    EXPECT_FALSE(hasTag(h.controller(), 7, "hl-unclosed"));
    h.userInsert(" [Xyz]");
    // The text is now "Hello [Am] [Xyz]": the second "[" is at 11, so 12 is the "X". Its brackets
    // are closed, but the content is no chord.
    EXPECT_TRUE(hasTag(h.controller(), 12, "hl-invalid-chord"));
    // The edit shows in three places that must agree: the shared editor state, the session's own
    // flag and the text held by editorText.
    EXPECT_TRUE(h.editorState.value().isDirty);
    EXPECT_TRUE(h.view->activeSession()->dirty);
    EXPECT_EQ(h.editorText.text().get(), "Hello [Am] [Xyz]");
}

TEST_F(ScoreEditorViewTest, PastedChordSheetBecomesInlineChordProAndOneUndoTakesItBack) {
    Harness h;
    h.open({.initialScore = Score::create(TextContent{"Intro\n"}, "New")});
    h.controller().buffer()->place_cursor(h.controller().buffer()->end());
    auto* view = h.view->activeTextView();
    view->grab_focus();
    // C stands in column 9 of the chord line, and column 9 of the lyric line is the "f" of
    // "friend", so "[C]" belongs before that word. The Windows line ends should come out as single
    // line feeds.
    Gtk::Clipboard::get()->set_text("G        C\r\nHello my friend\r\n");
    pump();
    // Emits the signal that the paste key is bound to, so the paste takes the view's own route.
    // Clipboard text arrives asynchronously, which is why the next line waits for the text to
    // change.
    g_signal_emit_by_name(view->gobj(), "paste-clipboard");
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return h.controller().text() != "Intro\n"; }, 10));
    pump();
    EXPECT_EQ(h.controller().text(), "Intro\n[G]Hello my [C]friend\n");
    EXPECT_EQ(h.view->notice().text(), "Chords converted");
    EXPECT_TRUE(hasTag(h.controller(), 7, "hl-chord"));
    saveScreenshot(h.window, "editor_after_paste");
    // A single undo must bring back "Intro\n". If the raw paste and its conversion were separate
    // steps, it would stop at the unconverted sheet.
    h.controller().undo();
    pump();
    EXPECT_EQ(h.controller().text(), "Intro\n");
}

TEST_F(ScoreEditorViewTest, WhileThePaletteIsHiddenTypingRebuildsNothingAndTheFocusBringsItBackCurrent) {
    Harness h;
    h.open({.initialScore = Score::create(TextContent{"[G]Hello"}, "New", {.musicalKey = "G"})});
    waitFrames(h.window);
    ASSERT_TRUE(h.view->toolbar().get_reveal_child());  // the text has the focus on opening
    Gtk::Widget* shown = findNamed(h.view->toolbar(), "palette_chord_G");
    ASSERT_NE(shown, nullptr);
    // The focus leaves the text: the palette hides and keeps the buttons it slides away with.
    h.view->artistEntry()->grab_focus();
    pump();
    ASSERT_FALSE(h.view->toolbar().get_reveal_child());
    h.controller().setValue(TextEditValue::withCaret(u"[G]Hello [Bb]there", 0));
    waitFrames(h.window);
    // Finding the same widget address shows that the buttons were not rebuilt, although two frames
    // have passed since the text changed. The missing Bb button below confirms it.
    EXPECT_EQ(findNamed(h.view->toolbar(), "palette_chord_G"), shown);
    EXPECT_EQ(findNamed(h.view->toolbar(), "palette_chord_Bb"), nullptr);
    // Back in the text: shown at once with the chords typed meanwhile, before any frame has run.
    h.view->activeTextView()->grab_focus();
    EXPECT_TRUE(h.view->toolbar().get_reveal_child());
    EXPECT_NE(findNamed(h.view->toolbar(), "palette_chord_Bb"), nullptr);
}

TEST_F(ScoreEditorViewTest, PaletteInsertsAndEditsInBothModes) {
    Harness h;
    h.open({.initialScore = Score::create(TextContent{"Hello world"}, "New", {.musicalKey = "G"})});
    auto* view = h.view->activeTextView();
    view->grab_focus();
    pump();
    // Caret 6 lies between the space and the "w", so a chord put in there gives "Hello [D]world".
    h.controller().setValue(TextEditValue::withCaret(u"Hello world", 6));
    pump();
    EXPECT_TRUE(h.view->toolbar().get_reveal_child());
    waitFrames(h.window);
    auto* d = dynamic_cast<Gtk::Button*>(findNamed(h.view->toolbar(), "palette_chord_D"));
    ASSERT_NE(d, nullptr);
    // A button that took the focus on a click would draw it away from the text, and the palette
    // hides when the text loses the focus.
    EXPECT_FALSE(d->get_can_focus());
    ASSERT_TRUE(test::clickAt(*d));
    pump();
    EXPECT_EQ(h.controller().text(), "Hello [D]world");
    EXPECT_EQ(h.editorState.value().recentChords.front().toString(), "D");
    // The caret is just after "]", inside the group: the palette now offers D's variants and the edit face.
    ASSERT_TRUE(h.view->toolbar().chordUnderCursor());
    waitFrames(h.window);
    saveScreenshot(h.window, "editor_palette_variants");
    // Either variant of D will do, Dm first and D7 if that is not offered. What counts is that the
    // click replaces the chord under the caret: afterwards "[D]" must be gone, not joined by a
    // second group.
    auto* em = dynamic_cast<Gtk::Button*>(findNamed(h.view->toolbar(), "palette_chord_Dm"));
    if (em == nullptr) em = dynamic_cast<Gtk::Button*>(findNamed(h.view->toolbar(), "palette_chord_D7"));
    ASSERT_NE(em, nullptr);
    ASSERT_TRUE(test::clickAt(*em));
    pump();
    EXPECT_NE(h.controller().text(), "Hello [D]world");
    EXPECT_EQ(h.controller().text().find("[D]"), std::string::npos);

    h.controller().setValue(TextEditValue::withCaret(u"[C]Hello world", 7));
    pump();
    h.view->toggleMode();
    pump();
    EXPECT_EQ(h.controller().mode(), EditMode::visual);
    // Visual mode puts the chords on a line of their own above the lyrics, so the same song has a
    // different text and different offsets in each mode.
    EXPECT_EQ(h.controller().text(), "[C]\nHello world");
    // The chord line and its line break take offsets 0 to 3, so caret 10 is column 6 of the lyric
    // line, just before "world". The chord line "[C]" has only 3 characters.
    h.controller().setValue(TextEditValue::withCaret(u"[C]\nHello world", 10));
    pump();
    waitFrames(h.window);
    auto* g = dynamic_cast<Gtk::Button*>(findNamed(h.view->toolbar(), "palette_chord_G"));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(test::clickAt(*g));
    pump();
    // The chord line is shorter than the caret's column: the chord goes at its end.
    EXPECT_EQ(h.controller().text(), "[C][G]\nHello world");
    saveScreenshot(h.window, "editor_visual_light_wide");
}

// The toolbar's own edits are no paste: a heading put above a key change
// leaves the "{key: ...}" line where it is instead of taking it into the
// key field; a directive the user pastes still goes there.
TEST_F(ScoreEditorViewTest, ToolbarEditsRunNoPasteFilter) {
    Harness h;
    h.open({.initialScore = Score::create(TextContent{"[G]Hello world\n{key: D}\n[D]Up we go"}, "New",
                                          {.musicalKey = "G"})});
    h.view->activeTextView()->grab_focus();
    pump();
    // The caret at the end of the key line: the heading goes in on that line's end.
    h.controller().setValue(TextEditValue::withCaret(u"[G]Hello world\n{key: D}\n[D]Up we go", 23));
    pump();
    h.view->toolbar().insertSection("Chorus");
    pump();
    const std::string text = h.controller().text();
    EXPECT_NE(text.find("{key: D}"), std::string::npos) << text;
    EXPECT_NE(text.find("Chorus"), std::string::npos) << text;
    // An empty notice is part of the proof: the converted paste in the earlier test leaves a
    // message there, a toolbar edit must not.
    EXPECT_TRUE(h.view->notice().text().empty()) << h.view->notice().text();
    // Typed or pasted by the user, a header directive still moves into its field.
    h.controller().buffer()->place_cursor(h.controller().buffer()->end());
    h.userInsert("\n{title: Up We Go}\n");
    EXPECT_EQ(h.controller().text().find("{title: Up We Go}"), std::string::npos) << h.controller().text();
}

TEST_F(ScoreEditorViewTest, ModeSwitchKeepsTheCaretsLineAndMarksNothingDirty) {
    Harness h;
    h.open({.initialScore = Score::create(TextContent{"[G]one\n[C]two\n[D]three\n[G]four"}, "New")});
    // Starts from a known flag. The switch is then compared with the value just before it, so the
    // check is about the switch alone.
    h.editorState.clearDirty();
    pump();
    // The caret on line 2 ("[D]three").
    h.controller().buffer()->place_cursor(h.controller().buffer()->get_iter_at_line_offset(2, 4));
    const bool dirtyBefore = h.editorState.value().isDirty;
    h.view->setMode(EditMode::visual);
    pump();
    EXPECT_EQ(h.controller().text(), "[G]\none\n[C]\ntwo\n[D]\nthree\n[G]\nfour");
    // Each source line became two, chord line first: "[G]" is 0, "one" 1, "[C]" 2, "two" 3 and
    // "[D]" 4. The caret therefore stands on the chord line that came from "[D]three".
    EXPECT_EQ(h.controller().buffer()->get_insert()->get_iter().get_line(), 4);
    EXPECT_EQ(h.editorState.value().isDirty, dirtyBefore);
    // The switch rewrites the whole buffer but must leave no undo step, or an undo could bring
    // back text in the other mode's layout.
    EXPECT_FALSE(h.controller().canUndo());
    h.view->setMode(EditMode::visual);  // already in force: nothing happens
    EXPECT_EQ(h.controller().mode(), EditMode::visual);
    h.view->toggleMode();
    pump();
    EXPECT_EQ(h.controller().text(), "[G]one\n[C]two\n[D]three\n[G]four");
    EXPECT_EQ(h.controller().buffer()->get_insert()->get_iter().get_line(), 3);
}

// Renders the editor in several languages, widths, themes and modes. It checks little by itself;
// the pictures are there to be looked at.
TEST_F(ScoreEditorViewTest, Screenshots) {
    struct Shot { const char* name; const char* locale; bool dark; int width; EditMode mode; };
    const Shot shots[] = {
        {"editor_chordpro_dark_narrow", "en", true, 420, EditMode::chordPro},
        {"editor_visual_dark_wide", "en", true, 1100, EditMode::visual},
        {"editor_chordpro_es_narrow", "es", false, 420, EditMode::chordPro},
        {"editor_sections_it_wide", "it", false, 1100, EditMode::chordPro},
        {"editor_empty_hint", "en", false, 700, EditMode::visual},
    };
    for (const auto& shot : shots) {
        // Set before the harness is built, so the widgets are created under the wanted theme. Each
        // shot gets a fresh harness, and with it its own database, state and window.
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = shot.dark;
        Harness h(shot.locale);
        const bool empty = std::string(shot.name) == "editor_empty_hint";
        // The mode is put into the shared state before open, so the view starts in it and no
        // switch has to run.
        h.editorState.state().set(EditorState{}.copyWith({.mode = shot.mode}));
        h.open({.initialScore = Score::create(
                    TextContent{empty ? "" : "{c: Verse 1}\n[G]Amazing [C]grace, how [G]sweet\n[Xyz]the sound\n"
                                             "[*Slowly]\n[Am] x02210\n{c: Chorus}\n[D]That saved a [G]wretch"},
                    "Amazing Grace", {.musicalKey = "G"})},
               shot.width, 640);
        h.view->activeTextView()->grab_focus();
        pump();
        if (std::string(shot.name) == "editor_sections_it_wide") {
            // Keeps the text and moves the caret to the start before the palette's leading button
            // is clicked. If that button is not found, the picture is taken without the click.
            h.controller().setValue(TextEditValue::withCaret(h.controller().value().text, 0));
            pump();
            if (auto* leading = dynamic_cast<Gtk::Button*>(findNamed(h.view->toolbar(), "chord_palette_leading"))) {
                ASSERT_TRUE(test::clickAt(*leading));
                waitFrames(h.window);
            }
        }
        pump();
        saveScreenshot(h.window, shot.name);
    }
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
}

}  // namespace
}  // namespace bramet
