#pragma once

// Where the viewer counts the use of a feature: the app-wide usage analytics,
// once a day per feature.

#include <functional>
#include <memory>

#include "core/providers/analytics_providers.hpp"

namespace bramet {

enum class ViewerFeature { fitScreen, transpose, tab };

using FeatureUsedHook = std::function<void(ViewerFeature)>;

inline AppFeature appFeatureOf(ViewerFeature feature) {
    switch (feature) {
        case ViewerFeature::fitScreen: return AppFeature::fitScreen;
        case ViewerFeature::transpose: return AppFeature::transpose;
        case ViewerFeature::tab: return AppFeature::tab;
    }
    return AppFeature::tab;
}

// The hook that reports to the app-wide analytics service of `scope`.
inline FeatureUsedHook featureUsedHook(ProviderScope& scope) {
    return [analytics = analyticsOf(&scope)](ViewerFeature feature) { featureUsed(*analytics, appFeatureOf(feature)); };
}

// For holders made without an app scope (tests): counts nothing.
inline FeatureUsedHook featureUsedNoOp() {
    return [](ViewerFeature) {};
}

}  // namespace bramet
