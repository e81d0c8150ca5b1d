#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bramet::plugins {

// Where secrets are kept. Every operation answers through its callback on the
// main thread, with an error text on failure. Main thread only.
class SecretStore {
public:
    using Done = std::function<void(std::optional<std::string> error)>;
    using Read = std::function<void(std::optional<std::string> value, std::optional<std::string> error)>;

    virtual ~SecretStore() = default;
    virtual void write(const std::string& key, const std::string& value, Done done) = 0;
    virtual void read(const std::string& key, Read done) = 0;
    virtual void remove(const std::string& key, Done done) = 0;
};

// A JSON object of key -> value in one file, readable by the user only (0600,
// written to a 0600 temp file and renamed over the old one, so a crash leaves
// the old or the new file, never half of one).
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path file) : _file(std::move(file)) {}
    void write(const std::string& key, const std::string& value, Done done) override;
    void read(const std::string& key, Read done) override;
    void remove(const std::string& key, Done done) override;
    const std::filesystem::path& file() const { return _file; }

private:
    std::filesystem::path _file;
};

// The keyring's own three calls, each answering once on the main thread. A
// failure tells whether there is no secret service at all (nothing will help
// for this run) or the service refused or failed this one call (a dismissed
// unlock prompt, a keyring still starting).
class KeyringCalls {
public:
    struct Failure {
        bool noService = false;
        std::string message;
    };
    using Stored = std::function<void(std::optional<Failure> failure)>;
    using Found = std::function<void(std::optional<std::string> value, std::optional<Failure> failure)>;

    virtual ~KeyringCalls() = default;
    virtual void store(const std::string& key, const std::string& value, Stored done) = 0;
    virtual void lookup(const std::string& key, Found done) = 0;
    virtual void clear(const std::string& key, Stored done) = 0;
};

// libsecret's asynchronous calls on the session bus.
std::shared_ptr<KeyringCalls> libsecretKeyringCalls();

// The system keyring. Calls carry no time limit: each may raise an unlock
// prompt, and a person may take a while to answer it. A call the keyring
// refuses or fails answers with its error and the next call asks the keyring
// again; only where there is no secret service at all do the calls go to the
// fallback store, from then on.
class KeyringSecretStore final : public SecretStore {
public:
    explicit KeyringSecretStore(std::shared_ptr<SecretStore> fallback,
                                std::shared_ptr<KeyringCalls> calls = libsecretKeyringCalls()) {
        _state->fallback = std::move(fallback);
        _state->calls = std::move(calls);
    }
    void write(const std::string& key, const std::string& value, Done done) override;
    void read(const std::string& key, Read done) override;
    void remove(const std::string& key, Done done) override;

    struct State {
        bool keyringUsable = true;
        std::shared_ptr<SecretStore> fallback;
        std::shared_ptr<KeyringCalls> calls;
    };

private:
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace bramet::plugins
