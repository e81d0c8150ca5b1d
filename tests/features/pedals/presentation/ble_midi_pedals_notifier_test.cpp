// Bluetooth MIDI pedals over a scripted platform channel and a hand-moved
// clock: loading only with support, connection statuses, add, forget and
// restore, lost links and returns, and answers that come too late.

#include "features/pedals/presentation/providers/ble_midi_pedals_notifier.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <map>

#include "core/presentation/app_lifecycle.hpp"
#include "features/pedals/presentation/providers/ble_midi.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedal_store.hpp"
#include "support/fake_timer_source.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/recording_analytics_service.hpp"

namespace bramet {
namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;
using Status = BleMidiStatus;
using std::chrono::milliseconds;

// The platform side: records every call as "method argument" and answers
// from `answers` (by "method" or "method argument"; by default "isSupported"
// and "connect" say true, the rest nothing); `hold` keeps the reply
// of the named calls for the test to give later.
struct ScriptedPlatform {
    // Calls in order of arrival, held ones included, in the text form that the tests compare.
    std::vector<std::string> calls;
    std::map<std::string, MethodResponse> answers;
    std::set<std::string> hold;
    // One queue per call text, so repeated calls such as two attempts to connect the same pedal
    // are answered oldest first.
    std::map<std::string, std::deque<MethodReply>> held;
    // The handler captures this, so the struct must stay at one address for as long as the
    // channels may call it.
    std::shared_ptr<PlatformChannels> channels = std::make_shared<PlatformChannels>(
        [this](const std::string&, MethodCall call, MethodReply reply) {
            // The argument is appended as JSON, so a text argument keeps its quotes: connect with
            // A becomes connect "A".
            const std::string key = call.arguments.is_null() ? call.method : call.method + " " + call.arguments.dump();
            calls.push_back(key);
            // Holding is checked before the answers, so a held call stays open even when an answer
            // is set for it.
            if (hold.count(key) || hold.count(call.method)) {
                held[key].push_back(std::move(reply));
                return;
            }
            // The full text is looked up before the bare method, which lets one pedal answer
            // differently from the others.
            if (auto it = answers.find(key); it != answers.end()) return reply(it->second);
            if (auto it = answers.find(call.method); it != answers.end()) return reply(it->second);
            const bool yes = call.method == "isSupported" || call.method == "connect";
            reply(yes ? MethodResponse::success(true) : MethodResponse::success());
        });

    // Gives the oldest held reply for that exact call text; at() throws if no such call was ever
    // held. The reply leaves the queue before it runs, because running it may cause a new call
    // that is held under the same key.
    void answer(const std::string& key, MethodResponse response) {
        auto& queue = held.at(key);
        auto reply = std::move(queue.front());
        queue.pop_front();
        reply(std::move(response));
    }
    // Sends a call from the platform to the app. The response is written through out, which must
    // stay valid until the reply arrives; the tests read it right after this returns.
    void incoming(const std::string& method, nlohmann::json argument, MethodResponse* out = nullptr) {
        channels->deliverIncoming(kBleMidiChannel, {method, std::move(argument)}, [out](MethodResponse r) {
            if (out) *out = std::move(r);
        });
    }
};

// Counts reads of the pedal list, to show it is left alone without support.
class CountingStore final : public PreferencesStore {
public:
    // Only the pedal list key counts as a read, so other preferences read along the way do not
    // disturb the check.
    std::optional<std::string> getString(std::string_view k) override {
        if (k == kBleMidiPedalsPreference) ++reads;
        return inner.getString(k);
    }
    std::optional<bool> getBool(std::string_view k) override { return inner.getBool(k); }
    std::optional<std::int64_t> getInt(std::string_view k) override { return inner.getInt(k); }
    std::optional<double> getDouble(std::string_view k) override { return inner.getDouble(k); }
    std::optional<std::vector<std::string>> getStringList(std::string_view k) override { return inner.getStringList(k); }
    bool containsKey(std::string_view k) override { return inner.containsKey(k); }
    // The count rises after the inner store has the text. saved() waits for the count and then
    // reads, so counting first could let it see the old list.
    void setString(std::string_view k, std::string_view v) override {
        inner.setString(k, v);
        ++writes;
    }
    void setBool(std::string_view k, bool v) override { inner.setBool(k, v); }
    void setInt(std::string_view k, std::int64_t v) override { inner.setInt(k, v); }
    void setDouble(std::string_view k, double v) override { inner.setDouble(k, v); }
    void setStringList(std::string_view k, const std::vector<std::string>& v) override { inner.setStringList(k, v); }
    void remove(std::string_view k) override { inner.remove(k); }

