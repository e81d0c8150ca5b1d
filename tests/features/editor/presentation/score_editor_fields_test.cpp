// The editor's fields over a real database file (run under Xvfb): the chips
// open their sheets and take their answers, Save writes them in letter
// names, a blank "Bass" version is added through the two version sheets and
// stored with the bass instrument, and the artist field offers the library's
// artists.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include "core/data/database_test_support.hpp"
#include "core/data/preferences/preferences_store.hpp"
#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"
#include "features/songs/presentation/fields/artist_suggestions.hpp"
#include "features/viewer/presentation/metronome/bpm_input_sheet.hpp"
#include "features/editor/presentation/editor_on_fields.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// Keys typed through the X server into `widget`, focused in its shown window.
void fieldsKeyInto(Gtk::Widget& widget, guint keyval, guint modifiers = 0) {
    // The widget takes the focus inside its window first, then the window takes the X focus: the
    // server sends a key to the focused window, and GTK passes it on to that window's focus
    // widget.
    widget.grab_focus();
    test::focusWindowOf(widget);
    test::pressKey(keyval, modifiers);
    test::settle();
}

// Walks every value from its chip to the session's buffer and then to the database. The checks on
// the buffers come before the save and those on `stored` after it, so a failure shows which half
// of the way broke.
TEST(ScoreEditorFields, ChipsOpenTheirSheetsAndSaveWritesThem) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    // The editor gets its tempo sheet through this hook, so it has to be in place before open().
    // The sheet's clock stands at zero, which is enough here because the tempo is typed and not
    // tapped.
    e.extra = [&e](ScoreEditorDeps& deps) {
        deps.pickTempo = [&e](std::optional<int> bpm, std::optional<std::string> signature) {
            return BpmInputBottomSheet::show(
                e.w.sheets, {.l10n = e.w.messages.current(), .timers = e.w.timers, .now = [] { return TempoTime{0}; }},
                bpm, std::move(signature));
        };
    };
    const std::string uuid = e.store("[Em]Hello [C]there [G]my [D]friend");
    auto& view = e.open({.scoreId = uuid});
    ASSERT_FALSE(view.loadFailed());
    EXPECT_EQ(view.titleField()->text(), "Song");
    EXPECT_EQ(view.artistEntry()->get_text(), "Ann");
    // Filling the fields from the stored song must not count as an edit.
    EXPECT_FALSE(e.editorState.value().isDirty);

    // The song is stored in G, the default of store(). Tile 9 is nine semitones above C, which is
    // A, and the minor mode makes it Am.
    e.press("editor_key_chip");
    ASSERT_TRUE(e.w.has("key_selection_sheet"));
    e.press("key_tile_9");
    e.press("key_mode_minor");
    e.press("key_apply");
    EXPECT_EQ(view.activeSession()->keyBuffer->get_text(), "Am");
    EXPECT_TRUE(e.editorState.value().isDirty);

    // The tempo chip opens the tempo sheet; Apply gives the typed tempo.
    e.press("editor_tempo_chip");
    ASSERT_TRUE(e.w.has("bpm_input_sheet"));
    // The cast is to a reference, so a widget of another type throws here instead of giving a null
    // pointer.
    dynamic_cast<Gtk::Entry&>(e.w.find("bpm_field")).set_text("96");
    test::settle();
    e.press("bpm_apply");
    EXPECT_EQ(view.activeSession()->bpmBuffer->get_text(), "96");

    e.press("editor_duration_chip");
    dynamic_cast<Gtk::Entry&>(e.w.find("duration_minutes")).set_text("3");
    dynamic_cast<Gtk::Entry&>(e.w.find("duration_seconds")).set_text("05");
    e.press("duration_confirm");
    EXPECT_EQ(view.activeSession()->durationBuffer->get_text(), "3:05");

    e.press("editor_time_signature_chip");
    e.press("time_signature_6/8");
    EXPECT_EQ(view.activeSession()->timeSignatureBuffer->get_text(), "6/8");

    e.press("editor_details_chip");
    e.press("song_detail_add_composer");
    dynamic_cast<Gtk::Entry&>(e.w.find("song_detail_0")).set_text("Ann Lee");
    e.press("song_details_apply");
    // The composer is kept as a directive in the song's text, so it is looked for in the text and
    // not in a buffer of its own.
    EXPECT_NE(view.activeSession()->controller->text().find("{composer: Ann Lee}"), std::string::npos);
    EXPECT_EQ(view.notice().text(), "Details updated");
    EXPECT_TRUE(e.w.has("editor_details_chip"));

    // Ctrl+S from the text saves.
    fieldsKeyInto(*view.activeTextView(), GDK_KEY_s, GDK_CONTROL_MASK);
    e.waitSaved();
    const Score stored = e.read(uuid);
    EXPECT_EQ(stored.musicalKey(), std::optional<std::string>("Am"));
    // The field's "3:05" is stored in seconds: 3 * 60 + 5 = 185.
    EXPECT_EQ(stored.durationSec(), std::optional<int>(185));
    EXPECT_EQ(stored.bpm(), std::optional<int>(96));
    EXPECT_EQ(stored.timeSignature(), std::optional<std::string>("6/8"));
    EXPECT_NE(std::get<TextContent>(stored.content()).rawChordPro.find("{composer: Ann Lee}"), std::string::npos);
    EXPECT_FALSE(e.editorState.value().isDirty);
    // One entry means that the saved callback ran once for the one Ctrl+S.
    EXPECT_EQ(e.saved, (std::vector<std::string>{uuid}));
    EXPECT_EQ(e.w.snackBars.currentText(), "Score saved");
}

