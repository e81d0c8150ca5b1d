/*
 * Drives the import controller against fake song sites whose answers the test releases by hand, so
 * the order in which requests end is part of a test. A search or fetch is recorded on the fake and
 * left pending; answering or failing it resumes the controller, and the test reads the new state
 * from current() on the next line, without an event loop. The fixture's existing and sameSong
 * stand in for the library and must be set before the fetch that looks them up. Callbacks for
 * failures and lyrics-only marks write to lists that the tests compare.
 */
#include "features/ug_import/presentation/providers/ug_import_controller.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "core/text/text.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {
namespace {

// The artist is the same for all hits, so they differ by title, type and address alone.
UGSearchResult hit(const std::string& title, const std::string& url, const std::string& type = "Chords") {
    UGSearchResult r;
    r.title = title;
    r.artistName = "Someone";
    r.type = type;
    r.tabUrl = url;
    return r;
}

// A site whose answers the test gives by hand, in the order asked.
class FakeSite final : public SongSiteRepository {
public:
    explicit FakeSite(SongSite site) : _site(site) {}
    SongSite site() const override { return _site; }
    // Entry i of searches and entry i of pendingSearches belong to the same call. That shared
    // index is what answer() and fail() take as which.
    Task<std::vector<UGSearchResult>> search(std::string query, int page, std::optional<std::string> type) override {
        searches.push_back({query, page, type});
        pendingSearches.emplace_back();
        return pendingSearches.back().task();
    }
    Task<UGTabContent> fetchSong(std::string url) override {
        fetches.push_back(url);
        pendingFetches.emplace_back();
        return pendingFetches.back().task();
    }
    // which counts from 0 over the whole life of the fake, since answered entries stay in the
    // deque. The default therefore fits only the first search; later ones need their own index,
    // and at() throws for a request that was not made.
    void answer(std::vector<UGSearchResult> results, std::size_t which = 0) {
        pendingSearches.at(which).complete(std::move(results));
    }
    void fail(std::exception_ptr error, std::size_t which = 0) { pendingSearches.at(which).fail(error); }

    struct Asked {
        std::string query;
        int page;
        std::optional<std::string> type;
    };
    std::vector<Asked> searches;
    std::vector<std::string> fetches;
    // A deque keeps its elements in place when it grows at the end, so a further request does not
    // move a Completer whose Task is still awaited.
    std::deque<Completer<std::vector<UGSearchResult>>> pendingSearches;
    std::deque<Completer<UGTabContent>> pendingFetches;

private:
    SongSite _site;
};

// The task is complete before it is handed out, so the controller need not wait for the chosen
// site. Tests rely on this when they answer a search right after asking for it.
Task<SongSite> ready(SongSite site) {
    Completer<SongSite> done;
    done.complete(site);
    return done.task();
}

// Copies the value at the moment of the call: a test that changes existing or sameSong later does
// not alter an answer already given.
template <typename T>
Task<T> value(T v) {
    Completer<T> done;
    done.complete(std::move(v));
    return done.task();
}

// Sets neither key nor tempo. A key found in the preview must come from the [G] in the content,
// and a tempo must be set by the test itself.
UGTabContent songPage(const std::string& url, bool hasChords = true) {
    UGTabContent c;
    c.content = "[G]Sotto il cielo";
    c.songName = "La vita nuova";
    c.artistName = "Lucio Mare";
    c.type = "Chords";
    c.pageUrl = url;
    c.isChordPro = true;
    c.hasChords = hasChords;
    return c;
}

class UGImportControllerTest : public ::testing::Test {
protected:
    void SetUp() override { makeController(SongSite::accordiSpartiti); }
    // Replaces the controller but keeps the three fakes and the recorded lists, so a second call
    // within a test starts with an empty cache while request indexes on a fake go on from where
    // they were.
    void makeController(SongSite chosen) {
        auto registry = std::make_shared<SongSiteRegistry>();
        registry->add(aes);
        registry->add(ug);
        registry->add(chordie);
        UGImportController::Deps deps;
        deps.sites = registry;
        // Reads the field when asked, not when the controller is built, so site must hold the
        // chosen one before the first search.
        deps.chosenSite = [this] { return ready(site); };
        deps.markLyricsOnly = [this](const std::string& url, bool flag) { marked.emplace_back(url, flag); };
        deps.scoreBySourceUrl = [this](std::string url) {
            asksForSource.push_back(url);
            return value(existing);
        };
        // Records the title alone and returns sameSong whatever was asked. An empty
        // sameSongLookups therefore proves that no lookup took place.
        deps.findSameSong = [this](std::string title, std::string) {
            sameSongLookups.push_back(title);
            return value(sameSong);
        };
        deps.importFailed = [this](ImportVia via, ImportError error) { failures.emplace_back(via, error); };
        site = chosen;
        controller = std::make_unique<UGImportController>(deps);
        // Cleared before connecting, so that sawLoading() judges the new controller by its own
        // states.
        states.clear();
        controller->state().signalChanged().connect([this](const UGImportStateRef& s) { states.push_back(s); });
    }
    // Null unless a result list is the current state. The pointer looks into that state, which the
    // next step may replace, so tests call this again instead of keeping the pointer.
    const UGImportSearchResults* results() { return std::get_if<UGImportSearchResults>(&controller->current()); }
    // Counts hits across the groups, not the groups themselves, and gives 0 when no list is shown.
    std::size_t shownCount() {
        std::size_t n = 0;
        if (auto* r = results()) {
            for (const auto& g : r->groups) n += g.results.size();
        }
        return n;
    }
    // Searches the recorded history, because Loading is already gone from current() once the
    // answer is in.
    bool sawLoading() const {
        return std::any_of(states.begin(), states.end(),
                           [](const UGImportStateRef& s) { return std::holds_alternative<UGImportLoading>(*s); });
    }

