/*
 * Exercises the analytics service against a fake collector and preferences in a temporary folder,
 * from recording an event to its post and its stored copy. An event enters the queue, a worker
 * saves the queue, and a flush sends it in batches whose answers decide what is removed. Replies
 * and worker jobs both need the main loop, so tests pump it while they wait, and settle the
 * service before they look at the preferences. The clock is a field that tests move by hand, and
 * building a second service on the same preferences plays the part of a restart.
 */
#include "core/data/analytics/http_analytics_service.hpp"

#include <cstdlib>
#include <ctime>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/data/database/main_loop_post.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "support/fake_http_server.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using ::testing::ElementsAre;

// Runs each job on a later turn of the main loop, in order: off the caller's
// turn as in the app, yet without a thread.
class InlineWorker final : public SerialWorker {
public:
    void post(std::function<void()> job) override { postToMainContext(nullptr, std::move(job)); }
};

// Local time one hour ahead of UTC, for the whole test.
class ZoneAheadOfUtc {
public:
    ZoneAheadOfUtc() {
        // Copied before setenv, which may invalidate the pointer from getenv. An empty optional
        // means TZ was unset, so the destructor removes it rather than leaving an empty value.
        if (const char* old = std::getenv("TZ")) _old = old;
        // POSIX counts the offset westwards, so -1 means one hour ahead of UTC: 23:30 UTC becomes
        // 00:30 on the next local day.
        setenv("TZ", "XXX-1", 1);
        // Makes the C library read TZ again; without it local times could keep the former zone.
        tzset();
    }
    ~ZoneAheadOfUtc() {
        if (_old) setenv("TZ", _old->c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> _old;
};

// Builds the instant from sys_days, so the fields are UTC whatever TZ says.
std::chrono::system_clock::time_point at(int y, unsigned m, unsigned d, int hour, int minute = 0) {
    return std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours(hour) + std::chrono::minutes(minute);
}

class HttpAnalyticsServiceTest : public ::testing::Test {
protected:
    HttpAnalyticsServiceTest() : preferences(std::make_shared<JsonPreferencesStore>(dir.path())) {
        server.script("/v1/e", {FakeReply::withStatus(200)});
    }

    // Reads the stored state while building, so values put in the preferences must be there before
    // this call. The clock reads the fixture's field on each call, so changing it also moves time
    // for a service that already exists.
    std::unique_ptr<HttpAnalyticsService> make(std::chrono::milliseconds timeout = 10s) {
        HttpAnalyticsService::Options options;
        options.clock = [this] { return now; };
        options.timeout = timeout;
        options.worker = std::make_shared<InlineWorker>();
        return std::make_unique<HttpAnalyticsService>(client, server.baseUrl() + "/v1/e", "en", preferences, "0.1.0",
                                                      HttpAnalyticsService::readStored(*preferences), options);
    }

    // Runs the main loop instead of blocking, because the worker's jobs are posted to that same
    // loop and a blocked thread would never reach them.
    template <typename T>
    T await(Task<T> task) {
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }));
        return task.result();
    }
    void settle(HttpAnalyticsService& service) { await(service.settled()); }
    void pumpUntil(const std::function<bool()>& done) { EXPECT_TRUE(test::pumpMainContextUntil(nullptr, done)); }

    // The events of every request the collector received, in order.
    std::vector<nlohmann::ordered_json> sentEvents() const {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& request : server.requests()) {
            auto body = nlohmann::ordered_json::parse(request.body);
            for (auto& e : body["events"]) out.push_back(e);
        }
        return out;
    }
    // A missing key and a stored empty array both give an empty vector.
    std::vector<nlohmann::ordered_json> storedQueue() {
        auto text = preferences->getString(analytics_keys::queue);
        if (!text) return {};
        auto parsed = nlohmann::ordered_json::parse(*text);
        return {parsed.begin(), parsed.end()};
    }
    // The range excludes its end: 0 to 19 records nineteen events, numbered 0 to 18. The number
    // travels as a string in the props, which lets tests tell events apart.
    void trackNumbered(HttpAnalyticsService& service, int from, int to) {
        for (int i = from; i < to; ++i) service.track(AnalyticsEvent::importDone, {{AnalyticsKey::n, std::to_string(i)}});
    }

    // Declared before the preferences because members are initialised in this order and the store
    // needs the folder's path.
    test::TempDir dir;
    std::shared_ptr<JsonPreferencesStore> preferences;
    test::FakeHttpServer server;
    std::shared_ptr<SoupHttpClient> client = std::make_shared<SoupHttpClient>();
    std::chrono::system_clock::time_point now = at(2026, 3, 5, 23, 30);
};

