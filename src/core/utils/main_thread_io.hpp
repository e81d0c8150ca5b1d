#pragma once

// A watch for blocking work on the thread that runs the GTK main loop. The
// data layer and the preferences store call noteBlockingIo() before SQL, a
// file write, an fsync or a blocking D-Bus call. Nothing happens unless a
// listener is set and the calling thread was marked as the main thread: the
// GUI test support does both, so such work on the main loop fails the test.
// In the app no listener is set and a note costs an atomic load. Any thread.

#include <string_view>

namespace bramet {

using BlockingIoListener = void (*)(std::string_view what);

// The calling thread is the one that runs the main loop.
void markMainThread();
bool isMarkedMainThread();

// The listener told of blocking work on the marked thread; null: none.
void setBlockingIoListener(BlockingIoListener listener);

void noteBlockingIo(std::string_view what);

// While one lives on the main thread, its notes are not reported: for a test's
// own set-up (seeding a database before the screen opens), never for app code.
class AllowBlockingIoHere {
public:
    AllowBlockingIoHere();
    ~AllowBlockingIoHere();
    AllowBlockingIoHere(const AllowBlockingIoHere&) = delete;
    AllowBlockingIoHere& operator=(const AllowBlockingIoHere&) = delete;
};

}  // namespace bramet
