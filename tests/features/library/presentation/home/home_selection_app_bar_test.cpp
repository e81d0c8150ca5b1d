// The home selection bar over the real root and a real library with
// hand-moved timers: move with an Undo that sends each song back where it
// was (after a switch of collection, with a song already in the target),
// delete with the progress only when slow, Undo against the commit on
// time-out, and the counts of each language.

#include "features/library/presentation/home/home_selection_app_bar.hpp"

#include <gtest/gtest.h>

#include "features/collections/presentation/collection_texts.hpp"
#include "features/collections/presentation/move_to_collection_sheet.hpp"
#include "features/library/presentation/home/selection_actions.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/widgets/add_to_setlist_bottom_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "features/collections/presentation/collections_root_fixture.hpp"

namespace bramet::test {
namespace {

const std::string kAppBarDefault(defaultCollectionUuid);

// Holds a full root with a library, plus a selection bar that a test makes on demand. The bar gets
// a fixed selection and a callback that only counts, so what a test sees in the library comes from
// the actions themselves.
class HomeSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves holder, keep and barWindow empty and the test body does not run, but
        // TearDown still does, so it must cope with null pointers.
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        holder = std::make_unique<CollectionsRoot>();
        keep = std::make_unique<Gtk::Box>();
        // Three songs; the second has two versions (the list shows one row per song).
        for (int i = 0; i < 3; ++i) {
            auto id = a().lib.addSong({.uuid = "s" + std::to_string(i), .title = "Song " + std::to_string(i)});
            a().lib.addVersion(id, {.uuid = "v" + std::to_string(i), .text = "[G]text"});
            if (i == 1) a().lib.addVersion(id, {.uuid = "v1b", .label = "Bass", .text = "[C]bass"});
        }
        a().show();
        // The library loads in turns of the main loop, so the tests may only start once it has
        // arrived.
        a().waitFor([&] { return library().size() == 3; });
    }
    void TearDown() override {
        // The bar and its box go before the scope they read.
        if (bar) gtk_widget_destroy(GTK_WIDGET(bar->gobj()));
        // The box belongs to the fixture, not to the window, so it is taken out before either is
        // destroyed.
        if (barWindow) barWindow->remove();
        keep.reset();
        barWindow.reset();
        holder.reset();
    }

    // A copy of the list as the provider holds it now, or an empty one while it is loading or has
    // no value. That lets waitFor poll it at any moment.
    std::vector<Score> library() {
        const auto& v = a().scope.get(scoreListControllerProvider).value();
        return v.hasData() && v.value() && *v.value() ? **v.value() : std::vector<Score>{};
    }
    // "gone" stands for a song that is not in the list, which is also the answer while the list
    // has no data. Songs in the default collection give kAppBarDefault.
    std::string collectionOf(const std::string& songUuid) {
        for (const Score& s : library()) {
            if (s.songUuid() == songUuid) return effectiveCollectionUuid(s.collectionUuid());
        }
        return "gone";
    }
    bool live(const std::string& songUuid) { return collectionOf(songUuid) != "gone"; }

    HomeSelectionAppBar& makeBar(std::vector<std::string> selection) {
        // A managed widget belongs to the container it is added to, so the fixture keeps only a
        // plain pointer.
        bar = Gtk::make_managed<HomeSelectionAppBar>(
            a().scope, HomeSelectionAppBar::Inputs{.selection = std::move(selection), .onClear = [this] { ++clears; }});
        keep->add(*bar);
        // The bar stands in a shown window of its own beside the root's, so
        // its buttons take real clicks and the sheets they open stay uncovered.
        if (!barWindow) {
            barWindow = std::make_unique<Gtk::Window>();
            barWindow->add(*keep);
            barWindow->move(600, 0);
        }
        barWindow->show_all();
        return *bar;
    }

    // Valid only after SetUp got past its skip. A reference taken from it ends with the root, so
    // it must be taken again after a rebuild.
    CollectionsRoot& a() { return *holder; }

    std::unique_ptr<CollectionsRoot> holder;
    std::unique_ptr<Gtk::Box> keep;
    std::unique_ptr<Gtk::Window> barWindow;
    HomeSelectionAppBar* bar = nullptr;
    // How often the bar asked for the selection to be cleared.
    int clears = 0;
};

