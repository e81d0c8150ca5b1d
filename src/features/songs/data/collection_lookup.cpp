/*
 * Both lookups use the session passed in and open no transaction, so they see what the caller has
 * already written in its own. Looked up by uuid, a collection with deleted_at set counts as
 * absent.
 */
#include "features/songs/data/collection_lookup.hpp"

#include <stdexcept>

#include "core/data/database/table_instance.hpp"

namespace bramet {
std::optional<std::int64_t> CollectionLookup::liveCollectionId(DatabaseSession& session, const std::string& uuid) {
    const auto rows = session.select("SELECT id FROM collections WHERE uuid = ? AND deleted_at IS NULL LIMIT 1", {uuid});
    if (rows.empty()) return std::nullopt;
    return rows.front().readInt("id");
}

CollectionRow CollectionLookup::currentCollectionRow(DatabaseSession& session) {
    const auto settings = session.select("SELECT current_collection_uuid FROM app_settings LIMIT 1");
    if (!settings.empty()) {
        const auto& value = settings.front().at("current_collection_uuid");
        if (const auto* uuid = std::get_if<std::string>(&value)) {
            if (auto row = session.selectSingle(tableOf<CollectionsTableTable>(), "uuid = ? AND deleted_at IS NULL", {*uuid})) {
                return *row;
            }
        }
    }
    // Reached when there is no settings row, when its value is null or not text, or when no live
    // collection has that uuid.
    if (auto row = session.selectSingle(tableOf<CollectionsTableTable>(), "id = 1")) return *row;
    throw std::runtime_error("No current collection and no default collection");
}

}  // namespace bramet
