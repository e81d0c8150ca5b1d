/*
 * Copies a song with a few fields replaced, and derives its hash, text and JSON from forEachField.
 */
#include "features/songs/domain/models/song.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

Song Song::copyWith(const Changes& c) const {
    // Starting from a full copy keeps the fields that Changes does not offer, such as updatedAt.
    Song out = *this;
    out.bookletNumber = c.bookletNumber.apply(bookletNumber);
    out.collectionUuid = c.collectionUuid.apply(collectionUuid);
    if (c.coverArtPath.isGiven()) out.coverArtPath = c.coverArtPath.value();
    out.mediaLinks = c.mediaLinks.apply(mediaLinks);
    return out;
}

std::size_t Song::hash() const { return fieldsHash(*this); }

std::string Song::toString() const { return fieldsText("Song", *this); }

nlohmann::json Song::toJson() const { return fieldsJson(*this); }

}  // namespace bramet
