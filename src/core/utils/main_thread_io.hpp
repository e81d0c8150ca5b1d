#pragma once

// A watch for blocking work on the thread that runs the GTK main loop. The
// data layer and the preferences store call noteBlockingIo() before SQL, a
// file write, an fsync or a blocking D-Bus call; the file helpers call
// noteFileIo() with the size of each file read, written or copied, and
// those past kMainThreadFileBytes count as blocking work. Nothing happens unless a
// listener is set and the calling thread was marked as the main thread: the
// GUI test support does both, so such work on the main loop fails the test.
// In the app no listener is set and a note costs an atomic load. Any thread.

#include <cstdint>
#include <string_view>

namespace bramet {

using BlockingIoListener = void (*)(std::string_view what);

// The calling thread is the one that runs the main loop.
void markMainThread();
bool isMarkedMainThread();

// The listener told of blocking work on the marked thread; null: none.
void setBlockingIoListener(BlockingIoListener listener);

void noteBlockingIo(std::string_view what);

// A file read or write of this many bytes or fewer may stay on the main
// loop (a small settings file, a cover's thumbnail); more is disk work.
inline constexpr std::uintmax_t kMainThreadFileBytes = 64 * 1024;

// `what` ("file read", "file copy") of `bytes`: blocking work past
// kMainThreadFileBytes.
void noteFileIo(std::string_view what, std::uintmax_t bytes);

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
