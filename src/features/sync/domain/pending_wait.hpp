#pragma once

// A place of the library that waits for a blob from another device: the
// slot ("content" of a version, "cover" of a song or setlist) keeps what the
// device has meanwhile, so the library never points at a missing file. The
// stamping of local changes leaves held values alone, and an edit of held
// content descends from the held revision. The waits are stored as one
// canonical JSON text in the engine's local state. Immutable; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/sync/domain/json_value.hpp"

namespace bramet {

// What a wait may hold besides its five required fields.
struct PendingWaitHeld {
    std::optional<std::string> held = std::nullopt;
    std::optional<std::string> heldType = std::nullopt;
    std::optional<std::string> heldRev = std::nullopt;
    std::vector<std::string> heldAncestors = {};
    bool isNew = false;
};

class PendingWait {
public:
    using Held = PendingWaitHeld;

    PendingWait(std::string kind, std::string uuid, std::string slot, std::string wanted, std::string since,
                Held held = {});

    const std::string& kind() const { return _kind; }
    const std::string& uuid() const { return _uuid; }
    const std::string& slot() const { return _slot; }
    // Blob key the merged state names and this device does not have yet.
    const std::string& wanted() const { return _wanted; }
    // Blob key kept in the slot meanwhile.
    const std::optional<std::string>& held() const { return _held; }
    // The content type that goes with `held` (the "content" slot only).
    const std::optional<std::string>& heldType() const { return _heldType; }
    const std::optional<std::string>& heldRev() const { return _heldRev; }
    // A set, kept in UTF-16 order.
    const std::vector<std::string>& heldAncestors() const { return _heldAncestors; }
    // The row is not on this device yet; it stays hidden until its content came.
    bool isNew() const { return _isNew; }
    // UTC ISO-8601 time the device started waiting for `wanted`.
    const std::string& since() const { return _since; }

    // "<kind>/<uuid>/<slot>": one place of the library.
    std::string key() const;
    bool isContent() const { return _slot == "content"; }

    JsonValue toJson() const;
    // A SyncFormatError ("attesa: …") when the value is no wait.
    static PendingWait fromJson(const JsonValue& value);

    friend bool operator==(const PendingWait&, const PendingWait&) = default;
    std::size_t hash() const;
    // "PendingWait(score/v1/content, vuole 0123abcd, nuova)"
    std::string toString() const;

private:
    std::string _kind;
    std::string _uuid;
    std::string _slot;
    std::string _wanted;
    std::optional<std::string> _held;
    std::optional<std::string> _heldType;
    std::optional<std::string> _heldRev;
    std::vector<std::string> _heldAncestors;
    bool _isNew;
    std::string _since;
};

// The stored form of a device's waits: a canonical JSON array, the waits in
// key order, so equal lists give equal texts whatever order they came in.
class PendingWaitCodec {
public:
    // "[]" for no waits; the store clears its column then.
    static std::string encode(const std::vector<PendingWait>& waits);
    // No text or an empty text is no waits. A text that does not decode is a
    // SyncFormatError: no wait is dropped silently.
    static std::vector<PendingWait> decode(std::optional<std::string_view> text);
};

}  // namespace bramet

template <>
struct std::hash<bramet::PendingWait> {
    std::size_t operator()(const bramet::PendingWait& w) const { return w.hash(); }
};
