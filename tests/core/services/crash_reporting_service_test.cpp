/*
 * Drives the crash reporting service against a backend in memory that logs each request and can be
 * told to fail. Errors reach the service by four routes: a direct toolkit error, a handled error,
 * an exception in a main loop callback and a task dropped unread. The tests then compare what the
 * backend received with what was printed to the log. The backend's collection flag decides which
 * of the two is expected, and the last test follows that flag through the switch and its notifier.
 */
#include "core/services/crash_reporting_service.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The hosted service in memory: what it was asked, in order.
class FakeBackend final : public FirebaseCrashReportingBackend {
public:
    struct Report {
        std::string text;
        std::string stack;
        bool fatal;
    };
    // The report is stored before the throw, so a failed attempt still shows up in reports.
    Task<> recordError(const std::runtime_error& report, std::string stackTrace, bool fatal) override {
        reports.push_back({report.what(), std::move(stackTrace), fatal});
        if (failRecording) throw std::runtime_error("recording failed");
        co_return;
    }
    Task<> setCollectionEnabled(bool enabled) override {
        calls.push_back(enabled ? "collect on" : "collect off");
        // Throwing before the assignment leaves collection as it was, which is what lets a test
        // see the old value after a refused switch.
        if (failSwitch) throw std::runtime_error("switch refused");
        collection = enabled;
        co_return;
    }
    Task<> deleteUnsentReports() override {
        calls.push_back("delete unsent");
        co_return;
    }
    bool isCollectionEnabled() override { return collection; }

    std::vector<Report> reports;
    std::vector<std::string> calls;
    bool collection = false;
    bool failSwitch = false;
    bool failRecording = false;
};

// The factory coroutine finishes without suspending, so the service is expected to be ready at
// once and no main loop has to run. The caller keeps its own pointer to the backend to inspect it
// and set its failure flags.
std::shared_ptr<CrashReportingService> serviceWith(std::shared_ptr<FakeBackend> backend) {
    auto task = CrashReportingService::initializeFirebase(
        [backend]() -> Task<std::shared_ptr<FirebaseCrashReportingBackend>> { co_return backend; });
    EXPECT_TRUE(task.done());
    return task.result();
}

// The co_return is never reached, but it makes this function a coroutine, so the exception ends up
// in the returned Task instead of being thrown at the caller.
Task<int> failingTask() {
    throw std::out_of_range("index 7 of /home/anna/Songs/private.cho");
    co_return 0;
}

TEST(CrashReporting, WithoutAHostedServiceEverythingIsANoOpAndTheSwitchStaysOff) {
    test::LogCapture log;
    auto task = CrashReportingService::initializeFirebase();
    ASSERT_TRUE(task.done());
    auto service = task.result();
    EXPECT_THAT(log.linesTagged("CrashReporting"), ElementsAre("crash_reporting_unavailable"));
    EXPECT_FALSE(service->available());
    EXPECT_FALSE(service->isEnabled());
    service->installGlobalHandlers();
    service->recordHandledError("CloudBackup.upload", "network", "#0 main");
    auto switching = service->setEnabled(true);
    EXPECT_TRUE(switching.done());
    EXPECT_FALSE(switching.failed());
    EXPECT_FALSE(service->isEnabled());
    CrashReportingEnabledNotifier notifier(service);
    notifier.setEnabled(true);
    // The notifier was asked for true but reports false, without an error: its state follows what
    // the service really does, not what was requested.
    EXPECT_EQ(notifier.state().get(), AsyncValue<bool>::data(false));
}

TEST(CrashReporting, ReportsCarryTypeNamesAndCodesNeverMessageTexts) {
    auto backend = std::make_shared<FakeBackend>();
    backend->collection = true;
    auto service = serviceWith(backend);
    ASSERT_TRUE(service->isEnabled());
    // The message holds a file path on purpose. The expected text is built from the exception's
    // type alone, so nothing of the path may reach the report.
    service->onToolkitError(std::make_exception_ptr(std::runtime_error("cannot open /home/anna/Songs/x.cho")));
    service->recordHandledError("DriveAuthorization.signIn", "unexpected:HttpError", "#0 signIn\n#1 main\n");
    ASSERT_EQ(backend->reports.size(), 2u);
    EXPECT_EQ(backend->reports[0].text, "Unhandled std::runtime_error");
    EXPECT_TRUE(backend->reports[0].fatal);
    EXPECT_FALSE(backend->reports[0].stack.empty());
    // A handled error is reported as its source followed by the code in brackets, with the stack
    // passed on unchanged and fatal left false.
    EXPECT_EQ(backend->reports[1].text, "DriveAuthorization.signIn [unexpected:HttpError]");
    EXPECT_EQ(backend->reports[1].stack, "#0 signIn\n#1 main\n");
    EXPECT_FALSE(backend->reports[1].fatal);

    backend->failRecording = true;  // a failing report never reaches the feature
    EXPECT_NO_THROW(service->recordHandledError("CloudBackup.upload", "quota", ""));
}

