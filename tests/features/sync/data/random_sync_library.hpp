#pragma once

// Random libraries for the sync writer's round trips: make_library's
// generator and writer (songs, versions, PDFs, tags, links, collections,
// settings, setlists with breaks, folders, soft deletions), then seeded
// edits it does not make (notes, local-audio links, more settings, a
// deleted and archived setlist). Deterministic for a seed except for the
// generator's uuids.

#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>


#include "core/data/database/app_database.hpp"
#include "make_library/library_generator.hpp"
#include "make_library/library_writer.hpp"

namespace bramet::test {

struct RandomLibraryOptions {
    std::uint32_t seed = 1;
    int songs = 40;
    std::filesystem::path dataFolder;  // where PDF versions are written ("pdfs/")
};

inline void writeRandomLibrary(AppDatabase& db, const RandomLibraryOptions& options) {
    std::mt19937 rng(options.seed);
    tools::GeneratorOptions g;
    g.songs = options.songs;
    g.versionsPerSong = 1 + static_cast<int>(options.seed % 2);
    g.tags = 5;
    g.links = true;
    g.collections = 3;
    g.setlists = 4;
    g.setlistEntries = 12;
    g.pdfEvery = 7;
    g.folders = 3;
    g.deleteEvery = 9;
    g.seed = options.seed;
    auto library = tools::generateLibrary(g);
    const DateTime now = DateTime::nowUtc();
    std::ostringstream errors;
    if (tools::writeLibrary(db, library, options.dataFolder, now, errors) != 0) {
        throw std::runtime_error("make_library's writer failed: " + errors.str());
    }
    db.run([&](DatabaseSession& s) {
          s.transaction([&] {
              // What the generator does not make.
              s.execute("INSERT INTO setlist_items (uuid, setlist_id, sort_order, kind, label) SELECT 'note-' || "
                        "uuid, id, 3, 'note', 'Tune up' FROM setlists");
              s.execute("INSERT INTO song_media_links (song_id, kind, url, position, created_at) SELECT id, "
                        "'localAudio', '/home/me/' || id || '.mp3', 1, created_at FROM songs WHERE id % 4 = 1");
              s.execute("UPDATE score_settings SET transpose_offset = ?, font_size = 18 WHERE score_id % 3 = 0",
                        {static_cast<std::int64_t>(rng() % 5)});
              s.execute("INSERT OR IGNORE INTO score_settings (score_id, capo, chord_notation, updated_at) SELECT id, "
                        "2, 'latin', updated_at FROM scores WHERE id % 5 = 0");
              const std::string deletedAt = "2025-02-03T04:05:06.000Z";
              s.execute("UPDATE setlists SET deleted_at = ?, is_archived = 1 WHERE id = (SELECT min(id) FROM setlists)",
                        {deletedAt});
          });
      }).get();
}

}  // namespace bramet::test
