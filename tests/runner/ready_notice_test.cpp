#include "ready_notice.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace bramet::runner;

TEST(ReadyNotice, OnlyPlainNumbersAboveTheStandardStreams) {
    struct Case {
        const char* text;
        std::optional<int> fd;
    };
    const Case cases[] = {
        {"7", 7}, {"123", 123}, {"2", std::nullopt}, {"0", std::nullopt}, {"-5", std::nullopt},
        {"", std::nullopt}, {"7x", std::nullopt}, {" 7", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseReadyFd(c.text), c.fd) << '"' << c.text << '"';
}

// What a reader of the descriptor sees for each order of the two reports:
// the frame line always first, each line once, and the end of the stream
// only after the rows line.
TEST(ReadyNotice, WritesTheFrameThenTheRowsOnceEachAndThenCloses) {
    enum Report { frame, rows };
    struct Case {
        const char* name;
        std::vector<Report> reports;
        std::string expected;
        bool closed;
    };
    const std::string both = std::string(kFirstFrameLine) + std::string(kFirstRowsLine);
    const Case cases[] = {
        {"frame only", {frame}, std::string(kFirstFrameLine), false},
        {"frame then rows", {frame, rows}, both, true},
        {"rows before the frame", {rows, frame}, both, true},
        {"repeated reports", {frame, frame, rows, frame, rows}, both, true},
        {"rows only", {rows}, "", false},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        useReadyFd(fds[1]);
        for (Report r : c.reports) r == frame ? notifyFirstFrame() : notifyFirstRows();
        std::string received;
        char buffer[64];
        ssize_t got;
        while ((got = read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(got));
        EXPECT_EQ(received, c.expected) << c.name;
        // Closed: read says end of stream; open: it says there is nothing yet.
        EXPECT_EQ(got == 0, c.closed) << c.name;
        if (!c.closed) close(fds[1]);
        close(fds[0]);
    }
    useReadyFd(-1);
}
