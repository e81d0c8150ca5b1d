/*
 * Checks both ways a log call can leave the logger: as text on standard output when no sink is
 * set, and as a LogRecord handed to a sink. The sink belongs to the whole process, so each test
 * that sets one keeps the previous sink and puts it back. Those sinks mostly capture local vectors
 * by reference and must not outlive the test.
 */
#include "core/logging/app_logger.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace bramet;

namespace {

// What the logger prints on standard output for one call.
template <typename F>
std::string printed(F&& call) {
    // GoogleTest allows one stdout capture at a time, so calls to this helper cannot be nested.
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(AppLoggerConsole, PrintsWarningsAndErrorsOnlyWithTheTagInBrackets) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string expected;
    };
    // The whole output is compared, line ends included. A stack trace follows the message on lines
    // of its own, an error object becomes an indented "error:" line, and an empty expected string
    // means nothing may be printed.
    const Case cases[] = {
        {"info is filtered", [] { AppLogger::info("Database initialized", "Database"); }, ""},
        {"debug is filtered", [] { AppLogger::debug("details", "Database"); }, ""},
        {"warning with tag", [] { AppLogger::warning("Database initialized", "Database"); },
         "WARNING: [Database] Database initialized\n"},
        {"warning without tag", [] { AppLogger::warning("plain"); }, "WARNING: plain\n"},
        {"empty tag is no tag", [] { AppLogger::warning("m", ""); }, "WARNING: m\n"},
        {"error with stack", [] { AppLogger::error("Failed to initialize", "System", "#0 main\n#1 start"); },
         "ERROR: [System] Failed to initialize\n#0 main\n#1 start\n"},
        {"error with its error object",
         [] { AppLogger::error("Upload failed", std::runtime_error("timeout"), "Sync"); },
         "ERROR: [Sync] Upload failed\n  error: timeout\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(c.call), c.expected) << c.name;
}

TEST(AppLoggerConsole, ASinkSeesEveryLevelAndTheErrorObject) {
    std::vector<LogRecord> seen;
    auto previous = AppLogger::setSink([&](const LogRecord& r) { seen.push_back(r); });
    std::string out = printed([] {
        AppLogger::debug("d", "T");
        AppLogger::error("failed", std::logic_error("bad state"), "T", "#0");
    });
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // keep a sink that points at a dead vector.
    AppLogger::setSink(previous);
    EXPECT_EQ(out, "") << "a sink replaces the console";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].level, LogLevel::debug);
    EXPECT_EQ(seen[1].line, "[T] failed");
    EXPECT_EQ(seen[1].error, "bad state");
    EXPECT_EQ(seen[1].stackTrace, "#0");
}

// A sink that logs (a crash reporter noting its own trouble) runs outside
// the logger's lock: its own line reaches the sink instead of deadlocking.
TEST(AppLoggerConsole, ASinkThatLogsDoesNotDeadlock) {
    std::vector<std::string> seen;
    auto previous = AppLogger::setSink([&](const LogRecord& r) {
        seen.push_back(r.line);
        // Only "outer" logs again, so the nesting ends after one step. The line is stored before
        // the nested call, which gives the order outer, inner.
        if (r.line == "outer") AppLogger::warning("inner");
    });
    AppLogger::warning("outer");
    AppLogger::setSink(previous);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
}

TEST(AppLoggerConsole, ACapturedErrorIsTheRecordsError) {
    std::vector<LogRecord> seen;
    auto previous = AppLogger::setSink([&](const LogRecord& r) { seen.push_back(r); });
    AppLogger::error("read failed", std::make_exception_ptr(std::runtime_error("disk gone")), "T");
    AppLogger::setSink(previous);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].line, "[T] read failed");
    EXPECT_EQ(seen[0].error, "disk gone");
    // Without a stack argument the field is nullopt, not an empty string.
    EXPECT_EQ(seen[0].stackTrace, std::nullopt);
}

TEST(AppLoggerConsole, AThrowingSinkDoesNotReachTheCaller) {
    auto previous = AppLogger::setSink([](const LogRecord&) { throw std::runtime_error("sink broke"); });
    // The sink throws on every record, so a quiet return shows that the logger swallowed the
    // exception.
    EXPECT_NO_THROW(AppLogger::error("x", "T"));
    AppLogger::setSink(previous);
}