    // Public so that the fixture can seed and read the list without changing the counters.
    test::MemoryPreferencesStore inner;
    // Atomic, so the main loop can poll the counts even while a store call runs on another thread.
    std::atomic<int> reads = 0;
    std::atomic<int> writes = 0;
};

// Runs the real notifier, channel wrapper and pedal store over the scripted platform, hand-moved
// timers and in-memory preferences. The order of the members matters: ble refers to platform and
// timers, and store to preferences, so these come first. The notifier comes after everything it
// uses and is therefore destroyed before it.
class BleMidiPedalsTest : public ::testing::Test {
protected:
    // Writes to the inner store directly, so seeding a list never counts as a write by the
    // notifier.
    void stored(const std::string& json) { preferences->inner.setString(kBleMidiPedalsPreference, json); }
    // Builds the holder and pumps the main loop until its first load is done. The new holder is
    // built before the assignment destroys an old one, so tests that start again reset the
    // notifier first to avoid two of them listening at once.
    void start() {
        notifier = std::make_unique<BleMidiPedalsNotifier>(ble, store, analytics, &lifecycle);
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return notifier->loaded().done(); }));
    }
    BleMidiPedals value() { return notifier->state().get(); }
    // "address:status" per pedal, in order.
    std::vector<std::string> shown() {
        // The enum text has its prefix cut off and the name appears only when there is one: pedal
        // A named FS-1 gives "A/FS-1:connected", without a name "A:connected".
        std::vector<std::string> out;
        for (const auto& e : value().pedals) {
            out.push_back(e.pedal.address + (e.pedal.name.empty() ? "" : "/" + e.pedal.name) + ":" +
                          toString(e.status).substr(std::string("BleMidiStatus.").size()));
        }
        return out;
    }
    // Pumps the main loop until the task is done and returns its result. It uses EXPECT because
    // ASSERT returns no value and so works only in void functions.
    template <typename T>
    T await(const Task<T>& task) {
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }));
        return task.result();
    }
    // The stored text once every write asked for so far has landed.
    std::string saved(int writes) {
        // The notifier's state changes before its write has landed, so the text is read only once
        // the given number of writes is reached. The number is a total since the counter was last
        // zeroed, not the number of new writes.
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return preferences->writes >= writes; }));
        return preferences->inner.getString(kBleMidiPedalsPreference).value_or("");
    }
    // The calls since markStart(), which remembers a position instead of clearing the list.
    std::vector<std::string> callsSinceStart() {
        return {platform.calls.begin() + static_cast<long>(startCalls), platform.calls.end()};
    }
    void markStart() { startCalls = platform.calls.size(); }

    ScriptedPlatform platform;
    test::FakeTimerSource timers;
    std::shared_ptr<CountingStore> preferences = std::make_shared<CountingStore>();
    std::shared_ptr<test::RecordingAnalyticsService> analytics = std::make_shared<test::RecordingAnalyticsService>();
    AppLifecycle lifecycle;
    BleMidi ble{*platform.channels, timers};
    BleMidiPedalStore store{preferences};
    std::unique_ptr<BleMidiPedalsNotifier> notifier;
    std::size_t startCalls = 0;
};

