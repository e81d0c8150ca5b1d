#pragma once

// The steps from a chosen ".sbpbackup" file to the folder import screen:
// pick it, read and check it with a status text, tell a failure in the
// user's language, refuse a backup with nothing to import, and open
// "/import/folder" with the result. Used by the add-song sheet; keeps no
// state. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/data/services/file_chooser.hpp"
#include "core/domain/analytics/import_attribution.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/import/application/import_ui.hpp"
#include "features/import/domain/models/picked_songbook_pro.hpp"

namespace bramet {

class Router;
class SongbookProImportService;

class SongbookProImportFlow {
public:
    struct Dependencies {
        FileChooser* chooser = nullptr;
        SongbookProImportService* service = nullptr;
        ImportReports reports;
    };
    // A text to show while reading; none when done.
    using Status = std::function<void(std::optional<std::string> text)>;
    using Done = std::function<void(std::optional<PickedSongbookPro>)>;

    static Dependencies dependenciesOf(ProviderScope& scope);

    static void pick(std::shared_ptr<ImportUi> ui, Status status, Dependencies deps, Done done);
    static void read(std::shared_ptr<ImportUi> ui, Status status, std::string path, Dependencies deps, Done done);
    static void open(Router& router, PickedSongbookPro picked);
};

}  // namespace bramet
