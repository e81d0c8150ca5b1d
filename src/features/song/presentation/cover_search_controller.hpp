#pragma once

// What the cover search sheet shows and does, without GTK: a search of the
// cover service by title and artist, the choice of a release whose front
// cover is downloaded under the version's uuid and stored as the song's
// cover, and Retry. Each search or download carries a generation: only the
// newest one may change the state, so a slow older search never replaces
// the results of a newer one. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "core/data/services/cover_art_service.hpp"
#include "core/providers/observable.hpp"
#include "core/utils/task.hpp"

namespace bramet {

enum class CoverSearchFailure { temporary, search, download };

struct CoverSearchState {
    bool searching = false;
    bool downloading = false;
    bool searched = false;  // at least one search has ended; never cleared
    std::vector<CoverArtCandidate> results;
    std::optional<CoverSearchFailure> failure;
    std::optional<CoverArtCandidate> lastChosen;

    bool operator==(const CoverSearchState&) const = default;
};

class CoverSearchController {
public:
    struct Services {
        // The app's cover service, once the app-data folder is known.
        std::function<Task<std::shared_ptr<CoverArtService>>()> service;
        // Drops the decoded pictures of a cover file (a new cover keeps the name).
        std::function<void(const std::string& path)> evictImage;
        // Stores the song's new cover path; fails by throwing.
        std::function<Task<void>(const std::string& versionUuid, const std::string& path)> storePath;
        // Every view of the version's cover reads it again.
        std::function<void(const std::string& versionUuid)> invalidateCover;
    };

    CoverSearchController(Services services, std::string versionUuid);
    ~CoverSearchController();

    Observable<CoverSearchState>& state() { return _state; }
    // A cover was downloaded and stored: the sheet closes with true.
    sigc::signal<void()>& signalSaved() { return _saved; }

    // An empty title (after trimming) does nothing at all.
    void search(const std::string& title, const std::string& artist);
    void select(const CoverArtCandidate& candidate);
    // Downloads the last chosen release again, else searches again.
    void retry(const std::string& title, const std::string& artist);
    // The sheet is gone: answers still on their way change nothing.
    void dispose();

private:
    Task<void> runSearch(std::string title, std::optional<std::string> artist, unsigned generation);
    Task<void> runDownload(CoverArtCandidate candidate, unsigned generation);
    bool current(unsigned generation) const { return !*_disposed && generation == _generation; }
    void update(const std::function<void(CoverSearchState&)>& change);

    Services _services;
    std::string _versionUuid;
    Observable<CoverSearchState> _state{CoverSearchState{}};
    sigc::signal<void()> _saved;
    unsigned _generation = 0;
    std::shared_ptr<bool> _disposed = std::make_shared<bool>(false);
};

}  // namespace bramet
