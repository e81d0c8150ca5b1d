#pragma once

#include <string_view>

namespace bramet {

// Pages outside the app that screens open in the browser.
struct StoreLinks {
    // The app's listing in the Android store; "id" is the Android package id.
    static constexpr std::string_view playListing = "https://play.google.com/store/apps/details?id=app.bramet";
};

struct LegalLinks {
    static constexpr std::string_view privacyPolicy = "https://bramet.app/privacy";
};

struct ResourceLinks {
    // The public ChordPro format reference the editor follows.
    static constexpr std::string_view chordProSpecification = "https://www.chordpro.org/chordpro/";
};

}  // namespace bramet
