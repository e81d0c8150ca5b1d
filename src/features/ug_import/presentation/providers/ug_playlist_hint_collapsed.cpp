/*
 * Holds one optional flag that stays none until the stored value is read or a change is made,
 * whichever comes first. The constructor starts the read without waiting for it.
 */
#include "features/ug_import/presentation/providers/ug_playlist_hint_collapsed.hpp"

#include "core/logging/app_logger.hpp"

namespace bramet {

UgPlaylistHintCollapsed::UgPlaylistHintCollapsed(std::shared_ptr<KeyValueUgPlaylistHintService> service)
    : _service(std::move(service)) {
    load();
}

UgPlaylistHintCollapsed::~UgPlaylistHintCollapsed() { *_alive = false; }

Task<void> UgPlaylistHintCollapsed::load() {
    // The copied flag outlives the object, so the code after the wait can tell whether _state
    // still exists.
    auto alive = _alive;
    bool collapsed = false;
    try {
        auto reading = _service->isCollapsed();
        collapsed = co_await reading;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("ug_playlist_hint_read_failed ") + e.what(), "UGImport");
    }
    // A change made while loading wins over the stored value.
    if (*alive && !_state.get()) _state.set(collapsed);
}

Task<void> UgPlaylistHintCollapsed::set(bool collapsed) {
    // While loading the state is none, which equals neither true nor false, so even an early
    // expand() is held and stored.
    if (_state.get() == collapsed) co_return;
    _state.set(collapsed);
    try {
        auto storing = _service->setCollapsed(collapsed);
        co_await storing;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("ug_playlist_hint_save_failed ") + e.what(), "UGImport");
    }
}

}  // namespace bramet
