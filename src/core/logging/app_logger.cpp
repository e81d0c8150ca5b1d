/*
 * Turns each log call into a LogRecord and hands it to one destination: the installed sink, or
 * standard output when there is none. The public debug, info, warning and error calls funnel into
 * write, which builds the record, takes a reference to the current sink under the mutex and calls
 * it after unlocking. The sink and the minimum level are process-wide state: the mutex guards the
 * sink, while the level is atomic and needs no lock.
 */
#include "core/logging/app_logger.hpp"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/utils/error_text.hpp"

namespace bramet {

namespace {

// The static inside this function, like those in the two below, is built on first use, so a log
// call during another file's static initialisation finds it ready.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

// Shared, so a write keeps the sink it took alive while it runs unlocked.
std::shared_ptr<const AppLogger::Sink>& sinkSlot() {
    static std::shared_ptr<const AppLogger::Sink> sink;
    return sink;
}

std::atomic<int>& minimumLevel() {
    static std::atomic<int> level{static_cast<int>(LogLevel::warning)};
    return level;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "DEBUG";
        case LogLevel::info: return "INFO";
        case LogLevel::warning: return "WARNING";
        case LogLevel::error: return "ERROR";
    }
    return "INFO";
}

std::string AppLogger::formatLine(std::string_view message, std::optional<std::string_view> tag) {
    std::string line;
    if (tag) {
        // The 3 covers the brackets and the space: tag "Editor" with "could not save" reserves 6 +
        // 14 + 3 = 23 characters.
        line.reserve(tag->size() + message.size() + 3);
        line += '[';
        line += *tag;
        line += "] ";
    }
    line += message;
    return line;
}

void AppLogger::debug(std::string_view m, LogTag t) { write(LogLevel::debug, m, t, {}); }
void AppLogger::info(std::string_view m, LogTag t) { write(LogLevel::info, m, t, {}); }
void AppLogger::warning(std::string_view m, LogTag t) {
    write(LogLevel::warning, m, t, {});
}
void AppLogger::error(std::string_view m, LogTag t, std::optional<std::string_view> s) {
    write(LogLevel::error, m, t, s);
}

void AppLogger::error(std::string_view m, const std::exception& e, LogTag t,
                      std::optional<std::string_view> s) {
    write(LogLevel::error, m, t, s, std::string_view(e.what()));
}

void AppLogger::error(std::string_view m, const std::exception_ptr& e, LogTag t,
                      std::optional<std::string_view> s) {
    // The view only has to last for this call, as write copies the text into the record.
    write(LogLevel::error, m, t, s, std::string_view(errorText(e)));
}

std::string AppLogger::formatConsole(const LogRecord& record) {
    std::string text(logLevelName(record.level));
    text += ": ";
    text += record.line;
    text += '\n';
    if (record.error && !record.error->empty()) {
        text += "  error: ";
        text += *record.error;
        text += '\n';
    }
    if (record.stackTrace && !record.stackTrace->empty()) {
        text += *record.stackTrace;
        if (text.back() != '\n') text += '\n';
    }
    return text;
}

AppLogger::Sink AppLogger::setSink(Sink sink) {
    // Declared outside the locked block, so the replaced sink is copied and released after the
    // mutex is free. A write that already took the old sink may still call it after this returns.
    std::shared_ptr<const Sink> previous;
    {
        std::lock_guard lock(sinkMutex());
        // The move leaves the slot null, so an empty `sink` switches back to console output.
        previous = std::move(sinkSlot());
        if (sink) sinkSlot() = std::make_shared<const Sink>(std::move(sink));
    }
    return previous ? *previous : Sink();
}

void AppLogger::setMinimumLevel(LogLevel level) { minimumLevel() = static_cast<int>(level); }

void AppLogger::write(LogLevel level, std::string_view message, LogTag tag,
                      std::optional<std::string_view> stackTrace, std::optional<std::string_view> errorText) {
    // Logging never fails the caller: a throwing sink is ignored.
    try {
        LogRecord record{level, formatLine(message, tag.empty() ? std::nullopt : std::optional<std::string_view>(tag.text())),
                         stackTrace ? std::optional<std::string>(std::string(*stackTrace)) : std::nullopt,
                         errorText ? std::optional<std::string>(std::string(*errorText)) : std::nullopt};
        std::shared_ptr<const Sink> sink;
        {
            std::lock_guard lock(sinkMutex());
            sink = sinkSlot();
        }
        if (sink) {
            (*sink)(record);
            return;
        }
        // Reached only without a sink. The comparison relies on LogLevel's order: by default info
        // (1) is below warning (2) and is dropped.
        if (static_cast<int>(level) < minimumLevel()) return;
        std::string text = formatConsole(record);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    } catch (const std::exception&) {
        // Nothing sensible to do: the log itself is what failed.
    }
}

}  // namespace bramet