TEST_F(HomeSelectionTest, MoveUndoSendsEachSongBackEvenAfterASwitch) {
    auto& app = a();
    const Collection choir = app.create("Choir");
    const Collection gigs = app.create("Gigs");
    // Song 2 is in Gigs already.
    app.lib.await<std::monostate>([&](auto d) { app.repo().moveSongs({"s2"}, gigs.uuid(), d); });
    app.waitFor([&] { return collectionOf("s2") == gigs.uuid(); });

    // Two versions of song 1 count once.
    auto& b = makeBar({"v0", "v1", "v1b"});
    // The bar counts selected versions, 3 here, while the move works on songs: v1 and v1b both
    // belong to s1, so the sheet speaks of 2.
    EXPECT_EQ(b.countText(), "3 selected");
    EXPECT_EQ(b.selectedSongs(), (std::vector<std::string>{"s0", "s1"}));
    app.click(b.moveButton());
    auto& sheet = app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet");
    EXPECT_EQ(sheet.title(), "Move 2 songs to\u2026");
    ASSERT_NE(sheet.rowFor(choir.uuid()), nullptr);
    app.click(*sheet.rowFor(choir.uuid()));
    app.waitFor([&] { return collectionOf("s0") == choir.uuid() && collectionOf("s1") == choir.uuid(); });
    app.waitFor([&] { return !app.snackBars().currentText().empty(); });
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(app.snackBars().currentText(), "2 songs moved to \u201cChoir\u201d");

    // The current collection is now the target of the move. Undo must go by the place noted for
    // each song, not by the collection on screen.
    app.makeCurrent(choir.uuid());
    app.pressSnackBarAction();
    app.waitFor([&] { return collectionOf("s0") == kAppBarDefault && collectionOf("s1") == kAppBarDefault; });

    // A move into Gigs with song 2 there already: Undo leaves song 2 in Gigs.
    const std::vector<SongPlace> places = selectedSongPlaces(library(), {"v0", "v2"});
    moveSongsWithUndo(app.scope, places, gigs.uuid(), {});
    // Only s0 can show that the move is done, as s2 was in Gigs from the start. The message still
    // counts both songs.
    app.waitFor([&] { return collectionOf("s0") == gigs.uuid(); });
    app.waitFor([&] { return app.snackBars().currentText() == "2 songs moved to \u201cGigs\u201d"; });
    app.pressSnackBarAction();
    app.waitFor([&] { return collectionOf("s0") == kAppBarDefault; });
    EXPECT_EQ(collectionOf("s2"), gigs.uuid());
}

TEST_F(HomeSelectionTest, AddToSetlistAppendsTheSelectionInItsOrderThenClearsIt) {
    auto& app = a();
    const Setlist gig = app.lib.await<Setlist>(
        [&](auto done) { app.scope.get(setlistRepositoryProvider).createSetlist("Gig", {}, done); });
    // The reverse of the library's order, so items added in list order would fail the check at the
    // end.
    auto& b = makeBar({"v2", "v0"});
    auto* add = findNamedWidget<Gtk::Button>(b, "home_selection_add_to_setlist");
    ASSERT_NE(add, nullptr);
    app.click(*add);
    auto& sheet = app.waitForSheet<AddToSetlistBottomSheet>("add_to_setlist_sheet");
    // The sheet can be open before its setlists have loaded, so the row is waited for.
    app.waitFor([&] { return sheet.rowFor(gig.uuid) != nullptr; });
    app.click(*sheet.rowFor(gig.uuid));
    app.waitFor([&] { return clears == 1; });
    EXPECT_EQ(app.snackBars().currentText(), "Added to Gig");
    std::vector<std::string> order;
    // Reads the stored items on the database and blocks until they are there, so the order checked
    // is the saved one and not what a widget shows.
    for (const auto& item :
         app.db->run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, gig.uuid); }).get()) {
        order.push_back(item.scoreUuid.value_or(""));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"v2", "v0"}));
}

