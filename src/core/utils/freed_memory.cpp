#include "core/utils/freed_memory.hpp"

#include <atomic>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bramet {

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseFreedMemorySoon(std::chrono::milliseconds delay) {
    static std::atomic<bool> pending{false};
    if (pending.exchange(true)) return;
    try {
        std::thread([delay] {
            std::this_thread::sleep_for(delay);
            pending = false;
            releaseFreedMemory();
        }).detach();
    } catch (const std::system_error&) {
        pending = false;  // no thread to spare: the memory stays until the next chance
    }
}

}  // namespace bramet
