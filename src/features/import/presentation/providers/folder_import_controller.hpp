#pragma once

// The state holder of the folder import screen: the preview, the selection,
// one run at a time with its per-row outcomes, the throttled count and the
// stop request. Lives exactly as long as the screen; dropping it stops a run
// at its next file, and the run's transaction leaves nothing behind. Main
// thread only.

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "core/providers/observable.hpp"
#include "features/import/application/chordpro_import_service.hpp"
#include "features/import/application/progress_relay.hpp"
#include "features/import/application/songbook_pro_import_service.hpp"
#include "features/import/domain/models/picked_songbook_pro.hpp"
#include "features/import/domain/folder_import_state.hpp"

namespace bramet {

class ScreenAwake;

class FolderImportController {
public:
    explicit FolderImportController(ChordProImportService& service);
    ~FolderImportController();
    FolderImportController(const FolderImportController&) = delete;
    FolderImportController& operator=(const FolderImportController&) = delete;

    Observable<FolderImportState>& state() { return _state; }
    const FolderImportState& value() const { return _state.get(); }

    // Reads the preview; a failure is kept in the state for Back and Retry.
    void load(PickedFolder folder);
    // What a SongBook Pro run needs: its service, and the screen-awake lock
    // it holds while it runs (none: the screen is not held).
    void useSongbookPro(SongbookProImportService* service, ScreenAwake* awake);
    // Shows an inspected SongBook Pro backup; its runs go through the
    // restore engine. `duplicateSetlistName` names a setlist whose name is
    // taken; `versionLabel` labels songs that become a new version.
    void loadSongbookPro(PickedSongbookPro picked, SongbookProImportService::NameBuilder duplicateSetlistName,
                         std::string versionLabel);
    void retryLoad();
    // Imports the pending rows; nothing while running or with nothing pending.
    void start();
    // Asks the running run to stop; nothing outside a run.
    void stop();
    void toggleAll();
    void toggleSong(int index);
    void toggleSetlist(int index);
    void toggleFolder(const std::string& folder);
    void toggleExpanded(const std::string& folder);

    const std::set<std::string>& importedUuids() const { return _importedUuids; }

private:
    void set(FolderImportState next) { _state.set(std::move(next)); }
    void startSongbookPro(const std::vector<int>& songs, const std::vector<int>& setlists);

    ChordProImportService& _service;
    Observable<FolderImportState> _state;
    PickedFolder _folder;
    std::shared_ptr<FolderImportKeys> _keys = std::make_shared<FolderImportKeys>();
    std::shared_ptr<std::atomic<bool>> _cancelled = std::make_shared<std::atomic<bool>>(false);
    std::set<std::string> _importedUuids;
    std::unique_ptr<ProgressRelay> _relay;
    SongbookProImportService* _songbookProService = nullptr;
    ScreenAwake* _awake = nullptr;
    std::optional<PickedSongbookPro> _songbookPro;
    SongbookProImportService::NameBuilder _duplicateSetlistName;
    std::string _versionLabel;
    // The screen-awake hold of a running SongBook Pro run; released when it ends or the controller goes.
    std::shared_ptr<void> _awakeHold;
    // Answers that arrive after the controller is gone are dropped.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace bramet