    std::shared_ptr<FakeSite> aes = std::make_shared<FakeSite>(SongSite::accordiSpartiti);
    std::shared_ptr<FakeSite> ug = std::make_shared<FakeSite>(SongSite::ultimateGuitar);
    std::shared_ptr<FakeSite> chordie = std::make_shared<FakeSite>(SongSite::chordie);
    SongSite site = SongSite::accordiSpartiti;
    std::optional<Score> existing;
    std::optional<Score> sameSong;
    std::vector<std::pair<std::string, bool>> marked;
    std::vector<std::string> asksForSource;
    std::vector<std::string> sameSongLookups;
    std::vector<std::pair<ImportVia, ImportError>> failures;
    std::vector<UGImportStateRef> states;
    std::unique_ptr<UGImportController> controller;
};

TEST_F(UGImportControllerTest, TheSameQueryInOtherBlanksAndCaseComesFromTheCache) {
    controller->search("  Vita ", std::nullopt);
    ASSERT_TRUE(sawLoading());
    aes->answer({hit("A", "u1"), hit("B", "u2")});
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(aes->searches.at(0).query, "Vita");
    states.clear();
    // The site was sent "Vita", trimmed but with its capital, while the cache lookup also ignores
    // case. The states were cleared just before, so a brief Loading during this second search
    // would be seen.
    controller->search("vita", std::nullopt);
    EXPECT_EQ(aes->searches.size(), 1u);
    EXPECT_FALSE(sawLoading());
    EXPECT_EQ(shownCount(), 2u);
    controller->search("   ", std::nullopt);  // blank: nothing at all
    EXPECT_EQ(aes->searches.size(), 1u);
}

TEST_F(UGImportControllerTest, FiftyKeysAtMostTheOldestGoesFirstAndARefreshKeepsItsPlace) {
    // Fills the cache with q0 to q49. The newest request is the last pending one, hence size() -
    // 1.
    for (int i = 0; i < 50; ++i) {
        controller->search("q" + std::to_string(i), std::nullopt);
        aes->answer({hit("t", "u")}, aes->pendingSearches.size() - 1);
    }
    EXPECT_EQ(controller->cacheSize(), 50u);
    controller->search("q0", std::nullopt, true);  // replaced where it stands: still the oldest
    aes->answer({hit("t", "u")}, aes->pendingSearches.size() - 1);
    // q50 is the 51st key, so one must go. The refresh left q0 in first place, so q0 goes and q1
    // to q50 stay. Had the refresh moved q0 to the end, q1 would have been dropped and both
    // lookups below would fail.
    controller->search("q50", std::nullopt);
    aes->answer({hit("t", "u")}, aes->pendingSearches.size() - 1);
    EXPECT_EQ(controller->cacheSize(), 50u);
    const auto asked = aes->searches.size();
    controller->search("q1", std::nullopt);  // still cached
    EXPECT_EQ(aes->searches.size(), asked);
    controller->search("q0", std::nullopt);  // gone
    EXPECT_EQ(aes->searches.size(), asked + 1);
}

// Chips and results name types apart ("Tab" lists "Tabs"): two chips keep
// the results of both, as the site's parser types them.
TEST_F(UGImportControllerTest, TypeFiltersOnUltimateGuitarOnly) {
    makeController(SongSite::ultimateGuitar);
    struct Case {
        std::set<std::string> chips;
        std::size_t shown;
    };
    // Counted against the four hits answered below. Chords and Tab keep "Chords" and "Tabs" but
    // neither "Bass Tabs" nor "Ukulele Chords", so 2: a chip must not match a type merely because
    // its word occurs in it.
    const Case cases[] = {
        {{"Chords", "Tab"}, 2u},
        {{"Tab", "Bass"}, 2u},
        {{"Bass", "Ukulele"}, 2u},
        {{"Chords", "Tab", "Bass", "Ukulele"}, 4u},
    };
    std::size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(text::join(std::vector<std::string>(c.chips.begin(), c.chips.end()), ","));
        // The number makes each query new, so no case is served from the cache and asked stays the
        // index of the request just made.
        controller->search("song " + std::to_string(asked), c.chips);
        // With several chips the site is asked without a type, and the controller filters the
        // mixed answer itself.
        EXPECT_EQ(ug->searches.at(asked).type, std::nullopt);
        ug->answer({hit("A", "1", "Chords"), hit("A", "2", "Tabs"), hit("A", "3", "Bass Tabs"),
                    hit("A", "4", "Ukulele Chords")},
                   asked);
        EXPECT_EQ(shownCount(), c.shown);
        ++asked;
    }

