/*
 * Checks what the summary of a score version reports about its content, and what a draft made from
 * a plain score holds. Both tests build their scores through one helper that fixes the identity
 * and header fields, so the cases differ only in content and facets.
 */
#include "features/songs/domain/models/score_version_summary.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_draft.hpp"

namespace bramet {
namespace {

// The uuid "v1" is what the facet cases rely on: a facet counts for this score only when it
// carries the same uuid.
Score scoreWith(ScoreContent content, std::vector<VersionFacet> facets = {}) {
    const Score::TimePoint t{};
    return Score({.uuid = "v1",
                  .songUuid = "s1",
                  .versionLabel = "Live",
                  .instrument = "ukulele",
                  .versionFacets = std::move(facets),
                  .title = "Song",
                  .musicalKey = "G",
                  .content = std::move(content),
                  .createdAt = t,
                  .updatedAt = t});
}

TEST(ScoreVersionSummaryTest, Of) {
    struct Case {
        const char* name;
        Score score;
        ScoreContentKind kind;
        bool hasTab;
    };
    // The directive is found whatever its case and with blanks inside the braces, and {sot} counts
    // as well, but {start_of_tabs} does not because the whole name has to match. In the last row
    // the content alone would give unloaded without a tab; the facet for v1 turns that into text
    // with a tab.
    const Case cases[] = {
        {"tab directive in capitals with blanks", scoreWith(TextContent{"Intro\n{ START_OF_TAB }\ne|--|"}),
         ScoreContentKind::text, true},
        {"text without tab", scoreWith(TextContent{"[G]La {start_of_tabs}"}), ScoreContentKind::text, false},
        {"pdf", scoreWith(PdfContent{"/x.pdf", std::nullopt}), ScoreContentKind::pdf, false},
        {"unloaded", scoreWith(UnloadedContent{}), ScoreContentKind::unloaded, false},
        {"facets of other versions are ignored",
         scoreWith(TextContent{"{sot}"}, {VersionFacet{"v2", std::nullopt, ScoreContentKind::pdf, false, std::nullopt}}),
         ScoreContentKind::text, true},
        {"the version's own facet wins over its content",
         scoreWith(UnloadedContent{},
                   {VersionFacet{"v0", std::nullopt, ScoreContentKind::pdf, false, std::nullopt},
                    VersionFacet{"v1", std::nullopt, ScoreContentKind::text, true, std::nullopt}}),
         ScoreContentKind::text, true},
    };
    for (const auto& c : cases) {
        const ScoreVersionSummary summary = ScoreVersionSummary::of(c.score);
        EXPECT_EQ(summary.contentKind, c.kind) << c.name;
        EXPECT_EQ(summary.hasTab, c.hasTab) << c.name;
        EXPECT_EQ(summary.uuid, "v1") << c.name;
        EXPECT_EQ(summary.versionLabel, "Live") << c.name;
        EXPECT_EQ(summary.musicalKey, "G") << c.name;
        EXPECT_EQ(summary.instrument, "ukulele") << c.name;
    }
}

TEST(ScoreDraftTest, BareScoreHasNoSettingsAndNoHint) {
    const Score score = scoreWith(TextContent{"[G]La"});
    const ScoreDraft draft = ScoreDraft::of(score);
    EXPECT_EQ(draft.score, score);
    EXPECT_EQ(draft.settings, std::nullopt);
    EXPECT_FALSE(draft.showLinkHint);
}

}  // namespace
}  // namespace bramet
