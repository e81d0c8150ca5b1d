#pragma once

// Demo songs that show what the song sheet draws: bar measures, a chorus, a
// tab block with chords over it and a repeat, a key change, tempo and capo,
// a long PDF, a song in three versions and stored reading settings.

#include "library_generator.hpp"

namespace bramet::tools {

void addViewerDemoSongs(GeneratedLibrary& library);

}  // namespace bramet::tools
