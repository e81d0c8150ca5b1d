#pragma once

// Library tags and their links to songs. Tags are deleted softly: the row
// stays as a tombstone for sync and backups. Main thread only; each call
// answers once on the main loop.

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/data/database/outcome.hpp"
#include "core/data/database/table_update_hub.hpp"
#include "features/songs/domain/models/tag.hpp"

namespace bramet {

class TagRepository {
public:
    template <typename T>
    using Done = std::function<void(Outcome<T>)>;

    virtual ~TagRepository() = default;

    // Live tags, in the database's row order.
    virtual void getAllTags(Done<std::vector<Tag>> done) = 0;
    // The live tags now and after every write of "tags"; ends with the handle.
    virtual WatchHandle watchTags(Done<std::vector<Tag>> onTags) = 0;
    // Inserts, or updates the tag of the same uuid (a tombstone comes back to life).
    virtual void saveTag(Tag tag, Done<std::monostate> done) = 0;
    // Unlinks the tag from every song and stamps it deleted; unknown uuids do nothing.
    virtual void deleteTag(std::string uuid, Done<std::monostate> done) = 0;
};

}  // namespace bramet
