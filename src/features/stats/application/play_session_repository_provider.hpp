#pragma once

// The app's play history over the main database; built once, never disposed.

#include "core/providers/provider_scope.hpp"

namespace bramet {

class PlaySessionRepository;

extern const Provider<PlaySessionRepository> playSessionRepositoryProvider;

}  // namespace bramet
