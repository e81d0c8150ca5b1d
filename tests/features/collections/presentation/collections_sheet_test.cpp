// The collection pill, the collections sheet and the edit sheet over the
// real root and a real database: a single default card, create and switch,
// cancel keeping the sheet, deleting a card that is not current with its
// Undo, blank names, a double confirm and a store failure. Pictures go to
// <build>/screenshots/collections/.

#include "features/collections/presentation/collections_sheet.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/labeled_text_field.hpp"
#include "features/collections/presentation/collection_edit_sheet.hpp"
#include "features/collections/presentation/collection_pill.hpp"
#include "features/collections/presentation/long_press_button.hpp"
#include "collections_root_fixture.hpp"

namespace bramet::test {
namespace {

const std::string kSheetDefault(defaultCollectionUuid);

// Holds the app's root and a second window for the pill. A test calls makeApp first, then usually
// show, showPill and openSheet in that order, since openSheet clicks the pill and waits for the
// sheet in the app's window.
class CollectionsSheetTest : public ::testing::Test {
protected:
    // A skip here returns before keep exists and the test body is not run, but TearDown still is,
    // so it has to cope with a null pill and empty pointers.
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // The pill in a shown window of its own beside the app's, so a real
        // click reaches it and nothing of it covers the sheets it opens.
        keep = std::make_unique<Gtk::Window>();
        keep->move(900, 0);
    }
    void TearDown() override {
        // The pill goes before the scope it reads.
        if (pill) gtk_widget_destroy(GTK_WIDGET(pill->gobj()));
        // The pill was destroyed through its raw pointer, so the pointer is cleared to keep it
        // from dangling.
        pill = nullptr;
        // The pill's window goes before the root and its scope, the reverse of the order in which
        // they were made.
        keep.reset();
        holder.reset();
    }
    // A second call in one test replaces the earlier root, so references obtained from that one
    // are no longer valid.
    CollectionsRoot& makeApp() {
        holder = std::make_unique<CollectionsRoot>();
        return *holder;
    }

    // The pill is managed by the window it is added to; the member only remembers where it is.
    CollectionPill& showPill(CollectionsRoot& app) {
        pill = Gtk::make_managed<CollectionPill>(app.scope);
        keep->add(*pill);
        keep->show_all();
        return *pill;
    }
    CollectionsSheet& openSheet(CollectionsRoot& app) {
        app.click(*pill);
        return app.waitForSheet<CollectionsSheet>("collections_sheet");
    }
    // Replaces the whole text in one go without key events, then lets the sheet react. The
    // reference cast throws if the field is not an entry.
    static void type(CollectionEditSheet& edit, const std::string& text) {
        dynamic_cast<Gtk::Entry&>(edit.nameField().field()).set_text(text);
        pumpIdle();
    }
    // A long press on a card; a list rebuilt while the card settles (the
    // counts came in) drops it, and the press aims at the new card.
    static void longPressCard(CollectionsSheet& sheet, const std::string& uuid) {
        // Looks up to five times: a card that does not settle is looked up again by uuid, and a
        // null card ends the loop and fails the assertion below.
        Gtk::Widget* card = sheet.cardFor(uuid);
        for (int look = 0; look < 5 && card && !settles(*card); ++look) card = sheet.cardFor(uuid);
        // A fatal assertion leaves just this helper; the calling test carries on.
        ASSERT_NE(card, nullptr) << uuid;
        ASSERT_TRUE(longPressAt(*card));
    }
    // Enter in the name field, typed there as a person does.
    static void pressEnterInName(CollectionsRoot& app, CollectionEditSheet& edit) {
        auto& field = edit.nameField().field();
        // The click puts the cursor in the field and the next call gives its window the keyboard;
        // without both, the key press could land elsewhere.
        app.click(field);
        focusWindowOf(field);
        pressKey(GDK_KEY_Return);
        pumpIdle();
    }

