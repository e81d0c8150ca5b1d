// The editor's song fields and what a save does beyond the text (run under
// Xvfb, over a real database file): pasted directives move into the fields
// with an Undo, tags and listening links as chips, the booklet duplicate
// line, directives typed into the text absorbed at save with the capo in
// the version's settings, a new song's draft settings and counters once, a
// waiting setlist, a failure at the second version, and a PDF version's
// first page.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "features/collections/domain/collection.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "features/editor/presentation/editor_on_fields.hpp"
#include "features/editor/presentation/widgets/pdf_first_page_preview.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"

namespace bramet {
namespace {

// One user action, as a paste makes it.
void userInsert(ScoreEditorView& view, const std::string& text) {
    auto buffer = view.activeSession()->controller->buffer();
    // The begin and end calls group the insertion as one user action, which is what sets a paste
    // apart from the plain set_text that other tests use for typed text. Settling afterwards lets
    // the editor react before the caller checks it.
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor(text);
    buffer->end_user_action();
    test::settle();
}

// Searches depth first and returns the first label text that is not empty. Empty labels are passed
// over, and a widget without any text gives an empty string.
std::string labelOf(Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) {
            if (auto text = labelOf(*child); !text.empty()) return text;
        }
    }
    return {};
}

// Reads the settings from their own repository, by score id, because they are stored apart from
// the score. The call waits for the answer, so it shows what is stored at that moment and not what
// the editor holds.
std::optional<ScoreSettings> settingsOf(EditorOnFields& e, const std::string& uuid) {
    return test::await<std::optional<ScoreSettings>>([&](auto done) { e.scoreSettings->getByScoreId(uuid, done); });
}

TEST(ScoreEditorSongFields, PastedDirectivesMoveIntoTheFieldsAndUndoPutsThemBack) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        const char* title;
        const char* notice;
    };
    // The wording depends on whether a value was replaced: filling an empty title says "Moved to
    // the fields", while overwriting Y says "Fields changed".
    const Case cases[] = {
        {"an empty title", "", "Moved to the fields: Title X"},
        {"a title already there", "Y", "Fields changed: Title X"},
    };
    for (const auto& c : cases) {
        EditorOnFields e;
        // The editor starts from an unsaved score here, so the move and its Undo are seen in the
        // editor alone, without a save.
        auto& view = e.open({.initialScore = Score::create(TextContent{""}, c.title)});
        userInsert(view, "{title: X}\n[G]La la\n");
        EXPECT_EQ(view.titleField()->text(), "X") << c.name;
        // The directive leaves with its line break, so the text starts directly at "[G]La la".
        EXPECT_EQ(view.activeSession()->controller->text(), "[G]La la\n") << c.name;
        EXPECT_EQ(view.notice().text(), c.notice) << c.name;
        // The notice's text wraps at its narrowest width: a layer sized for
        // that stood taller than the notice, and a click on Undo missed it.
        e.press("editor_notice_action");
        // One Undo must restore both sides: the title goes back to empty or Y, and the pasted line
        // returns to the text. Restoring only one would either lose the X or leave it in both
        // places.
        EXPECT_EQ(view.titleField()->text(), c.title) << c.name;
        EXPECT_EQ(view.activeSession()->controller->text(), "{title: X}\n[G]La la\n") << c.name;
    }
}

