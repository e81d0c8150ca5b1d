#pragma once

// "What do you want to listen to?": one card per link of the song (the kind's
// icon and colours, its name, its subtitle); a tap closes the sheet with that
// link. The cards follow the links holder, so titles found while the sheet is
// open show at once. Main thread only.

#include <optional>
#include <vector>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/observable.hpp"
#include "features/songs/domain/models/score_media_link.hpp"
#include "features/listening/presentation/media_link_badge.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

using MediaLinksHolder = Observable<std::vector<ScoreMediaLink>>;

class MediaLinkChooserSheet {
public:
    static Pending<std::optional<ScoreMediaLink>> show(SheetHost& host, const AppLocalizations& l10n,
                                                      std::shared_ptr<MediaLinksHolder> links, MediaBadgeStyle style);
};

}  // namespace bramet
