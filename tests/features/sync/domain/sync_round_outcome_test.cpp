// From a run's report to what automation learns: which condition stops it
// (permission first) and what counts as a storage failure.

#include "features/sync/domain/sync_round_outcome.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Feeds hand-built reports to `syncOutcomeOfReport` and compares the result with the stop cause
// and storage flag expected for each. The rows fix two rules: when several stop conditions meet,
// one wins by rank, and a stop found among failures keeps the storage flag down. A report counts
// as a run that took place, whatever went wrong in it.
TEST(SyncRoundOutcome, OfAReport) {
    using C = SyncStopCause;
    // A lost permission reaches the report only as text in `failures`, so rows using this string
    // depend on its wording being recognised.
    const std::string lost = "state: 403 permesso su Drive mancante o revocato";
    struct Case {
        const char* name;
        SyncReport report;
        std::optional<SyncStopCause> stop;
        bool storageFailed;
    };
    // Fields a row leaves out keep their defaults, so each row shows just the conditions that
    // matter.
    const std::vector<Case> cases = {
        {"clean", {}, std::nullopt, false},
        {"only a lost permission: a stop, no storage failure", {.failures = {lost}}, C::permission, false},
        {"a lost permission among other failures", {.failures = {"state: 500", lost}}, C::permission, false},
        {"permission before a newer format", {.formatTooNew = true, .failures = {lost}}, C::permission, false},
        {"a newer format", {.formatTooNew = true}, C::formatTooNew, false},
        {"newer format before a collision", {.formatTooNew = true, .deviceIdCollision = true}, C::formatTooNew, false},
        {"a collision", {.deviceIdCollision = true}, C::deviceIdCollision, false},
        {"an unsupported value", {.unsupported = "x"}, C::unsupported, false},
        {"a storage failure", {.failures = {"[file] blobs/k: 404"}}, std::nullopt, true},
        {"a failed safety backup", {.bigDeletion = 40, .bigDeletionBackupError = "disco"}, std::nullopt, true},
        {"awaited files only", {.pending = {PendingWait("score", "v", "content", "k", "2024-01-01T00:00:00.000Z")}},
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = syncOutcomeOfReport(c.report);
        EXPECT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.stop, c.stop);
        EXPECT_EQ(outcome.storageFailed, c.storageFailed);
    }
}

}  // namespace
}  // namespace bramet
