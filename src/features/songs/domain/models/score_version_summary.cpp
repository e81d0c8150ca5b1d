/*
 * Condenses a score into a version menu entry: the content supplies the kind and tab flag first,
 * then the score's own facet may override them.
 */
#include "features/songs/domain/models/score_version_summary.hpp"

#include <algorithm>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"

namespace bramet {

ScoreVersionSummary ScoreVersionSummary::of(const Score& score) {
    const auto& facets = score.versionFacets();
    // Facets may cover several versions, so only the one with this score's uuid counts.
    const auto facet = std::find_if(facets.begin(), facets.end(),
                                    [&](const VersionFacet& f) { return f.uuid == score.uuid(); });
    ScoreVersionSummary summary{score.uuid(), score.versionLabel(), score.musicalKey(),
                                contentKindOf(score.content()), score.instrument(), hasTabBlock(score.content())};
    if (facet != facets.end()) {
        // A facet recorded without a kind leaves the kind to the content.
        if (facet->kind) summary.contentKind = *facet->kind;
        // Assigned unconditionally: a facet's false overrides a tab block found in the content.
        summary.hasTab = facet->hasTab;
    }
    return summary;
}

}  // namespace bramet
