#pragma once

// Hands the pages of freed heap memory back to the system. A large read
// (the whole library, tens of thousands of rows) and the list it replaces
// leave their memory spread over the allocator's arenas, where it stays
// resident after it is freed unless given back. Any thread.

#include <chrono>

namespace bramet {

// Gives back at once; costs a walk over the allocator's free lists.
void releaseFreedMemory();

// Gives back after `delay` on a short-lived thread of its own, once for any
// number of calls meanwhile, so the last holders of what was replaced can
// let go first and no caller waits for the walk.
void releaseFreedMemorySoon(std::chrono::milliseconds delay = std::chrono::milliseconds(1000));

}  // namespace bramet
