#pragma once

// The key-value preferences store: flags, hints and small queues that outlive
// a run. Keys and texts are UTF-8 and may hold U+0000. A getter gives none
// when the key is missing or holds a value of another type.
// Implementations are safe on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<std::string> getString(std::string_view key) = 0;
    virtual std::optional<bool> getBool(std::string_view key) = 0;
    virtual std::optional<std::int64_t> getInt(std::string_view key) = 0;
    virtual std::optional<double> getDouble(std::string_view key) = 0;
    virtual std::optional<std::vector<std::string>> getStringList(std::string_view key) = 0;
    virtual bool containsKey(std::string_view key) = 0;

    // Writers throw std::runtime_error (or std::filesystem::filesystem_error)
    // when the value could not be stored; nothing is half-written.
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setInt(std::string_view key, std::int64_t value) = 0;
    virtual void setDouble(std::string_view key, double value) = 0;
    virtual void setStringList(std::string_view key, const std::vector<std::string>& value) = 0;
    virtual void remove(std::string_view key) = 0;
    // Removes every key (the factory reset); false when this store cannot.
    virtual bool clear() { return false; }
};

}  // namespace bramet
