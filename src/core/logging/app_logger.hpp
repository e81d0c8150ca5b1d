#pragma once

// The app's log. Any thread. A line is "[tag] message" (just the message
// without a tag), written to stderr with its level; a sink can be installed
// for tests and for the crash reporter.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bramet {

enum class LogLevel { debug, info, warning, error };

std::string_view logLevelName(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string line;                      // "[tag] message"
    std::optional<std::string> stackTrace;
};

class AppLogger {
public:
    using Sink = std::function<void(const LogRecord&)>;

    static void debug(std::string_view message, std::optional<std::string_view> tag = std::nullopt);
    static void info(std::string_view message, std::optional<std::string_view> tag = std::nullopt);
    static void warning(std::string_view message, std::optional<std::string_view> tag = std::nullopt);
    static void error(std::string_view message, std::optional<std::string_view> tag = std::nullopt,
                      std::optional<std::string_view> stackTrace = std::nullopt);

    // The text of one line: "[tag] message", or the message alone.
    static std::string formatLine(std::string_view message, std::optional<std::string_view> tag);

    // Replaces the sink (nullptr restores stderr); returns the previous one.
    static Sink setSink(Sink sink);
    // Lowest level written; debug lines are dropped unless enabled.
    static void setMinimumLevel(LogLevel level);

private:
    static void write(LogLevel level, std::string_view message, std::optional<std::string_view> tag,
                      std::optional<std::string_view> stackTrace);
};

}  // namespace bramet
