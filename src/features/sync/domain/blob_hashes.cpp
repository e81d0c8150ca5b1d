/*
 * Collects the blob keys that library rows refer to. visitBlobs alone decides whether a key is a
 * file or a text, and the two public functions differ in where their callbacks put it.
 */
#include "features/sync/domain/blob_hashes.hpp"

namespace bramet {

namespace {

// Calls `file` and `text` with the keys of one row, without building sets.
template <typename File, typename Text>
void visitBlobs(const PlainRow& row, File&& file, Text&& text) {
    const JsonValue* type = row.field("contentType");
    const bool isText = type != nullptr && type->isString() && type->asString() == "text";
    const bool unloaded = type != nullptr && type->isString() && type->asString() == "unloaded";
    // A missing or non-string contentType counts as a file: only the exact name "text" leads to
    // the text callback.
    if (!unloaded && row.content()) {
        if (isText) {
            text(*row.content());
        } else {
            file(*row.content());
        }
    }
    const JsonValue* cover = row.field("cover");
    if (cover != nullptr && cover->isString()) file(std::string(cover->asString()));
}

}  // namespace

RowBlobHashes blobHashesOfRow(const PlainRow& row) {
    RowBlobHashes out;
    // One row gives at most two keys, its content and its cover, so a single optional is enough
    // for the text.
    visitBlobs(
        row, [&](const std::string& key) { out.files.insert(key); }, [&](const std::string& key) { out.text = key; });
    return out;
}

SnapshotBlobHashes blobHashesOf(const LibrarySnapshot& snapshot) {
    SnapshotBlobHashes out;
    for (const auto& [id, row] : snapshot.rows()) {
        visitBlobs(
            row, [&](const std::string& key) { out.files.insert(key); },
            [&](const std::string& key) { out.texts.insert(key); });
    }
    return out;
}

}  // namespace bramet