// A missing platform side, an error, false, nothing and a value that is no boolean all count as no
// support. Only the first two leave a debug line; the others are ordinary answers.
TEST_F(BleMidiPedalsTest, WithoutSupportNothingIsReadOrSent) {
    struct Case {
        const char* name;
        MethodResponse answer;
        const char* logged;  // the debug line, or empty
    };
    const Case cases[] = {
        {"no platform side", MethodResponse::notImplemented(),
         "Bluetooth MIDI: isSupported non riuscito: MissingPluginException(No implementation found for method "
         "isSupported on channel app.bramet/midi_ble)"},
        {"platform error", MethodResponse::error("unavailable", "no adapter"),
         "Bluetooth MIDI: isSupported non riuscito: PlatformException(unavailable, no adapter)"},
        {"answers false", MethodResponse::success(false), ""},
        {"answers nothing", MethodResponse::success(), ""},
        {"answers no boolean", MethodResponse::success("yes"), ""},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so calls left from the previous case would break the exact
        // comparison below.
        platform.calls.clear();
        platform.answers["isSupported"] = c.answer;
        stored(R"([{"address":"A","name":"FS-1"}])");
        // Capturing must begin before start(), since the line is logged while the notifier loads.
        test::LogCapture log;
        start();
        EXPECT_EQ(value(), BleMidiPedals{}) << c.name;
        // The question about support is the only call: no prune, observe or connect may follow it.
        EXPECT_EQ(platform.calls, std::vector<std::string>{"isSupported"}) << c.name;
        // A list is stored, so zero reads shows that the notifier stops before the store and not
        // that there was nothing to find.
        EXPECT_EQ(preferences->reads, 0) << c.name;
        auto lines = log.lines();
        // A first character of zero means the empty string, that is, a case that must log nothing.
        if (*c.logged) {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_EQ(lines[0], c.logged);
            EXPECT_EQ(log.records()[0].level, LogLevel::debug);
        } else {
            EXPECT_TRUE(lines.empty()) << c.name;
        }
        notifier.reset();
    }
}

// Loading asks for support, prunes and observes with the whole list, then connects each pedal in
// list order. Loading is done while the connections are still open, so a slow pedal does not hold
// it up.
TEST_F(BleMidiPedalsTest, LoadingWatchesAndConnectsTheRememberedPedals) {
    stored(R"([{"address":"A","name":"FS-1"},{"address":"B","name":"Stomp"}])");
    platform.hold = {"connect"};
    start();
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"isSupported", R"(prune ["A","B"])", R"(observe ["A","B"])",
                                                        R"(connect "A")", R"(connect "B")"}));
    EXPECT_TRUE(value().supported);
    EXPECT_EQ(shown(), (std::vector<std::string>{"A/FS-1:connecting", "B/Stomp:connecting"}));
    // Answered in the reverse of the order asked, to show that each answer reaches its own pedal
    // and not the first one waiting.
    platform.answer(R"(connect "B")", MethodResponse::success(false));
    platform.answer(R"(connect "A")", MethodResponse::success(true));
    EXPECT_EQ(shown(), (std::vector<std::string>{"A/FS-1:connected", "B/Stomp:disconnected"}));
}

// The platform still gets the empty list through prune, while observe is left out because there is
// no address to watch.
TEST_F(BleMidiPedalsTest, AnEmptyListIsStillPrunedButNotWatched) {
    start();
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"isSupported", "prune []"}));
    EXPECT_EQ(value(), (BleMidiPedals{true, {}}));
}

// The limit is 20000 ms on the hand-moved clock: at 19999 the pedal is still connecting, one more
// millisecond makes it disconnected.
TEST_F(BleMidiPedalsTest, AConnectionWithoutAnswerFailsAfterTwentySeconds) {
    stored(R"([{"address":"A"}])");
    platform.hold = {"connect"};
    start();
    timers.advance(milliseconds(19999));
    EXPECT_EQ(shown(), std::vector<std::string>{"A:connecting"});
    timers.advance(milliseconds(1));
    EXPECT_EQ(shown(), std::vector<std::string>{"A:disconnected"});
    // The answer that comes after the limit is dropped.
    platform.answer(R"(connect "A")", MethodResponse::success(true));
    EXPECT_EQ(shown(), std::vector<std::string>{"A:disconnected"});
    // A failed attempt is tried again on reconnect; a connected pedal is not.
    notifier->reconnect();
    EXPECT_EQ(shown(), std::vector<std::string>{"A:connecting"});
    // The first reply has already left the queue, so this answers the second attempt, which is
    // within its limit and therefore counts.
    platform.answer(R"(connect "A")", MethodResponse::success(true));
    markStart();
    notifier->reconnect();
    EXPECT_TRUE(callsSinceStart().empty());
}

