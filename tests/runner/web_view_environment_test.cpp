/*
 * Checks which environment variables are set for the web view, first as a list computed from a
 * lookup function, then on the real process environment. A variable the user has set is left out
 * of the list, and choosing the GPU empties it.
 */
#include "web_view_environment.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace bramet::runner;

TEST(WebViewEnvironment, SetsOnlyWhatTheUserLeftUnsetUnlessTheGpuIsChosen) {
    using Env = std::map<std::string, std::string>;
    const EnvironmentAssignment gl{kSoftwareGlVariable, "1"};
    const EnvironmentAssignment rank{kGstRankVariable, kGstRankValue};
    struct Case {
        const char* name;
        Env env;
        std::vector<EnvironmentAssignment> expected;
    };
    // The lists are compared in order, the GL variable before the rank. The switch must be exactly
    // "1" to choose the GPU.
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
        auto lookup = [&](const std::string& name) -> std::optional<std::string> {
            // Unset and empty must stay apart: an empty GL value is the user's own and is kept.
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(webViewEnvironment(lookup), c.expected) << c.name;
    }
}

TEST(WebViewEnvironment, PreparingTheProcessKeepsTheUsersValue) {
    // Cleared first, so that a value inherited from the shell cannot choose the GPU and leave the
    // rank unset.
    unsetenv(kWebViewGpuSwitch);
    setenv(kSoftwareGlVariable, "0", 1);
    unsetenv(kGstRankVariable);
    prepareWebViewEnvironment();
    EXPECT_STREQ(getenv(kSoftwareGlVariable), "0");
    ASSERT_NE(getenv(kGstRankVariable), nullptr);
    EXPECT_STREQ(getenv(kGstRankVariable), kGstRankValue);
}
