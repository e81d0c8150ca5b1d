#pragma once

// When the whole library is first read. A start that paints its first screen
// from the first page holds the read until that frame is drawn: reading
// every song and rebuilding the list from them would otherwise run beside
// the first frame and land inside it. Not held, it starts at once; once let
// go it stays so. Main thread only.

#include <functional>
#include <vector>

namespace bramet {

class LibraryReadStart {
public:
    // Holds the reads that ask from now on, unless already let go.
    void hold() {
        if (!_released) _held = true;
    }
    // Starts the waiting reads, in the order they asked.
    void release() {
        _released = true;
        _held = false;
        auto waiting = std::move(_waiting);
        _waiting.clear();
        for (auto& start : waiting) start();
    }
    bool held() const { return _held; }
    // Runs `start` now, or when let go while held.
    void whenReleased(std::function<void()> start) {
        if (_held) {
            _waiting.push_back(std::move(start));
        } else {
            start();
        }
    }

private:
    bool _held = false;
    bool _released = false;
    std::vector<std::function<void()>> _waiting;
};

}  // namespace bramet
