#pragma once

// LiveSetlistDropdownCard: the setlist menu of live mode's counter. One row
// of 60 px per entry: a song with its artist, the key it is played in and
// its capo; a break or note with its label and length; an entry without its
// version as a blank row. The row in view (or the one a slide points at) is
// marked. Its footer opens the search of the whole library. A row is chosen
// through the anchor's selection. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/presentation/widgets/scrub_menu.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/setlists/domain/setlist.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class CoverCache;

class LiveSetlistDropdownCard : public ScrubMenuCard {
public:
    static constexpr double kRowHeight = 60;

    struct Inputs {
        std::vector<SetlistItem> items;
        int currentIndex = 0;
        // The capo saved with a version's own settings, when read.
        std::function<std::optional<int>(const std::string&)> savedCapo;
        std::function<void()> onOpenSearch;
        // Where the songs' covers come from; none: the rows show no cover.
        CoverCache* covers = nullptr;
    };

    LiveSetlistDropdownCard(std::shared_ptr<const AppLocalizations> l10n, ThemeDataHolder& theme, Inputs inputs,
                            const ScrubMenuContext& context);
};

}  // namespace bramet
