#include "ready_notice.hpp"

#include <gtest/gtest.h>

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
