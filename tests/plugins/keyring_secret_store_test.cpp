// The keyring store's answer to a slow, a refusing and a missing keyring,
// over a keyring whose first answer is scripted and whose later ones are
// normal.

#include "plugins/secure_storage/secret_store.hpp"

#include "plugin_test_support.hpp"
#include "support/test_paths.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <map>

using namespace bramet;
using plugins::KeyringCalls;

namespace {

// How the keyring answers its first call.
enum class FirstAnswer { Slow, Refused, NoService };

// A keyring in memory. The first call answers as scripted, on the main loop
// (after 6 s when slow, longer than any short limit a caller might set).
class ScriptedKeyring final : public KeyringCalls {
public:
    explicit ScriptedKeyring(FirstAnswer first) : _first(first) {}

    void store(const std::string& key, const std::string& value, Stored done) override {
        answer([this, key, value, done](std::optional<Failure> failure) {
            if (!failure) _items[key] = value;
            done(failure);
        });
    }
    void lookup(const std::string& key, Found done) override {
        answer([this, key, done](std::optional<Failure> failure) {
            if (failure) return done(std::nullopt, failure);
            auto it = _items.find(key);
            done(it == _items.end() ? std::nullopt : std::optional<std::string>(it->second), std::nullopt);
        });
    }
    void clear(const std::string& key, Stored done) override {
        answer([this, key, done](std::optional<Failure> failure) {
            if (!failure) _items.erase(key);
            done(failure);
        });
    }

    int calls = 0;
    std::map<std::string, std::string> _items{{"drive_refresh_token", "in-keyring"}};

private:
    using Answer = std::function<void(std::optional<Failure>)>;

    void answer(Answer then) {
        const bool first = calls++ == 0;
        if (!first) return idle(std::move(then), std::nullopt, 0);
        switch (_first) {
            case FirstAnswer::Slow:
                return idle(std::move(then), std::nullopt, 6);
            case FirstAnswer::Refused:
                return idle(std::move(then), Failure{false, "Prompt dismissed"}, 0);
            case FirstAnswer::NoService:
                return idle(std::move(then), Failure{true, "The name org.freedesktop.secrets was not provided"}, 0);
        }
    }
    static void idle(Answer then, std::optional<Failure> failure, guint seconds) {
        struct Pending {
            Answer then;
            std::optional<Failure> failure;
        };
        auto fire = [](gpointer data) -> gboolean {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            pending->then(pending->failure);
            return G_SOURCE_REMOVE;
        };
        auto* pending = new Pending{std::move(then), std::move(failure)};
        if (seconds == 0) {
            g_idle_add(fire, pending);
        } else {
            g_timeout_add_seconds(seconds, fire, pending);
        }
    }

    FirstAnswer _first;
};

struct ReadResult {
    bool answered = false;
    std::optional<std::string> value;
    std::optional<std::string> error;
};

ReadResult readAndWait(plugins::SecretStore& store, const std::string& key) {
    ReadResult result;
    store.read(key, [&](std::optional<std::string> value, std::optional<std::string> error) {
        result = {true, std::move(value), std::move(error)};
    });
    EXPECT_TRUE(test::runUntil([&] { return result.answered; }));
    return result;
}

std::optional<std::string> writeAndWait(plugins::SecretStore& store, const std::string& key, const std::string& value) {
    bool answered = false;
    std::optional<std::string> error;
    store.write(key, value, [&](std::optional<std::string> e) {
        answered = true;
        error = std::move(e);
    });
    EXPECT_TRUE(test::runUntil([&] { return answered; }));
    return error;
}

struct KeyringCase {
    const char* name;
    FirstAnswer first;
    // The first read's answer.
    std::optional<std::string> firstValue;
    bool firstFails;
    // Whether the keyring is asked again afterwards (or the file serves).
    bool keyringAfterwards;
};

class KeyringSecretStoreTest : public ::testing::TestWithParam<KeyringCase> {};

TEST_P(KeyringSecretStoreTest, OnlyAMissingServiceTurnsTheKeyringOff) {
    const KeyringCase& c = GetParam();
    test::TempDir dir;
    auto file = std::make_shared<plugins::FileSecretStore>(dir.path() / "secure_storage.json");
    auto keyring = std::make_shared<ScriptedKeyring>(c.first);
    plugins::KeyringSecretStore store(file, keyring);

    ReadResult first = readAndWait(store, "drive_refresh_token");
    EXPECT_EQ(first.value, c.firstValue);
    EXPECT_EQ(first.error.has_value(), c.firstFails) << first.error.value_or("");

    // The next calls: the keyring answers normally now.
    EXPECT_EQ(writeAndWait(store, "drive_sync_refresh_token", "new-token"), std::nullopt);
    ReadResult second = readAndWait(store, "drive_refresh_token");
    EXPECT_EQ(second.error, std::nullopt);
    if (c.keyringAfterwards) {
        EXPECT_EQ(keyring->calls, 3);
        EXPECT_EQ(keyring->_items["drive_sync_refresh_token"], "new-token");
        EXPECT_EQ(second.value, "in-keyring");
        // Nothing went to the file while the keyring exists.
        EXPECT_FALSE(std::filesystem::exists(file->file()));
    } else {
        EXPECT_EQ(keyring->calls, 1);
        EXPECT_EQ(second.value, std::nullopt);
        EXPECT_EQ(readAndWait(*file, "drive_sync_refresh_token").value, "new-token");
    }
}

INSTANTIATE_TEST_SUITE_P(
    FirstAnswers, KeyringSecretStoreTest,
    ::testing::Values(
        // An unlock prompt answered after 6 s: the value, and the keyring stays on.
        KeyringCase{"SlowUnlock", FirstAnswer::Slow, "in-keyring", false, true},
        // A refused prompt fails that call only; the next call asks again.
        KeyringCase{"Refused", FirstAnswer::Refused, std::nullopt, true, true},
        // No secret service at all: the file store serves from then on.
        KeyringCase{"NoService", FirstAnswer::NoService, std::nullopt, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
