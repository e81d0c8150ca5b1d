#pragma once

// Play statistics travel apart from the library: every device keeps one
// file in the "stats" folder with all the sessions and devices it knows,
// named by its device id and the first 16 hex digits of the SHA-256 of its
// JSON, so changed content always gets a new name. A run merges the other
// devices' files it has not merged before (their names are kept in the
// "~stats" memo of the local state), deletes the sessions that started
// before the latest reset time known anywhere, and replaces this device's
// file when its content changed: the new file first, the old ones after.
//
// Files from other devices that do not read (not gzip, not UTF-8, not a
// statistics payload) are skipped without a line and tried again next run.
// Gunzip, decoding, encoding and hashing run on the worker pool. Built for
// one run; the storage, repository and store must outlive it. Main thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/date_time.hpp"
#include "core/utils/task.hpp"
#include "features/sync/domain/json_value.hpp"

namespace bramet {

class PlaySessionRepository;
class SyncLocalStateStore;
class SyncStorage;

struct StatsSyncResult {
    // Report lines: the step's operation words, the file, ": " and the storage's message.
    std::vector<std::string> failures;
};

class StatsSync {
public:
    static constexpr const char* kFolder = "stats";
    static constexpr const char* kSuffix = ".json.gz";

    StatsSync(SyncStorage& storage, PlaySessionRepository& sessions, const SyncLocalStateStore& state,
              std::string nodeId);

    // Fails only for failures that are neither storage failures nor
    // unreadable files (the database's, for one).
    Task<StatsSyncResult> run();

    // The device id of a statistics file name: "<device>~<hash>.json.gz"
    // with both parts non-empty and no further "~"; none otherwise.
    static std::optional<std::string> deviceOf(std::string_view name);
    // A JSON text that parses as a date and time, as a UTC moment; none for
    // anything else.
    static std::optional<DateTime> date(const JsonValue& value);
    // This device's file name for the payload text.
    static std::string fileNameOf(const std::string& nodeId, std::string_view payloadText);

private:
    SyncStorage& _storage;
    PlaySessionRepository& _sessions;
    const SyncLocalStateStore& _state;
    std::string _nodeId;
};

}  // namespace bramet
