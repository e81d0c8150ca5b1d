/*
 * Keeps named secrets in one JSON file or in the system keyring through libsecret. The file store
 * works synchronously: it loads the whole object, changes it and writes it all back. The keyring
 * store answers later from GLib callbacks, after first reaching the session bus, and sorts
 * failures into a missing service and a single refused call. A missing service clears a flag in
 * the shared state: the call in hand is replayed on the fallback store, and later calls go
 * straight there.
 */
#include "plugins/secure_storage/secret_store.hpp"

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramet::plugins {

namespace {

// Reads the store: an empty object when the file does not exist yet.
std::optional<nlohmann::json> loadFile(const std::filesystem::path& file, std::string& error) {
    // An absent file and an unreadable one both fail to open, but only the absent one counts as
    // empty. Treating the other as empty would let the next write replace the secrets in it.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(file)) return nlohmann::json::object();
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON comes back as a discarded value. An empty file is bad JSON too
    // and is reported as damaged, as is valid JSON that is not an object, such as [].
    nlohmann::json data = nlohmann::json::parse(text.str(), nullptr, false);
    if (data.is_discarded() || !data.is_object()) {
        error = "the secret store " + file.string() + " is damaged";
        return std::nullopt;
    }
    return data;
}

bool saveFile(const std::filesystem::path& file, const nlohmann::json& data, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string temp = file.string() + ".tmp";
    // O_NOFOLLOW makes the open fail when the temp name is a symbolic link, so secrets are not
    // written through it into another file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    // A temp file left by an older run may carry wider rights.
    fchmod(fd, 0600);
    std::string text = data.dump();
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // write may take only a part: with 100 bytes left and n = 60, p moves on by 60 and 40 stay
        // for the next round. An interrupted call is repeated; a result of 0 counts as failure, so
        // the loop cannot spin.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + temp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Comes after the fsync, so the store's name is not moved to data still waiting to reach the
    // disk.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = "cannot replace " + file.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Items are matched on the schema name as well as on the key attribute, as no flag turns that off.
// Under a changed name, secrets stored before would no longer be found.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "app.bramet.Bramet.SecureStorage",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &kSchema;
}

using Failure = KeyringCalls::Failure;

// The bus answers that nobody owns the secrets service and none can be
// started for it.
bool meansNoService(const GError* error) {
    // Error codes are unique only within their domain, so the domain is checked first. A timeout
    // or denied access falls to the default: the service may exist and answer the next call.
    if (error == nullptr || error->domain != G_DBUS_ERROR) return false;
    switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return true;
        default:
            return false;
    }
}

// Takes ownership of error and frees it after copying the message, so callers must not touch it
// afterwards. A null error gives noService = false, which keeps the keyring in use.
Failure failureOf(GError* error) {
    Failure failure{meansNoService(error), error ? error->message : "the keyring gave no answer"};
    g_clear_error(&error);
    return failure;
}

using BusReached = std::function<void(std::optional<Failure> noBus)>;

// Reaches the session bus first: without one there is no secret service.
void withSessionBus(BusReached next) {
    // The callback runs after this function has returned, so next moves to the heap; the
    // unique_ptr in the callback takes it back and frees it. Whatever error the bus gives,
    // noService is set to true.
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<BusReached> next(static_cast<BusReached*>(data));
            GError* error = nullptr;
            GDBusConnection* bus = g_bus_get_finish(result, &error);
            if (bus == nullptr) {
                Failure failure{true, error ? error->message : "no session bus"};
                g_clear_error(&error);
                return (*next)(failure);
            }
            g_object_unref(bus);
            (*next)(std::nullopt);
        },
        new BusReached(std::move(next)));
}

class LibsecretKeyringCalls final : public KeyringCalls {
public:
    void store(const std::string& key, const std::string& value, Stored done) override {
        withSessionBus([key, value, done](std::optional<Failure> noBus) {
            if (noBus) return done(noBus);
            secret_password_store(
                schema(), SECRET_COLLECTION_DEFAULT, ("Bramet: " + key).c_str(), value.c_str(), nullptr,
                [](GObject*, GAsyncResult* result, gpointer data) {
                    std::unique_ptr<Stored> done(static_cast<Stored*>(data));
                    GError* error = nullptr;
                    if (secret_password_store_finish(result, &error)) return (*done)(std::nullopt);
                    (*done)(failureOf(error));
                },
                new Stored(done), "key", key.c_str(), nullptr);
        });
    }

