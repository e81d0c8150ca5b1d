#pragma once

// A preferences store in memory: one-time flags and texts for screens under
// test. Any thread: the app reads and writes preferences on worker threads.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/data/preferences/preferences_store.hpp"
#include "core/utils/app_version.hpp"
#include "features/whats_new/domain/whats_new_policy.hpp"

namespace bramet::test {

class MemoryPreferencesStore final : public PreferencesStore {
public:
    std::map<std::string, bool> flags;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::int64_t> ints;

    std::optional<std::string> getString(std::string_view key) override {
        std::lock_guard lock(_mutex);
        auto it = texts.find(std::string(key));
        return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<bool> getBool(std::string_view key) override {
        std::lock_guard lock(_mutex);
        auto it = flags.find(std::string(key));
        return it == flags.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    std::optional<std::int64_t> getInt(std::string_view key) override {
        std::lock_guard lock(_mutex);
        auto it = ints.find(std::string(key));
        return it == ints.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    }
    std::optional<double> getDouble(std::string_view) override { return std::nullopt; }
    std::optional<std::vector<std::string>> getStringList(std::string_view) override { return std::nullopt; }
    bool containsKey(std::string_view key) override {
        std::lock_guard lock(_mutex);
        return flags.contains(std::string(key)) || texts.contains(std::string(key)) || ints.contains(std::string(key));
    }
    void setString(std::string_view key, std::string_view value) override {
        std::lock_guard lock(_mutex);
        texts[std::string(key)] = value;
    }
    void setBool(std::string_view key, bool value) override {
        std::lock_guard lock(_mutex);
        flags[std::string(key)] = value;
    }
    void setInt(std::string_view key, std::int64_t value) override {
        std::lock_guard lock(_mutex);
        ints[std::string(key)] = value;
    }
    void setDouble(std::string_view, double) override {}
    void setStringList(std::string_view, const std::vector<std::string>&) override {}
    void remove(std::string_view key) override {
        std::lock_guard lock(_mutex);
        flags.erase(std::string(key));
        texts.erase(std::string(key));
        ints.erase(std::string(key));
    }
    bool clear() override {
        std::lock_guard lock(_mutex);
        flags.clear();
        texts.clear();
        ints.clear();
        return true;
    }

private:
    std::mutex _mutex;
};

// The preferences of a library that has already seen this version's notes:
// a root test's library holds songs, and the What's new sheet would otherwise
// open over the screen the test drives.
inline std::shared_ptr<MemoryPreferencesStore> notesSeenPreferences() {
    auto store = std::make_shared<MemoryPreferencesStore>();
    store->setString("whats_new_seen_v1", minorOf(appVersionText()));
    return store;
}

}  // namespace bramet::test
