#pragma once

// The shared input of the benchmarks: a 62-line song in ChordPro.

#include <string>

#include "support/test_paths.hpp"

namespace bramet::bench {

// Empty when the file is missing.
inline std::string benchSongText() {
    return test::readFile(std::string(BRAMET_BENCH_DATA) + "/bench-song.cho").value_or("");
}

}  // namespace bramet::bench
