#pragma once

// While one lives, blocking work (SQL, a file write, an fsync) on the thread
// that made it, the one running the GTK main loop, fails the running test.
// A GUI test makes one once GTK is up.

#include <gtest/gtest.h>

#include <string_view>

#include "core/utils/main_thread_io.hpp"

namespace bramet::test {

class MainThreadIoWatch {
public:
    MainThreadIoWatch() {
        markMainThread();
        setBlockingIoListener([](std::string_view what) {
            ADD_FAILURE() << "blocking work on the GTK main thread: " << what;
        });
    }
    ~MainThreadIoWatch() { setBlockingIoListener(nullptr); }
    MainThreadIoWatch(const MainThreadIoWatch&) = delete;
    MainThreadIoWatch& operator=(const MainThreadIoWatch&) = delete;
};

}  // namespace bramet::test
