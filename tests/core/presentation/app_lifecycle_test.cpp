/*
 * Feeds focus and iconify changes to AppLifecycle and records the states it signals: four calls
 * give three states, because regaining focus while iconified signals nothing and the remembered
 * focus yields resumed on restoring.
 */
#include "core/presentation/app_lifecycle.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(AppLifecycle, FocusAndIconifyGiveTheState) {
    AppLifecycle lifecycle;
    std::vector<AppLifecycleState> seen;
    lifecycle.state().signalChanged().connect([&](const AppLifecycleState& s) { seen.push_back(s); });
    lifecycle.focusChanged(false);
    lifecycle.iconifiedChanged(true);
    lifecycle.focusChanged(true);  // still iconified
    lifecycle.iconifiedChanged(false);
    EXPECT_EQ(seen, (std::vector<AppLifecycleState>{AppLifecycleState::inactive, AppLifecycleState::hidden,
                                                    AppLifecycleState::resumed}));
}

}  // namespace
}  // namespace bramet
