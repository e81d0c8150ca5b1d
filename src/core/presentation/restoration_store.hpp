#pragma once

// Texts kept for a window-state restoration, by restoration id. GTK 3 keeps no
// window state between runs, so the store lives in memory: a root built again
// within the run (after the database error screen's Retry, say) finds what
// the previous root left. Main thread only.

#include <map>
#include <optional>
#include <string>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class RestorationStore {
public:
    std::optional<std::string> read(const std::string& id) const {
        auto found = _texts.find(id);
        return found == _texts.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void write(const std::string& id, std::optional<std::string> text) {
        if (text) {
            _texts[id] = std::move(*text);
        } else {
            _texts.erase(id);
        }
    }

private:
    std::map<std::string, std::string> _texts;
};

inline const Provider<RestorationStore> restorationStoreProvider{
    "restorationStore", [](ProviderScope&) { return std::make_shared<RestorationStore>(); }};

}  // namespace bramet
