// What the sheet's cover shows for each state of the version's cover result.

#include <gtest/gtest.h>

#include "features/viewer/presentation/providers/sheet_cover_result.hpp"

namespace bramet {
namespace {

using Status = CoverArtAttemptStatus;

// A finished, successful search that holds a cover path.
CoverResultValue found(const std::string& path) {
    return CoverResultValue::data({Status::success, path});
}

// The rows fix an order of precedence. A path in the result wins, including one carried along by a
// reload or a failed refresh; then comes the stored cover; only without either can progress or a
// failure mark show. Progress also needs the search to have been requested, and the failure mark
// an interactive sheet. A deferred or empty search falls back to the plain placeholder.
TEST(SheetCoverState, FollowsTheCoverResultTheRequestAndTheSheetsRole) {
    // An absent result means nothing is watched, which differs from a result that is still
    // loading. The expected state lists the path, then progress, then the failure mark, so {} is
    // the bare placeholder.
    struct Case {
        const char* name;
        std::optional<CoverResultValue> result;
        std::optional<std::string> stored;
        bool requested;
        bool interactive;
        SheetCoverState expected;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {"nothing watched: the stored cover", std::nullopt, "/c/stored.jpg", false, true, {"/c/stored.jpg"}},
        {"nothing watched, no cover: the placeholder", std::nullopt, none, true, true, {}},
        {"its automatic search runs", CoverResultValue::loading(), none, true, true, {none, true, false}},
        {"loading but never asked for: no progress", CoverResultValue::loading(), none, false, true, {}},
        {"a stored cover shows while the result loads", CoverResultValue::loading(), "/c/stored.jpg", true, true,
         {"/c/stored.jpg"}},
        {"the search failed", CoverResultValue::error("storage full"), none, true, true, {none, false, true}},
        {"failed, but in a preview or the example song", CoverResultValue::error("storage full"), none, true, false,
         {}},
        {"a failed refresh keeps the cover it had", CoverResultValue::error("x", CoverArtAttemptResult{Status::success,
                                                                                                       "/c/found.jpg"}),
         none, false, true, {"/c/found.jpg"}},
        {"a reload keeps the cover it had", CoverResultValue::loading(CoverArtAttemptResult{Status::success,
                                                                                           "/c/found.jpg"}),
         none, true, true, {"/c/found.jpg"}},
        {"a found cover wins over the stored one", found("/c/found.jpg"), "/c/old.jpg", false, true, {"/c/found.jpg"}},
        {"offline: a retry is due later, no mark", CoverResultValue::data({Status::deferred, none}), none, true, true,
         {}},
        {"nothing found", CoverResultValue::data({Status::notFound, none}), none, true, true, {}},
    };
    for (const auto& c : cases) {
        // The whole state is compared, so a stray progress or failure flag beside a correct path
        // fails too.
        EXPECT_EQ(sheetCoverStateOf(c.result, c.stored, c.requested, c.interactive), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace bramet
