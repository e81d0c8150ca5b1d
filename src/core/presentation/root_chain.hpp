#pragma once

// The fixed chain of app-wide routines around every page: each slot owns one
// background routine (Esc to go back, backups, sync, update checks, the move
// between the narrow and the wide form, ...). Slots are built in order, once
// per app root, and live as long as it. A slot whose routine is not built
// yet is a pass-through (nothing). Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class RootRoutine {
public:
    virtual ~RootRoutine() = default;
};

enum class RootSlot {
    hiddenWebViewHost = 1,
    desktopEscapeToPop,
    libraryFiltersRestorer,
    shareReceiver,
    analyticsScheduler,
    backupScheduler,
    syncAutoRunner,
    appUpdateScheduler,
    desktopUpdateScheduler,
    appReviewScheduler,
    whatsNewScheduler,
    coverArtRetryScheduler,
    pedalDiscovery,
    hiddenKeyboardHint,
    wideLayoutWatcher,
};

inline constexpr int kRootSlotCount = 15;

// Builds one slot's routine; null for a pass-through.
using RootRoutineFactory = std::function<std::unique_ptr<RootRoutine>(ProviderScope&)>;

// The factories of the fifteen slots, outermost first; the chain, which builds
// every feature's routine, is app/presentation/root_chain.cpp.
std::array<RootRoutineFactory, kRootSlotCount> rootChainFactories();

// The chain's routines, built in slot order.
class RootChain {
public:
    explicit RootChain(ProviderScope& scope);
    ~RootChain();
    RootChain(const RootChain&) = delete;
    RootChain& operator=(const RootChain&) = delete;

    bool hasRoutine(RootSlot slot) const { return _routines[static_cast<int>(slot) - 1] != nullptr; }

private:
    std::array<std::unique_ptr<RootRoutine>, kRootSlotCount> _routines;
};

// True while notices (update offers, review prompt, release notes, backup
// failures) must wait: during live mode, on a song, its editor or a new song,
// and on a song in the wide library pane.
bool noticeShouldWait(std::string_view location);

}  // namespace bramet