    // A single chip travels with the request instead. The "Tabs" hit in the answer shows that no
    // second filter runs over it.
    controller->search("other", std::set<std::string>{"Chords"});
    EXPECT_EQ(ug->searches.at(asked).type, std::optional<std::string>("Chords"));
    ug->answer({hit("B", "1", "Chords"), hit("B", "2", "Tabs")}, asked);
    EXPECT_EQ(shownCount(), 2u);  // one filter: the site filtered, everything kept

    makeController(SongSite::accordiSpartiti);
    // On this site the chips are neither sent nor applied: "Bass Tabs" stays although neither chip
    // names it.
    controller->search("song", std::set<std::string>{"Chords", "Tab"});
    EXPECT_EQ(aes->searches.back().type, std::nullopt);
    aes->answer({hit("A", "1", "Chords"), hit("A", "3", "Bass Tabs")}, aes->pendingSearches.size() - 1);
    EXPECT_EQ(shownCount(), 2u);
}

TEST_F(UGImportControllerTest, AnOlderAnswerArrivingLateChangesNothing) {
    controller->search("first", std::nullopt);
    controller->search("second", std::nullopt);
    // Index 1 is "second", the newer search, answered first. The late answer to "first" carries
    // two hits, so letting it through would change both the group count and the title.
    aes->answer({hit("Second", "s")}, 1);
    aes->answer({hit("First", "f"), hit("First 2", "f2")}, 0);
    ASSERT_NE(results(), nullptr);
    ASSERT_EQ(results()->groups.size(), 1u);
    EXPECT_EQ(results()->groups[0].title, "Second");
    controller->search("third", std::nullopt);
    controller->search("fourth", std::nullopt);
    // Index 2 is "third", already overtaken by "fourth". Its failure must neither end the Loading
    // state of the newer search nor be counted.
    aes->fail(std::make_exception_ptr(UgImportException(UgImportFailure::offline)), 2);
    EXPECT_TRUE(std::holds_alternative<UGImportLoading>(controller->current()));
    EXPECT_TRUE(failures.empty());
}

