/*
 * Drives one import screen for two kinds of source: a picked folder, or a SongBook Pro backup when
 * `_songbookPro` is set. Loading sets an empty state and then a preview or a load error; `start`
 * takes the pending rows and hands the work to a service, whose answer ends the run as done, ready
 * again or interrupted. The answers capture `this` raw, so each checks the weak `_alive` before
 * touching a member. Progress passes through `_relay`, and `_cancelled` is the flag shared with
 * the work.
 */
#include "features/import/presentation/providers/folder_import_controller.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "core/logging/app_logger.hpp"
#include "core/services/screen_awake.hpp"
#include "features/import/domain/linkesoft_setlist.hpp"

namespace bramet {

namespace {

// Holds the screen awake for one owner; lets go when destroyed, unless the
// lock went first.
class AwakeGuard {
public:
    AwakeGuard(ScreenAwake& awake, const void* owner) : _awake(awake), _owner(owner), _life(awake.life()) {
        _awake.hold(_owner);
    }
    ~AwakeGuard() {
        // `_awake` is a plain reference, so releasing after the lock has gone would touch a dead
        // object.
        if (!_life.expired()) _awake.release(_owner);
    }
    // A copy would release the same owner's hold a second time.
    AwakeGuard(const AwakeGuard&) = delete;
    AwakeGuard& operator=(const AwakeGuard&) = delete;

private:
    ScreenAwake& _awake;
    const void* _owner;
    std::weak_ptr<const int> _life;
};

}  // namespace

FolderImportController::FolderImportController(ChordProImportService& service) : _service(service) {}

// The flag is shared with the run's hooks and can outlive the controller, so the work can still
// read it and stop.
FolderImportController::~FolderImportController() { _cancelled->store(true); }

void FolderImportController::load(PickedFolder folder) {
    _folder = std::move(folder);
    // Without this a backup shown earlier would win in `retryLoad` and the folder would not be
    // read.
    _songbookPro.reset();
    retryLoad();
}

void FolderImportController::useSongbookPro(SongbookProImportService* service, ScreenAwake* awake) {
    _songbookProService = service;
    _awake = awake;
}

void FolderImportController::loadSongbookPro(PickedSongbookPro picked,
                                             SongbookProImportService::NameBuilder duplicateSetlistName,
                                             std::string versionLabel) {
    _songbookPro = std::move(picked);
    _duplicateSetlistName = std::move(duplicateSetlistName);
    _versionLabel = std::move(versionLabel);
    // Versions stored from an earlier backup say nothing about this one. `retryLoad` leaves the
    // set alone, so a retry keeps what was imported.
    _importedUuids.clear();
    retryLoad();
}

void FolderImportController::retryLoad() {
    set(FolderImportState{});
    if (_songbookPro) {
        std::weak_ptr<int> alive = _alive;
        // Copied into the answer below and also called directly, so a service that was never set
        // shows up as a load error too.
        auto failed = [this](const std::string& why) {
            AppLogger::error("SongBook Pro preview failed: " + why, "FolderImport");
            FolderImportState state;
            state.loadError = why;
            set(std::move(state));
        };
        if (!_songbookProService) return failed("the SongBook Pro import is not available");
        _songbookProService->scoresInLibrary(
            _songbookPro->bundle, [this, alive, failed](Outcome<std::set<std::string>> outcome) {
                if (alive.expired()) return;
                if (!outcome.ok()) return failed(outcome.errorMessage());
                set(FolderImportState::readyWith(songbookProPreview(*_songbookPro, outcome.value())));
            });
        return;
    }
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
    // A reference to the held state, which the `set` below replaces, so the request has to be
    // filled before it; the row lists are copies.
    const auto& current = value();
    if (!current.preview || current.phase == FolderImportPhase::running) return;
    const auto songs = current.pendingSongs();
    const auto setlists = current.pendingSetlists();
    if (songs.empty() && setlists.empty()) return;
    if (_songbookPro) return startSongbookPro(songs, setlists);

    FolderRunRequest request;
    // All the folder's files go along, and `selectedPaths` tells the chosen ones apart: songs by
    // path, setlists by key.
    request.files = _folder.files;
    request.earlierUuids = _importedUuids;
    for (int i : songs) request.selectedPaths.insert(current.preview->songs[static_cast<std::size_t>(i)].path);
    for (int i : setlists) request.selectedPaths.insert(current.preview->setlists[static_cast<std::size_t>(i)].key);
    request.accidentals = _service.defaultAccidentals();

    // A stopped run leaves the flag true; uncleared, the next one would be told to stop from the
    // outset.
    _cancelled->store(false);
    set(current.begin(songs, setlists, static_cast<int>(songs.size())));

    _relay = std::make_unique<ProgressRelay>([this](int done, int total) {
        if (value().phase == FolderImportPhase::running) set(value().withProgress(done, total));
    });
    // Outcomes are collected on the worker and applied once, at the end.
    auto outcomes = std::make_shared<std::vector<std::pair<std::string, FolderFileOutcome>>>();
    BatchHooks hooks;
    // Captures the shared flag, not `this`, since the work may still ask after the controller has
    // gone.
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
            // A stopped run stores nothing, so the collected outcomes are discarded and the phase
            // goes back to ready for another start.
            if (result.cancelled) {
                set(value().finish(FolderImportPhase::ready));
                return;
            }
            _importedUuids.insert(result.importedUuids.begin(), result.importedUuids.end());
            set(value().applyOutcomes(*outcomes, result.missingSetlistSongs).finish(FolderImportPhase::done));
        });
}

