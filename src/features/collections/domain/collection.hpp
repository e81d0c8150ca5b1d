#pragma once

// A collection: a separate library inside the one database. Every song and
// every setlist belongs to exactly one. Immutable values; any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

// The collection of row 1, the same on every device. It can never be
// deleted; a missing collection uuid on a song or setlist means this one.
inline constexpr std::string_view defaultCollectionUuid = "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21";

// A collection uuid as compared with another: none reads as the default.
std::string effectiveCollectionUuid(const std::optional<std::string>& uuid);

class Collection {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct Fields {
        std::string uuid;
        std::optional<std::string> name;  // none only for the default collection
        bool numbered = false;
        std::int64_t position = 0;
        TimePoint createdAt{};
        TimePoint updatedAt{};
        bool operator==(const Fields&) const = default;
    };

    explicit Collection(Fields fields) : _f(std::move(fields)) {}

    const std::string& uuid() const { return _f.uuid; }
    const std::optional<std::string>& name() const { return _f.name; }
    bool numbered() const { return _f.numbered; }
    std::int64_t position() const { return _f.position; }
    TimePoint createdAt() const { return _f.createdAt; }
    TimePoint updatedAt() const { return _f.updatedAt; }
    const Fields& fields() const { return _f; }

    bool isDefault() const { return _f.uuid == defaultCollectionUuid; }

    bool operator==(const Collection&) const = default;

private:
    Fields _f;
};

// One entry of the collection lists.
struct CollectionSummary {
    Collection collection;
    std::int64_t songCount = 0;         // live songs
    std::vector<std::string> covers;    // up to 4 cover paths, by lower-cased title
    bool operator==(const CollectionSummary&) const = default;
};

// What a collection deletion changed, kept for its undo.
struct PendingCollectionDeletion {
    std::string collectionUuid;
    std::vector<std::string> songUuids;     // soft-deleted songs included
    std::vector<std::string> setlistUuids;
    bool wasCurrent = false;
    bool operator==(const PendingCollectionDeletion&) const = default;
};

}  // namespace bramet
