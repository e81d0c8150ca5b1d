#pragma once

#include "engine/plugin_registry.hpp"
#include "plugins/secure_storage/secret_store.hpp"

#include <memory>

namespace bramet::plugins {

inline constexpr const char* kSecureStoragePluginName = "SecureStoragePlugin";
inline constexpr const char* kSecureStorageChannel = "bramet/secure_storage";
// "file" keeps secrets in the 0600 file store without asking the keyring
// (machines without one, tests).
inline constexpr const char* kSecretStoreVariable = "BRAMET_SECRET_STORE";
inline constexpr const char* kSecretFileName = "secure_storage.json";

// Secrets (refresh tokens) in the system keyring, or in a file only the user
// can read where there is no keyring. Calls (channel bramet/secure_storage):
//   write {key, value}; read {key} -> value or null; delete {key};
//   containsKey {key} -> bool
// A call with "keyringOnly": true (sign-in tokens) never falls back to the
// file: without a usable keyring it fails ("storage_failed").
void secureStoragePluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);
// The same plugin over given stores (tests); no keyring-only store refuses
// those calls.
void secureStoragePluginRegisterWithStore(engine::PluginRegistrar& registrar, std::shared_ptr<SecretStore> store,
                                          std::shared_ptr<SecretStore> keyringOnly = nullptr);

}  // namespace bramet::plugins
