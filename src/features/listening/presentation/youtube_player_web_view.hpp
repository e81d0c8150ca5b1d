#pragma once

// The YouTube web views: the mini player's page and the video picker's search
// page, in a WebKit view held to the YouTube allow-list. Main-frame navigations outside
// the list are refused, every load of a web address outside it is blocked by
// a content filter, untrusted server certificates end the load (no exception
// is ever granted), and the page's "brametPlayer" messages arrive as typed
// events. Main thread only.

#include "features/songs/data/youtube_player_document.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace bramet {

enum class YoutubeWebViewRole { player, search };

struct YoutubePlayerWebViewOptions {
    // The player starts on the app's command; the search page never plays by itself.
    YoutubeWebViewRole role = YoutubeWebViewRole::player;
    // Base address the page is loaded under (its origin is the page's
    // origin); empty: the player's base address.
    std::string baseUrl;
    std::string apiScriptUrl{YoutubePlayerDocument::defaultApiScriptUrl};
    // Exact origins admitted besides the allow-list; tests put their loopback
    // server here. The app passes none.
    std::vector<std::string> extraAllowedOrigins;
    // Where WebKit keeps the compiled content filter; empty: the user cache.
    std::filesystem::path contentFilterFolder;
};

struct YoutubePlayerWebViewEvents {
    std::function<void(const YoutubePlayerMessage&)> message;
    // A main-frame navigation the allow-list refused.
    std::function<void(const std::string& uri)> navigationRefused;
    // The page could not be shown (content filter, load or certificate failure).
    std::function<void(const std::string& reason)> failed;
    // The search page: a load started or finished, or the address changed
    // (the site's in-page navigations change it without a load).
    std::function<void(const std::string& uri)> loadStarted;
    std::function<void(const std::string& uri)> loadFinished;
    std::function<void(const std::string& uri)> uriChanged;
};

class YoutubePlayerWebView {
public:
    explicit YoutubePlayerWebView(YoutubePlayerWebViewEvents events, YoutubePlayerWebViewOptions options = defaults());
    ~YoutubePlayerWebView();
    YoutubePlayerWebView(const YoutubePlayerWebView&) = delete;
    YoutubePlayerWebView& operator=(const YoutubePlayerWebView&) = delete;

    static YoutubePlayerWebViewOptions defaults();

    // The view, to be packed by the screen; owned by this object.
    GtkWidget* widget() const;

    // Shows the player for the video (an id from YoutubeVideoId); the page
    // loads once the content filter is in place.
    void load(const std::string& videoId);
    // Opens a web address (the search page); it loads once the content filter is in place.
    void loadUri(const std::string& uri);

    void play();
    void pause();
    void seekBy(double deltaSeconds);
    void seekTo(double seconds);
    void setRate(double rate);
    // Runs one of the page's script calls as written ("brametSeekTo(60.0)").
    void evaluate(const std::string& script);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace bramet