// Walks add() through each outcome with pedal A already remembered and connected. A chosen pedal
// is remembered and saved even when it does not answer, so that it can be tried again later; the
// analytics event is sent only for a connection.
TEST_F(BleMidiPedalsTest, AddingAPedal) {
    struct Case {
        const char* name;
        MethodResponse chosen;
        MethodResponse connected;
        BleMidiAddResult result;
        std::vector<std::string> pedals;
        std::vector<std::string> calls;  // after "choose"
        bool saved;
        bool counted;
    };
    // C is new to the list. The other choice has the address of the remembered pedal A under a new
    // name, and the list must keep the old name, with no second entry, no new observe and no
    // write.
    const nlohmann::json fs1 = {{"address", "C"}, {"name", "FS-1"}};
    const nlohmann::json renamed = {{"address", "A"}, {"name", "New name"}};
    const Case cases[] = {
        {"cancelled", MethodResponse::success(), MethodResponse::success(true), BleMidiAddResult::cancelled,
         {"A/Old:connected"}, {}, false, false},
        {"answer without address", MethodResponse::success(nlohmann::json{{"name", "x"}}),
         MethodResponse::success(true), BleMidiAddResult::cancelled, {"A/Old:connected"}, {}, false, false},
        {"chooser unavailable", MethodResponse::notImplemented(), MethodResponse::success(true),
         BleMidiAddResult::cancelled, {"A/Old:connected"}, {}, false, false},
        {"connected", MethodResponse::success(fs1), MethodResponse::success(true), BleMidiAddResult::connected,
         {"A/Old:connected", "C/FS-1:connected"}, {R"(observe ["C"])", R"(connect "C")"}, true, true},
        {"unreachable", MethodResponse::success(fs1), MethodResponse::success(false), BleMidiAddResult::unreachable,
         {"A/Old:connected", "C/FS-1:disconnected"}, {R"(observe ["C"])", R"(connect "C")"}, true, false},
        {"connect fails", MethodResponse::success(fs1), MethodResponse::error("failed", "le-connection-abort"),
         BleMidiAddResult::unreachable, {"A/Old:connected", "C/FS-1:disconnected"},
         {R"(observe ["C"])", R"(connect "C")"}, true, false},
        {"already remembered", MethodResponse::success(renamed), MethodResponse::success(true),
         BleMidiAddResult::connected, {"A/Old:connected"}, {R"(connect "A")"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old holder goes first, so that the counters, events and answers cleared below cannot
        // be touched by it any more.
        notifier.reset();
        analytics->events.clear();
        preferences->writes = 0;
        // With no answers set, start() connects A through the default yes. The case's own answers
        // are set only afterwards, so they apply to add() alone.
        platform.answers.clear();
        stored(R"([{"address":"A","name":"Old"}])");
        start();
        platform.answers["choose"] = c.chosen;
        platform.answers["connect"] = c.connected;
        markStart();
        const BleMidiAddResult result = await(notifier->add("es"));
        // Compared as text so that a failure names the results instead of showing raw enum values.
        EXPECT_EQ(toString(result), toString(c.result));
        EXPECT_EQ(shown(), c.pedals);
        auto calls = callsSinceStart();
        // Needed before front() and begin() + 1, which have no meaning on an empty list.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), R"(choose {"language":"es"})");
        EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()), c.calls);
        if (c.saved) {
            // The new pedal goes to the end of the list, with the name the chooser gave.
            EXPECT_EQ(saved(1), R"([{"address":"A","name":"Old"},{"address":"C","name":"FS-1"}])");
        } else {
            EXPECT_EQ(preferences->writes, 0);
        }
        // Stops here on a wrong count, since events[0] is read next.
        ASSERT_EQ(analytics->events.size(), c.counted ? 1u : 0u);
        if (c.counted) {
            EXPECT_TRUE(analytics->events[0].daily);
            EXPECT_EQ(test::propertyTexts(analytics->events[0].properties), std::vector<std::string>{"kind=ble_midi"});
        }
    }
}

