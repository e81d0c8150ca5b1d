#pragma once

// "Pick a video": YouTube's own mobile search results for the song, in a
// full-window page over the "Listening" sheet. The first video page the user
// opens closes it with that video's id; Cancel or Esc closes it with none.
// The page only watches the addresses the web view goes to and keeps it on
// YouTube's hosts. Main thread only.

#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/timer_source.hpp"
#include "features/listening/presentation/youtube_picker_state.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class YoutubePickerView {
public:
    static Pending<std::optional<std::string>> show(SheetHost& host, const AppLocalizations& l10n,
                                                    const std::string& searchText, const YoutubePickerSettings& settings,
                                                    TimerSource& timers);
};

}  // namespace bramet
