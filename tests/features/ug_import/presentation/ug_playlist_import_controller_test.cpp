#include "features/ug_import/presentation/providers/ug_playlist_import_controller.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <variant>

#include "core/text/text.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

using Status = UgPlaylistItemStatus;
using Phase = UgPlaylistImportPhase;

// Addresses start with this prefix because the harness cuts it off to get the song name back. An
// address shorter than the prefix would make substr throw.
const std::string kTabs = "https://tabs.ultimate-guitar.com/tab/band/";

// The defaults describe an importable entry. Passing "Pro" as type or "pro" as access gives one
// the controller marks unsupported, while "public" access stays importable.
UGPlaylistEntry entry(const std::string& song, const std::string& type = "Chords",
                      std::optional<std::string> access = std::nullopt) {
    return UGPlaylistEntry{song, "The Band", type, kTabs + song, std::move(access)};
}

// The song name is padded with blanks, yet the tests expect a stored title of "a", so the padding
// has to be gone by the time a score is saved.
UGTabContent pageOf(const std::string& song) {
    UGTabContent c;
    c.content = "[Am]Walking [G]down";
    c.songName = "  " + song + " ";
    c.artistName = "The Band";
    c.type = "Chords";
    c.tonalityName = "Bb";
    c.pageUrl = kTabs + song;
    c.isChordPro = true;
    return c;
}

// The task is complete before anyone waits on it, so the waiting code carries on without a main
// loop. That is what lets the tests read the state right after load() or start().
template <typename T>
Task<T> playlistReady(T value) {
    Completer<T> done;
    done.complete(std::move(value));
    return done.task();
}

Task<void> readyVoid() {
    Completer<void> done;
    done.complete();
    return done.task();
}

// T appears only in the return type, so callers have to name it, as in failing<void>(...).
template <typename T>
Task<T> failing(std::exception_ptr error) {
    Completer<T> done;
    done.fail(error);
    return done.task();
}

// The site, the library and the setlists behind one controller, all in
// memory. Song pages answer at once by song name unless scripted otherwise;
// "hold" keeps a page load open until cancelled.
class Harness {
public:
    using Page = std::variant<UGTabContent, std::exception_ptr, std::monostate>;

    // Left unset, the load answers with an empty playlist; playlistError takes precedence over
    // both.
    std::optional<UGPlaylist> playlist;
    std::exception_ptr playlistError;
    // What a scripted song answers: a page is served on each request, an exception once and then
    // forgotten, monostate as a page without content. A song with no entry here gets pageOf().
    std::map<std::string, Page> pages;
    // Song names whose next load stays open. The name is taken out by that load, so a later
    // request for the same song is answered normally.
    std::set<std::string> hold;
    // Full addresses in the order requested, failed and held loads included.
    std::vector<std::string> fetched;
    std::deque<Completer<UGTabContent>> held;
    int cancels = 0;

    std::vector<Score> library;  // scores there before the run
    // Scores stored by the run. Lookups by address search these too, which is how a resumed run
    // finds a song it has already stored.
    std::vector<Score> saved;
    std::vector<ScoreSettings> settingsSaved;
    std::vector<std::string> setlistNames;
    // The position here gives the setlist its id: the first one created is "setlist-1".
    std::vector<std::pair<std::string, std::vector<std::string>>> created;  // name, version uuids
    // How many of the next setlist writes fail; each failure counts it down.
    int appendFailures = 0;
    std::vector<std::size_t> appends;  // versions per setlist write

    // When set, a pause stays open until the test completes it through `pauses`.
    bool holdPauses = false;
    std::vector<std::size_t> pausesAfterFetches;  // fetched.size() when each pause began
    std::deque<Completer<void>> pauses;
    int collapses = 0;
    std::vector<std::vector<Score>> coverBatches;

