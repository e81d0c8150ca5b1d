#pragma once

// An unsaved version handed to the editor (new-song route, web import, the
// add-song sheet), with the settings to store when it is first saved.
// Plain value; any thread.

#include <optional>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"

namespace bramet {

struct ScoreDraft {
    Score score;
    std::optional<ScoreSettings> settings;
    // The editor opens with its hint about adding the song's link: set only
    // for chord text shared from the Ultimate Guitar app.
    bool showLinkHint = false;

    // A bare score handed to the new-song route: no settings, no hint.
    static ScoreDraft of(Score score) { return ScoreDraft{std::move(score), std::nullopt, false}; }

    bool operator==(const ScoreDraft&) const = default;
};

}  // namespace bramet