TEST_F(HttpAnalyticsServiceTest, AnEventIsPostedAsJsonWithItsKeysInOrderAndUtcDayAndHour) {
    ZoneAheadOfUtc zone;
    auto service = make();
    // The service starts with "en". An empty and a missing language come first, and the event must
    // still carry the "it" set last.
    service->updateContext("");
    service->updateContext(std::nullopt);
    service->updateContext("it");
    service->track(AnalyticsEvent::settingsChanged, {{AnalyticsKey::key, "theme"}, {AnalyticsKey::val, "dark"}});
    await(service->flush());

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_THAT(request.header("content-type"), ::testing::Optional(::testing::StartsWith("application/json")));
    auto events = sentEvents();
    ASSERT_EQ(events.size(), 1u);
    const auto& e = events[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : e.items()) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("name", "d", "h", "v", "p", "l", "s", "m", "props"));
    EXPECT_EQ(e["name"], "settings_changed");
    EXPECT_EQ(e["d"], "2026-03-05");  // local time is already the 6th
    EXPECT_EQ(e["h"], 23);
    EXPECT_EQ(e["v"], "0.1.0");
    EXPECT_EQ(e["p"], "linux");
    EXPECT_EQ(e["l"], "it");
    EXPECT_EQ(e["s"], service->sessionId());
    EXPECT_THAT(e["s"].get<std::string>(), ::testing::MatchesRegex("[A-Za-z0-9]{8}"));
    EXPECT_THAT(e["m"].get<std::string>(), ::testing::MatchesRegex("[A-Za-z0-9]{8}"));
    EXPECT_EQ(e["props"].dump(), R"({"key":"theme","val":"dark"})");
    EXPECT_EQ(service->queuedCount(), 0u);
    settle(*service);
    EXPECT_EQ(storedQueue().size(), 0u);
}

TEST_F(HttpAnalyticsServiceTest, DailyKeysUseTheLocalDayAndKeepOnlyToday) {
    ZoneAheadOfUtc zone;
    server.script("/v1/e", {FakeReply::withStatus(503)});
    auto service = make();
    now = at(2026, 3, 5, 22, 30);  // local 23:30 on the 5th
    service->trackDaily(AnalyticsEvent::songOpened, {{AnalyticsKey::kind, "pdf"}, {AnalyticsKey::from, "library"}});
    service->trackDaily(AnalyticsEvent::songOpened, {{AnalyticsKey::kind, "pdf"}, {AnalyticsKey::from, "library"}});
    // The property values are part of the daily key, so another origin counts as a new event on
    // the same day.
    service->trackDaily(AnalyticsEvent::songOpened, {{AnalyticsKey::kind, "pdf"}, {AnalyticsKey::from, "search"}});
    EXPECT_EQ(service->queuedCount(), 2u);
    now = at(2026, 3, 5, 23, 10);  // same UTC day, next local day
    service->trackDaily(AnalyticsEvent::songOpened, {{AnalyticsKey::kind, "pdf"}, {AnalyticsKey::from, "library"}});
    EXPECT_EQ(service->queuedCount(), 3u);
    settle(*service);
    // The entry for "search" was made on the 5th and is gone, while "library" was recorded again
    // after local midnight and carries the 6th.
    EXPECT_EQ(nlohmann::json::parse(*preferences->getString(analytics_keys::dailySeen)),
              nlohmann::json({{"song_opened|pdf|library", "2026-03-06"}}));

    // A new process reads the map and still counts the day as done.
    auto restarted = make();
    restarted->trackDaily(AnalyticsEvent::songOpened, {{AnalyticsKey::kind, "pdf"}, {AnalyticsKey::from, "library"}});
    // The three events come back from the stored queue; the repeated one adds nothing.
    EXPECT_EQ(restarted->queuedCount(), 3u);
}

TEST_F(HttpAnalyticsServiceTest, TheQueueKeepsTheNewest500) {
    // A reply that never comes keeps the flush started along the way from emptying the queue, so
    // only the limit can remove events.
    server.script("/v1/e", {FakeReply::never()});
    auto service = make();
    trackNumbered(*service, 0, 501);
    EXPECT_EQ(service->queuedCount(), 500u);
    settle(*service);
    auto stored = storedQueue();
    ASSERT_EQ(stored.size(), 500u);
    // Of the 501 events numbered 0 to 500, number 0 is the one pushed out.
    EXPECT_EQ(stored.front()["props"]["n"], "1");
    EXPECT_EQ(stored.back()["props"]["n"], "500");

    // A stored queue longer than the limit is cut on loading too: 700 go in and 500 remain.
    nlohmann::ordered_json seven = nlohmann::ordered_json::array();
    for (int i = 0; i < 700; ++i) seven.push_back({{"name", "import_done"}, {"i", i}});
    preferences->setString(analytics_keys::queue, seven.dump());
    auto restarted = make();
    EXPECT_EQ(restarted->queuedCount(), 500u);
}

