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
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(file)) return nlohmann::json::object();
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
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
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = "cannot replace " + file.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "app.bramet.Bramet.SecureStorage",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &kSchema;
}

constexpr guint kKeyringTimeoutSeconds = 5;

// One keyring call in flight: its callback, a cancellable that the time limit
// cancels, and the store's shared state.
template <typename Callback>
struct KeyringCall {
    std::shared_ptr<KeyringSecretStore::State> state;
    Callback done;
    GCancellable* cancellable = g_cancellable_new();
    guint timeout = 0;

    KeyringCall(std::shared_ptr<KeyringSecretStore::State> s, Callback d) : state(std::move(s)), done(std::move(d)) {
        timeout = g_timeout_add_seconds(kKeyringTimeoutSeconds, &KeyringCall::onTimeout, this);
    }
    ~KeyringCall() {
        if (timeout) g_source_remove(timeout);
        g_object_unref(cancellable);
    }
    static gboolean onTimeout(gpointer data) {
        auto* self = static_cast<KeyringCall*>(data);
        self->timeout = 0;
        g_cancellable_cancel(self->cancellable);
        return G_SOURCE_REMOVE;
    }
};

// No keyring service, or no answer in time: the keyring is not usable here.
void noteKeyringFailure(KeyringSecretStore::State& state, GError* error) {
    if (!error) return;
    g_warning("SecureStorage: keyring not usable, keeping secrets in the file store (%s)", error->message);
    state.keyringUsable = false;
}

}  // namespace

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
    if (it == data->end() || !it->is_string()) return done(std::nullopt, std::nullopt);
    done(it->get<std::string>(), std::nullopt);
}

void FileSecretStore::remove(const std::string& key, Done done) {
    std::string error;
    auto data = loadFile(_file, error);
    if (!data) return done(error);
    if (data->erase(key) == 0) return done(std::nullopt);
    if (!saveFile(_file, *data, error)) return done(error);
    done(std::nullopt);
}

void KeyringSecretStore::write(const std::string& key, const std::string& value, Done done) {
    if (!_state->keyringUsable) return _state->fallback->write(key, value, std::move(done));
    using Call = KeyringCall<Done>;
    auto* call = new Call(_state, std::move(done));
    // The value travels with the call so a failed keyring still stores it.
    struct Payload {
        Call* call;
        std::string key;
        std::string value;
    };
    auto* payload = new Payload{call, key, value};
    secret_password_store(
        schema(), SECRET_COLLECTION_DEFAULT, ("Bramet: " + key).c_str(), value.c_str(), call->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Payload> payload(static_cast<Payload*>(data));
            std::unique_ptr<Call> call(payload->call);
            GError* error = nullptr;
            if (secret_password_store_finish(result, &error)) return call->done(std::nullopt);
            noteKeyringFailure(*call->state, error);
            g_clear_error(&error);
            call->state->fallback->write(payload->key, payload->value, std::move(call->done));
        },
        payload, "key", key.c_str(), nullptr);
}

void KeyringSecretStore::read(const std::string& key, Read done) {
    if (!_state->keyringUsable) return _state->fallback->read(key, std::move(done));
    using Call = KeyringCall<Read>;
    struct Payload {
        Call* call;
        std::string key;
    };
    auto* payload = new Payload{new Call(_state, std::move(done)), key};
    secret_password_lookup(
        schema(), payload->call->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Payload> payload(static_cast<Payload*>(data));
            std::unique_ptr<Call> call(payload->call);
            GError* error = nullptr;
            gchar* value = secret_password_lookup_finish(result, &error);
            if (error) {
                noteKeyringFailure(*call->state, error);
                g_clear_error(&error);
                return call->state->fallback->read(payload->key, std::move(call->done));
            }
            std::optional<std::string> found;
            if (value) found = std::string(value);
            secret_password_free(value);
            call->done(std::move(found), std::nullopt);
        },
        payload, "key", key.c_str(), nullptr);
}

void KeyringSecretStore::remove(const std::string& key, Done done) {
    if (!_state->keyringUsable) return _state->fallback->remove(key, std::move(done));
    using Call = KeyringCall<Done>;
    struct Payload {
        Call* call;
        std::string key;
    };
    auto* payload = new Payload{new Call(_state, std::move(done)), key};
    secret_password_clear(
        schema(), payload->call->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Payload> payload(static_cast<Payload*>(data));
            std::unique_ptr<Call> call(payload->call);
            GError* error = nullptr;
            secret_password_clear_finish(result, &error);
            if (error) {
                noteKeyringFailure(*call->state, error);
                g_clear_error(&error);
                return call->state->fallback->remove(payload->key, std::move(call->done));
            }
            call->done(std::nullopt);
        },
        payload, "key", key.c_str(), nullptr);
}

}  // namespace bramet::plugins