    // The callbacks capture this, so they read the scripted fields at the moment of the call. A
    // test can change pages or hold after the controller exists, but the harness must stay at the
    // same address.
    UgPlaylistImportController::Deps deps() {
        UgPlaylistImportController::Deps d;
        d.fetchPlaylist = [this](std::string) -> Task<UGPlaylist> {
            if (playlistError) return failing<UGPlaylist>(playlistError);
            return playlistReady(playlist.value_or(UGPlaylist{}));
        };
        d.fetchTab = [this](std::string url) -> Task<UGTabContent> {
            fetched.push_back(url);
            const std::string song = url.substr(kTabs.size());
            if (hold.contains(song)) {
                // Taken out before the load is left open, so a resume that asks again gets its
                // page.
                hold.erase(song);
                held.emplace_back();
                return held.back().task();
            }
            const auto it = pages.find(song);
            if (it == pages.end()) return playlistReady(pageOf(song));
            if (const auto* page = std::get_if<UGTabContent>(&it->second)) return playlistReady(*page);
            if (const auto* error = std::get_if<std::exception_ptr>(&it->second)) {
                // Copied first because `error` points into the map entry that the next line
                // destroys.
                auto failure = *error;
                pages.erase(it);  // fails once: a resume gets the page
                return failing<UGTabContent>(failure);
            }
            // A default page has no content, which the controller reports as unsupported and not
            // as a failure.
            return playlistReady(UGTabContent{});
        };
        d.cancelLoad = [this] {
            ++cancels;
            // Failing the open loads wakes whoever waits on them, so a stopped run can come to its
            // end instead of hanging on a page.
            for (auto& one : held) one.fail(std::make_exception_ptr(std::runtime_error("Cancelled")));
            held.clear();
        };
        d.scoreBySourceUrl = [this](std::string url) {
            // Both lists are searched, so an address stored earlier in the same test counts as
            // known.
            for (const auto* list : {&library, &saved}) {
                for (const auto& score : *list) {
                    if (score.sourceUrl() == url) return playlistReady(std::optional<Score>(score));
                }
            }
            return playlistReady(std::optional<Score>());
        };
        // The title is trimmed before the comparison, so the page name "  a " finds the library
        // title "a". The artist plays no part, and scores saved by the run are not searched.
        d.findSameSong = [this](std::string title, std::string) {
            for (const auto& score : library) {
                if (score.title() == text::trim(title)) return playlistReady(std::optional<Score>(score));
            }
            return playlistReady(std::optional<Score>());
        };
        d.appSettings = [] { return std::optional<AppSettings>(); };
        d.convert = [](UGTabContent content) { return playlistReady(UgTabConversion::of(content)); };
        d.saveScore = [this](Score score) {
            saved.push_back(std::move(score));
            return readyVoid();
        };
        d.saveSettings = [this](ScoreSettings settings) {
            settingsSaved.push_back(std::move(settings));
            return readyVoid();
        };
        d.setlistNames = [this] { return playlistReady(setlistNames); };
        // The id is the one-based position: with one setlist recorded it is "setlist-1".
        d.createSetlist = [this](std::string name) {
            created.push_back({name, {}});
            return playlistReady("setlist-" + std::to_string(created.size()));
        };
        d.addToSetlist = [this](std::string setlist, std::vector<std::string> versions) -> Task<void> {
            // Recorded before the scripted failure, so `appends` counts attempts and not just
            // successful writes.
            appends.push_back(versions.size());
            if (appendFailures > 0) {
                --appendFailures;
                return failing<void>(std::make_exception_ptr(std::runtime_error("disk full")));
            }
            // Turns the id back into an index: "setlist-1" becomes 1, less 1 is 0. An id that was
            // not created here makes at() throw.
            const auto index = std::stoul(setlist.substr(std::string("setlist-").size())) - 1;
            for (auto& version : versions) created.at(index).second.push_back(version);
            return readyVoid();
        };
        d.pause = [this](std::chrono::milliseconds length) -> Task<void> {
            // Checked on each pause, so a changed length fails the tests that pause at all.
            EXPECT_EQ(length, std::chrono::milliseconds(2000));
            pausesAfterFetches.push_back(fetched.size());
            if (!holdPauses) return readyVoid();
            pauses.emplace_back();
            return pauses.back().task();
        };
        d.collapseHint = [this] { ++collapses; };
        d.fetchCovers = [this](std::vector<Score> stored) { coverBatches.push_back(std::move(stored)); };
        return d;
    }

    // Looks the score up by its stored title, already trimmed. An empty string means the song was
    // not saved, so comparing against it then fails.
    std::string uuidOfSaved(const std::string& song) const {
        for (const auto& score : saved) {
            if (score.title() == song) return score.uuid();
        }
        return "";
    }
};

