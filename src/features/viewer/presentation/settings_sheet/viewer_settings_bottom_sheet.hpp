#pragma once

// The viewer settings sheet: how the song on screen is read. The caller's
// action tiles (and Continuous for a PDF), then for a text version the
// instrument, capo with the key the fingers play, transposition with the key
// it sounds in, font size with fit and reset, the stage note of a setlist
// entry and the look section (chords, diagrams, chord numbers, accidentals).
// Every change reaches the viewer settings holder at once, so the song behind
// the sheet follows, and is stored (see ViewerSettingsSheetState for where
// and when). Esc, a click outside or a drag closes it; closing stores what
// was still waiting for its delay. Main thread only.
//
// How a screen opens it (the song screen's Settings action):
//
//   ViewerSettingsBottomSheet::show(scope, {
//       .scoreUuid = score->uuid(),
//       .score = score,  // its key and content kind; no database read on the way
//       .actions = {{.key = "score_settings_share", .icon = "share", .label = "Share",
//                    .onTap = [&scope, score] { ScoreShareBottomSheet::show(scope, score); }}},
//       .showTextControls = std::holds_alternative<TextContent>(score->content()),
//   });
//
// Live mode adds setlistSettingsKey, setlistItem and onItemUpdated (setlist
// mode) and its lyrics-only flag.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_settings_sheet_state.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_sheet_action_tiles.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

struct ViewerSettingsSheetArgs {
    std::string scoreUuid;
    // The version on screen: its key and whether it is a PDF. None: the
    // library cache's copy, else shown without keys.
    std::shared_ptr<const Score> score;
    std::vector<ViewerSheetAction> actions;
    std::optional<std::string> setlistSettingsKey;
    std::optional<SetlistItem> setlistItem;
    SetlistItemStore onItemUpdated;
    bool showTextControls = true;
    // While true the look section is hidden; none: always shown.
    std::shared_ptr<Observable<bool>> lyricsOnly;
};

class ViewerSettingsBottomSheet {
public:
    // Opens the sheet on the window's sheet host and returns at once; the
    // pending value completes (with none) when it closes.
    static Pending<std::optional<bool>> show(ProviderScope& scope, ViewerSettingsSheetArgs args);
};

}  // namespace bramet
