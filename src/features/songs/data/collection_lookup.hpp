#pragma once

// Collection references resolved inside other stores' transactions
// (worker thread, on the caller's session).

#include <cstdint>
#include <optional>
#include <string>

#include "core/data/database/app_database.hpp"

namespace bramet {

class CollectionLookup {
public:
    // The live collection with that uuid, or none.
    static std::optional<std::int64_t> liveCollectionId(DatabaseSession& session, const std::string& uuid);
    // The live collection named by the settings row, else the default row
    // (id 1); throws when neither exists.
    static CollectionRow currentCollectionRow(DatabaseSession& session);
};

}  // namespace bramet
