#pragma once

// Waits on the main loop for a repository call's answer, for benchmarks that
// time a whole call from request to answer.

#include <glib.h>

#include <optional>
#include <utility>

#include "core/data/database/outcome.hpp"

namespace bramet::bench {

template <typename T, typename Call>
T awaitOutcome(Call&& call) {
    std::optional<Outcome<T>> got;
    call([&](Outcome<T> outcome) { got.emplace(std::move(outcome)); });
    while (!got) g_main_context_iteration(nullptr, TRUE);
    return got->value();
}

}  // namespace bramet::bench
