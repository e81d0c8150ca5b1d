/*
 * Cuts a bundle down to chosen versions and setlists by copying the matching records into a new
 * one, leaving the source as it was. Manifest content that is not copied here stays at its
 * default, so a new kind of record needs its own step.
 */
#include "features/import/domain/models/songbook_pro_import_bundle.hpp"

namespace bramet {

SongbookProImportBundle SongbookProImportBundle::only(const std::set<std::string>& scoreUuids,
                                                      const std::set<std::string>& setlistUuids) const {
    SongbookProImportBundle out;
    out.skippedSongs = skippedSongs;
    out.songsPastLimit = songsPastLimit;
    out.songFolders = songFolders;
    out.manifest.folders = manifest.folders;
    std::set<std::string> usedTags;
    for (const auto& score : manifest.scores) {
        if (!scoreUuids.contains(score.uuid)) continue;
        out.manifest.scores.push_back(score);
        // Collected while the scores are copied, so the tag filter has to run after this loop.
        usedTags.insert(score.tagIds.begin(), score.tagIds.end());
    }
    for (const auto& pdf : pdfs) {
        if (scoreUuids.contains(pdf.scoreUuid)) out.pdfs.push_back(pdf);
    }
    for (const auto& settings : manifest.scoreSettings) {
        if (scoreUuids.contains(settings.scoreUuid)) out.manifest.scoreSettings.push_back(settings);
    }
    for (const auto& setlist : manifest.setlists) {
        if (setlistUuids.contains(setlist.uuid)) out.manifest.setlists.push_back(setlist);
    }
    for (const auto& item : manifest.setlistItems) {
        if (!setlistUuids.contains(item.setlistUuid)) continue;
        // An item without a score is kept with its setlist; one that points to a version left out
        // is dropped.
        if (item.scoreUuid && !scoreUuids.contains(*item.scoreUuid)) continue;
        out.manifest.setlistItems.push_back(item);
    }
    for (const auto& tag : manifest.tags) {
        if (usedTags.contains(tag.uuid)) out.manifest.tags.push_back(tag);
    }
    return out;
}

}  // namespace bramet
