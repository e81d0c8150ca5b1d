/*
 * Collects records through a sink and checks that a tag is put in brackets before the message,
 * that an untagged message stays bare, and that level and stack trace travel in fields of their
 * own.
 */
#include "core/logging/app_logger.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace bramet;

TEST(AppLogger, LinesCarryTheTagInBrackets) {
    std::vector<LogRecord> seen;
    auto previous = AppLogger::setSink([&](const LogRecord& r) { seen.push_back(r); });
    AppLogger::info("Database initialized successfully", "Database");
    AppLogger::warning("no tag");
    AppLogger::error("Failed to initialize the database", "System", "#0 main");
    AppLogger::setSink(previous);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].line, "[Database] Database initialized successfully");
    EXPECT_EQ(seen[0].level, LogLevel::info);
    EXPECT_EQ(seen[1].line, "no tag");
    EXPECT_EQ(seen[1].level, LogLevel::warning);
    EXPECT_EQ(seen[2].stackTrace, "#0 main");
}
