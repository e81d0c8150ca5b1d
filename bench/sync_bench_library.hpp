#pragma once

// The library the sync benchmarks start from, written straight into the
// tables by SQL: 10,000 songs with two short text versions each, 20 tags
// (one per song), a link on every third song and `setlists` setlists of 20
// items. Its change marks stay unless `clearMarks`, for benches that want
// the first pass to find the library as already stamped.

#include <cstdint>
#include <string>

#include "core/data/database/app_database.hpp"

namespace bramet {

inline void writeSyncBenchLibrary(AppDatabase& db, std::int64_t setlists, bool clearMarks) {
    db.run([setlists, clearMarks](DatabaseSession& s) {
          s.transaction([&] {
              const char* numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
              s.execute(std::string(numbers) +
                            "INSERT INTO songs (uuid, title, artist, created_at, updated_at) SELECT 'song-' || i, "
                            "'Song ' || i, 'Artist ' || (i % 300), '2025-01-01T00:00:00.000Z', "
                            "'2025-01-01T00:00:00.000Z' FROM n",
                        {std::int64_t{10'000}});
              s.execute("INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, updated_at) "
                        "SELECT 'score-' || id || '-' || v.k, id, 'text', '{title: Song ' || id || '}' || char(10) || "
                        "'[G]Down by the [D]water ' || id || ' take ' || v.k, '2025-01-01T00:00:00.000Z', "
                        "'2025-01-01T00:00:00.000Z' FROM songs, (SELECT 1 AS k UNION ALL SELECT 2) AS v");
              s.execute(std::string(numbers) +
                            "INSERT INTO tags (uuid, name, color_index) SELECT 'tag-' || i, 'Tag ' || i, i % 8 FROM n",
                        {std::int64_t{20}});
              s.execute("INSERT INTO song_tags (song_id, tag_id) SELECT id, 1 + id % 20 FROM songs");
              s.execute("INSERT INTO song_media_links (song_id, kind, url, position, created_at) SELECT id, 'youtube', "
                        "'https://video.example/' || id, 0, '2025-01-01T00:00:00.000Z' FROM songs WHERE id % 3 = 0");
              s.execute(std::string(numbers) +
                            "INSERT INTO setlists (uuid, name, is_archived, created_at, updated_at) SELECT 'list-' || "
                            "i, 'Gig ' || i, 0, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z' FROM n",
                        {setlists});
              s.execute(std::string(numbers) +
                            "INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order) SELECT 'item-' || "
                            "l.id || '-' || n.i, l.id, 1 + (l.id * 37 + n.i * 101) % 20000, n.i FROM setlists l, n",
                        {std::int64_t{20}});
              if (clearMarks) s.execute("DELETE FROM sync_dirty");
          });
      }).get();
}

}  // namespace bramet