TEST_F(HomeSelectionTest, DismissingTheMoveSheetChangesNothing) {
    auto& app = a();
    auto& b = makeBar({"v0"});
    app.create("Choir");
    app.click(b.moveButton());
    auto& sheet = app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet");
    EXPECT_EQ(sheet.title(), "Move the song to\u2026");
    EXPECT_EQ(sheet.fromLine(), "Now in \u201cMy scores\u201d.");
    app.sheets().handleEscape();
    app.waitForNoSheet();
    // Neither opening the sheet nor leaving it may drop the selection; only a finished choice
    // does.
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(collectionOf("s0"), kAppBarDefault);
}

TEST_F(HomeSelectionTest, DeleteClearsAtOnceAndUndoRestoresWithoutCommit) {
    auto& app = a();
    auto& b = makeBar({"v1", "v1b"});
    app.click(b.deleteButton());
    // Checked with no wait after the click, so the clearing must happen inside the click handler.
    EXPECT_EQ(clears, 1);  // before anything is deleted
    app.waitFor([&] { return !live("s1"); });
    app.waitFor([&] { return app.snackBars().currentText() == "Song deleted"; });
    app.pressSnackBarAction();
    app.waitFor([&] { return live("s1") && live("s1"); });
    app.timers.advance(std::chrono::seconds(6));  // the bar's time passes: no commit after an Undo
    // Gives a wrongly scheduled commit its chance to run before the database is read.
    pumpIdle();
    EXPECT_EQ(app.lib.rows("SELECT text_raw_chord_pro FROM scores WHERE uuid = 'v1'").size(), 1u);
    // A commit would have emptied this text, as the slow deletion below shows, so finding it whole
    // proves that none took place.
    EXPECT_EQ(std::get<std::string>(app.lib.rows("SELECT text_raw_chord_pro FROM scores WHERE uuid = 'v1'")
                                        .front()
                                        .at(std::size_t{0})),
              "[G]text");
}

