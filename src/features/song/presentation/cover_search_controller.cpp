/*
 * Runs the cover search and the cover download as coroutines and publishes their progress through
 * one observable state. search() and select() each take a new generation, mark the state busy and
 * start a task, whose outcome is shown only while current() still accepts that generation. Both
 * draw on the same counter, so choosing a cover outdates a running search and a new search
 * outdates a running download. Being outdated silences a download but does not stop it from
 * storing its cover.
 */
#include "features/song/presentation/cover_search_controller.hpp"

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

// Only a network error counts as temporary; other service errors take the kind of the step that
// failed.
CoverSearchFailure failureOf(const CoverArtException& e, CoverSearchFailure otherwise) {
    return e.type() == CoverArtErrorType::networkError ? CoverSearchFailure::temporary : otherwise;
}

}  // namespace

CoverSearchController::CoverSearchController(Services services, std::string versionUuid)
    : _services(std::move(services)), _versionUuid(std::move(versionUuid)) {}

CoverSearchController::~CoverSearchController() { dispose(); }

// Running coroutines share this flag, so they can still read it after the controller is destroyed.
void CoverSearchController::dispose() { *_disposed = true; }

// Changes a copy and sets it whole, so listeners never see half of a change.
void CoverSearchController::update(const std::function<void(CoverSearchState&)>& change) {
    CoverSearchState next = _state.get();
    change(next);
    _state.set(std::move(next));
}

void CoverSearchController::search(const std::string& title, const std::string& artist) {
    const std::string t = text::trim(title);
    // Returns before the generation is raised, so a blank title leaves a running search valid.
    if (t.empty() || *_disposed) return;
    const std::string a = text::trim(artist);
    const unsigned generation = ++_generation;
    update([](CoverSearchState& s) {
        s.searching = true;
        s.downloading = false;
        s.failure.reset();
        s.lastChosen.reset();
        s.results.clear();
    });
    runSearch(t, a.empty() ? std::nullopt : std::optional<std::string>(a), generation);
}

// The strings are taken by value because they must live in the coroutine frame; references to the
// caller's locals would dangle after the first suspension.
Task<void> CoverSearchController::runSearch(std::string title, std::optional<std::string> artist,
                                            unsigned generation) {
    auto disposed = _disposed;
    std::optional<CoverSearchFailure> failure;
    std::vector<CoverArtCandidate> found;
    try {
        auto serviceTask = _services.service();
        auto service = co_await serviceTask;
        if (*disposed) co_return;
        auto searchTask = service->searchCoverCandidates(artist, title);
        found = co_await searchTask;
    } catch (const CoverArtException& e) {
        AppLogger::warning("Cover search failed: " + e.toString(), "CoverSearch");
        failure = failureOf(e, CoverSearchFailure::search);
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Cover search failed: ") + e.what(), "CoverSearch");
        failure = CoverSearchFailure::search;
    }
    // `*disposed` is tested first through the frame's own pointer, because current() reads members
    // that may be gone by now.
    if (*disposed || !current(generation)) co_return;
    update([&](CoverSearchState& s) {
        s.searching = false;
        s.searched = true;
        s.failure = failure;
        if (!failure) s.results = std::move(found);
    });
}

void CoverSearchController::select(const CoverArtCandidate& candidate) {
    if (*_disposed) return;
    // A copy first: the candidate may be a row of the state replaced below.
    CoverArtCandidate chosen = candidate;
    const unsigned generation = ++_generation;
    update([&](CoverSearchState& s) {
        s.downloading = true;
        s.searching = false;
        s.failure.reset();
        s.lastChosen = chosen;
    });
    runDownload(std::move(chosen), generation);
}

Task<void> CoverSearchController::runDownload(CoverArtCandidate candidate, unsigned generation) {
    // Kept in the frame: storing a downloaded cover goes on after the sheet closed.
    auto disposed = _disposed;
    const Services services = _services;
    const std::string uuid = _versionUuid;
    std::optional<CoverSearchFailure> failure;
    try {
        auto serviceTask = services.service();
        auto service = co_await serviceTask;
        // The service refuses a cover name that is no plain uuid (it names a file).
        auto downloadTask = service->downloadCoverArt(candidate.id, uuid);
        auto result = co_await downloadTask;
        // An answer without a file path counts as a failed download, even though nothing was
        // thrown.
        if (!result || !result->coverPath) {
            failure = CoverSearchFailure::download;
        } else {
            const std::string path = *result->coverPath;
            // The new file can have the old one's name, so the decoded picture is dropped before
            // views are told to read again; otherwise they could show the old cover.
            if (services.evictImage) services.evictImage(path);
            auto storeTask = services.storePath(uuid, path);
            co_await storeTask;
            if (services.invalidateCover) services.invalidateCover(uuid);
            // The cover is stored by now in either case; only the signal is held back.
            // `downloading` stays true on success, so the form does not return before the sheet
            // closes.
            if (*disposed || !current(generation)) co_return;
            _saved.emit();
            co_return;
        }
    } catch (const CoverArtException& e) {
        AppLogger::warning("Cover download failed: " + e.toString(), "CoverSearch");
        failure = failureOf(e, CoverSearchFailure::download);
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Cover download failed: ") + e.what(), "CoverSearch");
        failure = CoverSearchFailure::download;
    }
    if (*disposed || !current(generation)) co_return;
    update([&](CoverSearchState& s) {
        s.downloading = false;
        s.failure = failure;
    });
}

void CoverSearchController::retry(const std::string& title, const std::string& artist) {
    // search() clears lastChosen and select() sets it, so this repeats whichever of the two ran
    // last.
    if (auto chosen = _state.get().lastChosen) {
        select(*chosen);
    } else {
        search(title, artist);
    }
}

}  // namespace bramet
