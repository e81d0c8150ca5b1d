#pragma once

// What the user asks of the set generator: how many sets, how long each,
// and which songs to draw from (the whole library, or songs with any of the
// chosen tags). Immutable value; any thread.

#include <set>
#include <string>
#include <vector>

#include "core/utils/given.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/setlists/domain/setlist_generator.hpp"

namespace bramet {

struct GeneratorChoice {
    int sets = 3;      // 1 to 5
    int minutes = 45;  // 10 to 120, in steps of 5
    std::set<std::string> tagIds;  // empty: the whole library

    struct Changes {
        Given<int> sets;
        Given<int> minutes;
        Given<std::set<std::string>> tagIds;
    };
    GeneratorChoice copyWith(const Changes& c) const {
        return {c.sets.apply(sets), c.minutes.apply(minutes), c.tagIds.apply(tagIds)};
    }

    std::vector<Score> pool(const std::vector<Score>& scores) const;
    // The pool's versions with a duration above 0, in order.
    std::vector<Score> usable(const std::vector<Score>& scores) const;
    // The same as the generator's input (uuid and duration), in one pass
    // without copying a version: what a whole library is handed over as.
    std::vector<GeneratorSong> generatorInput(const std::vector<Score>& scores) const;
    bool operator==(const GeneratorChoice&) const = default;
};

// What the panel shows for a choice: the sums its texts are made of.
struct GeneratorOverview {
    std::size_t poolSize = 0;
    std::size_t usableCount = 0;
    int totalSec = 0;
    int targetSec = 0;
    bool isShort = false;  // the panel's own test: total < sets x T - 180
    int fit = 0;           // whole sets the songs fill
};

GeneratorOverview overviewOf(const GeneratorChoice& choice, const std::vector<Score>& scores);

// A length in words: "2 h 0 min", "45 min" (whole minutes, halves up).
std::string generatorSpan(int seconds);

}  // namespace bramet