// forget() returns the place the pedal had, and restore() takes that place to undo it. The two
// mirror each other: unobserve and disconnect against observe and connect, with one write each.
TEST_F(BleMidiPedalsTest, ForgetThenRestorePutsThePedalBackInPlace) {
    stored(R"([{"address":"A"},{"address":"B","name":"Two"},{"address":"C"}])");
    start();
    markStart();
    // An address that is not remembered gives -1, and nothing is sent or written.
    EXPECT_EQ(await(notifier->forget({"Z", ""})), -1);
    EXPECT_TRUE(callsSinceStart().empty());
    EXPECT_EQ(preferences->writes, 0);

    // The pedal is found by address alone; the name passed here is not the stored one.
    const int place = await(notifier->forget({"B", "whatever name"}));
    EXPECT_EQ(place, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"A:connected", "C:connected"}));
    // The watch ends before the link is cut.
    EXPECT_EQ(callsSinceStart(), (std::vector<std::string>{R"(unobserve ["B"])", R"(disconnect "B")"}));
    EXPECT_EQ(saved(1), R"([{"address":"A","name":""},{"address":"C","name":""}])");

    markStart();
    await(notifier->restore({"B", "Two"}, place));
    EXPECT_EQ(shown(), (std::vector<std::string>{"A:connected", "B/Two:connected", "C:connected"}));
    EXPECT_EQ(callsSinceStart(), (std::vector<std::string>{R"(observe ["B"])", R"(connect "B")"}));
    // The second write since the fixture was made; forget() made the first.
    EXPECT_EQ(saved(2), R"([{"address":"A","name":""},{"address":"B","name":"Two"},{"address":"C","name":""}])");

    // Restoring a pedal that is remembered does nothing.
    markStart();
    // Address B is already in the list, so neither the new name nor the new place is taken over.
    await(notifier->restore({"B", "Other"}, 0));
    EXPECT_TRUE(callsSinceStart().empty());
    EXPECT_EQ(shown().size(), 3u);
}

// The list holds two pedals, so 7 becomes 2, the end, and -3 becomes 0, the front; 1 lies inside
// and stays.
TEST_F(BleMidiPedalsTest, RestorePlacesAreClampedToTheList) {
    struct Case {
        int index;
        std::vector<std::string> pedals;
    };
    const Case cases[] = {
        {7, {"A:connected", "B:connected", "N:connected"}},
        {-3, {"N:connected", "A:connected", "B:connected"}},
        {1, {"A:connected", "N:connected", "B:connected"}},
    };
    // Counts over all cases, because the write counter is not zeroed between them and each restore
    // adds one write.
    int writes = 0;
    for (const auto& c : cases) {
        notifier.reset();
        stored(R"([{"address":"A"},{"address":"B"}])");
        start();
        await(notifier->restore({"N", ""}, c.index));
        EXPECT_EQ(shown(), c.pedals) << c.index;
        saved(++writes);  // landed before the next case stores its list
    }
}

