/*
 * Checks which variables are set for the web view's processes, first as a decision computed from a
 * lookup function, then on the test process's own environment. A value the user has set is kept,
 * even an empty one, and choosing the GPU adds nothing. The last test creates a real page to show
 * that this alone does the preparation.
 */
#include "core/platform/web_process_environment.hpp"

#include "core/platform/headless_web_page.hpp"
#include "support/gtk_test_support.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace bramet;

TEST(WebProcessEnvironment, SetsOnlyWhatTheUserLeftUnsetUnlessTheGpuIsChosen) {
    using Env = std::map<std::string, std::string>;
    const EnvironmentAssignment gl{kSoftwareGlVariable, "1"};
    const EnvironmentAssignment rank{kGstRankVariable, kGstRankValue};
    struct Case {
        const char* name;
        Env env;
        std::vector<EnvironmentAssignment> expected;
    };
    // The lists are compared in order, GL before rank. Only the exact text "1" chooses the GPU:
    // "true" and " 1" still give both assignments.
    const Case cases[] = {
        {"nothing set", {}, {gl, rank}},
        {"GPU chosen", {{"BRAMET_WEBVIEW_GPU", "1"}}, {}},
        {"GPU chosen keeps user values", {{"BRAMET_WEBVIEW_GPU", "1"}, {"LIBGL_ALWAYS_SOFTWARE", "0"}}, {}},
        {"switch 0", {{"BRAMET_WEBVIEW_GPU", "0"}}, {gl, rank}},
        {"switch empty", {{"BRAMET_WEBVIEW_GPU", ""}}, {gl, rank}},
        {"switch 'true' is not 1", {{"BRAMET_WEBVIEW_GPU", "true"}}, {gl, rank}},
        {"switch ' 1' is not 1", {{"BRAMET_WEBVIEW_GPU", " 1"}}, {gl, rank}},
        {"user's GL 0 survives", {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, {rank}},
        {"user's empty GL survives", {{"LIBGL_ALWAYS_SOFTWARE", ""}}, {rank}},
        {"user's rank survives", {{"GST_PLUGIN_FEATURE_RANK", "vah264dec:0"}}, {gl}},
        {"both set by user", {{"LIBGL_ALWAYS_SOFTWARE", "0"}, {"GST_PLUGIN_FEATURE_RANK", "x:NONE"}}, {}},
    };
    for (const Case& c : cases) {
        // Unset gives nullopt while set but empty gives "", a difference the cases with an empty
        // user value depend on.
        auto lookup = [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(webProcessEnvironment(lookup), c.expected) << c.name;
    }
}

TEST(WebProcessEnvironment, PreparingTheProcessKeepsTheUsersValue) {
    // The switch is cleared too, since a "1" inherited from the shell running the tests would
    // leave the rank unset.
    unsetenv(kWebViewGpuSwitch);
    setenv(kSoftwareGlVariable, "0", 1);
    unsetenv(kGstRankVariable);
    prepareWebProcessEnvironment();
    EXPECT_STREQ(getenv(kSoftwareGlVariable), "0");
    ASSERT_NE(getenv(kGstRankVariable), nullptr);
    EXPECT_STREQ(getenv(kGstRankVariable), kGstRankValue);
}

// Nothing is set for the web view before one is made; making one sets it,
// so the engine's processes, started after, inherit it.
TEST(WebProcessEnvironment, AWebViewBringsSoftwareGlWithIt) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    unsetenv(kWebViewGpuSwitch);
    unsetenv(kSoftwareGlVariable);
    unsetenv(kGstRankVariable);
    {
        HeadlessWebPage page;
        ASSERT_NE(getenv(kSoftwareGlVariable), nullptr);
        EXPECT_STREQ(getenv(kSoftwareGlVariable), "1");
        ASSERT_NE(getenv(kGstRankVariable), nullptr);
        EXPECT_STREQ(getenv(kGstRankVariable), kGstRankValue);
    }
    // The environment is shared by the whole process, so the values are removed for the tests that
    // follow.
    unsetenv(kSoftwareGlVariable);
    unsetenv(kGstRankVariable);
}
