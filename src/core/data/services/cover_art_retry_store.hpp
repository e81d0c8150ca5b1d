#pragma once

// The persistent queue of versions whose cover lookup failed on the network
// and waits for a retry. Kept as one compact JSON array under the preference
// "cover_art_retry_queue_v1"; the key is removed rather than holding "[]".
// Any thread: each read-modify-write runs whole under one lock, so concurrent
// changes never overwrite each other, and a failed write does not block the
// next one.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/preferences/preferences_store.hpp"
#include "core/domain/date_time.hpp"

namespace bramet {


struct CoverArtRetryEntry {
    std::string scoreUuid;  // never empty
    int attemptCount = 1;   // failed attempts so far, at least 1
    DateTime nextAttemptAt{};

    bool isDue(const DateTime& now) const { return nextAttemptAt.instant() <= now.instant(); }
    friend bool operator==(const CoverArtRetryEntry&, const CoverArtRetryEntry&) = default;
};

class CoverArtRetryStore {
public:
    virtual ~CoverArtRetryStore() = default;
    // Valid entries in queue order (oldest write first).
    virtual std::vector<CoverArtRetryEntry> getAll() = 0;
    // Replaces the entry of the same version (or adds it) and puts it last.
    virtual void put(const CoverArtRetryEntry& entry) = 0;
    virtual void remove(const std::string& scoreUuid) = 0;
    // An empty list does nothing at all.
    virtual void removeAll(const std::vector<std::string>& scoreUuids) = 0;
};

class KeyValueCoverArtRetryStore final : public CoverArtRetryStore {
public:
    static constexpr std::string_view preferenceKey = "cover_art_retry_queue_v1";

    explicit KeyValueCoverArtRetryStore(std::shared_ptr<PreferencesStore> preferences);

    std::vector<CoverArtRetryEntry> getAll() override;
    void put(const CoverArtRetryEntry& entry) override;
    void remove(const std::string& scoreUuid) override;
    void removeAll(const std::vector<std::string>& scoreUuids) override;

    // The stored text of a queue, and back (invalid entries dropped; a broken
    // text logs "cover_retry_queue_invalid_json" or "..._invalid_shape" and
    // reads as empty).
    static std::string encode(const std::vector<CoverArtRetryEntry>& entries);
    static std::vector<CoverArtRetryEntry> decode(const std::optional<std::string>& text);

    // UTC with milliseconds, microseconds only when not zero: 2025-06-01T12:01:00.000Z
    static std::string formatTime(const DateTime& time);
    // ISO 8601 date and time; a zone gives a UTC time, none a local time.
    static std::optional<DateTime> parseTime(std::string_view text);

private:
    void removeWhere(const std::vector<std::string>& scoreUuids);

    std::shared_ptr<PreferencesStore> _preferences;
    std::mutex _writeLock;
};

}  // namespace bramet