class UgPlaylistImportControllerTest : public ::testing::Test {
protected:
    // Builds a new controller over the same harness, so whatever an earlier run recorded or stored
    // is still there after a second open(). The ASSERT leaves only this helper when it fails; the
    // test body goes on.
    void open(std::vector<UGPlaylistEntry> entries, std::string name = "Sunday gig") {
        site.playlist = UGPlaylist{std::move(name), std::move(entries)};
        controller = std::make_unique<UgPlaylistImportController>(site.deps());
        controller->load("https://www.ultimate-guitar.com/playlist/shared/abc");
        ASSERT_EQ(state().phase, Phase::ready);
    }
    const UgPlaylistImportState& state() const { return controller->current(); }
    void run() { controller->start("Ultimate Guitar playlist"); }
    std::vector<Status> statuses() const { return state().statuses; }

    Harness site;
    // Declared after `site` so it is destroyed first: its destructor may still call cancelLoad,
    // which needs a living harness.
    std::unique_ptr<UgPlaylistImportController> controller;
};

std::exception_ptr failure(UgImportFailure kind, std::optional<int> status = std::nullopt) {
    return std::make_exception_ptr(UgImportException(kind, status));
}

// Either mark is enough to rule an entry out: index 1 by its type, index 3 by its access. The
// other two are chosen from the start.
TEST_F(UgPlaylistImportControllerTest, LoadMarksAndChoosesTheImportableEntries) {
    open({entry("a"), entry("pro", "Pro"), entry("b", "Tabs", "public"), entry("c", "Chords", "pro")});
    EXPECT_EQ(statuses(), (std::vector{Status::waiting, Status::unsupported, Status::waiting, Status::unsupported}));
    EXPECT_EQ(state().selected, (std::set<int>{0, 2}));
    EXPECT_TRUE(state().createSetlist);
    EXPECT_EQ(state().pending(), (std::vector<int>{0, 2}));
}

// Toggling an unsupported entry does not select it, and a start with nothing pending leaves the
// phase at ready without a request.
TEST_F(UgPlaylistImportControllerTest, APlaylistOfUnsupportedEntriesLoadsWithNothingToStart) {
    open({entry("pro", "Pro"), entry("x", "Video")});
    EXPECT_TRUE(state().selected.empty());
    controller->toggle(0);
    EXPECT_TRUE(state().selected.empty());
    run();
    EXPECT_EQ(state().phase, Phase::ready);
    EXPECT_TRUE(site.fetched.empty());
}

// An import exception passes its kind and status through, a page format error becomes
// structureChanged, and another exception becomes unknown. The last two carry no status.
TEST_F(UgPlaylistImportControllerTest, AFailedLoadKeepsItsKindAndStatus) {
    struct Case { std::exception_ptr error; UgImportFailure kind; std::optional<int> status; };
    const Case cases[] = {
        {failure(UgImportFailure::structureChanged, 404), UgImportFailure::structureChanged, 404},
        {std::make_exception_ptr(SitePageFormatError("Nessuna playlist nella pagina")),
         UgImportFailure::structureChanged, std::nullopt},
        {std::make_exception_ptr(std::runtime_error("boom")), UgImportFailure::unknown, std::nullopt},
        {failure(UgImportFailure::offline), UgImportFailure::offline, std::nullopt},
    };
    for (const auto& c : cases) {
        // Created inside the loop so that the records looked at belong to this case alone.
        test::LogCapture logs;
        site.playlistError = c.error;
        controller = std::make_unique<UgPlaylistImportController>(site.deps());
        controller->load("link");
        EXPECT_EQ(state().phase, Phase::loadFailed);
        EXPECT_EQ(state().failure, c.kind);
        EXPECT_EQ(state().failureStatusCode, c.status);
        EXPECT_FALSE(state().playlist);
        ASSERT_FALSE(logs.records().empty());
        // rfind from position 0 can match only at the start, so 0 means the line begins with this
        // text; the code after "code=" is left open.
        EXPECT_EQ(logs.records().back().line.rfind("[UGImport] ug_playlist_load_failed code=", 0), 0u);
    }
}

