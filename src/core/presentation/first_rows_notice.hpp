#pragma once

// Who started the app may want to know when its first screen shows what it
// is for: the library's first rows (the first page while the rest loads), or
// its welcome or error state. The library screen calls `shown` once, after
// the first frame that draws them; the engine's host passes the moment on
// (startup_probe times it). Main thread only.

#include <functional>
#include <memory>

#include "core/providers/provider_scope.hpp"

namespace bramet {

struct FirstRowsNotice {
    std::function<void()> shown;
};

inline const Provider<FirstRowsNotice> firstRowsNoticeProvider{
    "firstRowsNotice", [](ProviderScope&) { return std::make_shared<FirstRowsNotice>(); }};

}  // namespace bramet