TEST(ScoreEditorSongFields, ACapoIsNotedAndStoredAndALinkAloneIsAppendedQuietly) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::string uuid = e.store("[G]One");
    auto& view = e.open({.scoreId = uuid});
    // The link arrives as a directive like any other, but it is added to the list of links and
    // replaces nothing, so the chip is the only sign of it.
    userInsert(view, "{x_bramet_listen: https://www.youtube.com/watch?v=abcdefghijk}\n");
    EXPECT_EQ(view.notice().text(), "") << "a link alone shows no notice";
    ASSERT_EQ(view.mediaLinks().size(), 1u);
    EXPECT_TRUE(e.w.has("editor_media_chip"));
    userInsert(view, "{capo: 3}\n");
    // Only the capo is named, although the link was moved earlier in the same session: a notice
    // covers its own paste.
    EXPECT_EQ(view.notice().text(), "Moved to the fields: Capo 3");
    view.saveScore();
    e.waitSaved();
    EXPECT_EQ(e.read(uuid).mediaLinks().size(), 1u);
    // The capo is looked up in the score's settings, while the link is read from the score itself,
    // so this one save has to write to both places.
    const auto settings = settingsOf(e, uuid);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->capo, std::optional<int>(3));
}

// The tags go from t1 and t2 to t2 alone when a chip is cleared, then to t2 and t3 through the
// picker. The save must store that final list, in that order, and leave both links as they were.
TEST(ScoreEditorSongFields, TagsAndLinksShowAsChipsAndAreSaved) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    SqliteTagRepository tagRepository(*e.database);
    for (const auto& [uuid, name] : {std::pair{"t1", "Rock"}, {"t2", "Slow"}, {"t3", "Wedding"}}) {
        test::await<std::monostate>([&](auto done) { tagRepository.saveTag(Tag{uuid, name, 2}, done); });
    }
    TagListController tags(tagRepository);
    Score score = Score::create(TextContent{"[G]One"}, "Song",
                                {.mediaLinks = {{ScoreMediaKind::other, "https://a.example/1", std::nullopt, 0},
                                                {ScoreMediaKind::other, "https://b.example/2", std::nullopt, 1}}});
    score = score.copyWith({.tagIds = std::vector<std::string>{"t1", "t2"}});
    test::await<std::monostate>([&](auto done) { e.scores->saveScore(score, done); });
    std::vector<std::string> asked;
    e.extra = [&](ScoreEditorDeps& deps) {
        deps.tags = &tags;
        deps.pickTags = [&](std::vector<std::string> current) {
            asked = current;
            auto chosen = current;
            chosen.push_back("t3");
            return Pending<std::optional<std::vector<std::string>>>::completed(chosen);
        };
    };
    auto& view = e.open({.scoreId = score.uuid()});
    // The tag chips may appear only after the editor has opened, so the test waits for the second
    // one before it checks the first.
    test::pumpMainContextUntil(nullptr, [&] { return e.w.has("editor_tag_chip_t2"); });
    EXPECT_TRUE(e.w.has("editor_tag_chip_t1"));
    // Both links share one chip that shows their number, so the label is the count and not a
    // link's name.
    EXPECT_EQ(labelOf(e.w.find("editor_media_chip")), "2 listenings");
    // Showing the stored tags and links must not count as a change. This also gives the dirty
    // check after the clearing its meaning.
    EXPECT_FALSE(e.editorState.value().isDirty);

    e.press("editor_tag_chip_t1_clear");
    EXPECT_FALSE(e.w.has("editor_tag_chip_t1"));
    EXPECT_TRUE(e.editorState.value().isDirty);
    e.press("editor_add_tag_chip");
    // The picker was given only t2, so the cleared chip had already left the editor's list before
    // any save.
    EXPECT_EQ(asked, (std::vector<std::string>{"t2"}));
    EXPECT_TRUE(e.w.has("editor_tag_chip_t3"));
    e.w.shoot("editor_song_chips");

    view.saveScore();
    e.waitSaved();
    const Score stored = e.read(score.uuid());
    EXPECT_EQ(stored.tagIds(), (std::vector<std::string>{"t2", "t3"}));
    EXPECT_EQ(stored.mediaLinks().size(), 2u);
}