// Runs the chosen rows of the backup. Say song 0 is chosen, song 1 is already in the library and
// song 2 is neither: `versions` holds the uuids of 0 and 1, and the progress total is 2 although
// one song is pending. A chosen setlist with an item for song 2 gets that song's title under its
// name in `missing`.
void FolderImportController::startSongbookPro(const std::vector<int>& songs, const std::vector<int>& setlists) {
    const auto& current = value();
    const auto& preview = *current.preview;
    const auto& bundle = _songbookPro->bundle;
    if (!_songbookProService) return;

    // Versions already there or stored by an earlier run go along: the
    // restore reuses them, and the setlists' items point to them.
    std::set<std::string> versions;
    const std::set<int> chosenSongs(songs.begin(), songs.end());
    for (int i = 0; i < static_cast<int>(preview.songs.size()); ++i) {
        const auto status = current.songStatuses[static_cast<std::size_t>(i)];
        if (chosenSongs.contains(i) || status == FolderImportItemStatus::inLibrary ||
            status == FolderImportItemStatus::imported) {
            versions.insert(songbookProUuidOfPath(preview.songs[static_cast<std::size_t>(i)].path));
        }
    }
    std::set<std::string> chosenSetlists;
    for (int i : setlists) chosenSetlists.insert(preview.setlists[static_cast<std::size_t>(i)].key);

    // The titles of the songs each chosen setlist comes without.
    std::map<std::string, std::string> titles;
    for (const auto& score : bundle.manifest.scores) titles.emplace(score.uuid, score.title);
    std::map<std::string, std::string> names;
    for (const auto& setlist : bundle.manifest.setlists) names.emplace(setlist.uuid, setlist.name);
    MissingSetlistSongs missing;
    for (const auto& item : bundle.manifest.setlistItems) {
        if (!chosenSetlists.contains(item.setlistUuid)) continue;
        if (item.scoreUuid && versions.contains(*item.scoreUuid)) continue;
        const auto& name = names[item.setlistUuid];
        // One entry per name, in the order of the first missing item; a song missing twice in a
        // setlist is listed twice.
        auto entry = std::find_if(missing.begin(), missing.end(), [&](const auto& e) { return e.first == name; });
        if (entry == missing.end()) entry = missing.insert(missing.end(), {name, {}});
        // An item without a score, or with a uuid the manifest does not know, still counts and
        // gets an empty title.
        auto title = item.scoreUuid ? titles.find(*item.scoreUuid) : titles.end();
        entry->second.push_back(title == titles.end() ? std::string() : title->second);
    }

    // The service answers for the run as a whole, so each pending row is marked imported
    // beforehand and the list is applied only on success. Songs that merely go along in `versions`
    // are left out.
    std::vector<std::pair<std::string, FolderFileOutcome>> outcomes;
    for (int i : songs) outcomes.emplace_back(preview.songs[static_cast<std::size_t>(i)].path, FolderFileOutcome::imported);
    for (int i : setlists) {
        outcomes.emplace_back(preview.setlists[static_cast<std::size_t>(i)].key, FolderFileOutcome::imported);
    }

    _cancelled->store(false);
    set(current.begin(songs, setlists, static_cast<int>(versions.size())));
    if (_awake) _awakeHold = std::make_shared<AwakeGuard>(*_awake, this);
    _relay = std::make_unique<ProgressRelay>([this](int done, int total) {
        if (value().phase == FolderImportPhase::running) set(value().withProgress(done, total));
    });
    std::weak_ptr<int> alive = _alive;
    // Two ways to stop: the flag, or a controller that no longer exists. Neither reads a member,
    // so the check stays valid without the controller.
    auto cancelled = [cancelled = _cancelled, alive] { return cancelled->load() || alive.expired(); };
    _songbookProService->execute(
        bundle.only(versions, chosenSetlists), _duplicateSetlistName, std::move(cancelled), _relay->workerCallback(),
        _versionLabel, [this, alive, outcomes, missing, versions](Outcome<std::monostate> outcome) {
            if (alive.expired()) return;
            _relay.reset();
            _awakeHold.reset();
            if (outcome.ok()) {
                _importedUuids.insert(versions.begin(), versions.end());
                set(value().applyOutcomes(outcomes, missing).finish(FolderImportPhase::done));
                return;
            }
            // The outcome carries the failure as an exception pointer; rethrowing it separates a
            // stop, which goes back to ready without an error in the log, from a real failure,
            // which ends interrupted with its message.
            try {
                std::rethrow_exception(outcome.error());
            } catch (const SongbookProImportCancelled&) {
                set(value().finish(FolderImportPhase::ready));
                return;
            } catch (...) {
                AppLogger::error("SongBook Pro import failed", std::current_exception(), "FolderImport");
            }
            auto failed = value().finish(FolderImportPhase::interrupted);
            failed.runError = outcome.errorMessage();
            set(std::move(failed));
        });
}

void FolderImportController::stop() {
    // Only raises the flag; the phase changes when the run's answer arrives.
    if (value().phase == FolderImportPhase::running) _cancelled->store(true);
}

void FolderImportController::toggleAll() { set(value().toggleAll()); }
void FolderImportController::toggleSong(int index) { set(value().toggleSong(index)); }
void FolderImportController::toggleSetlist(int index) { set(value().toggleSetlist(index)); }
void FolderImportController::toggleFolder(const std::string& folder) { set(value().toggleFolder(folder)); }
void FolderImportController::toggleExpanded(const std::string& folder) { set(value().toggleExpanded(folder)); }

}  // namespace bramet
