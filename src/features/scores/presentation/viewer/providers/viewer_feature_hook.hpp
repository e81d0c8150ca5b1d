#pragma once

// Where the viewer counts the use of a feature. Usage analytics is not wired
// into the app yet: until it is, the hook given to the viewer does nothing.

#include <functional>

namespace bramet {

enum class ViewerFeature { fitScreen, transpose, tab };

using FeatureUsedHook = std::function<void(ViewerFeature)>;

// The stand-in until usage analytics exists: counts nothing.
inline FeatureUsedHook featureUsedNoOp() {
    return [](ViewerFeature) {};
}

}  // namespace bramet