// A number counts as taken only if another song in the same collection has it. A further version
// of the edited song may share its number, and the warning informs without stopping the save.
TEST(ScoreEditorSongFields, TheBookletNumberWarnsOfAnotherSongWithIt) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    // The stored song is in the default collection: numbered here.
    const std::string c1(defaultCollectionUuid);
    const Collection numbered(Collection::Fields{.uuid = c1, .name = "Camp", .numbered = true});
    Observable<AsyncValue<std::vector<CollectionSummary>>> collections{
        AsyncValue<std::vector<CollectionSummary>>::data({{numbered}, {Collection(Collection::Fields{.uuid = "c2", .name = "Other"})}})};
    Observable<AsyncValue<std::string>> current{AsyncValue<std::string>::data(c1)};
    const std::string uuid = e.store("[G]One");
    const Score opened = e.read(uuid).copyWith({.collectionUuid = std::optional<std::string>(c1)});
    // A second version of the opened song with number 7. Typing 7 must give no warning, as both
    // belong to one song.
    const Score sameSong = Score::versionOf(opened, TextContent{""}).copyWith({.bookletNumber = std::optional<std::string>("7")});
    Score other = Score::create(TextContent{""}, "Amazing Grace");
    other = other.copyWith({.collectionUuid = std::optional<std::string>(c1), .bookletNumber = std::optional<std::string>("12")});
    // The list is set directly, and neither the second version nor "Amazing Grace" is stored in
    // the database. The warning therefore has to come from this list.
    e.libraryList.set(AsyncValue<LibraryList>::data(std::make_shared<const std::vector<Score>>(std::vector<Score>{opened, sameSong, other})));
    std::vector<std::string> pillsFor;
    e.extra = [&](ScoreEditorDeps& deps) {
        deps.collections = &collections;
        deps.currentCollection = &current;
        deps.collectionPill = [&](const CollectionSummary& summary, std::function<void()> onTap) -> Gtk::Widget* {
            // The builder may run more than once, so each call is recorded and the checks look at
            // the last entry, the pill built most recently.
            pillsFor.push_back(summary.collection.uuid());
            auto* pill = Gtk::make_managed<Gtk::Button>(summary.collection.name().value_or(""));
            pill->set_name("editor_collection_pill");
            pill->signal_clicked().connect(onTap);
            return pill;
        };
        deps.pickCollection = [&](std::string) { return Pending<std::optional<std::string>>::completed("c2"); };
    };
    auto& view = e.open({.scoreId = uuid});
    ASSERT_TRUE(view.bookletField()->get_visible()) << "a numbered collection shows the number";
    ASSERT_FALSE(pillsFor.empty());
    EXPECT_EQ(pillsFor.back(), c1) << "two collections: the pill names the song's";
    struct Case {
        const char* typed;
        const char* warning;  // empty: none shown
    };
    // The row with spaces shows that the number is trimmed before it is compared: " 12 " matches
    // the stored "12", and the warning shows it without them. 13 is used by no song, and an empty
    // field has nothing to compare.
    const Case cases[] = {{"12", "12 is already “Amazing Grace”"}, {" 12 ", "12 is already “Amazing Grace”"},
                          {"7", ""}, {"13", ""}, {"", ""}};
    for (const auto& c : cases) {
        view.bookletField()->setText(c.typed);
        test::settle();
        auto& warning = dynamic_cast<Gtk::Label&>(e.w.find("editor_booklet_duplicate"));
        // A hidden label counts as no warning, whatever text it may still hold from an earlier
        // row.
        EXPECT_EQ(warning.get_visible() ? warning.get_text() : Glib::ustring(), c.warning) << c.typed;
    }
    // The last row left the field empty, so the duplicate number is entered again before the save.
    view.bookletField()->setText("12");
    view.saveScore();
    e.waitSaved();
    EXPECT_EQ(e.read(uuid).bookletNumber(), std::optional<std::string>("12")) << "the warning does not block saving";

    // The pill's choice moves the song; the other collection has no numbers.
    e.press("editor_collection_pill");
    EXPECT_EQ(view.collectionUuid(), std::optional<std::string>("c2"));
    EXPECT_EQ(pillsFor.back(), "c2");
    // Only the first collection was created with numbered set, so choosing the other one hides the
    // field.
    EXPECT_FALSE(view.bookletField()->get_visible());
    EXPECT_TRUE(e.editorState.value().isDirty);
}

