/*
 * Takes one web view through its whole life: created, loaded, scripted, refused a file link and
 * disposed of. Each step uses the id from the first answer and the state left by the steps before
 * it, so their order matters.
 */
#include "plugins/web_view/web_view_plugin.hpp"

#include "plugin_test_support.hpp"

#include <gtest/gtest.h>

using namespace bramet;
using engine::MethodResponse;

TEST(WebViewPlugin, LoadsAPageOffScreenAndRunsAScriptInIt) {
    if (!test::initDisplay()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    engine::PluginRegistry registry;
    plugins::webViewPluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kWebViewPluginName));
    auto call = [&](const std::string& method, nlohmann::json arguments) {
        return test::callAndWait(registry, plugins::kWebViewChannel, {method, std::move(arguments)});
    };
    MethodResponse created = call("create", nullptr);
    ASSERT_TRUE(created.isSuccess()) << created.errorMessage;
    int id = created.value["viewId"];

    // The answer is awaited before any script runs, since the first script needs the element x to
    // exist.
    MethodResponse loaded = call("loadHtml", {{"viewId", id}, {"html", "<p id='x'>Amazing grace</p>"}});
    ASSERT_TRUE(loaded.isSuccess()) << loaded.errorMessage;
    EXPECT_EQ(call("evaluateJavascript", {{"viewId", id}, {"script", "document.getElementById('x').textContent"}})
                  .value,
              "Amazing grace");
    // The parentheses make JavaScript read the braces as an object and not as a block. The result
    // comes back as structured JSON, not as text.
    EXPECT_EQ(call("evaluateJavascript", {{"viewId", id}, {"script", "({a: [1, 2]})"}}).value,
              nlohmann::json({{"a", {1, 2}}}));
    EXPECT_EQ(call("evaluateJavascript", {{"viewId", id}, {"script", "throw new Error('no')"}}).errorCode,
              "script_failed");
    EXPECT_EQ(call("loadUrl", {{"viewId", id}, {"url", "file:///etc/passwd"}}).errorCode, "bad_arguments");
    EXPECT_TRUE(call("dispose", {{"viewId", id}}).isSuccess());
    // The id is no longer known after dispose, so using it again is an error of its own kind.
    EXPECT_EQ(call("loadHtml", {{"viewId", id}, {"html", ""}}).errorCode, "no_view");
}
