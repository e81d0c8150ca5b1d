#pragma once

// What an editor save stores when the version is read again inside the
// write: each field the editor changed since it opened (or last stored) the
// version comes from the editor; every other field is kept as stored now, so
// a duration a player filled in, a cover found or a link named while the
// editor was open is not written back over. Pure; any thread.

#include "features/songs/domain/models/score.hpp"

namespace bramet {

Score editedOver(const Score& current, const Score& opened, const Score& edited);

}  // namespace bramet