    void lookup(const std::string& key, Found done) override {
        withSessionBus([key, done](std::optional<Failure> noBus) {
            if (noBus) return done(std::nullopt, noBus);
            secret_password_lookup(
                schema(), nullptr,
                [](GObject*, GAsyncResult* result, gpointer data) {
                    std::unique_ptr<Found> done(static_cast<Found*>(data));
                    GError* error = nullptr;
                    gchar* value = secret_password_lookup_finish(result, &error);
                    // A missing item gives a null value without an error, so the error alone marks
                    // a failure and a null leaves found empty.
                    if (error) return (*done)(std::nullopt, failureOf(error));
                    std::optional<std::string> found;
                    if (value) found = std::string(value);
                    // Wipes the secret from memory before freeing it, which g_free would not do.
                    secret_password_free(value);
                    (*done)(std::move(found), std::nullopt);
                },
                new Found(done), "key", key.c_str(), nullptr);
        });
    }

    void clear(const std::string& key, Stored done) override {
        withSessionBus([key, done](std::optional<Failure> noBus) {
            if (noBus) return done(noBus);
            secret_password_clear(
                schema(), nullptr,
                [](GObject*, GAsyncResult* result, gpointer data) {
                    std::unique_ptr<Stored> done(static_cast<Stored*>(data));
                    GError* error = nullptr;
                    // The result is false also when no item matched, so only the error tells a
                    // failure. Removing an absent key thus succeeds, as in the file store.
                    secret_password_clear_finish(result, &error);
                    if (error) return (*done)(failureOf(error));
                    (*done)(std::nullopt);
                },
                new Stored(done), "key", key.c_str(), nullptr);
        });
    }
};

// True when the keyring is gone for this run and the call goes to the
// fallback; any other failure is this call's alone.
bool keyringGone(KeyringSecretStore::State& state, const Failure& failure) {
    if (failure.noService) {
        g_warning("SecureStorage: no secret service, keeping secrets in the file store (%s)",
                  failure.message.c_str());
        // Nothing in this code sets the flag back to true, so the keyring stays out of use for the
        // life of this state.
        state.keyringUsable = false;
        return true;
    }
    g_warning("SecureStorage: the keyring refused or failed a call, asking again next time (%s)",
              failure.message.c_str());
    return false;
}

std::string refusal(const Failure& failure) { return "the system keyring refused the call: " + failure.message; }

}  // namespace

// A load error ends the call before anything is saved, so a damaged store is left as it is.
void FileSecretStore::write(const std::string& key, const std::string& value, Done done) {
    std::string error;
    auto data = loadFile(_file, error);
    if (!data) return done(error);
    (*data)[key] = value;
    if (!saveFile(_file, *data, error)) return done(error);
    done(std::nullopt);
}

void FileSecretStore::read(const std::string& key, Read done) {
    std::string error;
    auto data = loadFile(_file, error);
    if (!data) return done(std::nullopt, error);
    auto it = data->find(key);
    // A missing key and a value that is not a string both answer with no value and no error.
    if (it == data->end() || !it->is_string()) return done(std::nullopt, std::nullopt);
    done(it->get<std::string>(), std::nullopt);
}

void FileSecretStore::remove(const std::string& key, Done done) {
    std::string error;
    auto data = loadFile(_file, error);
    if (!data) return done(error);
    // erase returns the number of keys removed; with 0 the file needs no rewrite.
    if (data->erase(key) == 0) return done(std::nullopt);
    if (!saveFile(_file, *data, error)) return done(error);
    done(std::nullopt);
}

std::shared_ptr<KeyringCalls> libsecretKeyringCalls() { return std::make_shared<LibsecretKeyringCalls>(); }

// The callback captures the shared state rather than this, so a pending call can finish after the
// store object is gone. It keeps key and value for a replay on the fallback.
void KeyringSecretStore::write(const std::string& key, const std::string& value, Done done) {
    if (!_state->keyringUsable) return _state->fallback->write(key, value, std::move(done));
    auto state = _state;
    state->calls->store(key, value, [state, key, value, done](std::optional<Failure> failure) {
        if (!failure) return done(std::nullopt);
        if (keyringGone(*state, *failure)) return state->fallback->write(key, value, done);
        done(refusal(*failure));
    });
}

void KeyringSecretStore::read(const std::string& key, Read done) {
    if (!_state->keyringUsable) return _state->fallback->read(key, std::move(done));
    auto state = _state;
    // An empty value without a failure means the keyring lacks the key; that is the answer, and
    // the fallback is not asked.
    state->calls->lookup(key, [state, key, done](std::optional<std::string> value, std::optional<Failure> failure) {
        if (!failure) return done(std::move(value), std::nullopt);
        if (keyringGone(*state, *failure)) return state->fallback->read(key, done);
        done(std::nullopt, refusal(*failure));
    });
}

void KeyringSecretStore::remove(const std::string& key, Done done) {
    if (!_state->keyringUsable) return _state->fallback->remove(key, std::move(done));
    auto state = _state;
    state->calls->clear(key, [state, key, done](std::optional<Failure> failure) {
        if (!failure) return done(std::nullopt);
        if (keyringGone(*state, *failure)) return state->fallback->remove(key, done);
        done(refusal(*failure));
    });
}

}  // namespace bramet::plugins
