/*
 * Keeps a few small sync facts in the preferences store as integers, booleans and JSON text. Each
 * load and save wraps its work in a lambda and passes it to guard or guardWrite, which fetches the
 * store, runs the lambda on a worker thread and turns an exception into a log line and an empty
 * answer. Where a stored value may be missing, the load gets a nested optional: the outer level
 * tells whether the work ran, the inner one whether a value was there. Both collapse into one
 * default before the caller sees them.
 */
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"

#include <stdexcept>

#include "core/data/preferences/preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/json_value.hpp"

namespace bramet {

namespace {

constexpr LogTag kSyncMemoryTag = "Sync";

// Zero is a real time, the epoch itself; only a missing value gives none.
std::optional<DateTime> syncMemoryTimeOf(std::optional<std::int64_t> millis) {
    if (!millis) return std::nullopt;
    return DateTime::fromMillisecondsSinceEpoch(*millis);
}

}  // namespace

// The suffix is appended as it is: "abc" gives "sync_invite_shown_abc", so load and save must be
// given the same suffix to meet.
std::string KeyValueSyncUiMemoryStore::inviteShownKey(std::string_view suffix) {
    return std::string(kInviteShownPrefix) + std::string(suffix);
}

// Description and action come by value, so they live in the coroutine's frame and stay valid
// across the wait even when the caller passed temporaries.
template <typename T>
Task<std::optional<T>> KeyValueSyncUiMemoryStore::guard(std::string description,
                                                        std::function<T(PreferencesStore&)> action) {
    std::string failure;
    try {
        auto store = _preferences ? _preferences() : nullptr;
        // An unset getter and one that returns null both end here, and are logged like a failure
        // of the action itself.
        if (!store) throw std::runtime_error("no preferences store");
        // The lambda holds its own shared_ptr, so the store outlives the action even if the getter
        // starts to return another one meanwhile.
        auto work = runOnWorkerThread([store, action = std::move(action)]() -> T { return action(*store); });
        // Awaited inside the try, so that an exception coming out of the worker's task reaches the
        // catch blocks below.
        co_return co_await work;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    // Both catch blocks only keep the text and meet here. The description is still whole, since
    // only the action was moved into the worker's lambda.
    AppLogger::debug("Sync: " + description + " non riuscito: " + failure, kSyncMemoryTag);
    co_return std::nullopt;
}

// There is no optional of void, so the action is wrapped in one that returns true to fit guard;
// the result is then dropped, and a failed write shows only in the log.
Task<void> KeyValueSyncUiMemoryStore::guardWrite(std::string description,
                                                 std::function<void(PreferencesStore&)> action) {
    auto done = guard<bool>(std::move(description), [action = std::move(action)](PreferencesStore& store) {
        action(store);
        return true;
    });
    co_await done;
}

Task<std::optional<DateTime>> KeyValueSyncUiMemoryStore::loadLastOkAt() {
    auto read = guard<std::optional<std::int64_t>>("lettura dell'ultimo giro",
                                                   [](PreferencesStore& s) { return s.getInt(kLastOkAtKey); });
    const auto millis = co_await read;
    // A failed read leaves millis itself empty; a key never set leaves it holding an empty value,
    // which syncMemoryTimeOf turns into none.
    co_return millis ? syncMemoryTimeOf(*millis) : std::nullopt;
}

Task<void> KeyValueSyncUiMemoryStore::saveLastOkAt(DateTime time) {
    auto write = guardWrite("salvataggio dell'ultimo giro", [millis = time.millisecondsSinceEpoch()](PreferencesStore& s) {
        s.setInt(kLastOkAtKey, millis);
    });
    co_await write;
}

Task<std::map<std::string, SyncDeviceInfo>> KeyValueSyncUiMemoryStore::loadDevices() {
    using Devices = std::map<std::string, SyncDeviceInfo>;
    auto read = guard<Devices>("lettura dei nomi", [](PreferencesStore& s) {
        Devices out;
        const auto text = s.getString(kDeviceNamesKey);
        if (!text) return out;
        // Text that is not JSON throws and is logged; JSON of another shape is just empty.
        const JsonValue decoded = parseSyncJson(*text);
        if (!decoded.isMap()) return out;
        for (const auto& [id, value] : decoded.asMap()) {
            // One entry that fromJson rejects is skipped alone; the other devices are still
            // returned.
            if (auto info = SyncDeviceInfo::fromJson(value)) out.insert_or_assign(id, *info);
        }
        return out;
    });
    auto devices = co_await read;
    // A failed read and a store with no names look the same to the caller: an empty map.
    co_return devices ? std::move(*devices) : Devices{};
}

Task<void> KeyValueSyncUiMemoryStore::saveDevices(std::map<std::string, SyncDeviceInfo> devices) {
    auto write = guardWrite("salvataggio dei nomi", [devices = std::move(devices)](PreferencesStore& s) {
        // Ids come from a map, so no member name can appear twice in the JSON object.
        std::vector<JsonMember> members;
        members.reserve(devices.size());
        for (const auto& [id, info] : devices) members.emplace_back(id, info.toJson());
        s.setString(kDeviceNamesKey, canonicalJsonEncode(JsonValue::map(std::move(members))));
    });
    co_await write;
}

Task<std::optional<SyncDisconnectedNote>> KeyValueSyncUiMemoryStore::loadDisconnected() {
    auto read = guard<std::optional<SyncDisconnectedNote>>(
        "lettura dello scollegamento", [](PreferencesStore& s) -> std::optional<SyncDisconnectedNote> {
            const auto text = s.getString(kDisconnectedKey);
            if (!text) return std::nullopt;
            const JsonValue decoded = parseSyncJson(*text);
            if (!decoded.isMap()) return std::nullopt;
            const JsonValue* at = decoded.find("at");
            // A note without a whole-number time is no note at all, while a missing or non-string
            // name only leaves "by" empty: {"by": null, "at": 5000} loads as an unnamed device at
            // 5000 ms.
            if (!at || !at->isInt()) return std::nullopt;
            const JsonValue* by = decoded.find("by");
            SyncDisconnectedNote note{.by = std::nullopt, .at = DateTime::fromMillisecondsSinceEpoch(at->asInt())};
            if (by && by->isString()) note.by = by->asString();
            return note;
        });
    auto note = co_await read;
    co_return note ? *note : std::nullopt;
}

Task<void> KeyValueSyncUiMemoryStore::saveDisconnected(std::optional<SyncDisconnectedNote> note) {
    auto write = guardWrite("salvataggio dello scollegamento", [note = std::move(note)](PreferencesStore& s) {
        // Without a note the key itself is removed, rather than a null being stored under it.
        if (!note) {
            s.remove(kDisconnectedKey);
            return;
        }
        const JsonValue value = JsonValue::map({
            {"by", note->by ? JsonValue(*note->by) : JsonValue(nullptr)},
            {"at", JsonValue(note->at.millisecondsSinceEpoch())},
        });
        s.setString(kDisconnectedKey, canonicalJsonEncode(value));
    });
    co_await write;
}

Task<bool> KeyValueSyncUiMemoryStore::loadInviteShown(std::string suffix) {
    auto read = guard<bool>("lettura dell'invito", [key = inviteShownKey(suffix)](PreferencesStore& s) {
        return s.getBool(key).value_or(false);
    });
    const auto shown = co_await read;
    // Two defaults are at work: the one in the lambda covers a key never set, this one a read that
    // failed.
    co_return shown.value_or(false);
}

Task<void> KeyValueSyncUiMemoryStore::saveInviteShown(std::string suffix) {
    auto write = guardWrite("salvataggio dell'invito",
                            [key = inviteShownKey(suffix)](PreferencesStore& s) { s.setBool(key, true); });
    co_await write;
}

Task<std::optional<DateTime>> KeyValueSyncUiMemoryStore::loadPublicCopyLastAt() {
    auto read = guard<std::optional<std::int64_t>>("lettura dell'ultima copia pubblica",
                                                   [](PreferencesStore& s) { return s.getInt(kPublicCopyLastAtKey); });
    const auto millis = co_await read;
    co_return millis ? syncMemoryTimeOf(*millis) : std::nullopt;
}

Task<void> KeyValueSyncUiMemoryStore::savePublicCopyLastAt(DateTime time) {
    auto write = guardWrite("salvataggio dell'ultima copia pubblica",
                            [millis = time.millisecondsSinceEpoch()](PreferencesStore& s) {
                                // Stored in milliseconds, the unit loadPublicCopyLastAt reads
                                // back.
                                s.setInt(kPublicCopyLastAtKey, millis);
                            });
    co_await write;
}

}  // namespace bramet
