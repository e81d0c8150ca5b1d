// The setlist holders and texts over the real root: the new-song flow with
// the router, the reopen request, the live index, the folder list before and
// after its stream, song counts, the detail controller's sync hold, and the
// summary, break and generator texts in three languages.

#include <gtest/gtest.h>

#include "features/setlists/presentation/widgets/add_to_setlist_bottom_sheet.hpp"
#include "features/setlists/presentation/providers/live_index_notifier.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/providers/setlist_new_song.hpp"
#include "features/setlists/presentation/utils/generator_texts.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "features/setlists/presentation/views/create_setlist_sheet.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "l10n/app_localizations.hpp"
#include "setlists_root_fixture.hpp"

namespace bramet::test {
namespace {

// Each test starts with a shown root and adds the songs and setlists it needs. Most checks talk to
// the providers directly and read the stored entries back, so they cover the holders without going
// through the setlist screen.
class SetlistHoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        app = std::make_unique<SetlistsRoot>();
        app->show();
    }
    void TearDown() override { app.reset(); }
    Router& router() { return app->scope.get(appRouterProvider); }
    // Pumps the loop after navigating, so that work queued by the change of location has run
    // before the next check.
    void go(const std::string& location) {
        router().go(location);
        pumpIdle();
    }
    std::unique_ptr<SetlistsRoot> app;
};

// Goes through the flow twice from the same setlist: once coming back to its page, which drops the
// waiting setlist, and once going to another page, which keeps it until a song is saved.
TEST_F(SetlistHoldersTest, TheNewSongFlowEndsOnTheWayBackAndWaitsElsewhere) {
    auto& flow = app->scope.get(setlistNewSongProvider);
    auto& reopen = app->scope.get(setlistReopenAddSongsProvider);
    const auto s = app->create("Gig");
    const auto v = app->addSong("v1", "New one", 200);
    auto added = [&](const std::string& version) {
        // The outer optional tells whether the callback has come, the inner one which setlist took
        // the song. Without the two levels, an answer of "no setlist" would look like no answer
        // yet and the wait would not end.
        std::optional<std::optional<std::string>> result;
        flow.addSaved(version, [&](std::optional<std::string> uuid, std::string) { result = uuid; });
        app->waitFor([&] { return result.has_value(); });
        return *result;
    };
    EXPECT_EQ(added(v), std::nullopt) << "no setlist waits";
    EXPECT_TRUE(app->items(s.uuid).empty());

    // Away to the editor and back without saving: the flow ends.
    go("/setlists/" + s.uuid);
    // Started while the setlist's page is showing, so that the move to the editor counts as
    // leaving it.
    flow.start(s.uuid, router());
    go("/score/new");
    EXPECT_TRUE(flow.leftDetail());
    // The query does not hide the page: the location still counts as the setlist's own, and the
    // flow ends with nothing stored.
    go("/setlists/" + s.uuid + "?from=editor");
    EXPECT_EQ(flow.state().get(), std::nullopt);

    // Away and elsewhere: the next saved song goes to the setlist.
    go("/setlists/" + s.uuid);
    flow.start(s.uuid, router());
    go("/score/new");
    go("/");
    EXPECT_EQ(flow.state().get(), std::optional<std::string>(s.uuid));
    EXPECT_EQ(added(v), std::optional<std::string>(s.uuid));
    EXPECT_EQ(app->items(s.uuid).size(), 1u);
    // Asking for another setlist neither succeeds nor uses up the request, so the right one can
    // still take it on the next line.
    EXPECT_FALSE(reopen.take("other"));
    EXPECT_TRUE(reopen.take(s.uuid));
    EXPECT_FALSE(reopen.take(s.uuid)) << "taken once";

    // The page is recognised under the wide layout's prefix too, but the live page below it is not
    // the detail page.
    EXPECT_TRUE(isSetlistDetailPath("/wide/setlists/" + s.uuid, s.uuid));
    EXPECT_FALSE(isSetlistDetailPath("/setlists/" + s.uuid + "/live", s.uuid));
}

