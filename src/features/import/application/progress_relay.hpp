#pragma once

// Brings a worker's progress reports to the main loop through a
// Glib::Dispatcher, throttled to about one per 1 % of the items. The
// relay is owned on the main loop; the worker holds only the callback, which
// goes quiet once the relay is gone.

#include <glibmm/dispatcher.h>

#include <functional>
#include <memory>
#include <mutex>

#include "features/import/domain/folder_import_state.hpp"

namespace bramet {

class ProgressRelay {
public:
    // `onProgress` runs on the main loop with the latest accepted report.
    explicit ProgressRelay(std::function<void(int done, int total)> onProgress);
    ~ProgressRelay();
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    // Thread-safe; call it from the worker.
    std::function<void(int done, int total)> workerCallback() const;

private:
    struct Shared {
        std::mutex mutex;
        Glib::Dispatcher* dispatcher = nullptr;
        ProgressThrottle throttle;
        int done = 0;
        int total = 0;
    };
    void deliver();

    std::function<void(int, int)> _onProgress;
    std::shared_ptr<Shared> _shared;
    Glib::Dispatcher _dispatcher;
};

}  // namespace bramet
