#pragma once

// Keeps the extra object of a navigation with its page, also when a redirect
// moved the location between the narrow and the wide form before the page was
// built (the redirect leaves a pending pair that the first page of the mapped
// path takes). Entries go away with their pages. Owned by the router; main
// thread only.

#include <any>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/router/route_state.hpp"

namespace bramet {

class CarriedExtra {
public:
    // The state's own extra; else the one kept for its page; else the pending
    // pair's when its path is the state's path (then kept for the page).
    std::any of(const RouteState& state) {
        if (state.extra.has_value()) return state.extra;
        if (auto it = _byPage.find(state.pageKey); it != _byPage.end()) return it->second;
        if (_pending && _pending->first == state.uri.path) {
            std::any extra = std::move(_pending->second);
            _pending.reset();
            _byPage[state.pageKey] = extra;
            return extra;
        }
        return {};
    }

    void setPending(std::string path, std::any extra) { _pending.emplace(std::move(path), std::move(extra)); }
    void clearPending() { _pending.reset(); }
    bool hasPending() const { return _pending.has_value(); }

    // Forgets the extras of pages that are gone.
    void keepOnly(const std::set<std::string>& livePageKeys) {
        std::erase_if(_byPage, [&](const auto& kv) { return !livePageKeys.contains(kv.first); });
    }

private:
    std::map<std::string, std::any> _byPage;
    std::optional<std::pair<std::string, std::any>> _pending;
};

}  // namespace bramet
