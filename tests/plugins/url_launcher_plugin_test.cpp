/*
 * Checks which links the launcher accepts and that accepted ones go to the default handler. The
 * table asks isWebLink directly, and the second test sees the same rule through the channel. No
 * real browser starts, because the shared test home makes /bin/true the handler for web links.
 */
#include "plugins/url_launcher/url_launcher_plugin.hpp"

#include "plugin_test_support.hpp"

#include <gtest/gtest.h>

using namespace bramet;
using engine::MethodResponse;

TEST(UrlLauncher, OnlyWebLinksWithAHostAreOpened) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=abc", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/Path", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"https://", false},
        {"https:relative", false},
        {"not a link", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plugins::isWebLink(c.url), c.web) << c.url;
}

TEST(UrlLauncher, OpensWebLinksWithTheDefaultBrowser) {
    // The test home makes a stand-in browser the handler of http and https.
    engine::PluginRegistry registry;
    plugins::urlLauncherPluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kUrlLauncherPluginName));
    auto call = [&](const std::string& method, const std::string& url) {
        return test::callAndWait(registry, plugins::kUrlLauncherChannel, {method, {{"url", url}}});
    };
    EXPECT_EQ(call("canLaunch", "https://example.com/song").value, true);
    // Asking about a refused link is a normal question with the answer false; only launching it is
    // an error.
    EXPECT_EQ(call("canLaunch", "file:///etc/passwd").value, false);
    MethodResponse launched = call("launch", "https://example.com/song");
    ASSERT_TRUE(launched.isSuccess()) << launched.errorMessage;
    EXPECT_EQ(launched.value, true);
    EXPECT_EQ(call("launch", "javascript:alert(1)").errorCode, "unsupported_url");
    EXPECT_EQ(call("launch", "file:///etc/passwd").errorCode, "unsupported_url");
}
