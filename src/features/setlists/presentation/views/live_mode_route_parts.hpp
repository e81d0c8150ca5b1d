#pragma once

// The live route's page is made in three files, each compiled on its own:
// the page's services (live_mode_route.cpp), the reading surface of its
// pages (live_mode_viewer_route.cpp) and the actions of its sheets
// (live_mode_sheets_route.cpp). What they share is here. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class InteractiveScoreViewer;
struct InteractiveViewerInputs;
struct LiveModeServices;
class SetlistDetailController;

// A holder the scope may not have (router tests); kept alive in `keep`.
template <typename T>
inline T* liveOptionalGet(ProviderScope& scope, const Provider<T>& provider, std::vector<std::shared_ptr<void>>& keep) {
    try {
        auto shared = scope.share(provider);
        keep.push_back(shared);
        return shared.get();
    } catch (const ProviderError&) {
        return nullptr;
    }
}

// The reading surface of one page: the song screen's, with live mode's
// clock, pedals and keys; what it holds on to goes into `keep`.
std::function<std::unique_ptr<InteractiveScoreViewer>(InteractiveViewerInputs)> liveModeViewerMaker(
    ProviderScope& scope, std::vector<std::shared_ptr<void>>& keep);

// The listen, share, edit and settings actions of the page's sheets.
void addLiveModeSheetHooks(ProviderScope& scope, const std::string& setlistUuid,
                           std::shared_ptr<SetlistDetailController> controller, LiveModeServices& services);

}  // namespace bramet