// With Latin names on screen, the database still has to hold letter names, both in the key and in
// the chords of the text. Each case has its own editor and database, so no stored key reaches the
// next one.
TEST(ScoreEditorFields, LatinKeysAreStoredInLettersAndAnUnchangedKeyKeepsItsSpelling) {
    BRAMET_REQUIRE_GTK();
    AppSettings latin = AppSettings::defaults();
    latin.defaultChordNotation = ChordNotation::latin;
    struct Case {
        const char* name;
        const char* stored;
        const char* typed;  // null: leave the key field alone
        // Null when no key should be stored.
        const char* expected;
    };
    const Case cases[] = {
        {"SOL typed is stored as G", "C", "SOL", "G"},
        {"an unchanged Bb stays Bb", "Bb", nullptr, "Bb"},
        {"a cleared key stores none", "D", "", nullptr},
    };
    for (const auto& c : cases) {
        EditorOnFields e("en", 900, latin);
        const std::string uuid = e.store("[DO]One [SOL]two", {.musicalKey = c.stored});
        auto& view = e.open({.scoreId = uuid});
        // A changed title gives the editor something to save even in the case that leaves the key
        // alone.
        view.titleField()->setText("Song 2");
        // Null and "" differ here: null skips the field, so Bb has to come through untouched,
        // while "" empties it and has to remove the stored D.
        if (c.typed) view.activeSession()->keyBuffer->set_text(c.typed);
        view.saveScore();
        e.waitSaved();
        const Score stored = e.read(uuid);
        EXPECT_EQ(stored.musicalKey(), c.expected ? std::optional<std::string>(c.expected) : std::nullopt) << c.name;
        // The text was stored with Latin chords, DO and SOL, and comes back from the save as C and
        // G whatever happened to the key.
        EXPECT_EQ(std::get<TextContent>(stored.content()).rawChordPro, "[C]One [G]two") << c.name;
        EXPECT_EQ(stored.title(), "Song 2");
    }
}

