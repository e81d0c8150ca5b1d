// The text match rule of a found version, its per-results cache, and the
// results controller over a real library on a fake clock: quick keystrokes
// run one search, blanks run none, the artists stay at three.

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/search/presentation/search_providers.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// Checks the match rule first on hand-built scores, then the cache in SearchResults, then
// SearchResultsController over a library file. The helper here builds the records for all of them,
// with both times at the epoch so that nothing depends on the day of the run. The controller tests
// share one order: save the songs, build the controller, set the query, then move the clock. Time
// passes only through the fake timers, which a test advances itself or leaves to pump().
Score song(std::string uuid, std::string title, std::optional<std::string> artist, ScoreContent content) {
    auto t = std::chrono::system_clock::time_point{};
    return Score({.uuid = std::move(uuid), .title = std::move(title), .artist = std::move(artist),
                  .content = std::move(content), .createdAt = t, .updatedAt = t});
}

TEST(TextMatchOfTest, OnlyLyricsGiveASnippet) {
    const TextContent lyrics{"{title: Rise}\n[G]Andiamo al mare, [D]perché è già l'alba\nLa città dorme\n"};
    const struct {
        const char* name;
        Score version;
        const char* query;
        // The words as the lyrics spell them, not as typed: the query "PERCHE" expects "perché".
        // Empty means that no snippet may come back.
        std::optional<std::string> matched;
    } cases[] = {
        {"lyrics only", song("a", "Rise", "The Tides", lyrics), "mare", "mare"},
        {"folded case and accents", song("a", "Rise", "The Tides", lyrics), "PERCHE", "perché"},
        {"white space runs", song("a", "Rise", "The Tides", lyrics), "  al   mare ", "al mare"},
        {"title match", song("a", "Mare Nostrum", "The Tides", lyrics), "mare", std::nullopt},
        {"artist match", song("a", "Rise", "Mare Blu", lyrics), "mare", std::nullopt},
        {"no artist", song("a", "Rise", std::nullopt, lyrics), "città", "città"},
        {"chords are not words", song("a", "Rise", "The Tides", lyrics), "[G]", std::nullopt},
        {"pdf", song("a", "Rise", "The Tides", PdfContent{"/x.pdf", std::nullopt}), "mare", std::nullopt},
        {"text not loaded", song("a", "Rise", "The Tides", UnloadedContent{}), "mare", std::nullopt},
        {"blank query", song("a", "Rise", "The Tides", lyrics), "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto match = textMatchOf(c.version, c.query);
        // Once both sides agree, a match below means that c.matched holds a value too, so it can
        // be dereferenced. A disagreement ends the whole test at this case.
        ASSERT_EQ(match.has_value(), c.matched.has_value());
        if (!match) continue;
        EXPECT_EQ(match->matched, *c.matched);
        EXPECT_NE(match->snippet.find(*c.matched), std::string::npos);
    }
}

TEST(TextMatchOfTest, ResultsAskEachVersionOnceButWaitForItsText) {
    SearchResults results;
    results.query = "mare";
    const Score unloaded = song("a", "Rise", "T", UnloadedContent{});
    // Same uuid as the unloaded record, so an empty answer kept from that one would make the
    // second question fail.
    const Score loaded = song("a", "Rise", "T", TextContent{"Andiamo al mare\n"});
    EXPECT_FALSE(results.textMatchFor(unloaded));  // not remembered: the text may come
    ASSERT_TRUE(results.textMatchFor(loaded));
    // Remembered for this results value, even for a changed record.
    EXPECT_TRUE(results.textMatchFor(song("a", "Rise", "T", TextContent{"Nothing\n"})));
    // A fresh value has no answers yet, so the changed record is really read and gives nothing.
    // The match just before therefore came from memory, not from the text.
    SearchResults next;
    next.query = "mare";
    EXPECT_FALSE(next.textMatchFor(song("a", "Rise", "T", TextContent{"Nothing\n"})));
}

struct Library {
    Library() : db(file.openMain()) {
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), offlineCoverArt(), timerSourceProvider.overrideWithValue(timers)});
    }
    // Each check moves the clock 20 ms before it asks the condition, so a pending debounce runs
    // out while the caller waits.
    bool pump(const std::function<bool()>& until) {
        // The fake clock moves only while the loop turns: a tick keeps it turning
        // while the database worker answers.
        const guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        const bool done = pumpMainContextUntil(nullptr, [&] {
            timers->advance(20ms);
            return until();
        });
        // The tick's callback asks to be kept, so without this it would go on firing after the
        // wait.
        g_source_remove(tick);
        return done;
    }
    void save(const Score& s) {
        bool done = false;
        scope->get(scoreRepositoryProvider).saveScore(s, [&](auto) { done = true; });
        pump([&] { return done; });
    }
    // Call it after the saves. It waits for the song list to load before any query is set, so the
    // clock steps spent here do not count towards a debounce. Tests declare the Library first, so
    // the controller is destroyed before the scope its parts come from.
    std::unique_ptr<SearchResultsController> controller() {
        auto& library = scope->get(scoreListControllerProvider);
        pump([&] { return library.value().value().has_value(); });
        return std::make_unique<SearchResultsController>(SearchResultsController::Parts{
            scope->get(searchQueryProvider), scope->get(scoreRepositoryProvider), scope->get(setlistRepositoryProvider),
            library, *timers, nullptr});
    }
    // Declared before db because members are built in this order and db is opened from it.
    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    // The scope's override and the controller get this same clock, so one advance moves both.
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::unique_ptr<ProviderScope> scope;
};

