#pragma once

// The release-notes sheet: what this minor version brought (each item with
// its icon and, for some, a button that leads to the feature), then the
// notes of the earlier releases, and "Got it". Offered once per minor version
// by the scheduler and at any time from About. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/whats_new/domain/release_notes.hpp"
#include "features/whats_new/domain/whats_new_items.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

struct ThemeData;

class WhatsNewSheet : public Gtk::Box {
public:
    // False (nothing shown) when the version has no items; true once the
    // sheet has closed and its action has started. `onSeen` is called after
    // the sheet has been open 3 seconds, or when an action button closed it
    // sooner; never twice.
    static Task<bool> show(ProviderScope& scope, std::string minorVersion, std::function<void()> onSeen = {});

    // `close` ends the sheet with an action, or none for "Got it".
    WhatsNewSheet(const std::string& minorVersion, const std::vector<WhatsNewItem>& items,
                  const std::vector<PastReleaseEntry>& past, const AppLocalizations& l10n, const ThemeData* theme,
                  std::function<void(std::optional<WhatsNewAction>)> close);
};

// The title, the version's header and the "Got it" label (tests).
std::string whatsNewTitle(const AppLocalizations& l10n);

}  // namespace bramet