TEST(ScoreEditorFields, ABlankBassVersionThroughBothSheets) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::string first = e.store("[G]Hello");
    auto& view = e.open({.scoreId = first});
    ASSERT_NE(view.versionTabs(), nullptr);
    // The tabs are filled after the editor has opened, so the first one has to be waited for
    // before anything is asked of it.
    test::pumpMainContextUntil(nullptr, [&] { return view.versionTabs()->tab(first) != nullptr; });
    EXPECT_TRUE(view.versionTabs()->is_visible());
    EXPECT_FALSE(e.w.has("editor_version_label_" + first)) << "one unlabelled version: no label field";

    e.press("editor_add_version");
    e.press("new_version_blank");
    // With two versions each needs a name to be told apart by, so the sheet also offers a field
    // for the first one. The test leaves that field empty and names only the new version.
    ASSERT_TRUE(e.w.has("version_label_current_field")) << "the shown version has no label yet";
    dynamic_cast<Gtk::Entry&>(e.w.find("version_label_field")).set_text("Bass");
    e.press("version_label_confirm");
    ASSERT_EQ(view.versionOrder().size(), 2u);
    // The new version is placed after the one it was added from, and becomes the active one.
    const std::string added = view.versionOrder()[1];
    EXPECT_EQ(view.activeUuid(), std::optional<std::string>(added));
    EXPECT_EQ(view.activeSession()->controller->text(), "");
    ASSERT_NE(view.versionTabs()->tab(added), nullptr);
    // The accessible name is what a screen reader speaks for the tab, so it has to carry the
    // label.
    EXPECT_EQ(view.versionTabs()->tab(added)->get_accessible()->get_name(), "Bass");
    EXPECT_TRUE(e.w.has("editor_version_label_" + added));

    view.saveScore();
    e.waitSaved();
    // Versions are listed by the uuid of their song, not of a score, so the first version is read
    // to get it.
    const auto versions = test::await<std::vector<ScoreVersionSummary>>(
        [&](auto done) { e.scores->getVersions(e.read(first).songUuid(), done); });
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[1].versionLabel, std::optional<std::string>("Bass"));
    const auto settings =
        test::await<std::optional<ScoreSettings>>([&](auto done) { e.scoreSettings->getByScoreId(added, done); });
    ASSERT_TRUE(settings.has_value());
    // No instrument was chosen anywhere in this test: the bass mode comes with the version
    // labelled "Bass", and is stored under that version's own uuid.
    EXPECT_EQ(settings->instrumentMode, std::optional<InstrumentMode>(InstrumentMode::bass));

    // Back to the first tab: its text and fields come back.
    ASSERT_TRUE(test::clickAt(*view.versionTabs()->tab(first)));
    test::settle();
    EXPECT_EQ(view.activeUuid(), std::optional<std::string>(first));
    // The first version's text has outlived both the switch to the blank version and the save.
    EXPECT_EQ(view.activeSession()->controller->text(), "[G]Hello");
}

// The song is handed over as a draft and never stored, so there is no uuid to load. A missing
// title has to stop both ways of saving: the button and the shortcut.
TEST(ScoreEditorFields, ANewSongHasNoTabsAndNeedsATitle) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    auto& view = e.open({.initialScore = Score::create(TextContent{""}, "")});
    EXPECT_FALSE(view.versionTabs()->is_visible());
    EXPECT_FALSE(e.w.find("editor_save").is_sensitive());
    // The shortcut does not go through the button, so a greyed button alone does not prove that
    // Ctrl+S is held back too.
    fieldsKeyInto(*view.activeTextView(), GDK_KEY_s, GDK_CONTROL_MASK);
    test::settle();
    EXPECT_FALSE(view.saving());
    EXPECT_TRUE(e.saved.empty());
    view.titleField()->setText("Fresh");
    EXPECT_TRUE(e.w.find("editor_save").is_sensitive());
}

