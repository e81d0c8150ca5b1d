#pragma once

namespace bramet {

// What the platform the app runs on can do. This build runs on the Linux desktop only.
struct PlatformCapabilities {
    static constexpr bool isDesktop() { return true; }
};

}  // namespace bramet
