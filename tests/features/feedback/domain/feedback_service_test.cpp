#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "core/text/text.hpp"
#include "features/feedback/domain/feedback_service.hpp"

namespace bramet {
namespace {

using namespace std::chrono;

// Given in UTC but handed to the service through toLocal, so the expected "14:07:09.120Z" holds in
// any time zone only if the report converts it back.
const DateTime kMade = DateTime::utc(sys_days{year{2026} / 3 / 5} + hours(14) + minutes(7) + seconds(9) +
                                     milliseconds(120));

FeedbackEnvironment environment() {
    return {.appVersion = "0.1.0",
            .buildNumber = "7",
            .platform = "linux",
            .osVersion = "Debian GNU/Linux 12 (bookworm)",
            .deviceModel = "linux desktop",
            .locale = "it"};
}

// Records the report before it decides on the outcome, so a failed send is still seen in sent. A
// null failWith means success.
class RecordingBackend : public FeedbackBackend {
public:
    Task<void> send(const FeedbackReport& report) override {
        sent.push_back(report);
        if (failWith) {
            Completer<void> failed;
            failed.fail(failWith);
            return failed.task();
        }
        return readyTask();
    }
    std::vector<FeedbackReport> sent;
    std::exception_ptr failWith;
};

struct ServiceFixture {
    // Declared before service, whose initializer uses it. The shared pointer lets the test look
    // into the same backend that the service sends to.
    std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
    FeedbackService service{backend, [] { return std::string("3f2a9c1e-0b7d-4e55-9a61-2c8d0f4b7e19"); },
                            [] { return kMade.toLocal(); }};
    Task<FeedbackReport> submit(std::string message, std::string email = "") {
        return service.submit(std::move(message), FeedbackKind::idea, environment(), std::move(email));
    }
};

TEST(FeedbackReportTest, DocumentMatchesTheGoldenTextByteForByte) {
    ServiceFixture f;
    auto report = f.submit("  Chords overlap in two columns \n", " me@example.org ").result();
    // The keys are not in alphabetical order, so toMap has to return a JSON type that keeps
    // insertion order; nlohmann's default object would sort them. The text also pins the trimming
    // of message and address, and the report code is the id up to its first dash.
    EXPECT_EQ(report.toMap().dump(),
              R"j({"id":"3f2a9c1e-0b7d-4e55-9a61-2c8d0f4b7e19","kind":"idea","message":"Chords overlap in two columns",)j"
              R"j("appVersion":"0.1.0","buildNumber":"7","platform":"linux","osVersion":"Debian GNU/Linux 12 (bookworm)",)j"
              R"j("deviceModel":"linux desktop","locale":"it","createdAt":"2026-03-05T14:07:09.120Z",)j"
              R"j("contactEmail":"me@example.org"})j");
    EXPECT_EQ(report.reportCode(), "3f2a9c1e");
}

TEST(FeedbackReportTest, CreatedAtIsUtcWithItsFraction) {
    struct Case {
        const char* name;
        DateTime time;
        const char* text;
    };
    // Three digits are written when the time is a whole number of milliseconds, six otherwise:
    // 1'000'007 microseconds are one second and 7 microseconds, hence "01.000007".
    const Case cases[] = {
        {"whole second keeps three digits", DateTime::utc(sys_days{year{2026} / 1 / 2} + hours(3)), "2026-01-02T03:00:00.000Z"},
        {"microseconds shown when set", DateTime::utc(sys_days{year{2026} / 1 / 2} + microseconds(1'000'007)),
         "2026-01-02T00:00:01.000007Z"},
        {"local time converted to UTC", kMade.toLocal(), "2026-03-05T14:07:09.120Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(utcIsoText(c.time), c.text) << c.name;
}

TEST(FeedbackServiceTest, MessageAndAddressRules) {
    const std::string pair = "\xF0\x9F\x8E\xB8";  // one guitar: two UTF-16 units
    struct Case {
        const char* name;
        std::string message;
        std::string email;
        std::string sentMessage;
        std::optional<std::string> sentEmail;
    };
    // The limit is 4000 UTF-16 units, counted after trimming: cutting first would leave 3 blanks
    // and 3997 letters in the fourth case. In the last case 3999 letters and a pair make 4001
    // units, and a cut at 4000 would split the pair, so 3999 remain.
    const Case cases[] = {
        {"address of only blanks sends no key", "Crash on open", "   ", "Crash on open", std::nullopt},
        {"address trimmed, not checked", "Crash", "  not an address ", "Crash", "not an address"},
        {"4001 units keep the first 4000", std::string(4001, 'a'), "", std::string(4000, 'a'), std::nullopt},
        {"blanks around never count", "   " + std::string(4000, 'b') + "   ", "", std::string(4000, 'b'), std::nullopt},
        {"a pair across the limit is left out whole", std::string(3999, 'c') + pair, "", std::string(3999, 'c'),
         std::nullopt},
    };
    for (const auto& c : cases) {
        ServiceFixture f;
        auto report = f.submit(c.message, c.email).result();
        ASSERT_EQ(f.backend->sent.size(), 1u) << c.name;
        EXPECT_EQ(f.backend->sent[0].message, c.sentMessage) << c.name;
        EXPECT_EQ(f.backend->sent[0].contactEmail, c.sentEmail) << c.name;
        // A blank address must leave the key out of the document altogether, not send it empty or
        // null.
        EXPECT_EQ(report.toMap().contains("contactEmail"), c.sentEmail.has_value()) << c.name;
    }
}

TEST(FeedbackServiceTest, BlankMessageFailsBeforeAnythingIsSent) {
    for (const std::string blank : {"", "   ", "\n\t "}) {
        ServiceFixture f;
        // The refusal comes back in the task, not as an exception from submit itself, so a caller
        // has one place to look for errors.
        auto task = f.submit(blank);
        ASSERT_TRUE(task.failed());
        try {
            task.result();
        } catch (const FeedbackArgumentError& e) {
            EXPECT_EQ(e.name(), "message");
            EXPECT_NE(std::string(e.what()).find("non puo essere vuoto"), std::string::npos);
        }
        EXPECT_TRUE(f.backend->sent.empty());
    }
}

TEST(FeedbackServiceTest, FailedSendPassesTheBackendError) {
    ServiceFixture f;
    // The error is wrapped as a backend would deliver it, and submit must pass it on with its type
    // intact.
    f.backend->failWith = std::make_exception_ptr(
        FeedbackSendException(std::make_exception_ptr(FeedbackServiceError("unavailable", "down"))));
    auto task = f.submit("hello");
    ASSERT_TRUE(task.failed());
    EXPECT_THROW(task.result(), FeedbackSendException);
}

// Steps that record their calls and fail as scripted.
struct ScriptedSession {
    std::vector<std::exception_ptr> sendErrors;  // one per attempt; none = success
    int ensures = 0, renewals = 0, sends = 0;

    FeedbackStep ensure() {
        return [this] {
            ++ensures;
            return readyTask();
        };
    }
    FeedbackStep renew() {
        return [this] {
            ++renewals;
            return readyTask();
        };
    }
    FeedbackStep send() {
        return [this] {
            // The old value of sends is the attempt's index: the first call reads entry 0. An
            // attempt past the end of the list, or one with a null entry, succeeds.
            const auto attempt = static_cast<std::size_t>(sends++);
            if (attempt < sendErrors.size() && sendErrors[attempt]) {
                Completer<void> failed;
                failed.fail(sendErrors[attempt]);
                return failed.task();
            }
            return readyTask();
        };
    }
};

std::exception_ptr refused(const std::string& code) {
    return std::make_exception_ptr(FeedbackServiceError(code, "refused"));
}

TEST(FeedbackSessionTest, StaleSessionIsRenewedOnceAndTheWriteRetriedOnce) {
    struct Case {
        std::string code;
        bool stale;
    };
    const Case cases[] = {
        {"permission-denied", true}, {"unauthenticated", true}, {"user-token-expired", true},
        {"user-not-found", true},    {"user-disabled", true},   {"invalid-user-token", true},
        {"unavailable", false},      {"not-found", false},      {"PERMISSION-DENIED", false},
    };
    for (const auto& c : cases) {
        // One error is scripted, so a retry succeeds. A stale code gives 2 sends, 1 renewal and a
        // finished task; another code gives 1 send, no renewal and a failure. ensure runs once
        // either way. The code in capitals shows that case counts.
        ScriptedSession session{.sendErrors = {refused(c.code)}};
        auto task = sendRenewingAnonymousSession(session.ensure(), session.renew(), session.send());
        EXPECT_EQ(isStaleSessionError(refused(c.code)), c.stale) << c.code;
        EXPECT_EQ(session.ensures, 1) << c.code;
        EXPECT_EQ(session.renewals, c.stale ? 1 : 0) << c.code;
        EXPECT_EQ(session.sends, c.stale ? 2 : 1) << c.code;
        EXPECT_EQ(task.failed(), !c.stale) << c.code;
    }
}

TEST(FeedbackSessionTest, SecondRefusalReachesTheCallerWithoutAThirdTry) {
    // Two errors for two attempts: a third would find the list used up and succeed, so the failed
    // task itself rules it out.
    ScriptedSession session{.sendErrors = {refused("permission-denied"), refused("permission-denied")}};
    auto task = sendRenewingAnonymousSession(session.ensure(), session.renew(), session.send());
    EXPECT_TRUE(task.failed());
    EXPECT_EQ(session.renewals, 1);
    EXPECT_EQ(session.sends, 2);
}

TEST(FeedbackSessionTest, ErrorsThatAreNoCollectorCodeAreNeverStale) {
    // The type decides, not the wording: a runtime_error whose text equals a stale code is not
    // stale, and a null pointer is accepted and gives false.
    EXPECT_FALSE(isStaleSessionError(std::make_exception_ptr(std::runtime_error("permission-denied"))));
    EXPECT_FALSE(isStaleSessionError(nullptr));
    EXPECT_EQ(std::string(FeedbackSendException(refused("unauthenticated")).what()),
              "FeedbackSendException: [unauthenticated] refused");
}

}  // namespace
}  // namespace bramet
