#pragma once

// The app's log. Any thread. A line is "[tag] message" (just the message
// without a tag). The sink is called outside the logger's lock, so a sink may
// log itself (or swap the sink) without deadlocking. By default only warnings and errors are written, to standard
// output, with their level and, for errors, the error and the stack trace on
// lines of their own. A sink (tests, the crash reporter) receives every record,
// whatever its level.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bramet {

enum class LogLevel { debug, info, warning, error };

// A log line's tag: a short word naming where the line comes from ("Editor").
// Built only at compile time from a constant text, and a text with a space is
// refused there, so a call with message and tag swapped
// (`warning("Editor", "could not save")`) does not compile. Empty: no tag.
class LogTag {
public:
    constexpr LogTag() = default;
    constexpr LogTag(std::nullopt_t) {}
    consteval LogTag(const char* text) : _text(check(text)) {}
    consteval LogTag(std::string_view text) : _text(check(text)) {}

    constexpr bool empty() const { return _text.empty(); }
    constexpr std::string_view text() const { return _text; }

private:
    static consteval std::string_view check(std::string_view text) {
        for (char c : text) {
            // Not a constant expression: a tag with a blank fails the build.
            if (c == ' ' || c == '\t' || c == '\n') refuseTagWithBlank();
        }
        return text;
    }
    static void refuseTagWithBlank() {}  // deliberately not constexpr

    std::string_view _text;
};

std::string_view logLevelName(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string line;                      // "[tag] message"
    std::optional<std::string> stackTrace;
    std::optional<std::string> error;      // the error object's text
};

class AppLogger {
public:
    using Sink = std::function<void(const LogRecord&)>;

    static void debug(std::string_view message, LogTag tag = {});
    static void info(std::string_view message, LogTag tag = {});
    static void warning(std::string_view message, LogTag tag = {});
    static void error(std::string_view message, LogTag tag = {},
                      std::optional<std::string_view> stackTrace = std::nullopt);
    // With the error that caused it.
    static void error(std::string_view message, const std::exception& error,
                      LogTag tag = {},
                      std::optional<std::string_view> stackTrace = std::nullopt);
    // With a captured error: its text goes where the error object's does.
    static void error(std::string_view message, const std::exception_ptr& error,
                      LogTag tag = {},
                      std::optional<std::string_view> stackTrace = std::nullopt);

    // The console text of a record: the level, the line, then the error and the
    // stack trace each on lines of their own.
    static std::string formatConsole(const LogRecord& record);

    // The text of one line: "[tag] message", or the message alone.
    static std::string formatLine(std::string_view message, std::optional<std::string_view> tag);

    // Replaces the sink (nullptr restores stderr); returns the previous one.
    static Sink setSink(Sink sink);
    // Lowest level written to the console; warning unless changed.
    static void setMinimumLevel(LogLevel level);

private:
    static void write(LogLevel level, std::string_view message, LogTag tag,
                      std::optional<std::string_view> stackTrace,
                      std::optional<std::string_view> errorText = std::nullopt);
};

}  // namespace bramet