TEST_F(UGImportControllerTest, FurtherPagesAppendEndOnAnEmptyPageAndFailSilently) {
    controller->search("vita", std::nullopt);
    aes->answer({hit("A", "a")});
    // isFetchingMore is set as soon as the page is asked for and holds back the next call, so two
    // calls make one request.
    controller->loadMore();
    EXPECT_TRUE(results()->isFetchingMore);
    controller->loadMore();  // one page at a time
    ASSERT_EQ(aes->searches.size(), 2u);
    EXPECT_EQ(aes->searches[1].page, 2);
    // A failed further page leaves the list as it was and clears the flag, without which
    // loadMore() would stay blocked.
    aes->fail(std::make_exception_ptr(UgImportException(UgImportFailure::siteUnavailable)), 1);
    ASSERT_NE(results(), nullptr);
    EXPECT_FALSE(results()->isFetchingMore);
    EXPECT_EQ(shownCount(), 1u);
    EXPECT_TRUE(failures.empty());  // silent
    controller->loadMore();
    EXPECT_EQ(aes->searches[2].page, 3);  // the failed page is not asked again
    aes->answer({hit("B", "b")}, 2);
    EXPECT_EQ(shownCount(), 2u);
    controller->loadMore();
    // An empty page sets reachedEnd, so the call after it asks nothing and the count stays at 4.
    aes->answer({}, 3);
    EXPECT_TRUE(results()->reachedEnd);
    controller->loadMore();
    EXPECT_EQ(aes->searches.size(), 4u);

    // A cache hit shows every page loaded and pages on after the last one, never twice.
    controller->search("other", std::nullopt);
    aes->answer({hit("C", "c")}, 4);
    // The list returns with A from page 1 and B from page 3. Pages 1 to 4 were asked before, so
    // the next is 5. A request does go out: the end reached earlier does not hold back a list
    // shown again from the cache.
    controller->search("vita", std::nullopt);
    EXPECT_EQ(shownCount(), 2u);
    controller->loadMore();
    EXPECT_EQ(aes->searches.back().page, 5);
}

TEST_F(UGImportControllerTest, TheAddressDecidesTheSiteOfAFetch) {
    makeController(SongSite::ultimateGuitar);
    controller->fetchTab("https://www.chordie.com/chord.pere/x");
    EXPECT_EQ(chordie->fetches.size(), 1u);
    EXPECT_TRUE(ug->fetches.empty());
    EXPECT_TRUE(std::holds_alternative<UGImportLoading>(controller->current()));
    // The state becomes an error here because no result list was on screen to keep. The code joins
    // the kind of failure and the HTTP status, as "blocked:403".
    chordie->pendingFetches[0].fail(std::make_exception_ptr(UgImportException::fromHttpStatus(403)));
    const auto* error = std::get_if<UGImportError>(&controller->current());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, "blocked:403");
    // Counted for the site the address belongs to, not the chosen one.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], std::make_pair(ImportVia::chordie, ImportError::blocked));
}

TEST_F(UGImportControllerTest, AFetchedPageBecomesANewSongWithItsSameSong) {
    Score library = Score::create(TextContent{"[C]x"}, "La vita nuova", {.artist = "Lucio Mare"});
    sameSong = library;
    const std::string url = "https://www.accordiespartiti.it/accordi/italiani/a/b/";
    controller->fetchTab(url);
    // false for hasChords is what leads to the lyrics-only mark recorded for this address.
    aes->pendingFetches[0].complete(songPage(url, false));
    const auto* preview = std::get_if<UGImportTabPreview>(&controller->current());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->score);
    EXPECT_EQ(preview->score->title(), "La vita nuova");
    EXPECT_EQ(preview->score->sourceUrl(), std::optional<std::string>(url));
    EXPECT_EQ(preview->score->musicalKey(), std::optional<std::string>("G"));
    EXPECT_EQ(preview->sameSong, std::optional<Score>(library));
    EXPECT_EQ(marked, (std::vector<std::pair<std::string, bool>>{{url, true}}));
    EXPECT_EQ(asksForSource, std::vector<std::string>{url});
}