// Calls from the platform move a pedal by its address: a lost link makes it disconnected, and an
// appearance starts a new attempt only for a remembered pedal that is not connected.
TEST_F(BleMidiPedalsTest, LostLinksAndReturnsFromThePlatform) {
    stored(R"([{"address":"A"},{"address":"B"}])");
    platform.hold = {"connect"};
    start();
    // A lost link while connecting; the attempt's answer, when it comes, counts.
    platform.incoming("onDisconnected", "A");
    EXPECT_EQ(shown(), (std::vector<std::string>{"A:disconnected", "B:connecting"}));
    // The lost link did not cancel the open attempt, so a yes still turns the pedal from
    // disconnected to connected.
    platform.answer(R"(connect "A")", MethodResponse::success(true));
    platform.answer(R"(connect "B")", MethodResponse::success(true));
    EXPECT_EQ(shown(), (std::vector<std::string>{"A:connected", "B:connected"}));

    platform.incoming("onDisconnected", "B");
    EXPECT_EQ(shown(), (std::vector<std::string>{"A:connected", "B:disconnected"}));
    markStart();
    platform.incoming("onAppeared", "A");  // connected: not tried again
    platform.incoming("onAppeared", "Z");  // not remembered
    EXPECT_TRUE(callsSinceStart().empty());
    // B lost its link above, so its return is answered with a connect call and it shows as
    // connecting while the reply is held.
    platform.incoming("onAppeared", "B");
    EXPECT_EQ(callsSinceStart(), std::vector<std::string>{R"(connect "B")"});
    EXPECT_EQ(shown(), (std::vector<std::string>{"A:connected", "B:connecting"}));

    // Malformed calls add nothing; other methods are ignored.
    MethodResponse response;
    // A number in place of the address gets an error response, and no status changes.
    platform.incoming("onDisconnected", 42, &response);
    EXPECT_FALSE(response.isSuccess());
    // A method the notifier does not know is still answered with success.
    platform.incoming("onSomethingElse", "A", &response);
    EXPECT_TRUE(response.isSuccess());
    EXPECT_EQ(shown(), (std::vector<std::string>{"A:connected", "B:connecting"}));
}

// Iconifying the window ends the watch on all pedals but leaves the connections alone. Coming back
// watches them all again and connects only B, the one whose first attempt failed.
TEST_F(BleMidiPedalsTest, TheWindowGoingAndComingBack) {
    stored(R"([{"address":"A"},{"address":"B"}])");
    // Only B gets this answer; A falls through to the default yes.
    platform.answers[R"(connect "B")"] = MethodResponse::success(false);
    start();
    markStart();
    lifecycle.iconifiedChanged(true);
    EXPECT_EQ(callsSinceStart(), std::vector<std::string>{R"(unobserve ["A","B"])"});
    markStart();
    lifecycle.iconifiedChanged(false);
    EXPECT_EQ(callsSinceStart(), (std::vector<std::string>{R"(observe ["A","B"])", R"(connect "B")"}));
}

// Covers both waits that can outlive the holder: the question about support during loading, and
// the chooser together with a connection.
TEST_F(BleMidiPedalsTest, LateAnswersAfterTheHolderIsGoneChangeNothing) {
    stored(R"([{"address":"A"}])");
    platform.hold = {"isSupported"};
    // Built directly and not through start(), which would wait for a load that cannot finish while
    // the support question is held.
    notifier = std::make_unique<BleMidiPedalsNotifier>(ble, store, analytics, &lifecycle);
    notifier.reset();
    platform.answer("isSupported", MethodResponse::success(true));
    // The yes arrives after the holder is gone, so loading does not go on to the stored list.
    EXPECT_EQ(preferences->reads, 0);
    EXPECT_EQ(platform.calls, std::vector<std::string>{"isSupported"});

    // Replaces the earlier set, so isSupported is answered at once again and start() can finish.
    platform.hold = {"connect", "choose"};
    start();
    auto adding = notifier->add("en");
    notifier.reset();
    platform.answer("choose {\"language\":\"en\"}", MethodResponse::success(nlohmann::json{{"address", "C"}}));
    // The chooser did return a pedal, but nobody is left to remember it. The task must still
    // finish, or its caller would wait for ever, and it reports a cancelled choice.
    EXPECT_EQ(await(adding), BleMidiAddResult::cancelled);
    platform.answer(R"(connect "A")", MethodResponse::success(true));  // no crash, nothing to change
}

}  // namespace
}  // namespace bramet