    std::unique_ptr<CollectionsRoot> holder;
    std::unique_ptr<Gtk::Window> keep;
    CollectionPill* pill = nullptr;
};

TEST_F(CollectionsSheetTest, TheDefaultCollectionAloneIsOneCurrentCard) {
    auto& app = makeApp();
    app.show();
    auto& p = showPill(app);
    // The pill shows the name in capitals, while its accessible name keeps the normal case.
    EXPECT_EQ(p.nameText(), "MY SCORES");
    EXPECT_EQ(p.get_accessible()->get_name(), "Switch collection: My scores");
    auto& sheet = openSheet(app);
    ASSERT_EQ(sheet.cards().size(), 1u);
    auto* card = sheet.cardFor(kSheetDefault);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->get_style_context()->has_class("current"));
    EXPECT_EQ(card->get_accessible()->get_name(), "My scores, No songs");
    app.shoot("collections_sheet_single_en_light_narrow");
}

TEST_F(CollectionsSheetTest, ThePillNamesTheDefaultWhileTheListsLoad) {
    auto& app = makeApp();
    // Before the root (and so before any answer of the store).
    auto& p = showPill(app);
    // app.show() is not called, so no root exists and nothing has been awaited: the name has to
    // come from the fallback for a list that is still loading.
    EXPECT_EQ(p.nameText(), "MY SCORES");
}

TEST_F(CollectionsSheetTest, CreatingSwitchesAndClosesCancellingKeepsTheSheet) {
    auto& app = makeApp();
    app.show();
    showPill(app);
    auto& sheet = openSheet(app);

    app.click(sheet.newButton());
    auto& cancelled = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
    EXPECT_FALSE(cancelled.confirmButton().get_sensitive());  // a new collection needs a name
    app.click(*findNamedWidget<Gtk::Button>(cancelled, "collection_cancel"));
    // Cancelling uncovers the collections sheet, which is looked up again as the top sheet before
    // its button is used.
    auto& still = app.waitForSheet<CollectionsSheet>("collections_sheet");
    EXPECT_EQ(still.cards().size(), 1u);

    app.click(still.newButton());
    auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
    // The outer blanks test trimming: the collection is expected as "Church choir".
    type(edit, "  Church choir ");
    ASSERT_FALSE(edit.numberedSwitch().get_active());
    // A real click flips the switch, so the state is checked before and after it.
    ASSERT_TRUE(clickAt(edit.numberedSwitch()));
    ASSERT_TRUE(edit.numberedSwitch().get_active());
    app.shoot("collection_new_en_light_narrow");
    // A double click: the second press finds the sheet busy.
    ASSERT_TRUE(doubleClickAt(edit.confirmButton()));
    app.waitForNoSheet();
    // Two collections, the default and one new one, show that the double click created a single
    // collection.
    app.waitFor([&] { return app.collectionCount() == 2 && app.current() != kSheetDefault; });
    // This refers into the holder's present list, so it is used up before the main loop is pumped
    // again.
    const Collection& created = app.collections().value()->back().collection;
    EXPECT_EQ(created.name(), "Church choir");
    EXPECT_TRUE(created.numbered());
    EXPECT_EQ(app.current(), created.uuid());
    app.waitFor([&] { return pill->nameText() == "CHURCH CHOIR"; });
}

TEST_F(CollectionsSheetTest, ATapSwitchesAndCountsShowPerLanguage) {
    auto& app = makeApp();
    for (int i = 0; i < 2; ++i) {
        auto id = app.lib.addSong({.uuid = "s" + std::to_string(i), .title = "S" + std::to_string(i)});
        app.lib.addVersion(id, {.uuid = "v" + std::to_string(i)});
    }
    app.show(480, 800, "it");
    const Collection choir = app.create("Coro");
    // The song counts arrive after the collections do, and the cards' accessible names below
    // include them.
    app.waitFor([&] { return app.collections().value()->front().songCount == 2; });
    showPill(app);
    auto& sheet = openSheet(app);
    EXPECT_EQ(sheet.cardFor(kSheetDefault)->get_accessible()->get_name(), "I miei spartiti, 2 brani");
    EXPECT_EQ(sheet.cardFor(choir.uuid())->get_accessible()->get_name(), "Coro, Nessun brano");
    app.click(*sheet.cardFor(choir.uuid()));
    app.waitForNoSheet();
    // The sheet closing and the current uuid changing are awaited separately, so the test does not
    // depend on which comes first.
    app.waitFor([&] { return app.current() == choir.uuid(); });
    EXPECT_EQ(pill->nameText(), "CORO");
}