TEST(CrashReporting, ToolkitErrorsArePrintedAlwaysAndRecordedOnlyWhenOn) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        auto backend = std::make_shared<FakeBackend>();
        backend->collection = on;
        auto service = serviceWith(backend);
        service->installGlobalHandlers();
        test::LogCapture log;
        bool ran = false;
        Glib::signal_idle().connect([&ran]() -> bool {
            // Set before the throw, as the pump below waits for this flag.
            ran = true;
            throw std::invalid_argument("bad value in /tmp/secret");
        });
        test::pumpMainContextUntil(nullptr, [&] { return ran; });
        EXPECT_TRUE(log.any("[System] Uncaught exception in a main loop callback"));
        ASSERT_EQ(backend->reports.size(), on ? 1u : 0u);
        if (on) EXPECT_EQ(backend->reports[0].text, "Unhandled std::invalid_argument");
    }
}

TEST(CrashReporting, ATaskNobodyAwaitedIsRecordedWhenOnAndPrintedWhenOff) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        auto backend = std::make_shared<FakeBackend>();
        backend->collection = on;
        auto service = serviceWith(backend);
        service->installGlobalHandlers();
        test::LogCapture log;
        (void)failingTask();  // dropped: nobody reads its error
        auto awaited = failingTask();
        EXPECT_TRUE(awaited.failed());  // read: not reported
        bool printed = log.any("[System] Uncaught exception in a task nobody awaited");
        // Exactly one of the two happens: with collection on the error is recorded and not
        // printed, with it off it is printed and not recorded.
        EXPECT_EQ(printed, !on);
        ASSERT_EQ(backend->reports.size(), on ? 1u : 0u);
        if (on) {
            EXPECT_EQ(backend->reports[0].text, "Unhandled std::out_of_range");
            EXPECT_THAT(backend->reports[0].text, Not(HasSubstr("/home")));
        }
        // Releases this reference while log is still capturing. Left to the end of the scope, log
        // would be destroyed first, being declared later.
        service.reset();
    }
}

TEST(CrashReporting, SwitchingDeletesUnsentReportsOnTheSafeSideAndRollsBackOnFailure) {
    auto backend = std::make_shared<FakeBackend>();
    auto service = serviceWith(backend);
    ASSERT_FALSE(service->isEnabled());
    service->setEnabled(true);
    // Deleting comes first when switching on, so reports left from the time collection was off are
    // gone before anything can be sent. Switching off reverses the order: collection stops first,
    // so no new report can arrive after the deletion.
    EXPECT_THAT(backend->calls, ElementsAre("delete unsent", "collect on"));
    EXPECT_TRUE(service->isEnabled());
    backend->calls.clear();
    service->setEnabled(false);
    EXPECT_THAT(backend->calls, ElementsAre("collect off", "delete unsent"));
    EXPECT_FALSE(service->isEnabled());

    backend->failSwitch = true;
    auto failed = service->setEnabled(true);
    // The refusal is kept in the task and is thrown only when result() is read; the service still
    // reports the switch as off.
    ASSERT_TRUE(failed.failed());
    EXPECT_THROW(failed.result(), std::runtime_error);
    EXPECT_FALSE(service->isEnabled());

    CrashReportingEnabledNotifier notifier(service);
    notifier.setEnabled(true);
    const auto& value = notifier.state().get();
    // After a failure the state holds both the error and the last good value, false, so a reader
    // can show the switch in its true position next to the message.
    EXPECT_TRUE(value.hasError());
    EXPECT_EQ(value.errorMessage(), "switch refused");
    EXPECT_EQ(value.value(), false);
    backend->failSwitch = false;
    notifier.setEnabled(true);
    EXPECT_EQ(notifier.state().get(), AsyncValue<bool>::data(true));
}

}  // namespace
}  // namespace bramet
