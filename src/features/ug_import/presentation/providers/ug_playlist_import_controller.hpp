#pragma once

// The state holder behind the playlist import screen. It reads an Ultimate
// Guitar shared playlist, lets the user choose entries, then imports them
// strictly one after another: each becomes a new song unless the library
// has it already, optionally collected into a new setlist in run order. It
// pauses after every page it fetched, so a long playlist never hammers the
// site. Lives with its screen: destroying it stops a run at its next step,
// and nothing it started touches its state afterwards (what was stored stays
// stored). Main loop only.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/utils/task.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/settings/domain/app_settings.hpp"
#include "features/ug_import/domain/parsers/ug_tab_conversion.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_state.hpp"

namespace bramet {

class UgPlaylistImportController {
public:
    static constexpr std::chrono::milliseconds kPause{2000};
    // Songs the library already had are appended to the setlist together, up
    // to this many at a time: one write for a run of them, not one each.
    static constexpr std::size_t kAppendBatch = 20;

    struct Deps {
        std::function<Task<UGPlaylist>(std::string link)> fetchPlaylist;
        std::function<Task<UGTabContent>(std::string url)> fetchTab;
        // Abandons the page load in progress: its fetch fails.
        std::function<void()> cancelLoad;
        std::function<Task<std::optional<Score>>(std::string url)> scoreBySourceUrl;
        std::function<Task<std::optional<Score>>(std::string title, std::string artist)> findSameSong;
        // None while the settings load.
        std::function<std::optional<AppSettings>()> appSettings;
        // Site markup is converted off the main loop.
        std::function<Task<UgTabConversion>(UGTabContent content)> convert;
        std::function<Task<void>(Score score)> saveScore;
        std::function<Task<void>(ScoreSettings settings)> saveSettings;
        // The names of all live setlists, of every collection.
        std::function<Task<std::vector<std::string>>()> setlistNames;
        // Creates a setlist in the current collection; gives its uuid.
        std::function<Task<std::string>(std::string name)> createSetlist;
        // Appends the versions at the end of the setlist, all or none.
        std::function<Task<void>(std::string setlistUuid, std::vector<std::string> versionUuids)> addToSetlist;
        std::function<Task<void>(std::chrono::milliseconds length)> pause;
        std::chrono::milliseconds pauseLength = kPause;
        std::function<void()> collapseHint;
        // Fetches the covers one after another in the background; owned by
        // the app, so leaving the screen does not cut it short.
        std::function<void(std::vector<Score> stored)> fetchCovers;
    };

    explicit UgPlaylistImportController(Deps deps);
    ~UgPlaylistImportController();
    UgPlaylistImportController(const UgPlaylistImportController&) = delete;
    UgPlaylistImportController& operator=(const UgPlaylistImportController&) = delete;

    Observable<UgPlaylistImportState>& state() { return _state; }
    const UgPlaylistImportState& current() const { return _state.get(); }

    // Never fails: a failure to read ends in loadFailed.
    Task<void> load(std::string link);
    // Starts or resumes a run over the pending entries; `fallbackName` names
    // the setlist of a playlist without a name.
    Task<void> start(std::string fallbackName);
    void stop();
    void toggle(int position);
    void setCreateSetlist(bool value);

    // Offline, site unavailable and blocked end a run; other failures only
    // fail their entry.
    static bool stopsTheRun(UgImportFailure failure);
    // The name itself, or with " 2", " 3"… while a taken name (case ignored) has it.
    static std::string freeName(const std::string& name, const std::vector<std::string>& taken);

private:
    struct EntryOutcome {
        UgPlaylistItemStatus status = UgPlaylistItemStatus::unsupported;
        std::optional<std::string> scoreUuid;
        bool fetched = false;
    };
    // An entry whose version waits for its setlist append.
    struct Settled {
        int position = 0;
        EntryOutcome outcome;
    };

    void set(UgPlaylistImportState next) { _state.set(std::move(next)); }
    void setStatus(int position, UgPlaylistItemStatus status);
    void setPhase(UgPlaylistImportPhase phase);
    Task<void> run(UGPlaylist playlist, std::vector<int> positions, std::string fallbackName);
    Task<EntryOutcome> importEntry(UGPlaylistEntry entry);
    // False when the append failed: the run has ended (interrupted).
    Task<bool> appendSettled(std::vector<Settled> batch, std::string name);
    Task<void> addToSetlist(std::vector<std::string> versionUuids, std::string name);
    void endInterrupted(std::optional<UgImportFailure> failure, std::optional<int> statusCode);
    Score scoreFrom(const UGTabContent& content, const UgTabConversion& conversion, const AppSettings& settings) const;
    void learnHint();
    void fetchCovers();

    Deps _deps;
    Observable<UgPlaylistImportState> _state;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _stopRequested = false;
    bool _running = false;
    std::uint64_t _loads = 0;
    std::vector<Score> _storedSinceCovers;
    // Entries whose song is stored but whose setlist append failed: a resume
    // appends them again without storing the song twice.
    std::map<int, EntryOutcome> _unlinked;
};

}  // namespace bramet
