/*
 * Converts a device's name and kind to and from JSON. Writing and both text forms take the kind's
 * name from one function, while reading compares against its own literals, so a new or renamed
 * kind must be changed in both places.
 */
#include "features/sync/domain/sync_device_info.hpp"

#include "core/text/text.hpp"

namespace bramet {

std::string syncDeviceKindName(SyncDeviceKind kind) {
    switch (kind) {
        case SyncDeviceKind::phone: return "phone";
        case SyncDeviceKind::tablet: return "tablet";
        case SyncDeviceKind::computer: return "computer";
    }
    // Reached only by a value outside the enumerators.
    return "phone";
}

std::string toString(SyncDeviceKind kind) { return "SyncDeviceKind." + syncDeviceKindName(kind); }

JsonValue SyncDeviceInfo::toJson() const {
    return JsonValue::map({{"name", JsonValue(_name)}, {"kind", JsonValue(syncDeviceKindName(_kind))}});
}

std::optional<SyncDeviceInfo> SyncDeviceInfo::fromJson(const JsonValue& value) {
    const JsonValue* name = value.find("name");
    if (name == nullptr || !name->isString() || text::isBlank(name->asString())) return std::nullopt;
    // Stays phone when the kind is missing, not a string or unknown, so such an entry still keeps
    // its name.
    SyncDeviceKind kind = SyncDeviceKind::phone;
    if (const JsonValue* k = value.find("kind"); k != nullptr && k->isString()) {
        if (k->asString() == "tablet") kind = SyncDeviceKind::tablet;
        if (k->asString() == "computer") kind = SyncDeviceKind::computer;
    }
    return SyncDeviceInfo(std::string(name->asString()), kind);
}

std::string SyncDeviceInfo::toString() const { return "SyncDeviceInfo(" + _name + ", " + syncDeviceKindName(_kind) + ")"; }

}  // namespace bramet