TEST_F(UGImportControllerTest, APageImportedBeforeGivesOnlyItsVersion) {
    existing = Score::create(TextContent{"x"}, "Old");
    const std::string url = "https://www.accordiespartiti.it/accordi/italiani/a/b/";
    controller->fetchTab(url);
    // The page is fetched even though its address is already in the library. The preview then
    // carries just the uuid of the stored version, with no new score and no search for a same
    // song.
    aes->pendingFetches[0].complete(songPage(url));
    const auto* preview = std::get_if<UGImportTabPreview>(&controller->current());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->existingVersionUuid, std::optional<std::string>(existing->uuid()));
    EXPECT_FALSE(preview->score);
    EXPECT_TRUE(sameSongLookups.empty());
}

TEST_F(UGImportControllerTest, WithATargetTheFetchBecomesAVersionOfItAndNoSameSongIsSought) {
    Score target = Score::create(TextContent{"[C]x"}, "Mine", {.artist = "Me"}).copyWith({.versionCount = 2});
    // The target must be set before the fetch. The new score takes its song uuid and title from
    // it, "Mine" and not "La vita nuova", while the tempo of 96 comes from the page.
    controller->setRequest(UGImportRequest{.query = "Mine Me", .targetScore = target});
    const std::string url = "https://www.accordiespartiti.it/accordi/italiani/a/b/";
    controller->fetchTab(url);
    auto page = songPage(url);
    page.bpm = 96;
    aes->pendingFetches[0].complete(page);
    const auto* preview = std::get_if<UGImportTabPreview>(&controller->current());
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->score);
    EXPECT_EQ(preview->score->songUuid(), target.songUuid());
    EXPECT_EQ(preview->score->title(), "Mine");
    EXPECT_EQ(preview->score->bpm(), std::optional<int>(96));
    EXPECT_TRUE(sameSongLookups.empty());
}

TEST_F(UGImportControllerTest, AFetchFromTheListKeepsTheListAndTheNewestFetchWins) {
    controller->search("vita", std::nullopt);
    aes->answer({hit("A", "https://www.accordiespartiti.it/accordi/x/a/1/"),
                 hit("B", "https://www.accordiespartiti.it/accordi/x/b/2/")});
    // With a list on screen the fetch only marks its address in fetchingUrl; without one the state
    // would turn to Loading.
    controller->fetchTab("https://www.accordiespartiti.it/accordi/x/a/1/");
    EXPECT_EQ(results()->fetchingUrl, std::optional<std::string>("https://www.accordiespartiti.it/accordi/x/a/1/"));
    controller->fetchTab("https://www.accordiespartiti.it/accordi/x/b/2/");
    // The older fetch ends later: dropped.
    aes->pendingFetches[1].fail(std::make_exception_ptr(SitePageFormatError("Accordi e Spartiti: nessun brano")));
    ASSERT_NE(results(), nullptr);
    EXPECT_FALSE(results()->fetchingUrl);
    ASSERT_TRUE(results()->fetchError);
    EXPECT_EQ(results()->fetchFailure, std::optional<UgImportFailure>(UgImportFailure::structureChanged));
    // rfind with position 0 returns 0 just when the text starts with this prefix.
    EXPECT_EQ(results()->fetchError->rfind("Errore nel caricamento del tab: ", 0), 0u);
    aes->pendingFetches[0].complete(songPage("https://www.accordiespartiti.it/accordi/x/a/1/"));
    EXPECT_NE(results(), nullptr);  // still the list: the late page is not shown
    controller->clearFetchError();
    EXPECT_FALSE(results()->fetchError);
    EXPECT_EQ(results()->groups.size(), 2u);
}

TEST_F(UGImportControllerTest, ResetToResultsShowsTheNewestCachedListOrIdle) {
    controller->resetToResults();
    EXPECT_TRUE(std::holds_alternative<UGImportIdle>(controller->current()));
    controller->search("vita", std::nullopt);
    aes->answer({hit("A", "a")});
    // reset() drops the state but not the cache, which is where resetToResults() finds the list
    // again.
    controller->reset();
    EXPECT_TRUE(std::holds_alternative<UGImportIdle>(controller->current()));
    controller->resetToResults();
    EXPECT_EQ(shownCount(), 1u);
}

}  // namespace
}  // namespace bramet