// Ownership goes by address: the two integers are never read, they only give two distinct owners.
TEST_F(SetlistHoldersTest, TheLiveIndexBelongsToTheLastLiveScreen) {
    auto& live = app->scope.get(liveIndexProvider, std::string("s1"));
    int first = 0;
    int second = 0;
    live.jumpTo(3);
    EXPECT_EQ(live.state().get(), std::nullopt) << "no live screen owns it";
    live.show(&first, 2);
    live.jumpTo(5);
    EXPECT_EQ(live.state().get(), 5);
    // The newer screen takes over with its own index, so 5 gives way to 1 although the first
    // screen has not released yet.
    live.show(&second, 1);
    live.release(&first);
    EXPECT_EQ(live.state().get(), 1) << "an older screen's release is ignored";
    live.release(&second);
    EXPECT_EQ(live.state().get(), std::nullopt);
}

TEST_F(SetlistHoldersTest, FoldersSongCountsAndTheControllersHold) {
    // Read before anything is stored: the list has a usable empty value from the start and follows
    // the store afterwards.
    auto& tags = app->scope.get(allSetlistTagsProvider);
    EXPECT_TRUE(tags.state().get().empty());
    app->run([&](auto done) { app->store().createTag("Jazz", "piano", done); });
    app->waitFor([&] { return tags.state().get().size() == 1; });

    // A break, a stage note and two songs, one of whose versions is deleted: 1 song.
    const auto s = app->create("Gig");
    auto& controller = app->scope.get(setlistDetailControllerProvider, s.uuid);
    auto& holds = app->scope.get(syncHoldsProvider);
    std::vector<std::vector<std::string>> seen;
    // Notes the open reasons at every change, so the check below sees both that a hold was taken
    // and that it was let go. Looking only at the end would not tell a released hold from one
    // never taken.
    sigc::connection watch = holds.signalChanged().connect([&] { seen.push_back(holds.openReasons()); });
    std::optional<Outcome<std::monostate>> done;
    controller.addScores({app->addSong("a", "A", 100), app->addSong("b", "B", 100)},
                         [&](Outcome<std::monostate> o) { done = std::move(o); });
    app->waitFor([&] { return done.has_value(); });
    // Two changes for two songs: one hold covers the whole call, opened with its reason and then
    // closed, leaving an empty list.
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"aggiunta alla scaletta"}, {}}));
    done.reset();
    // No song has this uuid, so the store refuses it and the controller has to release its hold on
    // the failing path.
    controller.addScores({"missing"}, [&](Outcome<std::monostate> o) { done = std::move(o); });
    app->waitFor([&] { return done.has_value(); });
    EXPECT_FALSE(done->ok());
    EXPECT_TRUE(holds.openReasons().empty()) << "released on failure too";
    watch.disconnect();

    std::optional<Outcome<SetlistItem>> pause;
    controller.addPause([&](Outcome<SetlistItem> o) { pause = std::move(o); });
    app->waitFor([&] { return pause.has_value(); });
    EXPECT_EQ(pause->value().durationSec, 900);
    app->lib.await<SetlistItem>([&](auto d) {
        app->store().addNonSongToSetlist(s.uuid, std::nullopt, SetlistItemKind::note, std::string("Tune"), d);
    });
    // Written straight into the table, after both songs are in the setlist, so an entry is left
    // pointing at a deleted version.
    app->lib.execute("UPDATE scores SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE uuid = 'b'");
    auto& count = app->scope.get(setlistSongCountProvider, s.uuid);
    // 100 s for the remaining song and 900 s for the break make 1000. The deleted song's 100 s are
    // left out, and the note has no duration to add.
    app->waitFor([&] { return count.songCount() == 1 && count.totals().totalSec == 1000; });

    // Removed together, restored together: back in their places.
    const auto before = app->items(s.uuid);
    // The later entry comes first in this list, so the restore must work out the places from the
    // items and not from the order in which they are handed over.
    std::vector<SetlistItem> removed{before[2], before[0]};
    for (const auto& item : removed) app->run([&](auto d) { app->store().removeSetlistItem(item.uuid, d); });
    done.reset();
    controller.restoreItems(removed, [&](Outcome<std::monostate> o) { done = std::move(o); });
    app->waitFor([&] { return done.has_value(); });
    // Compared by uuid, so a restored entry has to be the same entry in the same place, not a new
    // one for the same song.
    std::vector<std::string> order;
    for (const auto& item : app->items(s.uuid)) order.push_back(item.uuid);
    std::vector<std::string> expected;
    for (const auto& item : before) expected.push_back(item.uuid);
    EXPECT_EQ(order, expected);
}

