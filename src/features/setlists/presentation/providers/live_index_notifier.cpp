/*
 * Tracks which entry a live screen shows and which screen may end that state; the last caller of
 * show is the owner.
 */
#include "features/setlists/presentation/providers/live_index_notifier.hpp"

namespace bramet {

void LiveIndexNotifier::show(const void* owner, int index) {
    _attached = owner;
    _state.set(index);
}

void LiveIndexNotifier::jumpTo(int index) {
    if (_attached == nullptr) return;
    _state.set(index);
}

void LiveIndexNotifier::release(const void* owner) {
    // After A and then B called show, a late release from A changes nothing.
    if (owner == nullptr || _attached != owner) return;
    _attached = nullptr;
    _state.set(std::nullopt);
}

const Family<std::string, LiveIndexNotifier> liveIndexProvider{
    "liveIndex", [](ProviderScope&, const std::string&) { return std::make_shared<LiveIndexNotifier>(); }};

}  // namespace bramet
