/*
 * Swaps the logger's sink for one that appends each record to a list, so a test can ask afterwards
 * what was logged. Nothing is passed on to the replaced sink. The queries filter a copy taken by
 * `records()`, so the lock is not held while they loop.
 */
#pragma once

// Collects every log record while alive (from any thread), then puts the
// previous sink back.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/logging/app_logger.hpp"

namespace bramet::test {

class LogCapture {
public:
    LogCapture() {
        _previous = AppLogger::setSink([this](const LogRecord& record) {
            std::lock_guard lock(_mutex);
            _records.push_back(record);
        });
    }
    // The installed sink holds `this`, so nested captures must end in reverse order of creation,
    // or a dead one's sink would be put back.
    ~LogCapture() { AppLogger::setSink(_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const {
        std::lock_guard lock(_mutex);
        return _records;
    }
    // Whole lines, "[tag] message".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& record : records()) out.push_back(record.line);
        return out;
    }
    // The messages logged with that tag, without the tag.
    std::vector<std::string> linesTagged(std::string_view tag) const {
        std::vector<std::string> out;
        // The closing bracket and space make the match exact: tag "sync" turns "[sync] done" into
        // "done" and skips "[sync2] done".
        const std::string prefix = "[" + std::string(tag) + "] ";
        for (const auto& record : records()) {
            if (record.line.starts_with(prefix)) out.push_back(record.line.substr(prefix.size()));
        }
        return out;
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& record : records()) {
            if (record.level == LogLevel::warning) out.push_back(record.line);
        }
        return out;
    }
    // Compares with the whole line, so `lineStart` has to include the bracketed tag.
    bool any(std::string_view lineStart) const {
        for (const auto& record : records()) {
            if (record.line.starts_with(lineStart)) return true;
        }
        return false;
    }
    void clear() {
        std::lock_guard lock(_mutex);
        _records.clear();
    }

private:
    AppLogger::Sink _previous;
    mutable std::mutex _mutex;
    std::vector<LogRecord> _records;
};

}  // namespace bramet::test