// A match by address is decided before a page is requested, so nothing is fetched, saved or paused
// for. The songs still go into the new setlist and the hint still collapses, but no covers are
// asked for.
TEST_F(UgPlaylistImportControllerTest, EntriesKnownByTheirAddressNeedNoRequestAndNoPause) {
    for (const char* song : {"a", "b", "c"}) {
        site.library.push_back(Score::create(TextContent{"[C]x"}, song, {.sourceUrl = kTabs + song}));
    }
    open({entry("a"), entry("b"), entry("c")});
    run();
    EXPECT_TRUE(site.fetched.empty());
    EXPECT_TRUE(site.pausesAfterFetches.empty());
    EXPECT_EQ(state().phase, Phase::done);
    EXPECT_EQ(state().count(Status::inLibrary), 3);
    ASSERT_EQ(site.created.size(), 1u);
    EXPECT_EQ(site.created[0].second,
              (std::vector{site.library[0].uuid(), site.library[1].uuid(), site.library[2].uuid()}));
    EXPECT_TRUE(site.saved.empty());
    EXPECT_EQ(site.collapses, 1);
    EXPECT_TRUE(site.coverBatches.empty());
}

// Hits are collected and written in groups of up to 20. Songs 0 to 19 make the first write; 20 to
// 24 wait and go out with the fetched s25, 5 + 1 = 6; 26 to 28 make the last 3.
TEST_F(UgPlaylistImportControllerTest, LibraryHitsReachTheSetlistTogetherAndInOrder) {
    std::vector<UGPlaylistEntry> entries;
    for (int i = 0; i < 29; ++i) {
        const std::string song = "s" + std::to_string(i);
        entries.push_back(entry(song));
        // All but the 26th are in the library already.
        if (i != 25) site.library.push_back(Score::create(TextContent{"[C]x"}, song, {.sourceUrl = kTabs + song}));
    }
    open(entries);
    run();
    EXPECT_EQ(state().phase, Phase::done);
    EXPECT_EQ(site.appends, (std::vector<std::size_t>{20, 6, 3}));
    ASSERT_EQ(site.created.size(), 1u);
    ASSERT_EQ(site.created[0].second.size(), 29u);
    EXPECT_EQ(site.created[0].second[24], site.library[24].uuid());
    EXPECT_EQ(site.created[0].second[25], site.uuidOfSaved("s25"));
    // The library skips s25, so positions after it shift by one: s28 sits at library[27].
    EXPECT_EQ(site.created[0].second[28], site.library[27].uuid());
}

// The pause follows a page that was handled, when more entries are left. After a, one page was
// fetched; the failed b adds no pause; after c it is three. d needs no page, and e is last.
TEST_F(UgPlaylistImportControllerTest, PausesOnlyBetweenFetchedEntries) {
    // a fetched, b fails, c fetched, d known by address, e fetched and last.
    site.library.push_back(Score::create(TextContent{"[C]x"}, "d", {.sourceUrl = kTabs + "d"}));
    site.pages["b"] = failure(UgImportFailure::structureChanged);
    open({entry("a"), entry("b"), entry("c"), entry("d"), entry("e")});
    run();
    EXPECT_EQ(site.fetched.size(), 4u);
    EXPECT_EQ(site.pausesAfterFetches, (std::vector<std::size_t>{1, 3}));
}

