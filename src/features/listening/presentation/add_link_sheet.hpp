#pragma once

// The add-link sheet: a pasted web address, the platform it belongs to and an
// optional name. Shown over the media links sheet; a dismissal gives none.
// Main thread only.

#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/listening/presentation/media_link_badge.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

struct AddLinkResult {
    std::string address;              // sanitised
    std::optional<std::string> name;  // trimmed; none when blank
};

class AddLinkSheet {
public:
    static Pending<std::optional<AddLinkResult>> show(SheetHost& host, const AppLocalizations& l10n,
                                                      std::optional<std::string> initialAddress,
                                                      MediaBadgeStyle style);
};

}  // namespace bramet
