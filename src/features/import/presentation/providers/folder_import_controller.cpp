#include "features/import/presentation/providers/folder_import_controller.hpp"

#include <mutex>

#include "core/logging/app_logger.hpp"
#include "features/import/domain/linkesoft_setlist.hpp"

namespace bramet {

FolderImportController::FolderImportController(ChordProImportService& service) : _service(service) {}

FolderImportController::~FolderImportController() { _cancelled->store(true); }

void FolderImportController::load(PickedFolder folder) {
    _folder = std::move(folder);
    retryLoad();
}

void FolderImportController::retryLoad() {
    set(FolderImportState{});
    std::weak_ptr<int> alive = _alive;
    _service.previewFolder(_folder, _keys, [this, alive](Outcome<FolderImportPreview> outcome) {
        if (alive.expired()) return;
        if (!outcome.ok()) {
            AppLogger::error("folder preview failed: " + outcome.errorMessage(), "FolderImport");
            FolderImportState failed;
            failed.loadError = outcome.errorMessage();
            set(std::move(failed));
            return;
        }
        set(FolderImportState::readyWith(std::move(outcome.value())));
    });
}

void FolderImportController::start() {
    const auto& current = value();
    if (!current.preview || current.phase == FolderImportPhase::running) return;
    const auto songs = current.pendingSongs();
    const auto setlists = current.pendingSetlists();
    if (songs.empty() && setlists.empty()) return;

    FolderRunRequest request;
    request.files = _folder.files;
    request.earlierUuids = _importedUuids;
    for (int i : songs) request.selectedPaths.insert(current.preview->songs[static_cast<std::size_t>(i)].path);
    for (int i : setlists) request.selectedPaths.insert(current.preview->setlists[static_cast<std::size_t>(i)].key);
    request.accidentals = _service.defaultAccidentals();

    _cancelled->store(false);
    set(current.begin(songs, setlists, static_cast<int>(songs.size())));

    _relay = std::make_unique<ProgressRelay>([this](int done, int total) {
        if (value().phase == FolderImportPhase::running) set(value().withProgress(done, total));
    });
    // Outcomes are collected on the worker and applied once, at the end.
    auto outcomes = std::make_shared<std::vector<std::pair<std::string, FolderFileOutcome>>>();
    BatchHooks hooks;
    hooks.isCancelled = [cancelled = _cancelled] { return cancelled->load(); };
    hooks.progress = _relay->workerCallback();
    hooks.onItem = [outcomes](const std::string& path, FolderFileOutcome outcome) {
        if (outcome != FolderFileOutcome::started) outcomes->emplace_back(path, outcome);
    };
    std::weak_ptr<int> alive = _alive;
    _service.importFolderFiles(
        std::move(request), _keys, std::move(hooks),
        [this, alive, outcomes](Outcome<ChordProBatchResult> outcome) {
            if (alive.expired()) return;
            _relay.reset();
            if (!outcome.ok()) {
                AppLogger::error("folder import failed: " + outcome.errorMessage(), "FolderImport");
                auto failed = value().finish(FolderImportPhase::interrupted);
                failed.runError = outcome.errorMessage();
                set(std::move(failed));
                return;
            }
            const auto& result = outcome.value();
            if (result.cancelled) {
                set(value().finish(FolderImportPhase::ready));
                return;
            }
            _importedUuids.insert(result.importedUuids.begin(), result.importedUuids.end());
            set(value().applyOutcomes(*outcomes, result.missingSetlistSongs).finish(FolderImportPhase::done));
        });
}

void FolderImportController::stop() {
    if (value().phase == FolderImportPhase::running) _cancelled->store(true);
}

void FolderImportController::toggleAll() { set(value().toggleAll()); }
void FolderImportController::toggleSong(int index) { set(value().toggleSong(index)); }
void FolderImportController::toggleSetlist(int index) { set(value().toggleSetlist(index)); }
void FolderImportController::toggleFolder(const std::string& folder) { set(value().toggleFolder(folder)); }
void FolderImportController::toggleExpanded(const std::string& folder) { set(value().toggleExpanded(folder)); }

}  // namespace bramet
