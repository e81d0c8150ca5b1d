#pragma once

// Whether the playlist hint card on the web import screen is compact. Read
// once from the preferences; a change is held at once (the card changes form
// at once) and then stored; a failed store is logged and the held value
// stays for this run of the app. App-wide. Main loop only.

#include <memory>
#include <optional>

#include "core/providers/observable.hpp"
#include "core/utils/task.hpp"
#include "features/ug_import/data/services/web_import_preferences.hpp"

namespace bramet {

class UgPlaylistHintCollapsed {
public:
    // Starts reading the stored value at once.
    explicit UgPlaylistHintCollapsed(std::shared_ptr<KeyValueUgPlaylistHintService> service);
    ~UgPlaylistHintCollapsed();

    // None while loading; false when the stored value could not be read.
    Observable<std::optional<bool>>& state() { return _state; }
    Task<void> collapse() { return set(true); }
    Task<void> expand() { return set(false); }

private:
    Task<void> load();
    Task<void> set(bool collapsed);

    std::shared_ptr<KeyValueUgPlaylistHintService> _service;
    Observable<std::optional<bool>> _state;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
