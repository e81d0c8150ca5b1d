#pragma once

// The set generator run off the main loop: a whole library costs
// |set| x |pool| per pass, so it gets a thread of its own and its outcome comes
// back on the main loop. The thread keeps nothing of the caller's: `done`
// and whatever it holds travel to the main loop and end there.

#include <functional>
#include <vector>

#include "core/data/database/outcome.hpp"
#include "features/setlists/domain/setlist_generator.hpp"

namespace bramet {

void generateSetsOffMainLoop(std::vector<GeneratorSong> pool, int sets, int targetSec,
                             std::function<void(Outcome<GeneratorResult>)> done);

}  // namespace bramet
