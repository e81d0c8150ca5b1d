#pragma once

// What every import does to a version it stores, whatever the source (files,
// folders, web playlists). Pure; any thread.

#include "features/songs/domain/models/score.hpp"

namespace bramet {

// An imported version was never opened: the home screen's resume card offers
// only songs a person has opened, so no import stamps "last opened".
inline Score asImportedVersion(const Score& score) { return score.copyWith({.lastAccessedAt = std::nullopt}); }

}  // namespace bramet
