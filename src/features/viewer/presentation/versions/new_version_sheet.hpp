#pragma once

// NewVersionSheet: how a new version of a song starts: from the web, from a
// PDF, as a copy of the version shown, or blank. Four cards; a tap closes the
// sheet with the card's source. Main thread only.

#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/theme/theme_controller.hpp"

namespace bramet {

class AppMessages;

enum class NewVersionSource { blank, duplicate, pdf, web };

// "NewVersionSource." and the member's name.
std::string toString(NewVersionSource source);

class NewVersionSheet {
public:
    // Completes with the chosen source, or none when dismissed. `theme` may be null.
    static Pending<std::optional<NewVersionSource>> show(SheetHost& sheets, AppMessages& messages,
                                                         ThemeDataHolder* theme);
};

}  // namespace bramet
