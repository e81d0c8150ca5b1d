#pragma once

// Who wrote a state file: the device's name and kind, shown to the other
// devices. Immutable; any thread.

#include <optional>
#include <string>

#include "features/sync/domain/json_value.hpp"

namespace bramet {

enum class SyncDeviceKind { phone, tablet, computer };

// "phone", "tablet", "computer"
std::string syncDeviceKindName(SyncDeviceKind kind);
// "SyncDeviceKind.computer"
std::string toString(SyncDeviceKind kind);

class SyncDeviceInfo {
public:
    SyncDeviceInfo(std::string name, SyncDeviceKind kind) : _name(std::move(name)), _kind(kind) {}

    const std::string& name() const { return _name; }
    SyncDeviceKind kind() const { return _kind; }

    // {"name": …, "kind": …}
    JsonValue toJson() const;
    // None unless an object whose "name" is a text not blank after trimming
    // (kept untrimmed); a "kind" that is no kind's exact name reads as phone.
    static std::optional<SyncDeviceInfo> fromJson(const JsonValue& value);

    friend bool operator==(const SyncDeviceInfo&, const SyncDeviceInfo&) = default;
    // "SyncDeviceInfo(<name>, <kind name>)"
    std::string toString() const;

private:
    std::string _name;
    SyncDeviceKind _kind;
};

}  // namespace bramet
