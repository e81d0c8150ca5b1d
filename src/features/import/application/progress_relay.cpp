/*
 * Carries progress counts from a worker to a main loop callback: the worker stores the latest pair
 * under a mutex and wakes the dispatcher, and deliver() reads the pair there, so quick reports may
 * collapse into the last one.
 */
#include "features/import/application/progress_relay.hpp"

namespace bramet {

ProgressRelay::ProgressRelay(std::function<void(int, int)> onProgress)
    : _onProgress(std::move(onProgress)), _shared(std::make_shared<Shared>()) {
    _shared->dispatcher = &_dispatcher;
    _dispatcher.connect([this] { deliver(); });
}

ProgressRelay::~ProgressRelay() {
    // Waits for a report in progress; the null pointer then silences later ones before _dispatcher
    // is destroyed.
    std::lock_guard lock(_shared->mutex);
    _shared->dispatcher = nullptr;
}

std::function<void(int, int)> ProgressRelay::workerCallback() const {
    return [shared = _shared](int done, int total) {
        std::lock_guard lock(shared->mutex);
        if (shared->dispatcher == nullptr || !shared->throttle.accept(done, total)) return;
        shared->done = done;
        shared->total = total;
        shared->dispatcher->emit();
    };
}

void ProgressRelay::deliver() {
    int done = 0;
    int total = 0;
    {
        std::lock_guard lock(_shared->mutex);
        done = _shared->done;
        total = _shared->total;
    }
    // Runs without the lock, so the worker can report meanwhile.
    if (_onProgress) _onProgress(done, total);
}

}  // namespace bramet
