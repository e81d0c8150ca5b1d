/*
 * Checks secret storage on two levels: the file store by itself, and the plugin that answers
 * channel calls on top of it. The direct tests look at their results right after each call, so
 * they count on the store running its callback before it returns. The plugin tests go through
 * callAndWait instead, and the last one lets the plugin pick its store from an environment
 * variable.
 */
#include "plugins/secure_storage/secure_storage_plugin.hpp"

#include "plugin_test_support.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

using namespace bramet;
using engine::MethodResponse;

namespace {

// No value from readFile counts as empty text, so the keyring-only test also passes when the file
// was never made.
std::string contentsOf(const std::filesystem::path& file) {
    return test::readFile(file).value_or("");
}

}  // namespace

TEST(FileSecretStore, KeepsSecretsInAFileOnlyTheUserCanRead) {
    test::TempDir dir;
    // The keys folder is not made here, so the first write has to create it.
    plugins::FileSecretStore store(dir.path() / "keys" / "secure_storage.json");
    // The starting text is there to be cleared: if the callback never ran, the comparison with
    // nullopt below would fail.
    std::optional<std::string> error = "unset";
    store.write("drive_refresh_token", "s3cr3t", [&](std::optional<std::string> e) { error = e; });
    EXPECT_EQ(error, std::nullopt);
    store.write("sync_refresh_token", "other", [&](std::optional<std::string> e) { error = e; });

    struct stat info {};
    ASSERT_EQ(stat(store.file().c_str(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(store.file().string() + ".tmp"));

    std::optional<std::string> value;
    store.read("drive_refresh_token", [&](auto v, auto e) { value = v; error = e; });
    EXPECT_EQ(value, "s3cr3t");
    store.remove("drive_refresh_token", [&](std::optional<std::string> e) { error = e; });
    EXPECT_EQ(error, std::nullopt);
    // A key that is not there gives no value and no error. The variable still holds the old secret
    // before this call, so the callback must really have reset it.
    store.read("drive_refresh_token", [&](auto v, auto e) { value = v; error = e; });
    EXPECT_EQ(value, std::nullopt);
    EXPECT_EQ(error, std::nullopt);
    // Removing one secret must leave the others in the file.
    store.read("sync_refresh_token", [&](auto v, auto) { value = v; });
    EXPECT_EQ(value, "other");
}

TEST(FileSecretStore, ADamagedFileIsAnErrorAndIsNotOverwritten) {
    test::TempDir dir;
    std::filesystem::path file = dir.path() / "secure_storage.json";
    // The JSON stops in the middle of a string, so it cannot be parsed.
    std::ofstream(file) << "{\"drive_refresh_token\": \"s3";
    plugins::FileSecretStore store(file);
    std::optional<std::string> error;
    store.write("other", "x", [&](std::optional<std::string> e) { error = e; });
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("damaged"), std::string::npos);
    // The refused write must leave the file byte for byte as it was; starting afresh would lose
    // whatever could still be recovered from it.
    EXPECT_EQ(contentsOf(file), "{\"drive_refresh_token\": \"s3");
}

TEST(SecureStoragePlugin, AnswersWritesReadsAndDeletes) {
    test::TempDir dir;
    engine::PluginRegistry registry;
    auto store = std::make_shared<plugins::FileSecretStore>(dir.path() / "secure_storage.json");
    plugins::secureStoragePluginRegisterWithStore(*registry.registrarForPlugin(plugins::kSecureStoragePluginName),
                                                  store);
    auto call = [&](const std::string& method, nlohmann::json arguments) {
        return test::callAndWait(registry, plugins::kSecureStorageChannel, {method, std::move(arguments)});
    };
    EXPECT_TRUE(call("write", {{"key", "token"}, {"value", "abc"}}).isSuccess());
    EXPECT_EQ(call("read", {{"key", "token"}}).value, "abc");
    EXPECT_EQ(call("containsKey", {{"key", "token"}}).value, true);
    EXPECT_TRUE(call("delete", {{"key", "token"}}).isSuccess());
    EXPECT_TRUE(call("read", {{"key", "token"}}).value.is_null());
    EXPECT_EQ(call("containsKey", {{"key", "token"}}).value, false);
    // A write without a value and a read with an empty key are refused as bad arguments, while an
    // unknown method is answered as not implemented.
    EXPECT_EQ(call("write", {{"key", "token"}}).errorCode, "bad_arguments");
    EXPECT_EQ(call("read", {{"key", ""}}).errorCode, "bad_arguments");
    EXPECT_EQ(call("wipe", nullptr).kind, MethodResponse::Kind::notImplemented);
}

TEST(SecureStoragePlugin, KeyringOnlyCallsNeverLandInTheFile) {
    test::TempDir dir;
    engine::PluginRegistry registry;
    auto store = std::make_shared<plugins::FileSecretStore>(dir.path() / "secure_storage.json");
    plugins::secureStoragePluginRegisterWithStore(*registry.registrarForPlugin(plugins::kSecureStoragePluginName),
                                                  store);
    auto call = [&](const std::string& method, nlohmann::json arguments) {
        return test::callAndWait(registry, plugins::kSecureStorageChannel, {method, std::move(arguments)});
    };
    // The store behind the plugin is a file, so a call that insists on the keyring must fail
    // rather than fall back to it. The read fails too, instead of answering null as it does for an
    // absent key.
    EXPECT_EQ(call("write", {{"key", "drive_refresh_token"}, {"value", "abc"}, {"keyringOnly", true}}).errorCode,
              "storage_failed");
    EXPECT_EQ(call("read", {{"key", "drive_refresh_token"}, {"keyringOnly", true}}).errorCode, "storage_failed");
    EXPECT_EQ(contentsOf(dir.path() / "secure_storage.json").find("abc"), std::string::npos);
}

TEST(SecureStoragePlugin, WithTheFileChoiceSecretsGoToTheAppDataFolder) {
    setenv(plugins::kSecretStoreVariable, "file", 1);
    engine::PluginRegistry registry;
    plugins::secureStoragePluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kSecureStoragePluginName));
    // The store has to be chosen during registration, since the variable is gone before the write.
    // Unsetting it keeps the choice from reaching later tests.
    unsetenv(plugins::kSecretStoreVariable);
    MethodResponse r = test::callAndWait(registry, plugins::kSecureStorageChannel,
                                         {"write", {{"key", "k"}, {"value", "v"}}});
    ASSERT_TRUE(r.isSuccess()) << r.errorMessage;
    // PluginTestHome points this variable at a folder inside the temporary home but does not
    // create the folder, so the store must do so.
    const char* dataDir = std::getenv("BRAMET_DATA_DIR");
    ASSERT_NE(dataDir, nullptr);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dataDir) / plugins::kSecretFileName));
}