// Two changes happen at different times: headings are numbered as soon as the text changes, while
// the key directive waits in the text for the save. After the save the field holds G in place of
// the stored C.
TEST(ScoreEditorSongFields, TypedDirectivesMoveIntoTheFieldsAtSave) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::string uuid = e.store("[G]One", {.musicalKey = "C"});
    auto& view = e.open({.scoreId = uuid});
    // Typed, not pasted: the text holds the directive until the save.
    view.activeSession()->controller->buffer()->set_text("{key: G}\n\n[G]One\n{c: Verse}\n");
    test::settle();
    EXPECT_EQ(view.activeSession()->controller->text(), "{key: G}\n\n[G]One\n{c: Verse 1}\n") << "headings numbered";
    view.saveScore();
    e.waitSaved();
    EXPECT_EQ(view.activeSession()->keyBuffer->get_text(), "G");
    const Score stored = e.read(uuid);
    EXPECT_EQ(stored.musicalKey(), std::optional<std::string>("G"));
    // The empty line after the directive is removed with it, so the stored text begins at "[G]One"
    // and keeps the numbered heading.
    EXPECT_EQ(std::get<TextContent>(stored.content()).rawChordPro, "[G]One\n{c: Verse 1}\n");
}

// Saves twice in one editor. The first save writes the draft's settings, counts the song and opens
// the waiting setlist. The second must do none of these and opens the song instead.
TEST(ScoreEditorSongFields, ANewSongsDraftSettingsAndCountersGoWithItsFirstSaveOnly) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    int counted = 0;
    std::vector<std::string> setlists;
    std::optional<std::string> waiting = "setlist-1";
    e.extra = [&](ScoreEditorDeps& deps) {
        deps.newSongStored = [&](const Score&, const std::optional<ImportAttribution>&) { ++counted; };
        // std::exchange hands out the setlist once and leaves nothing behind: the first save gets
        // "setlist-1", the second gets no setlist and an empty message, which is not reported as
        // an error.
        deps.addToWaitingSetlist = [&](const std::string&, auto done) { done(std::exchange(waiting, std::nullopt), ""); };
        deps.openSetlist = [&](const std::string& uuid) { setlists.push_back(uuid); };
    };
    const Score draft = Score::create(TextContent{"[G]One"}, "Fresh");
    auto& view = e.open({.initialScore = draft,
                         .initialSettings = ScoreSettings{.scoreId = "x", .capo = 2},
                         .openSongAfterSave = true});
    view.saveScore();
    e.waitSaved();
    // The draft's settings carry the score id "x", yet they are found under the new song's uuid,
    // so the save files them under the score it stores.
    EXPECT_EQ(settingsOf(e, draft.uuid())->capo, std::optional<int>(2));
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(setlists, (std::vector<std::string>{"setlist-1"}));
    EXPECT_EQ(e.w.snackBars.currentText(), "Added “Fresh”");
    EXPECT_TRUE(e.saved.empty()) << "the setlist opens instead of the song";

    // Changes the capo to 5 without the editor knowing. If the second save wrote the draft's
    // settings again, the value would fall back to 2.
    test::await<std::monostate>([&](auto done) {
        e.scoreSettings->save(ScoreSettings{.scoreId = draft.uuid(), .capo = 5}, done);
    });
    view.titleField()->setText("Fresh 2");
    view.saveScore();
    e.waitSaved();
    EXPECT_EQ(settingsOf(e, draft.uuid())->capo, std::optional<int>(5)) << "written with the first save only";
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(e.saved, (std::vector<std::string>{draft.uuid()}));
}