TEST_F(CollectionsSheetTest, DeletingACardThatIsNotCurrentClosesTheSheetAndUndoRestoresIt) {
    auto& app = makeApp();
    app.show();
    const Collection choir = app.create("Choir");
    // The callback ignores the outcome; the wait below sees the rename through the list instead.
    app.repo().updateCollection(kSheetDefault, "Home", false, [](Outcome<std::monostate>) {});
    app.waitFor([&] { return app.collections().value()->front().collection.name() == "Home"; });
    showPill(app);
    auto& sheet = openSheet(app);
    longPressCard(sheet, choir.uuid());
    auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
    ASSERT_NE(edit.deleteButton(), nullptr);
    app.shoot("collection_edit_en_light_narrow");
    app.click(*edit.deleteButton());
    app.waitForNoSheet();
    app.waitFor([&] { return app.collectionCount() == 1; });
    // The target is named as the user named it.
    EXPECT_EQ(app.snackBars().currentText(), "\u201cChoir\u201d deleted: its songs are in \u201cHome\u201d");
    app.pressSnackBarAction();
    app.waitFor([&] { return app.collectionCount() == 2; });
    // Neither the deletion nor its undo may change which collection is current.
    EXPECT_EQ(app.current(), kSheetDefault);
}

// Makes the restore fail inside the database, then lifts the obstacle and retries from the message
// that reports the failure.
TEST_F(CollectionsSheetTest, AnUndoTheStoreRefusesSaysSoAndRetryRestoresTheCollection) {
    auto& app = makeApp();
    app.show();
    const Collection choir = app.create("Choir");
    showPill(app);
    auto& sheet = openSheet(app);
    longPressCard(sheet, choir.uuid());
    auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
    app.click(*edit.deleteButton());
    app.waitForNoSheet();
    app.waitFor([&] { return app.collectionCount() == 1; });
    // The trigger aborts only updates that leave deleted_at null, which is what a restore writes.
    // It is added once the deletion is done.
    app.lib.execute("CREATE TRIGGER refuse BEFORE UPDATE OF deleted_at ON collections WHEN NEW.deleted_at IS NULL"
                    " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    app.pressSnackBarAction();
    app.waitFor([&] { return app.snackBars().currentText() == "Could not bring the collection back"; });
    // The refused undo must leave the collection deleted, so only the default is listed.
    EXPECT_EQ(app.collectionCount(), 1);
    // The trigger has to go before Retry is pressed, or the second restore would be refused as
    // well.
    app.lib.execute("DROP TRIGGER refuse");
    app.pressSnackBarAction();  // Retry
    app.waitFor([&] { return app.collectionCount() == 2; });
    EXPECT_EQ(app.collectionCount(), 2);
}

TEST_F(CollectionsSheetTest, TheDefaultCollectionHasNoDeleteAndABlankNameRestoresTheDefaultName) {
    struct Case {
        const char* locale;
        const char* hint;
    };
    for (const Case& c : {Case{"en", "Empty: \u201cMy scores\u201d"}, Case{"es", "Vac\u00edo: \u00abMis partituras\u00bb"},
                          Case{"it", "Vuoto: \u00abI miei spartiti\u00bb"}}) {
        SCOPED_TRACE(c.locale);
        // A new root per locale, so the name cleared in one round does not affect the next.
        auto& app = makeApp();
        app.show(480, 800, c.locale);
        // The default gets a name first; otherwise the last wait, for a collection without a name,
        // would be met before anything was saved.
        app.repo().updateCollection(kSheetDefault, "Mine", false, [](Outcome<std::monostate>) {});
        app.waitFor([&] { return app.collections().value()->front().collection.name() == "Mine"; });
        // Taken by value, because the holder's list may be replaced while the sheet is open.
        const Collection def = app.collections().value()->front().collection;
        CollectionEditSheet::show(app.scope, def);
        auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
        EXPECT_EQ(edit.deleteButton(), nullptr);
        EXPECT_EQ(dynamic_cast<Gtk::Entry&>(edit.nameField().field()).get_placeholder_text(), c.hint);
        type(edit, "   ");
        // A blank name is valid for the default collection alone, as it has a localized name to
        // fall back on.
        EXPECT_TRUE(edit.confirmButton().get_sensitive());
        app.click(edit.confirmButton());
        app.waitForNoSheet();
        app.waitFor([&] { return !app.collections().value()->front().collection.name(); });
    }
}

TEST_F(CollectionsSheetTest, BlankNamesKeepConfirmDisabledAndEnterDoesNothing) {
    auto& app = makeApp();
    app.show();
    const Collection choir = app.create("Choir");
    // No target opens the sheet for a new collection, and choir opens it for an edit; blank names
    // are refused in both.
    for (std::optional<Collection> target : {std::optional<Collection>{}, std::optional<Collection>{choir}}) {
        auto result = CollectionEditSheet::show(app.scope, target);
        auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
        type(edit, " \t ");
        EXPECT_FALSE(edit.valid());
        EXPECT_FALSE(edit.confirmButton().get_sensitive());
        pressEnterInName(app, edit);
        pumpIdle();
        // A save begun by Enter would show as a busy or closed sheet, so both are checked.
        EXPECT_FALSE(edit.busy());
        EXPECT_TRUE(app.sheets().hasOpenSheet());
        app.sheets().handleEscape();
        app.waitForNoSheet();
        // The first layer says that the sheet has finished, the inner one that it brought no
        // collection.
        EXPECT_FALSE(*result.result());  // dismissed: no result
    }
    // The default and "Choir" are still the only collections, so no blank one was created.
    EXPECT_EQ(app.collectionCount(), 2u);
}

TEST_F(CollectionsSheetTest, EnterWithANameSavesLikeConfirm) {
    auto& app = makeApp();
    app.show();
    const Collection choir = app.create("Choir");
    auto result = CollectionEditSheet::show(app.scope, choir);
    auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
    // An edit starts from the stored name.
    EXPECT_EQ(edit.nameField().text(), "Choir");
    type(edit, "Band");
    pressEnterInName(app, edit);
    app.waitForNoSheet();
    EXPECT_FALSE(*result.result());  // an edit answers nothing
    app.waitFor([&] { return app.collections().value()->back().collection.name() == "Band"; });
}

// A refused save must leave the sheet open with the typed text, so that the user can try again or
// cancel.
TEST_F(CollectionsSheetTest, AStoreFailureShowsAnErrorAndTheNameStays) {
    auto& app = makeApp();
    app.show();
    const Collection choir = app.create("Choir");
    auto result = CollectionEditSheet::show(app.scope, choir);
    auto& edit = app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
    // Deleted elsewhere meanwhile: the store refuses the save.
    app.lib.await<PendingCollectionDeletion>([&](auto done) { app.repo().deleteCollection(choir.uuid(), done); });
    type(edit, "Band");
    app.click(edit.confirmButton());
    // The save is answered asynchronously; the error text is read once the sheet is no longer
    // busy.
    app.waitFor([&] { return !edit.busy(); });
    EXPECT_EQ(edit.errorText(), "Could not save the collection");
    EXPECT_EQ(edit.nameField().text(), "Band");
    // Confirm is enabled again after the failure, which allows another attempt.
    EXPECT_TRUE(edit.confirmButton().get_sensitive());
    app.click(*findNamedWidget<Gtk::Button>(edit, "collection_cancel"));
    app.waitForNoSheet();
}

}  // namespace
}  // namespace bramet::test