TEST(SetlistTextsTest, SummaryBreakAndGeneratorTextsInThreeLanguages) {
    // 1320 s is 22:00. One song of unknown length turns the total into a lower bound, hence "at
    // least" in the expected texts.
    const SetlistTotals totals{.songCount = 3, .totalSec = 1320, .unknownCount = 1, .setCount = 2};
    struct Case {
        const char* locale;
        std::vector<std::string> parts;
        std::string zero;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"en", {"3 songs", "at least 22:00", "2 sets"}, "No songs", "Not enough songs with a duration: 2 sets generated, the last one is shorter"},
        {"es", {"3 canciones", "al menos 22:00", "2 sets"}, "Ninguna canci\u00f3n",
         "No hay canciones con duraci\u00f3n suficientes: 2 sets generados, el \u00faltimo es m\u00e1s corto"},
        {"it", {"3 brani", "almeno 22:00", "2 set"}, "Nessun brano",
         "Brani con durata insufficienti: generati 2 set, l'ultimo \u00e8 pi\u00f9 corto"},
    };
    for (const auto& c : cases) {
        const auto l10n = lookupAppLocalizations(c.locale);
        EXPECT_EQ(setlistSummaryParts(*l10n, totals), c.parts) << c.locale;
        // With false as the last argument one of the three parts is left out.
        EXPECT_EQ(setlistSummaryParts(*l10n, totals, false).size(), 2u) << c.locale;
        // With nothing counted, the single "no songs" part stands alone, without a zero length or
        // a zero number of sets.
        EXPECT_EQ(setlistSummaryParts(*l10n, SetlistTotals{}), std::vector<std::string>{c.zero}) << c.locale;
        // Each set gives its songs, its length and its target in seconds. Both sets are under 2700
        // here, but the flag set to true brings the general notice with the number of sets instead
        // of one naming a single set.
        GeneratorResult shortOne{{{{"a"}, 2000, 2700}, {{"b"}, 500, 2700}}, true};
        EXPECT_EQ(generatorNotice(*l10n, shortOne), c.notice) << c.locale;
    }
    const auto en = lookupAppLocalizations("en");
    // With the flag false the notice names the set that falls short: the first meets its 2700 s
    // exactly and is passed over, the second has 2300 s, shown as 38:20.
    GeneratorResult secondShort{{{{"a"}, 2700, 2700}, {{"b"}, 2300, 2700}}, false};
    EXPECT_EQ(generatorNotice(*en, secondShort), "Set 2: 38:20, too few songs");
    // 2800 s against 2700: running over the target gives no notice.
    GeneratorResult fine{{{{"a"}, 2800, 2700}}, false};
    EXPECT_EQ(generatorNotice(*en, fine), std::nullopt);
    // Whole minutes are written as "15 min"; 90 s is not a whole number of minutes, so it is
    // written as 1:30.
    EXPECT_EQ(formatPauseLength(900), "15 min");
    EXPECT_EQ(formatPauseLength(90), "1:30");
}

