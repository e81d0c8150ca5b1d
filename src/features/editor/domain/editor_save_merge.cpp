/*
 * Merges an editor's result into a version that may have changed meanwhile, by a three-way
 * comparison: fields that differ between the opened and the edited version fill a change set,
 * which is then applied to the current one.
 */
#include "features/editor/domain/editor_save_merge.hpp"

namespace bramet {

Score editedOver(const Score& current, const Score& opened, const Score& edited) {
    Score::Changes changes;
    // Compares with the opened value, not the current one: a title opened as A, since stored as B
    // and edited to C ends as C, while an unedited one stays B.
    const auto take = [](const auto& was, const auto& now, auto& slot) {
        if (now != was) slot = now;
    };
    take(opened.versionLabel(), edited.versionLabel(), changes.versionLabel);
    take(opened.title(), edited.title(), changes.title);
    take(opened.artist(), edited.artist(), changes.artist);
    take(opened.musicalKey(), edited.musicalKey(), changes.musicalKey);
    take(opened.bpm(), edited.bpm(), changes.bpm);
    take(opened.durationSec(), edited.durationSec(), changes.durationSec);
    take(opened.timeSignature(), edited.timeSignature(), changes.timeSignature);
    take(opened.content(), edited.content(), changes.content);
    take(opened.tagIds(), edited.tagIds(), changes.tagIds);
    take(opened.collectionUuid(), edited.collectionUuid(), changes.collectionUuid);
    take(opened.bookletNumber(), edited.bookletNumber(), changes.bookletNumber);
    take(opened.mediaLinks(), edited.mediaLinks(), changes.mediaLinks);
    // Set without a comparison, so the editor's time is stored even when no field differs.
    changes.updatedAt = edited.updatedAt();
    return current.copyWith(changes);
}

}  // namespace bramet