// The close callback only counts here and leaves the view in the window, so one editor can go
// through all the ways out in turn: clean, Cancel, discard and save.
TEST(ScoreEditorFields, TheExitWarning) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::string uuid = e.store("[G]Hello");
    auto& view = e.open({.scoreId = uuid});
    e.press("editor_back");
    EXPECT_EQ(e.closes, 1) << "a clean editor closes at once";

    view.titleField()->setText("Changed");
    e.press("editor_back");
    ASSERT_TRUE(e.w.has("exit_warning_save"));
    e.w.shoot("editor_exit_warning_narrow");
    e.press("exit_warning_cancel");
    EXPECT_EQ(e.closes, 1);
    EXPECT_EQ(view.titleField()->text(), "Changed") << "Cancel keeps every edit";
    EXPECT_TRUE(e.editorState.value().isDirty);

    // A blank title can only be left without saving.
    view.titleField()->setText("  ");
    // Two spaces count as no title, so the warning is shown but its Save stays greyed.
    e.press("editor_back");
    EXPECT_FALSE(e.w.find("exit_warning_save").is_sensitive());
    e.press("exit_warning_discard");
    EXPECT_EQ(e.closes, 2);
    // Neither "Changed" nor the blank title reached the database, although both stood in the
    // field.
    EXPECT_EQ(e.read(uuid).title(), "Song") << "nothing was written";

    view.titleField()->setText("Saved title");
    e.press("editor_back");
    e.press("exit_warning_save");
    e.waitSaved();
    EXPECT_EQ(e.read(uuid).title(), "Saved title");
    // A single entry: of all the exits above, only the last one wrote the song.
    EXPECT_EQ(e.saved, (std::vector<std::string>{uuid}));
}

TEST(ScoreEditorFields, DeletingAVersionWaitsForTheSave) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    // `view` still refers to the editor itself, while the uuid and the second score are copies
    // that stay usable after the deletion.
    auto [view, first, second] = e.openTwoVersions();
    e.press("editor_delete");
    test::pumpMainContextUntil(nullptr, [&] { return view.activeUuid() == second.uuid(); });
    test::settle();
    // The tab order loses the version at once, while the database keeps both rows until
    // saveScore() runs.
    EXPECT_EQ(view.versionOrder(), (std::vector<std::string>{second.uuid()}));
    EXPECT_TRUE(e.editorState.value().isDirty);
    auto versions = test::await<std::vector<ScoreVersionSummary>>(
        [&](auto done) { e.scores->getVersions(second.songUuid(), done); });
    EXPECT_EQ(versions.size(), 2u) << "not gone before the save";
    view.saveScore();
    e.waitSaved();
    versions = test::await<std::vector<ScoreVersionSummary>>(
        [&](auto done) { e.scores->getVersions(second.songUuid(), done); });
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].uuid, second.uuid());
}

// Unlike one version of several, the only version goes without waiting for a save, and the snack
// bar's action is the way back.
TEST(ScoreEditorFields, DeletingTheOnlyVersionDeletesTheSongWithUndo) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::string uuid = e.store("[G]Only");
    // Taken before the deletion, because read() needs a score that exists.
    const std::string song = e.read(uuid).songUuid();
    e.open({.scoreId = uuid});
    e.press("editor_delete");
    test::pumpMainContextUntil(nullptr, [&] { return e.deletions == 1; });
    EXPECT_EQ(e.w.snackBars.currentText(), "Score deleted");
    EXPECT_FALSE(test::await<std::optional<Score>>([&](auto done) { e.scores->getScoreById(uuid, done); }));
    ASSERT_TRUE(test::clickAt(e.w.find("snack_bar_action")));
    // Undo writes in the background, so the song is asked for again on every round. The outer
    // optional tells that the answer has come, the inner one whether it holds a score.
    test::pumpMainContextUntil(nullptr, [&] {
        std::optional<std::optional<Score>> back;
        e.scores->getScoreById(uuid, [&](Outcome<std::optional<Score>> r) { back = r.value(); });
        test::pumpMainContextUntil(nullptr, [&] { return back.has_value(); });
        return back && *back;
    });
    // The song uuid is compared too, since a copy under a new song would also be found by its
    // score uuid.
    EXPECT_EQ(e.read(uuid).songUuid(), song) << "Undo brings the song back";
}

