/*
 * Answers the secure-storage channel by passing each call to one of two stores: a general one, or
 * one that does not fall back to a file. Registration picks the stores from an environment
 * variable; handle then checks the arguments, starts the store operation and turns its callback
 * into the reply. The handler shares ownership of the stores, so they live at least as long as it
 * does.
 */
#include "plugins/secure_storage/secure_storage_plugin.hpp"

#include "core/utils/app_data_directory.hpp"
#include "plugins/plugin_arguments.hpp"

#include <cstdlib>
#include <string_view>

namespace bramet::plugins {

namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

// The file store sits in the app-data folder; resolved at the first call, so
// a missing home fails that call rather than the program's start.
class LazyFileStore final : public SecretStore {
public:
    void write(const std::string& key, const std::string& value, Done done) override {
        // store answers done itself when the file store cannot be opened, so nothing more may be
        // called then. done is moved away only after that check.
        if (auto* s = store(done)) s->write(key, value, std::move(done));
    }
    void read(const std::string& key, Read done) override {
        std::string error;
        if (auto* s = open(error)) return s->read(key, std::move(done));
        done(std::nullopt, error);
    }
    void remove(const std::string& key, Done done) override {
        if (auto* s = store(done)) s->remove(key, std::move(done));
    }

private:
    FileSecretStore* open(std::string& error) {
        // _store stays null after a failure, so the next call tries again; once made, the same
        // store serves later calls.
        if (!_store) {
            try {
                _store = std::make_unique<FileSecretStore>(appDataDirectory() / kSecretFileName);
            } catch (const std::exception& e) {
                error = e.what();
                return nullptr;
            }
        }
        return _store.get();
    }
    FileSecretStore* store(Done& done) {
        std::string error;
        FileSecretStore* s = open(error);
        if (!s) done(error);
        return s;
    }

    std::unique_ptr<FileSecretStore> _store;
};

// Stands where a keyring-only call has no keyring: every call fails.
class RefusingSecretStore final : public SecretStore {
public:
    void write(const std::string&, const std::string&, Done done) override { done(kRefusal); }
    void read(const std::string&, Read done) override { done(std::nullopt, kRefusal); }
    void remove(const std::string&, Done done) override { done(kRefusal); }

private:
    static constexpr const char* kRefusal = "no system keyring";
};

void handle(SecretStore& store, const MethodCall& call, MethodReply reply) {
    auto key = stringArgument(call, "key");
    // Checked before the key, so an unknown method is answered as not implemented even when the
    // key is missing too.
    if (call.method != "write" && call.method != "read" && call.method != "delete" && call.method != "containsKey") {
        return reply(MethodResponse::notImplemented());
    }
    if (!key || key->empty()) return reply(missingArgument("key"));
    auto finished = [reply](std::optional<std::string> error) {
        if (error) return reply(MethodResponse::error("storage_failed", *error));
        reply(MethodResponse::success());
    };
    if (call.method == "write") {
        auto value = stringArgument(call, "value");
        // Only an absent value is refused: an empty string can be stored, unlike an empty key.
        if (!value) return reply(missingArgument("value"));
        store.write(*key, *value, finished);
    } else if (call.method == "delete") {
        store.remove(*key, finished);
    } else {
        bool contains = call.method == "containsKey";
        // containsKey reads the secret too and passes on only whether there was one. For a key
        // that is not stored it answers false and read answers null, both as successes.
        store.read(*key, [reply, contains](std::optional<std::string> value, std::optional<std::string> error) {
            if (error) return reply(MethodResponse::error("storage_failed", *error));
            if (contains) return reply(MethodResponse::success(value.has_value()));
            reply(MethodResponse::success(value ? nlohmann::json(*value) : nlohmann::json(nullptr)));
        });
    }
}

}  // namespace

void secureStoragePluginRegisterWithStore(engine::PluginRegistrar& registrar, std::shared_ptr<SecretStore> store,
                                          std::shared_ptr<SecretStore> keyringOnly) {
    if (!keyringOnly) keyringOnly = std::make_shared<RefusingSecretStore>();
    registrar.setMethodHandler(kSecureStorageChannel, [store, keyringOnly](const MethodCall& call, MethodReply reply) {
        // The object check comes first because value() throws on JSON that is not an object.
        const bool onlyKeyring = call.arguments.is_object() && call.arguments.value("keyringOnly", false) == true;
        handle(onlyKeyring ? *keyringOnly : *store, call, std::move(reply));
    });
}

void secureStoragePluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    auto fileStore = std::make_shared<LazyFileStore>();
    const char* choice = std::getenv(kSecretStoreVariable);
    if (choice && std::string_view(choice) == "file") {
        // No keyring-only store is given here, so keyringOnly calls are refused rather than put in
        // the file.
        secureStoragePluginRegisterWithStore(registrar, fileStore);
    } else {
        // The two keyring stores have separate state, so each finds out for itself that the
        // service is gone. A general write then goes to the file, while a keyringOnly write
        // reaches the refusing store and fails with "no system keyring".
        secureStoragePluginRegisterWithStore(
            registrar, std::make_shared<KeyringSecretStore>(fileStore),
            std::make_shared<KeyringSecretStore>(std::make_shared<RefusingSecretStore>()));
    }
}

}  // namespace bramet::plugins
