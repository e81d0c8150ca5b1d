#pragma once

// The last minor version whose release notes counted as seen, in the
// preferences ("whats_new_seen_v1"). Absent on a fresh install.

#include <memory>
#include <optional>
#include <string>

namespace bramet {

class PreferencesStore;

class WhatsNewStore {
public:
    static constexpr const char* kSeenKey = "whats_new_seen_v1";

    explicit WhatsNewStore(std::shared_ptr<PreferencesStore> preferences) : _preferences(std::move(preferences)) {}

    std::optional<std::string> lastSeen() const;
    void markSeen(const std::string& minorVersion);

private:
    std::shared_ptr<PreferencesStore> _preferences;
};

}  // namespace bramet
