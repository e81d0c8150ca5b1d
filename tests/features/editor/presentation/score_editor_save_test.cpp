// What an editor save keeps (run under Xvfb, over a real database file): a
// field the user changed wins over a directive the stored text already held,
// a save that moves directives into fields says so with an Undo, a subtitle
// written by the details sheet stays a detail, what the library stored while
// the editor was open is not written back over, and an audio copy a stored
// version names survives a partly failed save left without saving.
#include <gtest/gtest.h>

#include "features/editor/presentation/editor_on_fields.hpp"
#include "features/listening/presentation/score_media_links_sheet.hpp"

namespace bramet {
namespace {

// std::get throws when the score holds another kind of content, such as a PdfContent, so this
// helper is for text versions only.
std::string textOf(const Score& score) { return std::get<TextContent>(score.content()).rawChordPro; }

// The same button id serves whatever action the bar shows at the moment, Undo or a retry. Settling
// runs the click's handlers, but what they write may come later, so callers go on to wait for the
// outcome itself.
void clickSnackAction(EditorOnFields& e) {
    e.press("snack_bar_action");
    test::settle();
}

TEST(ScoreEditorSave, AFieldTheUserChangedWinsOverAStoredDirective) {
    BRAMET_REQUIRE_GTK();
    // In each row the stored field and the header line agree at first, and only `type` sets them
    // apart. The save then has to tell a field the user changed from a directive that was merely
    // there already.
    struct Case {
        const char* name;
        const char* line;  // the header line the stored text keeps
        Score::CreateOptions stored;
        std::function<void(ScoreEditorView&)> type;
        std::function<void(const Score&)> check;
    };
    // Durations are typed as minutes and seconds and stored as seconds: 3:00 is the stored 180,
    // and 4:10 becomes 4 * 60 + 10 = 250. The title row needs no stored options because its title
    // is given to Score::create below.
    const Case cases[] = {
        {"title", "{title: Copper Morning}", {},
         [](ScoreEditorView& v) { v.titleField()->setText("Copper Morning (acoustic)"); },
         [](const Score& s) { EXPECT_EQ(s.title(), "Copper Morning (acoustic)"); }},
        {"key", "{key: C}", {.musicalKey = "C"},
         [](ScoreEditorView& v) { v.activeSession()->keyBuffer->set_text("D"); },
         [](const Score& s) { EXPECT_EQ(s.musicalKey(), std::optional<std::string>("D")); }},
        {"tempo", "{tempo: 90}", {.bpm = 90},
         [](ScoreEditorView& v) { v.activeSession()->bpmBuffer->set_text("120"); },
         [](const Score& s) { EXPECT_EQ(s.bpm(), std::optional<int>(120)); }},
        {"duration", "{duration: 3:00}", {.durationSec = 180},
         [](ScoreEditorView& v) { v.activeSession()->durationBuffer->set_text("4:10"); },
         [](const Score& s) { EXPECT_EQ(s.durationSec(), std::optional<int>(250)); }},
        {"time signature", "{time: 3/4}", {.timeSignature = "3/4"},
         [](ScoreEditorView& v) { v.activeSession()->timeSignatureBuffer->set_text("6/8"); },
         [](const Score& s) { EXPECT_EQ(s.timeSignature(), std::optional<std::string>("6/8")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorOnFields e;
        const Score song = Score::create(TextContent{std::string(c.line) + "\n[G]One"}, "Copper Morning", c.stored);
        test::await<std::monostate>([&](auto done) { e.scores->saveScore(song, done); });
        auto& view = e.open({.scoreId = song.uuid()});
        c.type(view);
        view.saveScore();
        e.waitSaved();
        const Score stored = e.read(song.uuid());
        c.check(stored);
        // The newline after the directive goes too: "{key: C}\n[G]One" is stored as "[G]One", with
        // no empty first line.
        EXPECT_EQ(textOf(stored), "[G]One") << "the stale line goes with the save";
        // The whole message is compared, so a "Fields changed" part added after it would fail
        // here.
        EXPECT_EQ(e.w.snackBars.currentText(), "Score saved") << "nothing was moved into a field";
    }
}

// The reverse of the test above: here the directive wins, either because its field was left alone
// or because the line was typed after the field was changed.
TEST(ScoreEditorSave, ADirectiveTheSaveMovesIsAnnouncedAndUndoPutsTheFieldBack) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        const char* text;       // the stored text, or typed when `typed` is set
        bool typed;
        const char* announced;  // after "Score saved · "
    };
    // In the first row the stored key is C but the stored text says D, and the user changes only
    // the tempo, so the save takes D. In the second row the user sets A and then types a line with
    // E, so the save takes E.
    const Case cases[] = {
        {"a stored line whose field nobody touched", "{key: D}\n[G]One", false, "Fields changed: Key D"},
        {"a line typed in this session over a changed field", "{key: E}\n[G]One", true, "Fields changed: Key E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorOnFields e;
        const Score song =
            Score::create(TextContent{c.typed ? "[G]One" : c.text}, "Song", {.musicalKey = "C", .bpm = 90});
        test::await<std::monostate>([&](auto done) { e.scores->saveScore(song, done); });
        auto& view = e.open({.scoreId = song.uuid()});
        if (c.typed) {
            // The field is changed before the text, so that the value to restore is A, which was
            // never stored, and not the C from the database.
            view.activeSession()->keyBuffer->set_text("A");
            view.activeSession()->controller->buffer()->set_text(c.text);
        } else {
            view.activeSession()->bpmBuffer->set_text("100");
        }
        view.saveScore();
        e.waitSaved();
        const std::string key = c.typed ? "E" : "D";
        EXPECT_EQ(e.read(song.uuid()).musicalKey(), std::optional<std::string>(key));
        EXPECT_EQ(e.w.snackBars.currentText(), std::string("Score saved · ") + c.announced);
        if (!c.typed) e.w.shoot("editor_saved_fields_moved_light");

        clickSnackAction(e);
        // The Undo has to reach the database, so the wait reads the stored key again until it is
        // no longer the directive's.
        test::pumpMainContextUntil(nullptr, [&] { return e.read(song.uuid()).musicalKey() != key; });
        const Score undone = e.read(song.uuid());
        // Undo returns to the value the field held just before the save: the typed A in one row,
        // the untouched C in the other.
        EXPECT_EQ(undone.musicalKey(), std::optional<std::string>(c.typed ? "A" : "C"));
        EXPECT_EQ(textOf(undone), c.text) << "the line is back in the text";
        // Undo takes back only the moved directive, not the whole save: the tempo stays at the
        // typed 100 and does not fall back to 90.
        if (!c.typed) EXPECT_EQ(undone.bpm(), std::optional<int>(100)) << "what the user typed stays";
    }
}

// The subtitle ends up as a directive in the text, where a save could take it for the artist. The
// artist is therefore checked both in the field and in the stored score.
TEST(ScoreEditorSave, ASubtitleFromTheDetailsSheetStaysADetail) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::string uuid = e.store("[G]One");
    auto& view = e.open({.scoreId = uuid});
    e.press("editor_details_chip");
    e.press("song_detail_add_subtitle");
    dynamic_cast<Gtk::Entry&>(e.w.find("song_detail_0")).set_text("Live at the Barn");
    e.press("song_details_apply");
    view.saveScore();
    e.waitSaved();
    EXPECT_EQ(view.artistEntry()->get_text(), "Ann");
    const Score stored = e.read(uuid);
    EXPECT_EQ(stored.artist(), std::optional<std::string>("Ann"));
    EXPECT_NE(textOf(stored).find("{subtitle: Live at the Barn}"), std::string::npos);
}

// Both writes go straight to the repository, so the values the editor loaded are out of date by
// the time it saves. A save that wrote the whole loaded score would wipe the duration and the
// links.
TEST(ScoreEditorSave, WhatTheLibraryStoredWhileTheEditorWasOpenStays) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::string uuid = e.store("[G]One");
    auto& view = e.open({.scoreId = uuid});
    // A player fills the duration and the links are named while the editor is open.
    test::await<bool>([&](auto done) { e.scores->fillEmptyDuration(uuid, 185, done); });
    const ScoreMediaLink link{ScoreMediaKind::youtube, "https://youtu.be/abc", "Live take", 0};
    test::await<std::optional<Score>>([&](auto done) {
        // The change is made to the score the callback receives, and copyWith names only the
        // links, so the duration filled in just before is kept.
        e.scores->updateScore(uuid, [&](const Score& s) { return s.copyWith({.mediaLinks = std::vector{link}}); }, done);
    });
    view.titleField()->setText("Song 2");
    view.saveScore();
    e.waitSaved();
    Score stored = e.read(uuid);
    EXPECT_EQ(stored.title(), "Song 2");
    EXPECT_EQ(stored.durationSec(), std::optional<int>(185));
    EXPECT_EQ(stored.mediaLinks(), std::vector{link});
    // A second save in the same editor still leaves them alone.
    view.activeSession()->controller->buffer()->set_text("[G]One more");
    // This save starts from what the first one left in the editor, so it also catches values from
    // opening time that come back only later.
    view.saveScore();
    e.waitSaved();
    stored = e.read(uuid);
    EXPECT_EQ(textOf(stored), "[G]One more");
    EXPECT_EQ(stored.durationSec(), std::optional<int>(185));
}

// The save stores the first version with its link and fails at the second, so the editor is still
// dirty when it closes. Discarding the copy at that point would leave the stored link naming a
// deleted file.
TEST(ScoreEditorSave, AnAudioCopyAStoredVersionNamesIsKeptWhenLeavingAfterAPartlyFailedSave) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::string copy = "/data/audio/take.m4a";
    std::vector<std::string> discarded;
    e.extra = [&](ScoreEditorDeps& deps) {
        deps.linkServices = [&] {
            MediaLinksSheetServices services;
            // The picker answers at once with the copy's path and no error, so no file dialog is
            // needed.
            services.pickAudio = [&](auto done) { done(PickedAudioResult{copy, "Take.m4a"}, nullptr); };
            return services;
        };
        deps.discardAudioCopy = [&](const std::string& path) { discarded.push_back(path); };
    };
    // `first` is a uuid, while `second` is a whole Score, hence the uuid() calls on it alone.
    auto [view, first, second] = e.openTwoVersions();
    view.selectVersion(second.uuid());
    // The text below goes to whichever session is active, so the switch must be complete or the
    // first version would be changed instead.
    test::pumpMainContextUntil(nullptr, [&] { return view.activeUuid() == second.uuid(); });
    view.activeSession()->controller->buffer()->set_text("[D]Two changed");
    view.selectVersion(first);
    test::settle();
    // The listening sheet hands back a copied recording.
    view.editMediaLinks();
    e.press("media_links_audio");
    e.w.sheets.handleEscape();
    test::settle();
    ASSERT_EQ(view.mediaLinks().size(), 1u);
    // An SQLite trigger covers a single event, so two are needed to refuse the row whichever way
    // the save writes it. The label test lets the first version through, and RAISE(ABORT) makes
    // the statement fail with the given message.
    for (const char* when : {"INSERT", "UPDATE"}) {
        test::execute(*e.database, std::string("CREATE TRIGGER no_bass_") + when + " BEFORE " + when +
                                       " ON scores WHEN NEW.version_label = 'Bass' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    view.saveScore();
    e.waitSaved();
    // The final check depends on this: the copy has to be kept because a stored version names it.
    ASSERT_EQ(e.read(first).mediaLinks().size(), 1u) << "the first version stored the link";
    EXPECT_TRUE(e.editorState.value().isDirty);
    // "Exit without saving": the editor goes, and gives back only what no stored version names.
    e.w.content.remove(*e.view);
    e.view = nullptr;
    test::settle();
    // The streamed front() is evaluated only if the check fails, and then the list has an element.
    EXPECT_TRUE(discarded.empty()) << discarded.front();
}

// The song itself is saved, and only adding it to the setlist fails. The save therefore still
// counts, the reason is appended to its message, and the song opens instead of a setlist.
TEST(ScoreEditorSave, ASetlistThatDidNotTakeTheSongIsSaidWithTheSave) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e("es");
    e.extra = [&e](ScoreEditorDeps& deps) {
        // No setlist together with a message means failure. No setlist with an empty message would
        // mean that none was waiting.
        deps.addToWaitingSetlist = [](const std::string&, auto done) { done(std::nullopt, "disco lleno"); };
        deps.openSetlist = [](const std::string&) { FAIL() << "no setlist opens"; };
    };
    const Score draft = Score::create(TextContent{"[G]One"}, "Nueva");
    auto& view = e.open({.initialScore = draft, .openSongAfterSave = true});
    view.saveScore();
    e.waitSaved();
    // In the app's bar, which stays while the song's page replaces the editor.
    EXPECT_EQ(e.w.snackBars.currentText(), "Partitura guardada · No se añadió a la setlist: disco lleno");
    e.w.shoot("editor_saved_not_in_setlist_es");
    EXPECT_EQ(e.saved, (std::vector<std::string>{draft.uuid()}));
}

TEST(ScoreEditorSave, AFailedUndoOfTheSongsDeletionSaysSoAndRetryBringsItBack) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e("it");
    const std::string uuid = e.store("[G]Only");
    e.open({.scoreId = uuid});
    e.press("editor_delete");
    test::pumpMainContextUntil(nullptr, [&] { return e.deletions == 1; });
    // The trigger fires only when deleted_at is set back to NULL, so it blocks the restore and
    // nothing else. Dropping it later lets the same action succeed.
    test::execute(*e.database, "CREATE TRIGGER refuse BEFORE UPDATE OF deleted_at ON songs WHEN NEW.deleted_at IS NULL"
                               " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    clickSnackAction(e);
    test::pumpMainContextUntil(nullptr, [&] { return e.w.snackBars.currentText() == "Impossibile ripristinare il brano"; });
    EXPECT_EQ(e.w.snackBars.currentText(), "Impossibile ripristinare il brano");
    e.w.setLook(test::Look::dark);
    e.w.shoot("editor_song_undo_failed_dark_it");
    test::execute(*e.database, "DROP TRIGGER refuse");
    clickSnackAction(e);  // Riprova
    // Asks the database on each poll, since the message in the bar alone would not prove that the
    // song is back.
    const auto live = [&] {
        return test::await<std::optional<Score>>([&](auto done) { e.scores->getScoreById(uuid, done); }).has_value();
    };
    test::pumpMainContextUntil(nullptr, live);
    EXPECT_TRUE(live());
}

}  // namespace
}  // namespace bramet
