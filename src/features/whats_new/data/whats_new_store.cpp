/*
 * Keeps one string in the shared preferences under a fixed key; marking a version overwrites the
 * one before.
 */
#include "features/whats_new/data/whats_new_store.hpp"

#include "core/data/preferences/preferences_store.hpp"

namespace bramet {

std::optional<std::string> WhatsNewStore::lastSeen() const { return _preferences->getString(kSeenKey); }

void WhatsNewStore::markSeen(const std::string& minorVersion) { _preferences->setString(kSeenKey, minorVersion); }

}  // namespace bramet
