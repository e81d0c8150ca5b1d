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

// The system keyring over libsecret's asynchronous calls, each with a time
// limit (a locked keyring may wait on a prompt nobody sees). When the keyring
// cannot be reached, the calls go to the fallback store from then on.
class KeyringSecretStore final : public SecretStore {
public:
    explicit KeyringSecretStore(std::shared_ptr<SecretStore> fallback) { _state->fallback = std::move(fallback); }
    void write(const std::string& key, const std::string& value, Done done) override;
    void read(const std::string& key, Read done) override;
    void remove(const std::string& key, Done done) override;

    struct State {
        bool keyringUsable = true;
        std::shared_ptr<SecretStore> fallback;
    };

private:
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace bramet::plugins
