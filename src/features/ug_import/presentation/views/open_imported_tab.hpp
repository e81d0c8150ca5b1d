#pragma once

// Where a fetched song goes: the editor of the version imported before from
// the same page (or the caller's callback), the lyrics-only and same-song
// questions, then the caller's draft callback or the editor at "/score/new"
// with the draft. Nothing is stored here. Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_providers.hpp"
#include "features/ug_import/presentation/providers/ug_import_state.hpp"

namespace bramet {

class AppMessages;
class ProviderScope;
class Router;
class SheetHost;


struct ImportedTabHandOver {
    Router& router;
    AppMessages& messages;
    SheetHost* sheets = nullptr;
    ThemeDataHolder* theme = nullptr;
    ProviderScope* scope = nullptr;  // for the import attribution; none: not recorded
    // Whether the screen that asks is still there (a sheet was open meanwhile).
    std::function<bool()> mounted;
};

void openImportedTab(const ImportedTabHandOver& context, const UGImportTabPreview& preview, bool addingVersion,
                     const std::optional<UGImportRequest>& request);

}  // namespace bramet
