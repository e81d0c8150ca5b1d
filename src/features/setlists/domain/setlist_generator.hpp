#pragma once

// The set generator: splits songs of known length into N sets of a target
// length, each as close to it as the songs allow, no song twice. Randomised
// greedy starts, each improved by a local search, within 300 attempts and
// 150 ms; the best plan wins. Pure; any thread (run it off the main loop:
// a pass costs |set| x |pool|).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bramet {

struct GeneratorSong {
    std::string id;
    int durationSec = 0;
};

struct GeneratedSet {
    std::vector<std::string> songIds;
    int totalSec = 0;
    int targetSec = 0;
    int deviationSec() const { return totalSec > targetSec ? totalSec - targetSec : targetSec - totalSec; }
    bool operator==(const GeneratedSet&) const = default;
};

struct GeneratorResult {
    std::vector<GeneratedSet> sets;
    // The songs do not reach the asked sets: fewer sets, the last with the rest.
    bool isShort = false;
    bool operator==(const GeneratorResult&) const = default;
};

struct GeneratorSources {
    // A uniform draw in [0, bound); none: a fresh unseeded source per call.
    std::function<std::size_t(std::size_t bound)> below;
    // Microseconds since the call started; none: a steady clock.
    std::function<std::int64_t()> elapsedMicros;
};

// `sets` at least 1, `targetSec` above 180.
GeneratorResult generateSets(const std::vector<GeneratorSong>& songs, int sets, int targetSec,
                             GeneratorSources sources = {});

}  // namespace bramet
