#pragma once

// Runs a repository call and waits for its answer on the main context.

#include <functional>
#include <optional>

#include "core/data/database/outcome.hpp"
#include "core/data/database_test_support.hpp"

namespace bramet::test {

template <typename T>
T await(const std::function<void(std::function<void(Outcome<T>)>)>& call) {
    std::optional<Outcome<T>> result;
    call([&](Outcome<T> outcome) { result.emplace(std::move(outcome)); });
    EXPECT_TRUE(pumpUntil(nullptr, [&] { return result.has_value(); }));
    return result->value();  // rethrows a failure
}

// Adds a song with one version and gives (song id, version id).
inline std::pair<std::int64_t, std::int64_t> addSong(AppDatabase& db, const std::string& songUuid,
                                                     const std::string& versionUuid) {
    return db
        .run([=](DatabaseSession& s) {
            s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, 'Song', "
                      "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                      {songUuid});
            auto songId = s.lastInsertRowId();
            s.execute("INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at) VALUES (?, ?, 'text', "
                      "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                      {versionUuid, songId});
            return std::make_pair(songId, s.lastInsertRowId());
        })
        .get();
}

}  // namespace bramet::test
