#pragma once

// The viewer settings of one version (table score_settings), or the display
// overrides of a setlist entry (setlist_items) when the key is a setlist
// settings key "sl_<setlist uuid>_<version uuid>". Main thread only; each call
// answers once on the main loop.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/data/database/outcome.hpp"
#include "features/scores/domain/models/score_settings.hpp"

namespace bramet {

class ScoreSettingsRepository {
public:
    template <typename T>
    using Done = std::function<void(Outcome<T>)>;

    virtual ~ScoreSettingsRepository() = default;

    // None when the version (or entry) has no stored settings.
    virtual void getByScoreId(std::string key, Done<std::optional<ScoreSettings>> done) = 0;
    // Stores every field (none clears); unknown versions or entries store nothing.
    virtual void save(ScoreSettings settings, Done<std::monostate> done) = 0;
};

}  // namespace bramet
