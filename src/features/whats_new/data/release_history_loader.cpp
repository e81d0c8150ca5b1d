/*
 * Builds the list of past releases with their parsed notes: the language code picks one folder,
 * each build number picks a text in it, and the order of releaseHistory() carries over to the
 * result.
 */
#include "features/whats_new/data/release_history_loader.hpp"

#include <exception>
#include <string>

#include "core/logging/app_logger.hpp"
#include "core/utils/asset_bundle.hpp"

namespace bramet {

std::vector<PastReleaseEntry> loadReleaseHistory(std::string_view currentMinor, std::string_view languageCode,
                                                 const AssetBundle& assets) {
    const std::string locale = releaseNotesLocale(languageCode);
    std::vector<PastReleaseEntry> entries;
    for (const PastRelease& release : releaseHistory()) {
        if (release.version == currentMinor) continue;
        // The try sits inside the loop, so a failed load costs only its own release and the rest
        // still get read.
        try {
            auto notes = parseReleaseNotes(assets.loadString(releaseNotesAsset(locale, release.buildNumber)));
            // This check is what keeps PastReleaseEntry's notes from ever being empty.
            if (!notes.empty()) entries.push_back({std::move(notes), release});
        } catch (const std::exception& e) {
            AppLogger::warning("note della " + release.version + " non trovate: " + e.what(), "WhatsNew");
        }
    }
    return entries;
}

}  // namespace bramet