TEST_F(HttpAnalyticsServiceTest, CorruptStoredValuesReadAsEmpty) {
    struct Case {
        std::string queue;
        std::string daily;
    };
    // Three kinds of damage: text that does not parse, JSON of the wrong container type, and the
    // right container holding elements of the wrong type.
    const std::vector<Case> cases{
        {"not json", "not json"},
        {R"({"events":[]})", "[]"},
        {"[1, \"x\"]", R"({"a": 1})"},
    };
    for (const auto& c : cases) {
        preferences->setString(analytics_keys::queue, c.queue);
        preferences->setString(analytics_keys::dailySeen, c.daily);
        auto stored = HttpAnalyticsService::readStored(*preferences);
        EXPECT_TRUE(stored.queue.empty()) << c.queue;
        EXPECT_TRUE(stored.dailySeen.empty()) << c.daily;
    }
}

TEST_F(HttpAnalyticsServiceTest, ASwitchedOffStartIgnoresTheStoredQueueAndRecordsNothing) {
    // Stored before the service is built, so a switched-off start has a real queue to ignore.
    preferences->setString(analytics_keys::queue, R"([{"name":"first_run"}])");
    preferences->setBool(analytics_keys::enabled, false);
    auto service = make();
    EXPECT_FALSE(service->isEnabled());
    EXPECT_EQ(service->queuedCount(), 0u);
    service->track(AnalyticsEvent::firstRun);
    service->trackDaily(AnalyticsEvent::dailyOpen);
    await(service->flush());
    EXPECT_EQ(service->queuedCount(), 0u);
    EXPECT_TRUE(server.requests().empty());
}

