#pragma once

// The hidden page loader of Ultimate Guitar: a fresh off-screen WebKit page
// per address, watched every poll round until the page publishes its data.
// It lives with the UI layer because the web view does; the repository
// above it sees only UGWebViewService. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/presentation/hidden_web_view.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"
#include "features/ug_import/data/services/ug_web_view_service.hpp"
#include "features/ug_import/data/services/ug_web_view_security_policy.hpp"

namespace bramet {

struct UgPageLoaderTiming {
    std::chrono::milliseconds pollInterval{500};
    int rounds = 60;
    std::chrono::milliseconds probeTimeout{3000};
};

class WebViewUGService final : public UGWebViewService {
public:
    using ViewFactory = std::function<std::unique_ptr<HiddenWebView>(HiddenWebViewSettings, HiddenWebViewRequest,
                                                                     HiddenWebViewCallbacks)>;

    WebViewUGService(SongSiteEndpoints endpoints, std::shared_ptr<TimerSource> timers, UgPageLoaderTiming timing = {},
                     ViewFactory factory = {});
    ~WebViewUGService() override;

    Task<std::string> loadAndExtract(std::string url) override;
    void cancel() override;

    static HiddenWebViewSettings createSettings(const std::optional<std::string>& platformUserAgent);

    struct State;

private:
    std::shared_ptr<State> _state;
};

// The app's one loader, built on first use.
extern const Provider<UGWebViewService> ugWebViewServiceProvider;

}  // namespace bramet
