#pragma once

// One WebKit page nobody sees: a web view in an off-screen window with its own
// ephemeral website data (no cookies or storage on disk), certificate errors
// failing the load. The one set-up of every hidden page: the runner's web-view
// plugin and the app's HiddenWebView both build theirs with it. Plain GTK and
// WebKit C types only, so both can compile it. Main thread only.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _JSCValue JSCValue;

namespace bramet {

// A script's result as JSON: null for undefined or for what JSON cannot hold.
nlohmann::json scriptResultToJson(JSCValue* value);

struct HeadlessWebPageOptions {
    std::optional<std::string> userAgent;
    bool javaScript = true;
    bool domStorage = true;
    bool loadImages = true;
    int width = 1024;
    int height = 768;
};

class HeadlessWebPage {
public:
    explicit HeadlessWebPage(const HeadlessWebPageOptions& options = {});
    ~HeadlessWebPage();
    HeadlessWebPage(const HeadlessWebPage&) = delete;
    HeadlessWebPage& operator=(const HeadlessWebPage&) = delete;

    WebKitWebView* view() const { return _view; }
    WebKitUserContentManager* content() const { return _content; }

private:
    GtkWidget* _window = nullptr;
    WebKitWebView* _view = nullptr;
    WebKitUserContentManager* _content = nullptr;
};

}  // namespace bramet
