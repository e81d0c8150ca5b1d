/*
 * Reports blocking work to a listener when it happens on the marked thread, outside any allowed
 * scope.
 */
#include "core/utils/main_thread_io.hpp"

#include <atomic>
#include <string>
#include <thread>

namespace bramet {

namespace {
std::atomic<BlockingIoListener> gListener{nullptr};
// The default id matches no running thread, so nothing is reported before markMainThread.
std::atomic<std::thread::id> gMainThread{};
// A per-thread count rather than a flag, so nested scopes work.
thread_local int tAllowed = 0;
}  // namespace

void markMainThread() { gMainThread.store(std::this_thread::get_id()); }

bool isMarkedMainThread() { return gMainThread.load() == std::this_thread::get_id(); }

void setBlockingIoListener(BlockingIoListener listener) { gListener.store(listener); }

void noteBlockingIo(std::string_view what) {
    auto listener = gListener.load(std::memory_order_relaxed);
    if (listener == nullptr || tAllowed > 0 || !isMarkedMainThread()) return;
    listener(what);
}

void noteFileIo(std::string_view what, std::uintmax_t bytes) {
    if (bytes <= kMainThreadFileBytes) return;
    // Tested here as well, to avoid building the message when nobody would receive it.
    if (gListener.load(std::memory_order_relaxed) == nullptr || tAllowed > 0 || !isMarkedMainThread()) return;
    noteBlockingIo(std::string(what) + " of " + std::to_string(bytes) + " bytes");
}

AllowBlockingIoHere::AllowBlockingIoHere() { ++tAllowed; }
AllowBlockingIoHere::~AllowBlockingIoHere() { --tAllowed; }

}  // namespace bramet
