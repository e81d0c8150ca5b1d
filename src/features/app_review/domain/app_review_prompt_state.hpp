#pragma once

// What the review prompt remembers across runs: the outings and added songs
// counted since the last review dialog, when that dialog was last shown and
// how often. Immutable value; any thread.

#include <chrono>
#include <optional>

#include "core/utils/given.hpp"

namespace bramet {

struct AppReviewPromptState {
    int qualifyingOutings = 0;
    int addedSongs = 0;
    std::optional<std::chrono::system_clock::time_point> lastAskedAt;
    int askCount = 0;

    // `lastAskedAt` cannot be cleared through this: a given none keeps it.
    struct Changes {
        Given<int> qualifyingOutings;
        Given<int> addedSongs;
        Given<std::chrono::system_clock::time_point> lastAskedAt;
        Given<int> askCount;
    };
    AppReviewPromptState copyWith(const Changes& c) const {
        AppReviewPromptState next = *this;
        next.qualifyingOutings = c.qualifyingOutings.apply(qualifyingOutings);
        next.addedSongs = c.addedSongs.apply(addedSongs);
        if (c.lastAskedAt.isGiven()) next.lastAskedAt = c.lastAskedAt.value();
        next.askCount = c.askCount.apply(askCount);
        return next;
    }

    bool operator==(const AppReviewPromptState&) const = default;
};

}  // namespace bramet
