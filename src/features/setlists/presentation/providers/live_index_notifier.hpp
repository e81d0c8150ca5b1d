#pragma once

// The index of the entry that the open live screen of a setlist shows, or
// none while no live screen of it is open. The live screen that reported
// last owns it; the setlist page beside it moves it with jumpTo.
// Main thread only.

#include <optional>
#include <string>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

class LiveIndexNotifier {
public:
    Observable<std::optional<int>>& state() { return _state; }

    // `owner` is the live screen (any stable address that names it).
    void show(const void* owner, int index);
    // Only while a live screen owns the holder.
    void jumpTo(int index);
    // Ends the claim of that live screen; a newer owner keeps it.
    void release(const void* owner);

private:
    Observable<std::optional<int>> _state{std::nullopt};
    const void* _attached = nullptr;
};

extern const Family<std::string, LiveIndexNotifier> liveIndexProvider;

}  // namespace bramet
