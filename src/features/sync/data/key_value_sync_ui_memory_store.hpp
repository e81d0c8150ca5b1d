#pragma once

// What the sync screens and the weekly public library copy remember in the
// preferences store: the last clean run, the devices seen, the note that
// another device disconnected this one, the invitations already shown and
// the last public copy. None of it is essential: the store is asked for at
// every call (a store replaced after a factory reset is the one used),
// reads and writes run off the main loop, and a failure is one debug line
// and the empty answer, never an error for the caller.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"
#include "core/utils/task.hpp"
#include "features/sync/domain/sync_device_info.hpp"

namespace bramet {

class PreferencesStore;

// Another device disconnected this one: its name when one was at hand, and when.
struct SyncDisconnectedNote {
    std::optional<std::string> by;
    DateTime at;

    friend bool operator==(const SyncDisconnectedNote&, const SyncDisconnectedNote&) = default;
};

class KeyValueSyncUiMemoryStore {
public:
    // Times are whole milliseconds since the Unix epoch, rounded toward the past.
    static constexpr const char* kLastOkAtKey = "sync_last_ok_at";
    // {"<device id>": {"name": …, "kind": "phone" | "tablet" | "computer"}, …}
    static constexpr const char* kDeviceNamesKey = "sync_device_names";
    // {"by": name or null, "at": milliseconds}
    static constexpr const char* kDisconnectedKey = "sync_disconnected_note";
    static constexpr const char* kInviteShownPrefix = "sync_invite_shown_";
    static constexpr const char* kPublicCopyLastAtKey = "public_copy_last_at";

    using StoreGetter = std::function<std::shared_ptr<PreferencesStore>()>;
    explicit KeyValueSyncUiMemoryStore(StoreGetter preferences) : _preferences(std::move(preferences)) {}

    static std::string inviteShownKey(std::string_view suffix);

    // The end of the last run without failures; none when never stored.
    Task<std::optional<DateTime>> loadLastOkAt();
    Task<void> saveLastOkAt(DateTime time);

    // Device id to name and kind; unreadable entries are dropped.
    Task<std::map<std::string, SyncDeviceInfo>> loadDevices();
    // Replaces the stored map.
    Task<void> saveDevices(std::map<std::string, SyncDeviceInfo> devices);

    Task<std::optional<SyncDisconnectedNote>> loadDisconnected();
    // None removes the note.
    Task<void> saveDisconnected(std::optional<SyncDisconnectedNote> note);

    // False when never saved for that suffix.
    Task<bool> loadInviteShown(std::string suffix);
    Task<void> saveInviteShown(std::string suffix);

    // The time of the last weekly public copy; none when never stored or unreadable.
    Task<std::optional<DateTime>> loadPublicCopyLastAt();
    Task<void> savePublicCopyLastAt(DateTime time);

private:
    // Runs the action on a worker with the store; any failure is logged with
    // the description and gives none.
    template <typename T>
    Task<std::optional<T>> guard(std::string description, std::function<T(PreferencesStore&)> action);
    Task<void> guardWrite(std::string description, std::function<void(PreferencesStore&)> action);

    StoreGetter _preferences;
};

}  // namespace bramet
