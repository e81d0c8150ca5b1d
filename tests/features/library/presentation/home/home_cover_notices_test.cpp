/*
 * Checks which notice the home screen gives when a batch fetch of covers goes from one state to
 * the next. The choice rests on the pair of states, so the same new state can give a notice or
 * stay silent depending on the one before it. The total matters too, as a completed fetch with
 * nothing in it has its own notice.
 */
#include "features/library/presentation/home/home_cover_notices.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// A total of 3 stands for a fetch with work to do; cases pass 0 to get the "nothing to do" notice.
BatchCoverFetchState state(BatchFetchStatus status, int total = 3) {
    BatchCoverFetchState s;
    s.status = status;
    s.total = total;
    return s;
}

TEST(HomeCoverNotices, ANoticeForEachStepOfAFetchAndNoneForProgress) {
    using S = BatchFetchStatus;
    struct Case {
        const char* name;
        // Empty when no state has been seen before.
        std::optional<BatchCoverFetchState> previous;
        BatchCoverFetchState next;
        CoverNotice expected;
    };
    const Case cases[] = {
        {"started from nothing", std::nullopt, state(S::running), CoverNotice::started},
        {"started again after a run", state(S::completed), state(S::running), CoverNotice::started},
        {"progress says nothing", state(S::running), state(S::running), CoverNotice::none},
        {"completed", state(S::running), state(S::completed), CoverNotice::completed},
        {"failed", state(S::running), state(S::error), CoverNotice::failed},
        {"an error not after a run", state(S::idle), state(S::error), CoverNotice::none},
        {"cancelled says nothing", state(S::running), state(S::cancelled), CoverNotice::none},
        {"nothing to do", std::nullopt, state(S::completed, 0), CoverNotice::nothingToDo},
        {"nothing to do after a run is not 0 new", state(S::running, 0), state(S::completed, 0),
         CoverNotice::nothingToDo},
        {"nothing to do, said once", state(S::completed, 0), state(S::completed, 0), CoverNotice::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coverNoticeFor(c.previous, c.next), c.expected);
    }
}

}  // namespace
}  // namespace bramet
