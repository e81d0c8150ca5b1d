#pragma once

// VersionMenuCard: the versions of a song in the version pill's scrub menu:
// 52-px rows with the version's icon, its name (bold in the primary colour on
// the marked row) and a key badge when it has a key. The scrub menu anchor
// supplies the hovered row and picks the row let go on. Main thread only.

#include <vector>

#include "core/presentation/widgets/scrub_menu.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/songs/domain/models/score_version_summary.hpp"
#include "features/viewer/presentation/versions/version_display.hpp"

namespace bramet {

class VersionMenuCard : public ScrubMenuCard {
public:
    VersionMenuCard(const std::vector<ScoreVersionSummary>& versions, int currentIndex, const VersionNames& names,
                    ThemeDataHolder& theme, const ScrubMenuContext& context);
};

// The anchor inputs of a version menu: one row per version, the current one marked.
ScrubMenuInputs versionMenuInputs(std::vector<ScoreVersionSummary> versions, int currentIndex, VersionNames names,
                                  ThemeDataHolder& theme, std::function<void(int)> onSelected);

}  // namespace bramet
