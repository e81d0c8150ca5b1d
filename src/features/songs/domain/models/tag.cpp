/*
 * Hashes a tag, prints it and turns it into JSON, in each case from the three fields that its
 * defaulted equality compares.
 */
#include "features/songs/domain/models/tag.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

std::size_t Tag::hash() const { return HashBuilder().add(uuid).add(name).add(colorIndex).value(); }

std::string Tag::toString() const {
    return RecordText("Tag").field("uuid", uuid).field("name", name).field("colorIndex", colorIndex).str();
}

nlohmann::json Tag::toJson() const {
    return RecordJson().field("uuid", uuid).field("name", name).field("colorIndex", colorIndex).json();
}

}  // namespace bramet