// Settings are saved alongside the score for the songs that need them: the capo of 2 for a, the
// bass mode for b. Covers come as a single batch holding both scores, in place of one request per
// song.
TEST_F(UgPlaylistImportControllerTest, NewSongsAreStoredWithTheirFirstSettingsAndCoversAfterTheRun) {
    UGTabContent capoed = pageOf("a");
    capoed.isChordPro = false;
    capoed.content = "[ch]Am[/ch]\nWalking down";
    capoed.capo = 2;
    site.pages["a"] = capoed;
    UGTabContent bass = pageOf("b");
    bass.type = "Bass Tabs";
    site.pages["b"] = bass;
    open({entry("a"), entry("b", "Bass Tabs")});
    run();
    ASSERT_EQ(site.saved.size(), 2u);
    const Score& first = site.saved[0];
    EXPECT_EQ(first.title(), "a");
    EXPECT_EQ(first.artist(), "The Band");
    EXPECT_EQ(first.sourceUrl(), kTabs + "a");
    EXPECT_FALSE(first.instrument());
    EXPECT_EQ(site.saved[1].instrument(), std::optional<std::string>("bass"));
    // The capo of the first, the bass mode of the second.
    ASSERT_EQ(site.settingsSaved.size(), 2u);
    EXPECT_EQ(site.settingsSaved[0].scoreId, first.uuid());
    EXPECT_EQ(site.settingsSaved[0].capo, 2);
    EXPECT_EQ(site.settingsSaved[1].scoreId, site.saved[1].uuid());
    EXPECT_EQ(statuses(), (std::vector{Status::imported, Status::imported}));
    ASSERT_EQ(site.coverBatches.size(), 1u);
    EXPECT_EQ(site.coverBatches[0].size(), 2u);
    EXPECT_EQ(site.created[0].second, (std::vector{site.saved[0].uuid(), site.saved[1].uuid()}));
}

// The library's "a" has another address, so it is found by title and only after its page was
// fetched. That is why it pauses too: after pages 1, 2 and 3, while d is last and needs none.
TEST_F(UgPlaylistImportControllerTest, TheSameSongInTheLibraryIsReusedAndAnUnsupportedPageIsNoFailure) {
    site.library.push_back(Score::create(TextContent{"[C]x"}, "a", {.sourceUrl = "https://elsewhere.example/a"}));
    site.pages["b"] = std::make_exception_ptr(UnsupportedTabTypeException("Pro"));
    site.pages["c"] = Harness::Page(std::monostate{});  // no content
    open({entry("a"), entry("b"), entry("c"), entry("d")});
    run();
    EXPECT_EQ(statuses(), (std::vector{Status::inLibrary, Status::unsupported, Status::unsupported, Status::imported}));
    EXPECT_EQ(site.saved.size(), 1u);
    EXPECT_EQ(state().phase, Phase::done);
    // Fetched pages pause, unsupported ones included.
    EXPECT_EQ(site.pausesAfterFetches, (std::vector<std::size_t>{1, 2, 3}));
}

