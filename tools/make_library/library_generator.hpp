#pragma once

// The songs make_library writes: generated ones (any number, with tags,
// links, extra versions and PDFs on request) or a small demo set of our own.
// Plain values; deterministic for a given seed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "features/collections/domain/collection.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/songs/domain/models/tag.hpp"

namespace bramet::tools {

struct GeneratorOptions {
    int songs = 100;
    int versionsPerSong = 1;  // extra versions share the song
    int tags = 0;             // tags made and spread over the songs
    bool links = false;       // a video link on every third song
    int pdfEvery = 0;         // every n-th song is a PDF version (0: none)
    int collections = 1;      // songs spread over the default and N-1 more; every third is numbered
    bool durations = false;   // every version gets a length of 2:30 to 6:00
    int setlists = 0;         // setlists of the generated songs, with a break every 10 entries
    int setlistEntries = 30;
    std::uint32_t seed = 1;
};

// One setlist to write: its name and the version uuids of its sets (a break
// of 15 minutes between two sets).
struct GeneratedSetlist {
    std::string name;
    std::vector<std::vector<std::string>> sets;
};

struct GeneratedLibrary {
    std::vector<Collection> collections;  // besides the default one
    std::vector<Tag> tags;
    std::vector<Score> scores;
    // Versions whose PDF file must be written: (score index, file name).
    std::vector<std::pair<std::size_t, std::string>> pdfs;
    // Pages of a PDF to write, by score index (one when absent).
    std::map<std::size_t, int> pdfPages;
    // Reading settings stored for versions.
    std::vector<ScoreSettings> settings;
    std::vector<GeneratedSetlist> setlists;
};

GeneratedLibrary generateLibrary(const GeneratorOptions& options);

// Five short songs written for this project, with chords.
GeneratedLibrary demoLibrary();

}  // namespace bramet::tools