// An Undo the store refuses says so, with a Retry that tries again.
TEST_F(HomeSelectionTest, AFailedUndoSaysSoAndRetryBringsTheSongsBack) {
    // Each case carries its own action and its own check. The deletion's trigger fires only when
    // deleted_at becomes NULL, so it stops the restoring write but would let a deletion through.
    struct Case {
        const char* name;
        const char* trigger;  // makes the Undo's write fail
        const char* failed;
        // Returns only when the action's snack bar is up, so there is an Undo to press and the
        // first write is already done.
        std::function<void(CollectionsRoot&)> act;
        // Looks at the fixture when called, so it still works on the root built anew for the
        // second case.
        std::function<bool()> undone;
    };
    const Case cases[] = {
        {"a move", "BEFORE UPDATE OF collection_id ON songs", "Could not move the songs back",
         [](CollectionsRoot& app) {
             const Collection choir = app.create("Choir");
             moveSongsWithUndo(app.scope, {{"s0", kAppBarDefault}}, choir.uuid(), {});
             app.waitFor([&] { return app.snackBars().currentText() == "Song moved to \u201cChoir\u201d"; });
         },
         [this] { return collectionOf("s0") == kAppBarDefault; }},
        {"a deletion", "BEFORE UPDATE OF deleted_at ON songs WHEN NEW.deleted_at IS NULL",
         "Could not bring the songs back",
         [](CollectionsRoot& app) {
             deleteSongsWithUndo(app.scope, {"s0"}, {});
             app.waitFor([&] { return app.snackBars().currentText() == "Song deleted"; });
         },
         [this] { return live("s0"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses what the framework's own SetUp built. The next one starts from a new
        // library and root, so songs, collections and snack bars of the first cannot affect it.
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        auto& app = a();
        c.act(app);
        // Added after the action, since the move's own write would hit the trigger too. ABORT
        // makes the UPDATE fail and takes back what that statement had changed.
        app.lib.execute(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        app.pressSnackBarAction();
        app.waitFor([&] { return app.snackBars().currentText() == c.failed; });
        EXPECT_FALSE(c.undone());
        app.shoot(std::string("undo_failed_") + (&c == &cases[0] ? "move" : "delete"));
        // Must go before Retry is pressed, or the second attempt would fail like the first.
        app.lib.execute("DROP TRIGGER refuse");
        app.pressSnackBarAction();  // Retry
        app.waitFor([&] { return c.undone(); });
        EXPECT_TRUE(c.undone());
    }
}

TEST_F(HomeSelectionTest, ASlowDeletionShowsProgressAndTheTimeOutCommits) {
    auto& app = a();
    std::shared_ptr<SnackBarController> undoBar;
    bool finished = false;
    // The callback runs once the store has answered and receives the bar that offers Undo.
    deleteSongsWithUndo(app.scope, {"s0", "s2"}, [&](std::shared_ptr<SnackBarController> b) {
        undoBar = std::move(b);
        finished = true;
    });
    // The store has not answered yet: 300 ms pass.
    // No main-loop turn in between: the answer cannot have arrived yet.
    app.timers.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(app.snackBars().currentText(), "Deleting 2 songs\u2026");
    app.waitFor([&] { return finished; });
    // Stops the test here, because the pointer is used below.
    ASSERT_NE(undoBar, nullptr);
    app.waitFor([&] { return app.snackBars().currentText() == "2 songs deleted"; });
    // The Undo bar stays for five seconds; when it closes with no Undo pressed, the deletion is
    // committed.
    app.timers.advance(std::chrono::seconds(5));
    EXPECT_TRUE(undoBar->isClosed());
    // Committed: the deleted versions lost their texts.
    app.waitFor([&] {
        return app.lib.rows("SELECT 1 FROM scores WHERE uuid IN ('v0','v2') AND text_raw_chord_pro IS NULL").size() ==
               2;
    });
}

TEST_F(HomeSelectionTest, AFastDeletionNeverShowsProgress) {
    auto& app = a();
    bool finished = false;
    deleteSongsWithUndo(app.scope, {"s0"}, [&](std::shared_ptr<SnackBarController>) { finished = true; });
    // Unlike the slow case, the answer comes in before the clock moves, so the 300 ms that would
    // bring up the progress are never reached while waiting.
    app.waitFor([&] { return finished; });
    app.timers.advance(std::chrono::milliseconds(300));  // the timer was cancelled with the answer
    pumpIdle();
    EXPECT_EQ(app.snackBars().currentText(), "Song deleted");
    EXPECT_EQ(app.snackBars().queued(), 0u);  // no progress bar waits behind it
}

TEST(SelectionTexts, CountsAreGroupedPerLanguage) {
    struct Case {
        // A shared pointer, because the braces that fill the vector copy their cases, which a
        // unique pointer would not allow.
        std::shared_ptr<AppLocalizations> l10n;
        std::int64_t count;
        const char* deleting;
        const char* deleted;
    };
    // The same 1500 reads 1,500 in English, 1.500 in Italian and 1500 in Spanish, which leaves
    // four digits ungrouped. A count of 1 takes the singular and shows no number.
    const std::vector<Case> cases{
        {std::make_shared<AppLocalizationsEn>(), 1500, "Deleting 1,500 songs\u2026", "1,500 songs deleted"},
        {std::make_shared<AppLocalizationsEs>(), 1500, "Eliminando 1500 canciones\u2026", "1500 canciones eliminadas"},
        {std::make_shared<AppLocalizationsIt>(), 1500, "Eliminazione di 1.500 canzoni\u2026",
         "1.500 canzoni eliminate"},
        {std::make_shared<AppLocalizationsEn>(), 1, "Deleting song\u2026", "Song deleted"},
        {std::make_shared<AppLocalizationsIt>(), 1, "Eliminazione della canzone\u2026", "Canzone eliminata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleting);
        EXPECT_EQ(collection_texts::deletingSongs(*c.l10n, c.count), c.deleting);
        EXPECT_EQ(collection_texts::deletedSongs(*c.l10n, c.count), c.deleted);
    }
    AppLocalizationsEs es;
    EXPECT_EQ(collection_texts::movedSongs(es, 1, "Coro"), "Canci\u00f3n movida a \u00abCoro\u00bb");
    // Zero has wording of its own instead of the digit 0.
    EXPECT_EQ(collection_texts::songCount(es, 0), "Ninguna canci\u00f3n");
}

}  // namespace
}  // namespace bramet::test