// c fails and nothing after it is requested. Processed is 3, two imported and one failed, yet the
// failed entry also stays pending, so a resume starts at index 2.
TEST_F(UgPlaylistImportControllerTest, AnOfflineEntryEndsTheRunAndAResumeTakesItUpAgain) {
    site.pages["c"] = failure(UgImportFailure::offline);
    open({entry("a"), entry("b"), entry("c"), entry("d"), entry("e")});
    test::LogCapture logs;
    run();
    EXPECT_EQ(statuses(),
              (std::vector{Status::imported, Status::imported, Status::failed, Status::waiting, Status::waiting}));
    EXPECT_EQ(state().phase, Phase::interrupted);
    EXPECT_EQ(state().failure, UgImportFailure::offline);
    EXPECT_EQ(state().pending(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(state().processed(), 3);
    EXPECT_EQ(site.collapses, 1);
    bool logged = false;
    // Searches all records, since other lines may surround the expected one.
    for (const auto& record : logs.records()) logged |= record.line == "[UGImport] ug_playlist_entry_failed code=offline";
    EXPECT_TRUE(logged);

    // The scripted failure of c was used up by the first run, so this one gets the page. It adds
    // to the setlist already created, and hands over its own covers, making two batches.
    run();
    EXPECT_EQ(state().phase, Phase::done);
    EXPECT_FALSE(state().failure);
    EXPECT_EQ(state().count(Status::imported), 5);
    ASSERT_EQ(site.created.size(), 1u);
    EXPECT_EQ(site.created[0].second.size(), 5u);
    EXPECT_EQ(site.coverBatches.size(), 2u);
}

// The run goes on past b and ends as interrupted because an entry is left to retry, but with no
// failure set, unlike the offline case. b reaches the setlist after c, since songs are appended
// when they succeed.
TEST_F(UgPlaylistImportControllerTest, AStructureChangeFailsOnlyItsEntryAndIsRetriedLast) {
    site.pages["b"] = failure(UgImportFailure::structureChanged);
    open({entry("a"), entry("b"), entry("c")});
    run();
    EXPECT_EQ(statuses(), (std::vector{Status::imported, Status::failed, Status::imported}));
    EXPECT_EQ(state().phase, Phase::interrupted);
    EXPECT_FALSE(state().failure);
    // Cleared so that the next check sees the requests of the resumed run alone.
    site.fetched.clear();
    run();
    EXPECT_EQ(site.fetched, (std::vector{kTabs + "b"}));
    EXPECT_EQ(state().phase, Phase::done);
    EXPECT_EQ(site.created[0].second,
              (std::vector{site.uuidOfSaved("a"), site.uuidOfSaved("c"), site.uuidOfSaved("b")}));
}

// Names are compared without regard to case or outer blanks. With "SUNDAY GIG" and " sunday gig 2"
// taken, the count goes on to 3. A taken "Sunday gig 2" does not matter while the plain name is
// free.
TEST_F(UgPlaylistImportControllerTest, TheSetlistTakesAFreeNameOrTheFallback) {
    struct Case { std::string playlist; std::vector<std::string> taken; std::string created; };
    const Case cases[] = {
        {"Sunday gig", {}, "Sunday gig"},
        {"  Sunday gig ", {"SUNDAY GIG", " sunday gig 2", "Other"}, "Sunday gig 3"},
        {"Sunday gig", {"Sunday gig 2"}, "Sunday gig"},
        {"", {}, "Ultimate Guitar playlist"},
        {"", {"ultimate guitar playlist"}, "Ultimate Guitar playlist 2"},
    };
    for (const auto& c : cases) {
        // Assigned in place, so the address stays the same and the previous controller's callbacks
        // still point at a living harness until open() replaces that controller.
        site = Harness{};
        site.setlistNames = c.taken;
        open({entry("a")}, c.playlist);
        run();
        ASSERT_EQ(site.created.size(), 1u) << c.playlist;
        EXPECT_EQ(site.created[0].first, c.created);
        EXPECT_EQ(state().setlistUuid, std::optional<std::string>("setlist-1"));
    }
}

// In the second half, a is already among the saved scores and needs no page. It is enough to
// create the setlist before b goes offline, and from then on the switch cannot be turned off.
TEST_F(UgPlaylistImportControllerTest, TheSetlistSwitchCountsOnlyBeforeTheSetlistExists) {
    open({entry("a"), entry("b")});
    controller->setCreateSetlist(false);
    controller->toggle(1);
    run();
    EXPECT_TRUE(site.created.empty());
    EXPECT_EQ(state().phase, Phase::done);
    EXPECT_FALSE(state().setlistUuid);

    open({entry("a"), entry("b")});
    site.pages["b"] = failure(UgImportFailure::offline);
    run();
    controller->setCreateSetlist(false);
    EXPECT_TRUE(state().createSetlist);  // the setlist exists already
}

// The stop fails the open load, and b goes back to waiting instead of failed, so it stays pending.
// Two fetches show that c was not started.
TEST_F(UgPlaylistImportControllerTest, DuringARunChoicesAreIgnoredAndAStopPutsTheLoadingEntryBack) {
    site.hold.insert("b");
    open({entry("a"), entry("b"), entry("c")});
    run();
    EXPECT_EQ(state().phase, Phase::running);
    EXPECT_EQ(statuses(), (std::vector{Status::imported, Status::importing, Status::waiting}));
    controller->toggle(2);
    controller->setCreateSetlist(false);
    run();  // a second start while running does nothing
    EXPECT_EQ(state().selected, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(state().createSetlist);
    controller->stop();
    EXPECT_EQ(site.cancels, 1);
    EXPECT_EQ(statuses(), (std::vector{Status::imported, Status::waiting, Status::waiting}));
    EXPECT_EQ(state().phase, Phase::interrupted);
    EXPECT_FALSE(state().failure);
    EXPECT_EQ(site.fetched.size(), 2u);
}

// A pause is not cut short: the phase stays running until it completes, and then the run ends
// before the second page is requested.
TEST_F(UgPlaylistImportControllerTest, AStopDuringAPauseEndsTheRunWhenThePauseIsOver) {
    site.holdPauses = true;
    open({entry("a"), entry("b"), entry("c")});
    run();
    ASSERT_EQ(site.pauses.size(), 1u);
    controller->stop();
    EXPECT_EQ(state().phase, Phase::running);
    site.pauses.front().complete();
    EXPECT_EQ(state().phase, Phase::interrupted);
    EXPECT_EQ(statuses(), (std::vector{Status::imported, Status::waiting, Status::waiting}));
    EXPECT_EQ(site.fetched.size(), 1u);
}

// One entry fails and the other turns out unsupported, so no song was brought. The setlist is
// created when there is something to put in it, not when the run starts.
TEST_F(UgPlaylistImportControllerTest, ARunThatBroughtNothingLeavesTheHintAlone) {
    site.pages["a"] = failure(UgImportFailure::structureChanged);
    site.pages["b"] = std::make_exception_ptr(UnsupportedTabTypeException("Pro"));
    open({entry("a"), entry("b")});
    run();
    EXPECT_EQ(site.collapses, 0);
    EXPECT_TRUE(site.created.empty());
}

// The score of a is stored before the setlist write fails. The resume finds it by its address
// among the saved scores, so two entries end with two scores, and a counts as imported and not as
// already in the library.
TEST_F(UgPlaylistImportControllerTest, AFailedSetlistWriteFailsTheEntryAndAResumeDoesNotStoreItTwice) {
    site.appendFailures = 1;
    open({entry("a"), entry("b")});
    test::LogCapture logs;
    run();
    EXPECT_EQ(statuses(), (std::vector{Status::failed, Status::waiting}));
    EXPECT_EQ(state().phase, Phase::interrupted);
    EXPECT_EQ(site.saved.size(), 1u);
    run();
    EXPECT_EQ(state().phase, Phase::done);
    EXPECT_EQ(statuses(), (std::vector{Status::imported, Status::imported}));
    EXPECT_EQ(site.saved.size(), 2u);
    EXPECT_EQ(site.created[0].second, (std::vector{site.uuidOfSaved("a"), site.uuidOfSaved("b")}));
}

// Destroying the controller cancels the held load. The counts afterwards show that the abandoned
// run neither stored b nor asked for c, and skipped the closing steps.
TEST_F(UgPlaylistImportControllerTest, LeavingDuringARunCancelsTheLoadAndStoresNothingMore) {
    site.hold.insert("b");
    open({entry("a"), entry("b"), entry("c")});
    run();
    ASSERT_EQ(site.held.size(), 1u);
    controller.reset();
    EXPECT_EQ(site.cancels, 1);
    EXPECT_EQ(site.saved.size(), 1u);
    EXPECT_EQ(site.fetched.size(), 2u);
    EXPECT_EQ(site.collapses, 0);
    EXPECT_TRUE(site.coverBatches.empty());
}

// Of the selected entries, the failed and the waiting one are pending; the one being imported is
// not. Imported and failed count as processed, which gives 2.
TEST(UgPlaylistImportState, NamesItsMembersAndCountsProgress) {
    EXPECT_EQ(toString(UgPlaylistItemStatus::inLibrary), "UgPlaylistItemStatus.inLibrary");
    EXPECT_EQ(toString(UgPlaylistImportPhase::loadFailed), "UgPlaylistImportPhase.loadFailed");
    UgPlaylistImportState s;
    s.statuses = {Status::imported, Status::failed, Status::waiting, Status::importing, Status::unsupported};
    s.selected = {0, 1, 2, 3};
    EXPECT_EQ(s.pending(), (std::vector<int>{1, 2}));
    EXPECT_EQ(s.processed(), 2);
    EXPECT_EQ(s.count(Status::failed), 1);
}

TEST(UgPlaylistImportController, OnlyNetworkAndBlockingFailuresStopARun) {
    using F = UgImportFailure;
    // These causes would hit the next entry as well, so going on is pointless; the kinds below
    // concern one song or one page.
    for (auto f : {F::offline, F::siteUnavailable, F::blocked}) EXPECT_TRUE(UgPlaylistImportController::stopsTheRun(f));
    for (auto f : {F::structureChanged, F::songRemoved, F::unknown}) {
        EXPECT_FALSE(UgPlaylistImportController::stopsTheRun(f));
    }
}

}  // namespace
}  // namespace bramet