// The generator's info box over a library's overview: its lines and its fit button.
TEST(SetlistTextsTest, TheGeneratorsInfoBoxAndFitButton) {
    const auto en = lookupAppLocalizations("en");
    auto score = [](int i, std::optional<int> sec) {
        return Score(Score::Fields{.uuid = "v" + std::to_string(i), .title = "S", .durationSec = sec});
    };
    // `songs` songs of `each` seconds, and `without` more with no duration.
    auto library = [&](int songs, int each, int without) {
        std::vector<Score> out;
        for (int i = 0; i < songs; ++i) out.push_back(score(i, each));
        // Numbered from 1000 so that their uuids stay apart from those of the songs with a
        // duration.
        for (int i = 0; i < without; ++i) out.push_back(score(1000 + i, std::nullopt));
        return out;
    };
    struct Case {
        const char* name;
        GeneratorChoice choice;
        std::vector<Score> scores;
        std::vector<std::string> lines;
        std::optional<std::string> fit;
    };
    // The defaults, as the expected lines show: three sets of 45 minutes with breaks of 15, so 135
    // minutes of music and 165 with the two breaks.
    const GeneratorChoice threeOf45;
    // The fit button appears when the music is too short for the choice but fills at least one set
    // of 2700 s. 20 songs of 300 s give 6000 s, which holds two sets; one song of 3000 s holds
    // one; 5 songs give 1500 s, less than a set, so there is no button. Where the music is enough,
    // as with 30 songs or 9000 s against 8100, there is no button either.
    const std::vector<Case> cases = {
        {"no duration anywhere", threeOf45, library(0, 0, 3),
         {"No song here has a duration yet. Add it in the song editor to use the generator."}, std::nullopt},
        {"one set", threeOf45.copyWith({.sets = 1}), library(10, 300, 0),
         {"1 set of 45 min", "10 songs have a duration"}, std::nullopt},
        {"enough, one without", threeOf45, library(30, 300, 1),
         {"3 sets of 45 min, with 2 breaks of 15 min: 2 h 45 min in all",
          "30 songs have a duration \u00b7 1 without one won't be used"},
         std::nullopt},
        {"two sets' worth", threeOf45, library(20, 300, 0),
         {"You need 2 h 15 min of music, the chosen songs add up to 1 h 40 min", "20 songs have a duration"},
         "Make 2 sets"},
        {"one set's worth", threeOf45, library(1, 3000, 2),
         {"You need 2 h 15 min of music, the chosen songs add up to 50 min",
          "1 song has a duration \u00b7 2 without one won't be used"},
         "Make 1 set"},
        {"less than a set", threeOf45, library(5, 300, 0),
         {"You need 2 h 15 min of music, the chosen songs add up to 25 min", "5 songs have a duration"},
         std::nullopt},
        {"two sets and one break", threeOf45.copyWith({.sets = 2, .minutes = 60}), library(30, 300, 0),
         {"2 sets of 60 min, with 1 break of 15 min: 2 h 15 min in all", "30 songs have a duration"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked out once per case and given to both functions, so the lines and the button are
        // judged on the same figures.
        const auto overview = overviewOf(c.choice, c.scores);
        EXPECT_EQ(generatorInfoLines(*en, c.choice, overview), c.lines);
        EXPECT_EQ(generatorFitLabel(*en, c.choice, overview), c.fit);
    }
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// The songs are passed as Charlie, Alpha, Bravo, which is neither the order they were added in nor
// the order of their titles, so a sort anywhere on the way would show.
TEST_F(SetlistHoldersTest, AddToSetlistStoresTheChosenSongsInOrderInANewSetlist) {
    const auto a = app->addSong("a", "Alpha", 100);
    const auto b = app->addSong("b", "Bravo", 100);
    const auto c = app->addSong("c", "Charlie", 100);
    // As the sheet may close without an answer, the outer optional records that it has closed and
    // the inner one holds what it answered.
    std::optional<std::optional<bool>> result;
    AddToSetlistBottomSheet::show(app->scope, {c, a, b}).then([&](const std::optional<bool>& r) { result = r; });
    auto& sheet = app->waitForSheet<AddToSetlistBottomSheet>("add_to_setlist_sheet");
    // Opens the sheet for naming the setlist; the first sheet's result comes only after that one
    // has created it and the songs are stored.
    sheet.createAndAdd();
    auto& create = app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
    EXPECT_FALSE(findNamedWidget<Gtk::Widget>(create, "create_setlist_generate")) << "no generator here";
    create.nameField().setText("Sunday");
    create.create();
    app->waitFor([&] { return result.has_value(); });
    EXPECT_EQ(*result, std::optional<bool>(true));
    const auto setlists = app->setlists();
    // Fatal, because the next lines read the first setlist and must not run on an empty list.
    ASSERT_EQ(setlists.size(), 1u);
    std::vector<std::string> order;
    for (const auto& item : app->items(setlists[0].uuid)) order.push_back(item.scoreUuid.value_or(""));
    EXPECT_EQ(order, (std::vector<std::string>{c, a, b}));
    // The hold taken for the adding must be gone by the time the result arrives.
    EXPECT_TRUE(app->scope.get(syncHoldsProvider).openReasons().empty());
}

}  // namespace
}  // namespace bramet::test