// The sixty events make one batch of 50 and one of 10. A 200 clears both in two requests. A 400
// gives up the first 50 and moves on, and the 503 that follows keeps the last 10. A 429, a 503 or
// a timeout on the first batch ends the flush with all 60 kept.
TEST_F(HttpAnalyticsServiceTest, CollectorAnswersDecideWhatLeavesTheQueue) {
    struct Case {
        std::string name;
        // The last reply also answers later requests: the 200 case lists one reply and expects two
        // requests.
        std::vector<FakeReply> replies;
        std::chrono::milliseconds timeout;
        std::size_t left;
        int requests;
    };
    const std::vector<Case> cases{
        {"200", {FakeReply::withStatus(200)}, 10s, 0, 2},
        {"400 drops one batch and goes on", {FakeReply::withStatus(400), FakeReply::withStatus(503)}, 10s, 10, 2},
        {"429 keeps all", {FakeReply::withStatus(429)}, 10s, 60, 1},
        {"503 keeps all", {FakeReply::withStatus(503)}, 10s, 60, 1},
        {"a hang keeps all", {FakeReply::never()}, 200ms, 60, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A collector and a folder for each case, so request counts and stored queues start from
        // nothing.
        test::FakeHttpServer collector;
        collector.script("/v1/e", c.replies);
        HttpAnalyticsService::Options options;
        options.clock = [this] { return now; };
        options.timeout = c.timeout;
        options.worker = std::make_shared<InlineWorker>();
        test::TempDir folder;
        auto prefs = std::make_shared<JsonPreferencesStore>(folder.path());
        nlohmann::ordered_json sixty = nlohmann::ordered_json::array();
        for (int i = 0; i < 60; ++i) sixty.push_back({{"name", "import_done"}, {"props", {{"n", std::to_string(i)}}}});
        prefs->setString(analytics_keys::queue, sixty.dump());
        HttpAnalyticsService service(client, collector.baseUrl() + "/v1/e", "en", prefs, "0.1.0",
                                     HttpAnalyticsService::readStored(*prefs), options);
        await(service.flush());
        EXPECT_EQ(service.queuedCount(), c.left);
        EXPECT_EQ(collector.countFor("/v1/e"), c.requests);
        await(service.settled());
        // Reads back what a restart would load, which must agree with the queue in memory.
        EXPECT_EQ(HttpAnalyticsService::readStored(*prefs).queue.size(), c.left);
        if (c.left == 10) {
            auto body = nlohmann::json::parse(collector.requests()[1].body);
            // The second request holds events 50 to 59, so the refused batch was not sent again.
            EXPECT_EQ(body["events"].size(), 10u);
            EXPECT_EQ(body["events"][0]["props"]["n"], "50");
        }
    }
}

TEST_F(HttpAnalyticsServiceTest, TheTwentiethCallStartsAFlush) {
    auto service = make();
    trackNumbered(*service, 0, 19);
    EXPECT_FALSE(service->isFlushing());
    trackNumbered(*service, 19, 20);
    // Checked before the loop runs again: the flush has to be marked as started within the
    // twentieth call itself.
    EXPECT_TRUE(service->isFlushing());
    // The test holds no task for this flush, so it waits for the queue to empty instead.
    pumpUntil([&] { return service->queuedCount() == 0; });
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(sentEvents().size(), 20u);
}

TEST_F(HttpAnalyticsServiceTest, EventsAddedOrPushedOutDuringAFlushAreNeitherLostNorResent) {
    int answered = 0;
    server.route("/v1/e", [&](const test::RecordedRequest&) {
        ++answered;
        return FakeReply::withStatus(200);
    });
    auto service = make();
    {
        // Fill to the limit without a flush in between.
        nlohmann::ordered_json full = nlohmann::ordered_json::array();
        for (int i = 0; i < 500; ++i) full.push_back({{"name", "import_done"}, {"props", {{"n", std::to_string(i)}}}});
        preferences->setString(analytics_keys::queue, full.dump());
    }
    // The earlier service had already read its state; only one built now sees the 500 stored
    // events.
    service = make();
    auto flushing = service->flush();  // the first 50 are in flight
    trackNumbered(*service, 1000, 1010);  // pushes the 10 oldest out
    await(flushing);
    EXPECT_EQ(service->queuedCount(), 0u);
    auto sent = sentEvents();
    std::set<std::string> distinct;
    for (const auto& e : sent) distinct.insert(e["props"]["n"].get<std::string>());
    EXPECT_EQ(sent.size(), distinct.size());  // nothing twice
    // The first 50 went out before the 10 oldest were pushed out; the 450
    // behind them and the 10 new ones all follow.
    EXPECT_EQ(distinct.size(), 510u);
    EXPECT_TRUE(distinct.contains("1009"));
    // After the push-out the queue starts at 10, though the batch in flight is 0 to 49. Removing
    // 50 from the front on its answer would take 10 to 59 and lose this unsent event.
    EXPECT_TRUE(distinct.contains("55"));
    (void)answered;
}

TEST_F(HttpAnalyticsServiceTest, TheMonthIdLastsTheUtcMonthAcrossRestarts) {
    server.script("/v1/e", {FakeReply::withStatus(503)});
    // Records an event, waits for the save and reads the id from the newest stored one. The 503
    // above keeps events in the queue, so there is one to read.
    auto month = [&](HttpAnalyticsService& service) {
        service.track(AnalyticsEvent::syncEnabled);
        settle(service);
        return storedQueue().back()["m"].get<std::string>();
    };
    now = at(2026, 3, 1, 0, 5);
    auto first = make();
    std::string march = month(*first);
    now = at(2026, 3, 31, 23, 59);
    auto second = make();
    EXPECT_NE(second->sessionId(), first->sessionId());
    EXPECT_EQ(month(*second), march);
    now = at(2026, 4, 1, 0, 0);
    // The same running service crosses into April, one minute after its last March event, so the
    // id must be renewed without a restart.
    std::string april = month(*second);
    EXPECT_NE(april, march);
    auto third = make();
    EXPECT_EQ(month(*third), april);
}

TEST_F(HttpAnalyticsServiceTest, SwitchingOffDropsTheQueueAndTheMonthButKeepsTheLocalState) {
    server.script("/v1/e", {FakeReply::withStatus(503)});
    auto service = make();
    await(service->writeLocalState({.firstRunSent = true, .installDay = "2026-03-01"}));
    service->track(AnalyticsEvent::firstRun);
    await(service->setEnabled(false));
    EXPECT_EQ(service->queuedCount(), 0u);
    EXPECT_EQ(preferences->getBool(analytics_keys::enabled), false);
    // The keys themselves must be gone, not merely hold empty values.
    EXPECT_FALSE(preferences->containsKey(analytics_keys::queue));
    EXPECT_FALSE(preferences->containsKey(analytics_keys::monthId));
    EXPECT_FALSE(preferences->containsKey(analytics_keys::monthKey));
    service->track(AnalyticsEvent::firstRun);
    EXPECT_EQ(service->queuedCount(), 0u);
    // Install day and first-run flag outlive the switch, so turning analytics off does not make
    // the installation look new.
    auto state = await(service->readLocalState());
    EXPECT_TRUE(state.firstRunSent);
    EXPECT_EQ(state.installDay, "2026-03-01");
}

TEST_F(HttpAnalyticsServiceTest, LocalStateNeverErasesAStoredDay) {
    auto service = make();
    EXPECT_EQ(await(service->readLocalState()), AnalyticsLocalState{});
    await(service->writeLocalState({.installDay = "2026-03-01", .lastDailyOpen = "2026-03-02"}));
    // Leaves both days unset; the write must add its flags and keep the days saved by the one
    // before.
    await(service->writeLocalState({.firstRunSent = true, .firstSongSent = true}));
    auto state = await(service->readLocalState());
    EXPECT_EQ(state, (AnalyticsLocalState{true, "2026-03-01", "2026-03-02", true}));
}

}  // namespace
}  // namespace bramet
