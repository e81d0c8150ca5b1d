#pragma once

// Devices the user disconnected from sync. Each entry is a switch stamped
// with a clock stamp; the greater stamp wins when devices disagree, and an
// undone disconnection is an entry with `on` false. The map keeps insertion
// order. Reading never fails: a damaged entry is skipped, so one bad record
// never makes a state file unreadable. Pure; any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/json_value.hpp"

namespace bramet {

class ForgottenEntry {
public:
    ForgottenEntry(bool on, Hlc hlc, std::string by, std::optional<std::string> name = std::nullopt)
        : _on(on), _hlc(std::move(hlc)), _by(std::move(by)), _name(std::move(name)) {}

    bool on() const { return _on; }
    const Hlc& hlc() const { return _hlc; }
    const std::string& by() const { return _by; }
    const std::optional<std::string>& name() const { return _name; }

    // {"on", "hlc", "by"[, "name"]}
    JsonValue toJson() const;
    // None unless "on" is a boolean, "hlc" a text that parses as a stamp and
    // "by" a text; a blank name reads as none.
    static std::optional<ForgottenEntry> fromJson(const JsonValue& value);

    friend bool operator==(const ForgottenEntry&, const ForgottenEntry&) = default;
    // "ForgottenEntry(on: true, <stamp>, by: <by>, name: <name or null>)"
    std::string toString() const;

private:
    bool _on;
    Hlc _hlc;
    std::string _by;
    std::optional<std::string> _name;
};

// Device id -> entry, in insertion order (ids unique).
using ForgottenMap = std::vector<std::pair<std::string, ForgottenEntry>>;

// The entry of a device, or nullptr.
const ForgottenEntry* findForgotten(const ForgottenMap& map, std::string_view deviceId);

ForgottenMap forgottenFromJson(const JsonValue& value);
JsonValue forgottenToJson(const ForgottenMap& map);
// A copy of a in which each entry of b replaces a's when b's stamp is
// strictly greater; ids only b has go last. Equal stamps keep a's entry.
ForgottenMap mergeForgotten(const ForgottenMap& a, const ForgottenMap& b);
// The ids whose entry is on, in map order.
std::vector<std::string> forgottenIds(const ForgottenMap& map);

}  // namespace bramet