TEST(SearchResultsControllerTest, QuickKeystrokesRunOneSearchAndBlanksNone) {
    Library lib;
    lib.save(song("v1", "Marea", "Ana", TextContent{"x\n"}));
    auto results = lib.controller();
    auto& query = lib.scope->get(searchQueryProvider);
    query.set("   ");
    lib.timers->advance(1s);
    EXPECT_EQ(results->searchesRun(), 0);
    EXPECT_FALSE(results->state().get().isLoading());

    query.set("m");
    lib.timers->advance(100ms);
    query.set("ma");
    lib.timers->advance(100ms);
    query.set("mar");
    // By now 449 ms have passed since "m", 349 since "ma" and 249 since "mar". Still no search has
    // run, so each keystroke starts the wait again.
    lib.timers->advance(249ms);
    EXPECT_EQ(results->searchesRun(), 0);
    ASSERT_TRUE(lib.pump([&] { return !results->state().get().isLoading(); }));
    EXPECT_EQ(results->searchesRun(), 1);
    // A failed search is not loading either, so the value is checked before it is read.
    ASSERT_TRUE(results->state().get().value());
    EXPECT_EQ(results->state().get().value()->query, "mar");
    ASSERT_EQ(results->state().get().value()->scores.size(), 1u);
}

TEST(SearchResultsControllerTest, AtMostThreeArtistsAndArtistsAloneAreNoSongs) {
    Library lib;
    // All five bands match "band", so the limit has two to drop. No title contains the word: the
    // songs can come only through their artist.
    for (int i = 0; i < 5; ++i)
        lib.save(song("v" + std::to_string(i), "Song " + std::to_string(i), "Band " + std::to_string(i),
                      TextContent{"x\n"}));
    auto results = lib.controller();
    lib.scope->get(searchQueryProvider).set("band");
    ASSERT_TRUE(lib.pump([&] { return !results->state().get().isLoading(); }))
        << results->searchesRun() << " " << results->state().get().hasError();
    const auto& value = *results->state().get().value();
    EXPECT_EQ(value.artists.size(), 3u);
    EXPECT_EQ(value.scores.size(), 5u);  // the artist matches the songs too
}

// A search already on the worker when the next keystroke comes is dropped on
// its return: only the newest query's results are ever shown.
TEST(SearchResultsControllerTest, AnOvertakenSearchNeverShows) {
    Library lib;
    lib.save(song("v1", "Marea", "Ana", TextContent{"x\n"}));
    lib.save(song("v2", "Luna", "Ana", TextContent{"x\n"}));
    auto results = lib.controller();
    std::vector<std::string> shown;
    // Loading states are left out, even one that carries a value, so the list holds settled
    // results alone.
    sigc::connection connection = results->state().signalChanged().connect([&](const AsyncValue<SearchResults>& value) {
        if (!value.isLoading() && value.value()) shown.push_back(value.value()->query);
    });
    auto& query = lib.scope->get(searchQueryProvider);
    query.set("mar");
    // Advancing by hand starts the search without turning the main loop, so its answer cannot
    // arrive before the next query is set.
    lib.timers->advance(SearchResultsController::kDebounce);
    ASSERT_EQ(results->searchesRun(), 1);  // on the worker now
    query.set("lun");
    ASSERT_TRUE(lib.pump([&] { return !results->state().get().isLoading(); }));
    EXPECT_EQ(results->searchesRun(), 2);
    // The whole history is compared, since the final state alone could not tell whether "mar" had
    // shown for a moment.
    EXPECT_EQ(shown, std::vector<std::string>{"lun"});
    ASSERT_EQ(results->state().get().value()->scores.size(), 1u);
    EXPECT_EQ(results->state().get().value()->scores[0].title(), "Luna");
    // The slot writes to shown, which is destroyed before the controller because it was declared
    // later.
    connection.disconnect();
}

}  // namespace
}  // namespace bramet::test
