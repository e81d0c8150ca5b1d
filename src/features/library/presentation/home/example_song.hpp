#pragma once

// Whether the screens run inside the example song (the throw-away library of
// "/example"): false in the app's scope, true only in the example's own flat
// scope, where the song screen and the viewer hide what would edit, share or
// file the song (Edit, Share, Setlist, the cover's tap, key-change proposals).
// Read it with `isExampleSong(scope)`. Main thread only.

#include <memory>

#include "core/providers/provider_scope.hpp"

namespace bramet {

struct ExampleSongFlag {
    bool value = false;
};

inline const Provider<ExampleSongFlag> isExampleSongProvider{
    "isExampleSong", [](ProviderScope&) { return std::make_shared<ExampleSongFlag>(); }};

inline bool isExampleSong(ProviderScope& scope) { return scope.get(isExampleSongProvider).value; }

}  // namespace bramet
