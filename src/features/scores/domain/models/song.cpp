/*
 * Holds the copy, hash, text and JSON operations of a song record. The hash, the text and the JSON
 * walk the same twelve fields in the same order, so a new field belongs in all three, while
 * copyWith starts from a full copy and replaces at most four of them. None changes the object it
 * is called on.
 */
#include "features/scores/domain/models/song.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

Song Song::copyWith(const Changes& c) const {
    // Copying the whole record first carries over what has no line below, such as uuid, title and
    // updatedAt; the time is therefore not renewed here.
    Song out = *this;
    out.bookletNumber = c.bookletNumber.apply(bookletNumber);
    out.collectionUuid = c.collectionUuid.apply(collectionUuid);
    // The path is assigned only when one was given; otherwise the copy made above already holds
    // the present one.
    if (c.coverArtPath.isGiven()) out.coverArtPath = c.coverArtPath.value();
    out.mediaLinks = c.mediaLinks.apply(mediaLinks);
    return out;
}

std::size_t Song::hash() const {
    return HashBuilder()
        .add(uuid)
        .add(title)
        .add(artist)
        .add(coverArtPath)
        .add(tagIds)
        .add(mediaLinks)
        .add(collectionUuid)
        .add(bookletNumber)
        .add(rightsSociety)
        .add(ccli)
        .add(createdAt)
        .add(updatedAt)
        .value();
}

std::string Song::toString() const {
    return RecordText("Song")
        .field("uuid", uuid)
        .field("title", title)
        .field("artist", artist)
        .field("coverArtPath", coverArtPath)
        .field("tagIds", tagIds)
        .field("mediaLinks", mediaLinks)
        .field("collectionUuid", collectionUuid)
        .field("bookletNumber", bookletNumber)
        .field("rightsSociety", rightsSociety)
        .field("ccli", ccli)
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .str();
}

nlohmann::json Song::toJson() const {
    return RecordJson()
        .field("uuid", uuid)
        .field("title", title)
        .field("artist", artist)
        .field("coverArtPath", coverArtPath)
        .field("tagIds", tagIds)
        .field("mediaLinks", mediaLinks)
        .field("collectionUuid", collectionUuid)
        .field("bookletNumber", bookletNumber)
        .field("rightsSociety", rightsSociety)
        .field("ccli", ccli)
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .json();
}

}  // namespace bramet
