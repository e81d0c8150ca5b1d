#pragma once

#include "engine/plugin_registry.hpp"

namespace bramet::plugins {

inline constexpr const char* kWebViewPluginName = "WebViewPlugin";
inline constexpr const char* kWebViewChannel = "bramet/web_view";

// Headless web pages over WebKitGTK: each view lives in an off-screen window
// with its own ephemeral website data (no cookies or storage on disk).
// Calls (channel bramet/web_view):
//   create {userAgent?} -> {"viewId"}
//   loadHtml {viewId, html, baseUrl?} / loadUrl {viewId, url} -> true when loaded
//   evaluateJavascript {viewId, script} -> the script's value as JSON
//   dispose {viewId}
// loadUrl accepts http and https only.
void webViewPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

}  // namespace bramet::plugins
