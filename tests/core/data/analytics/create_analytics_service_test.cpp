/*
 * Checks that the factory hands back a working HTTP service only when it has a usable collector
 * address and preferences that open, and otherwise a service that does nothing. The setups differ
 * in address or in how the preferences open, and pass through one helper that runs the main loop
 * until the factory's task has finished.
 */
#include "core/data/analytics/create_analytics_service.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/data/network/soup_http_client.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using ::testing::ElementsAre;

std::shared_ptr<AnalyticsService> create(AnalyticsSetup setup) {
    auto task = createAnalyticsService(std::move(setup));
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }));
    return task.result();
}

TEST(CreateAnalyticsService, TheAddressSettingDecidesBetweenTheCollectorAndNothing) {
    test::TempDir dir;
    int opened = 0;
    auto setup = [&](std::string base) {
        AnalyticsSetup s;
        s.baseUrl = std::move(base);
        // Counts each opening, so the test can tell a refused address from one that got as far as
        // the preferences.
        s.openPreferences = [&] {
            ++opened;
            return std::make_shared<JsonPreferencesStore>(dir.path());
        };
        s.makeClient = [] { return std::make_shared<SoupHttpClient>(); };
        s.language = "it";
        s.version = "0.1.0";
        return s;
    };
    test::LogCapture log;

    // No address: nothing is opened, nothing can leave.
    EXPECT_NE(dynamic_cast<NoopAnalyticsService*>(create(setup("")).get()), nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(log.warnings().empty());

    EXPECT_NE(dynamic_cast<NoopAnalyticsService*>(create(setup("ftp://collector.example")).get()), nullptr);
    EXPECT_THAT(log.linesTagged("Analytics"),
                ElementsAre("analytics unavailable: the collector address is not an http or https address"));

    auto failing = setup("https://collector.example");
    // The throw must end as a logged reason and a do-nothing service, not reach the caller.
    failing.openPreferences = []() -> std::shared_ptr<PreferencesStore> { throw std::runtime_error("read-only disk"); };
    EXPECT_NE(dynamic_cast<NoopAnalyticsService*>(create(failing).get()), nullptr);
    EXPECT_EQ(log.linesTagged("Analytics").back(), "analytics unavailable: read-only disk");

    auto service = create(setup("https://collector.example/base/"));
    auto* http = dynamic_cast<HttpAnalyticsService*>(service.get());
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->language(), "it");
    // One opening over all four calls: the empty and ftp addresses stop earlier, and the failing
    // setup replaced the counting callback.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(analyticsEndpoint("https://collector.example/base/"), "https://collector.example/v1/e");
}

}  // namespace
}  // namespace bramet
