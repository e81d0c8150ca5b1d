#pragma once

// Random libraries for the sync writer's round trips: the songs, versions,
// tags, links, collections, settings and setlists of the make_library
// generator, written through the app's repositories, then seeded edits the
// generator does not make (setlist folders and their links, pauses and
// notes, local-audio links, PDFs, soft-deleted rows). Deterministic for a
// seed except for the generator's uuids.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "core/data/database/app_database.hpp"
#include "features/collections/data/sqlite_collection_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "library_generator.hpp"

namespace bramet::test {

struct RandomLibraryOptions {
    std::uint32_t seed = 1;
    int songs = 40;
    std::filesystem::path pdfFolder;  // where PDF versions are written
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
    g.seed = options.seed;
    auto library = tools::generateLibrary(g);
    std::filesystem::create_directories(options.pdfFolder);
    for (auto& [index, file] : library.pdfs) {
        auto path = options.pdfFolder / file;
        std::ofstream(path) << "%PDF-1.4 " << file << " " << options.seed;
        library.scores[index] = library.scores[index].copyWith({.content = PdfContent{path.string(), std::nullopt}});
    }
    const DateTime now = DateTime::nowUtc();
    db.run([&](DatabaseSession& s) {
          s.transaction([&] {
              for (const auto& tag : library.tags) SqliteTagRepository::saveIn(s, tag);
              for (const auto& c : library.collections) SqliteCollectionRepository::restoreCollectionIn(s, c);
              for (const auto& score : library.scores) {
                  SqliteScoreRepository::saveIn(s, score, [&] { return now; });
              }
              for (const auto& setting : library.settings) SqliteScoreSettingsRepository::saveIn(s, setting, now);
              for (const auto& setlist : library.setlists) {
                  SqliteSetlistRepository::createWithSetsIn(s, setlist.name, {}, setlist.sets, 900, now);
              }
              // What the generator does not make.
              for (int f = 0; f < 3; ++f) {
                  SqliteSetlistRepository::createTagIn(s, fmt::format("Folder {}-{}", options.seed, f), "folder", now);
              }
              s.execute("INSERT INTO setlist_tag_links (setlist_id, tag_id) SELECT l.id, t.id FROM setlists l, "
                        "setlist_tags t WHERE (l.id + t.id) % 2 = 0");
              s.execute("INSERT INTO setlist_items (uuid, setlist_id, sort_order, kind, label) SELECT 'note-' || "
                        "uuid, id, 3, 'note', 'Tune up' FROM setlists");
              s.execute("INSERT INTO song_media_links (song_id, kind, url, position, created_at) SELECT id, "
                        "'localAudio', '/home/me/' || id || '.mp3', 1, created_at FROM songs WHERE id % 4 = 1");
              s.execute("UPDATE score_settings SET transpose_offset = ?, font_size = 18 WHERE score_id % 3 = 0",
                        {static_cast<std::int64_t>(rng() % 5)});
              s.execute("INSERT OR IGNORE INTO score_settings (score_id, capo, chord_notation, updated_at) SELECT id, "
                        "2, 'latin', updated_at FROM scores WHERE id % 5 = 0");
              const std::string deletedAt = "2025-02-03T04:05:06.000Z";
              s.execute("UPDATE songs SET deleted_at = ? WHERE id % 11 = ?",
                        {deletedAt, static_cast<std::int64_t>(rng() % 11)});
              s.execute("UPDATE tags SET deleted_at = ? WHERE id = (SELECT max(id) FROM tags)", {deletedAt});
              s.execute("UPDATE setlists SET deleted_at = ?, is_archived = 1 WHERE id = (SELECT min(id) FROM setlists)",
                        {deletedAt});
          });
      }).get();
}

}  // namespace bramet::test
