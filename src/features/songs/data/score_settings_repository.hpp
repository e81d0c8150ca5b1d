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
#include "features/songs/domain/models/score_settings.hpp"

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
    // Stores what `change` makes of the stored settings of `key` (none when
    // there are none). `change` is a plain function of its value (it may run
    // on another thread). By default a read and then a save; a store that can
    // does both in one step, so that nothing written in between is lost and
    // no round trip to the main loop comes between them.
    virtual void update(std::string key, std::function<ScoreSettings(std::optional<ScoreSettings>)> change,
                        Done<std::monostate> done) {
        getByScoreId(std::move(key), [this, change = std::move(change),
                                      done = std::move(done)](Outcome<std::optional<ScoreSettings>> read) mutable {
            if (!read.ok()) {
                if (done) done(Outcome<std::monostate>(read.error()));
                return;
            }
            save(change(std::move(read.value())), std::move(done));
        });
    }
};

}  // namespace bramet
