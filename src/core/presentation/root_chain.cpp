#include "core/presentation/root_chain.hpp"

#include <string_view>

#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"

namespace bramet {

namespace {

class EscapeToPopRoutine final : public RootRoutine {
public:
    explicit EscapeToPopRoutine(ProviderScope& scope)
        : _escape(scope.get(windowKeysProvider), scope.get(appRouterProvider)) {}

private:
    DesktopEscapeToPop _escape;
};

}  // namespace

std::array<RootRoutineFactory, kRootSlotCount> rootChainFactories() {
    std::array<RootRoutineFactory, kRootSlotCount> slots{};
    slots[static_cast<int>(RootSlot::desktopEscapeToPop) - 1] = [](ProviderScope& scope) {
        return std::make_unique<EscapeToPopRoutine>(scope);
    };
    return slots;
}

RootChain::RootChain(ProviderScope& scope) {
    auto factories = rootChainFactories();
    for (int i = 0; i < kRootSlotCount; ++i) {
        if (factories[i]) _routines[i] = factories[i](scope);
    }
}

RootChain::~RootChain() {
    // Innermost first, the reverse of building.
    for (int i = kRootSlotCount - 1; i >= 0; --i) _routines[i].reset();
}

bool noticeShouldWait(std::string_view location) {
    std::string_view path = location.substr(0, location.find_first_of("?#"));
    return path.ends_with("/live") || path.starts_with("/score/") || path.starts_with("/wide/library/score/");
}

}  // namespace bramet