TEST(ScoreEditorFields, TheModesIntroOnceAndOnHold) {
    BRAMET_REQUIRE_GTK();
    // Declared outside the block so that the flag outlives the first editor. Everything else, the
    // database and the editor's mode included, starts anew with the second one.
    MemoryFlags flags;
    {
        EditorOnFields e;
        e.preferences = &flags;
        const std::string uuid = e.store("[G]Hello");
        e.open({.scoreId = uuid});
        test::settle();
        ASSERT_TRUE(e.w.has("editor_modes_intro_visual")) << "shown the first time";
        // Showing the sheet is enough to set the flag: no card has been pressed yet.
        EXPECT_EQ(flags.flags[EditorModesIntroSheet::kShownKey], true);
        e.w.shoot("editor_modes_intro_wide");
        e.press("editor_modes_intro_visual");
        EXPECT_EQ(e.editorState.value().mode, EditMode::visual);
    }
    EditorOnFields e;
    e.preferences = &flags;
    auto& view = e.open({.scoreId = e.store("[G]Hello")});
    test::settle();
    EXPECT_FALSE(e.w.has("editor_modes_intro_visual")) << "not again on its own";
    // Asked for directly, the intro comes up although its flag is set.
    view.showModesIntro();
    test::settle();
    ASSERT_TRUE(e.w.has("editor_modes_intro_chordpro"));
    e.w.sheets.handleEscape();
    test::settle();
    EXPECT_EQ(e.editorState.value().mode, EditMode::chordPro) << "a dismissed intro keeps the mode";
}

// A library entry as the song list holds it, without its text. The uuid doubles as the title,
// since the suggestions are checked by artist alone.
Score librarySong(const std::string& uuid, const std::string& artist) {
    auto t = Score::TimePoint{};
    return Score({.uuid = uuid, .title = uuid, .artist = artist, .content = UnloadedContent{}, .createdAt = t,
                  .updatedAt = t});
}

TEST(ScoreEditorFields, ArtistSuggestionsChosenWithTheKeyboard) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    auto songs = std::make_shared<std::vector<Score>>(std::vector<Score>{
        librarySong("a", "The Lanterns"), librarySong("b", "The Lanterns"), librarySong("c", "Lantern Row"),
        librarySong("d", "Café Lumen")});
    e.libraryList.set(AsyncValue<LibraryList>::data(songs));
    // Empty options leave out the default artist, so the typed letters are the field's whole text.
    const std::string uuid = e.store("[G]Hello", {});
    auto& view = e.open({.scoreId = uuid});
    Gtk::Entry& artist = *view.artistEntry();
    artist.grab_focus();
    test::settle();
    test::focusWindowOf(artist);
    test::typeText("lant");
    test::settle();
    auto& suggestions = *view.artistSuggestions();
    // Three songs match but only two names, as The Lanterns is listed once. The match ignores case
    // and may lie inside the name: "lant" finds "The Lanterns".
    ASSERT_EQ(suggestions.shown().size(), 2u);
    // The Lanterns have two songs and Lantern Row has one, and they come first although the other
    // name begins with the typed letters.
    EXPECT_EQ(suggestions.shown()[0].name, "The Lanterns");
    EXPECT_TRUE(e.w.has("artist_suggestion_Lantern Row"));
    e.w.shoot("editor_artist_suggestions_wide");
    fieldsKeyInto(artist, GDK_KEY_Down);
    fieldsKeyInto(artist, GDK_KEY_Down);
    fieldsKeyInto(artist, GDK_KEY_Up);
    // Down goes to row 0, Down again to row 1, and Up back to row 0.
    EXPECT_EQ(suggestions.highlighted(), 0);
    fieldsKeyInto(artist, GDK_KEY_Return);
    test::settle();
    EXPECT_EQ(artist.get_text(), "The Lanterns");
    // "The Lanterns" has 12 characters, so the cursor stands at its end and typing can go on from
    // there.
    EXPECT_EQ(artist.get_position(), 12);
    EXPECT_TRUE(suggestions.shown().empty()) << "an exact name hides the list";
    // Losing the focus hides the list; typing after coming back shows it again.
    artist.set_text("caf");
    test::settle();
    EXPECT_EQ(suggestions.shown().size(), 1u);
    view.titleField()->field().grab_focus();
    test::settle();
    EXPECT_TRUE(suggestions.shown().empty());
    artist.grab_focus();
    artist.set_text("cafe");
    test::settle();
    ASSERT_EQ(suggestions.shown().size(), 1u);
    // Typed without its accent, "cafe" still finds "Café", and the suggestion keeps the artist's
    // own spelling.
    EXPECT_EQ(suggestions.shown()[0].name, "Café Lumen");
}

