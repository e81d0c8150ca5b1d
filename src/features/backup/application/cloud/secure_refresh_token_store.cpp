/*
 * Reads, writes and deletes one refresh token through messages to the secure-storage plugin. Each
 * method creates a Completer, sends a request with the store's key and the keyringOnly flag, and
 * returns the task that the plugin's response completes or fails. The store keeps no copy of the
 * token, so each read asks the plugin again.
 */
#include "features/backup/application/cloud/secure_refresh_token_store.hpp"

#include <stdexcept>

#include "core/platform/platform_channels.hpp"

namespace bramet {

namespace {

constexpr const char* kSecureStorageChannel = "bramet/secure_storage";

// The failure names the keyring's trouble, never the token.
std::runtime_error keyringFailure(const engine::MethodResponse& response) {
    // A response without a message still gives a readable error: "keyring: not available".
    return std::runtime_error("keyring: " + (response.errorMessage.empty() ? std::string("not available")
                                                                            : response.errorMessage));
}

}  // namespace

SecureRefreshTokenStore::SecureRefreshTokenStore(std::shared_ptr<PlatformChannels> channels, std::string key)
    : _channels(std::move(channels)), _key(std::move(key)) {}

Task<std::optional<std::string>> SecureRefreshTokenStore::read() {
    Completer<std::optional<std::string>> done;
    _channels->invoke(kSecureStorageChannel, {"read", {{"key", _key}, {"keyringOnly", true}}},
                      [done](engine::MethodResponse response) mutable {
                          // Three answers are kept apart: a failed response fails the task, a
                          // string is the token, and a successful response with anything else
                          // means none is stored. A keyring failure is thus not mistaken for being
                          // signed out.
                          if (!response.isSuccess()) return done.fail(std::make_exception_ptr(keyringFailure(response)));
                          if (response.value.is_string()) return done.complete(response.value.get<std::string>());
                          done.complete(std::nullopt);
                      });
    return done.task();
}

Task<void> SecureRefreshTokenStore::write(std::string token) {
    Completer<void> done;
    _channels->invoke(kSecureStorageChannel, {"write", {{"key", _key}, {"value", std::move(token)}, {"keyringOnly", true}}},
                      [done](engine::MethodResponse response) mutable {
                          if (!response.isSuccess()) return done.fail(std::make_exception_ptr(keyringFailure(response)));
                          done.complete();
                      });
    return done.task();
}

Task<void> SecureRefreshTokenStore::remove() {
    Completer<void> done;
    // No read comes first to see whether an entry exists; the plugin's response alone decides the
    // outcome.
    _channels->invoke(kSecureStorageChannel, {"delete", {{"key", _key}, {"keyringOnly", true}}},
                      [done](engine::MethodResponse response) mutable {
                          if (!response.isSuccess()) return done.fail(std::make_exception_ptr(keyringFailure(response)));
                          done.complete();
                      });
    return done.task();
}

}  // namespace bramet
