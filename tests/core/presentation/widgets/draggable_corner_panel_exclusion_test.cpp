/*
 * Records the calls SystemGestureExclusion makes on its platform channel, to check that it scales
 * areas to physical pixels and stays silent when nothing has changed.
 */
#include "core/presentation/widgets/draggable_corner_panel_exclusion.hpp"

#include <gtest/gtest.h>

#include "core/platform/platform_channels.hpp"

namespace bramet {
namespace {

TEST(SystemGestureExclusion, SendsOnlyChangesInPhysicalPixels) {
    std::vector<nlohmann::json> sent;
    PlatformChannels channels([&](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
        EXPECT_EQ(channel, "app.bramet/system_gestures");
        EXPECT_EQ(call.method, "setExclusions");
        sent.push_back(call.arguments);
        reply(engine::MethodResponse::notImplemented());  // no native side: ignored
    });
    SystemGestureExclusion exclusion(channels);
    exclusion.clear();  // nothing was ever sent: nothing to send
    EXPECT_TRUE(sent.empty());

    exclusion.setAreas({{744, 444, 984, 604.3}}, 2);
    // The same areas again: the count of 1 below shows that the repeat was dropped.
    exclusion.setAreas({{744, 444, 984, 604.3}}, 2);
    ASSERT_EQ(sent.size(), 1u);
    // Each edge is doubled and made whole: 604.3 * 2 = 1208.6 becomes 1209.
    EXPECT_EQ(sent[0], nlohmann::json::parse("[[1488, 888, 1968, 1209]]"));

    // Areas are in force now, so clearing them sends an empty list.
    exclusion.clear();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], nlohmann::json::array());
}

}  // namespace
}  // namespace bramet