// A set value and its clearing mark are one outlined chip, in both themes: the outline is
// the chip's, the value and the mark inside it have none of their own.
TEST(ScoreEditorFields, AValueAndItsClearMarkShareOneOutline) {
    BRAMET_REQUIRE_GTK();
    for (const auto look : {test::Look::light, test::Look::dark}) {
        EditorOnFields e("en", 420);
        e.w.setLook(look);
        // All three values are set, because each chip's clearing mark is looked up below.
        const std::string uuid = e.store("[Em]Hello", {.musicalKey = "Em", .durationSec = 245, .timeSignature = "6/8"});
        e.open({.scoreId = uuid});
        for (const char* name : {"editor_key_chip", "editor_duration_chip", "editor_time_signature_chip"}) {
            SCOPED_TRACE(std::string(name) + (look == test::Look::dark ? " dark" : " light"));
            Gtk::Widget& open = e.w.find(name);
            Gtk::Widget& mark = e.w.find(std::string(name) + "_clear");
            // The value and its mark have to sit side by side in one box, which is the chip whose
            // outline is measured.
            ASSERT_EQ(open.get_parent(), mark.get_parent());
            Gtk::Widget& chip = *open.get_parent();
            // Adds up the border widths of all four sides in the widget's present state, so zero
            // means that no side has a border.
            const auto border = [](Gtk::Widget& w) {
                auto context = w.get_style_context();
                const Gtk::Border b = context->get_border(context->get_state());
                return b.get_left() + b.get_right() + b.get_top() + b.get_bottom();
            };
            // Four in total is what one pixel on each side gives. This message names what is
            // expected, while the two below name what went wrong.
            EXPECT_EQ(border(chip), 4) << "the chip's own outline";
            EXPECT_EQ(border(open), 0) << "the value in a box of its own";
            EXPECT_EQ(border(mark), 0) << "the clearing mark in a box of its own";
        }
    }
}

// Checks nothing by itself: it writes pictures for a person to look at, over narrow and wide
// windows, three looks and three languages.
TEST(ScoreEditorFields, Pictures) {
    BRAMET_REQUIRE_GTK();
    struct Shot {
        const char* locale;
        test::Look look;
        int width;
        const char* name;
    };
    const Shot shots[] = {{"en", test::Look::light, 420, "editor_fields_narrow_light"},
                          {"en", test::Look::dark, 900, "editor_fields_wide_dark"},
                          {"es", test::Look::ink, 900, "editor_fields_wide_ink_es"},
                          {"it", test::Look::light, 420, "editor_fields_narrow_it"}};
    for (const auto& s : shots) {
        EditorOnFields e(s.locale, s.width);
        e.w.setLook(s.look);
        // The song fills the key, duration and time signature chips, and 245 seconds is 4:05.
        const std::string uuid = e.store("{composer: Ann}\n[Em]Hello [C]there\n[G]my [D]friend",
                                         {.artist = "Ann", .musicalKey = "Em", .durationSec = 245,
                                          .timeSignature = "6/8"});
        e.open({.scoreId = uuid});
        // The version tab arrives after the editor has opened, and a picture taken earlier could
        // miss it.
        test::pumpMainContextUntil(nullptr, [&] { return e.view->versionTabs()->tab(uuid) != nullptr; });
        e.w.shoot(s.name);
    }
}

}  // namespace
}  // namespace bramet
