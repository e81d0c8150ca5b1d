#pragma once

// A library file at the size of a large songbook for the benchmarks: songs
// with one text version each (or `versions`, the others labelled
// "Version 2" and on, in another key), written in one transaction.

#include <string>

#include "core/data/database/app_database.hpp"

namespace bramet::bench {

inline void insertLibrary(AppDatabase& db, const std::string& text, int songs = 10'000, int versions = 1) {
    auto now = DateTime::nowLocal();
    db.transaction([&](DatabaseSession& s) {
          for (int i = 0; i < songs; ++i) {
              auto n = std::to_string(i);
              auto songId = s.insert(db.songsTable(),
                                     SongsTableCompanion::insert("song-" + n, "Song " + n, now, now,
                                                                 {.artist = std::string("Artist ") + std::to_string(i % 300)}));
              s.insert(db.scoresTable(),
                       ScoresTableCompanion::insert("version-" + n, songId, ScoreContentType::text, now, now,
                                                    {.musicalKey = std::string("G"), .bpm = std::int64_t{96}})
                           .copyWith({.textRawChordPro = text, .searchText = std::string("song ") + n}));
              for (int v = 1; v < versions; ++v) {
                  s.insert(db.scoresTable(),
                           ScoresTableCompanion::insert("version-" + n + "-" + std::to_string(v + 1), songId,
                                                        ScoreContentType::text, now, now,
                                                        {.versionLabel = "Version " + std::to_string(v + 1),
                                                         .musicalKey = std::string("D"), .bpm = std::int64_t{96}})
                               .copyWith({.textRawChordPro = text, .searchText = std::string("song ") + n}));
              }
          }
      }).get();
}

}  // namespace bramet::bench