// Versions are written one by one and not as a single unit, so a failure at the second does not
// take back the first. The editor must stay dirty, because the second version's text exists only
// there.
TEST(ScoreEditorSongFields, AFailureAtTheSecondVersionKeepsTheFirstAndTheEditorDirty) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    auto [view, first, second] = e.openTwoVersions();
    view.selectVersion(second.uuid());
    test::pumpMainContextUntil(nullptr, [&] { return view.activeUuid() == second.uuid(); });
    view.activeSession()->controller->buffer()->set_text("[D]Two changed");
    view.selectVersion(first);
    test::settle();
    // Both versions now hold unsaved text, so the save has something to write before it reaches
    // the one that is refused.
    view.activeSession()->controller->buffer()->set_text("[G]One changed");
    // The triggers are added only now, as the Bass version had to be stored first. They refuse
    // that label for new and for existing rows alike.
    for (const char* when : {"INSERT", "UPDATE"}) {
        test::execute(*e.database, std::string("CREATE TRIGGER no_bass_") + when + " BEFORE " + when +
                                       " ON scores WHEN NEW.version_label = 'Bass' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    view.saveScore();
    e.waitSaved();
    EXPECT_EQ(std::get<TextContent>(e.read(first).content()).rawChordPro, "[G]One changed") << "the first stays written";
    EXPECT_EQ(std::get<TextContent>(e.read(second.uuid()).content()).rawChordPro, "[D]Two");
    EXPECT_TRUE(e.editorState.value().isDirty);
    // Only the start of the message is checked, which leaves the reason that follows it free to
    // vary.
    EXPECT_NE(view.notice().text().find("Could not save: "), std::string::npos);
    // A save that failed in part must not lead on to the song's page, since that would leave the
    // unsaved text behind.
    EXPECT_TRUE(e.saved.empty());
}

TEST(ScoreEditorSongFields, APdfVersionShowsItsFirstPage) {
    BRAMET_REQUIRE_GTK();
    EditorOnFields e;
    const std::filesystem::path pdf = e.library.folder() / "page.pdf";
    {
        // The enclosing block matters: cairo completes the PDF when the last reference to the
        // surface goes, so the surface and context must be released before the editor reads the
        // file.
        auto surface = Cairo::PdfSurface::create(pdf.string(), 300, 400);
        auto cr = Cairo::Context::create(surface);
        cr->set_source_rgb(0.1, 0.2, 0.7);
        cr->rectangle(40, 40, 220, 60);
        cr->fill();
        cr->show_page();
    }
    const Score text = e.read(e.store("[G]One"));
    // The PDF is stored as another version of a text song, so its own uuid is used to open the
    // editor directly on it.
    const Score version = Score::versionOf(text, PdfContent{pdf.string()}, {.versionLabel = "Sheet"});
    test::await<std::monostate>([&](auto done) { e.scores->saveScore(version, done); });
    auto& view = e.open({.scoreId = version.uuid()});
    EXPECT_EQ(view.activeTextView(), nullptr);
    // The page is loaded after the editor opens, so the test polls for it. has() is asked first
    // because the preview may not exist yet.
    test::pumpMainContextUntil(nullptr, [&] {
        auto* preview = dynamic_cast<PdfFirstPagePreview*>(e.w.has("editor_pdf_preview") ? &e.w.find("editor_pdf_preview") : nullptr);
        return preview && preview->loaded();
    });
    auto& preview = dynamic_cast<PdfFirstPagePreview&>(e.w.find("editor_pdf_preview"));
    // The wait ends without checking its result, so success is checked here on the widget itself.
    EXPECT_FALSE(preview.failed());
    // The button may be missing or merely hidden, and either is fine for a PDF. It is looked up
    // only when it exists.
    EXPECT_FALSE(e.w.has("editor_mode_button") && e.w.find("editor_mode_button").is_visible());
    e.w.shoot("editor_pdf_version");
}

}  // namespace
}  // namespace bramet
