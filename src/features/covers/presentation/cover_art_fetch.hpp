#pragma once

// The cover result of one version, fetched once and kept until it is
// invalidated (after the user changed the cover, or after a retry run saved
// covers). A version is fetched automatically only when it asked for it and
// the settings allow it. Main thread only.

#include <map>
#include <memory>
#include <string>

#include <sigc++/signal.h>

#include "features/songs/data/cover_art_retry_coordinator.hpp"
#include "features/covers/presentation/cover_art_gate.hpp"
#include "features/songs/presentation/cover_art_requests.hpp"

namespace bramet {

class CoverArtFetchFamily {
public:
    CoverArtFetchFamily(CoverArtScoreAccess& scores, CoverArtRetryCoordinator& coordinator,
                        CoverArtAutoFetchRequests& requests, AutoFetchGate& gate);
    CoverArtFetchFamily(const CoverArtFetchFamily&) = delete;
    CoverArtFetchFamily& operator=(const CoverArtFetchFamily&) = delete;
    ~CoverArtFetchFamily() { *_alive = false; }

    // The version's result; the first read starts it, later reads share it.
    Task<CoverArtAttemptResult> get(const std::string& versionUuid);
    void invalidate(const std::string& versionUuid);
    void invalidateAll();
    // The uuid that was invalidated, or the empty text for all of them.
    sigc::signal<void(const std::string&)>& signalInvalidated() { return _invalidated; }

private:
    Task<CoverArtAttemptResult> fetch(std::string versionUuid);

    CoverArtScoreAccess& _scores;
    CoverArtRetryCoordinator& _coordinator;
    CoverArtAutoFetchRequests& _requests;
    AutoFetchGate& _gate;
    std::map<std::string, Task<CoverArtAttemptResult>> _results;
    sigc::signal<void(const std::string&)> _invalidated;
    // A fetch whose read answers after the family (and the holders it
    // reads) are gone ends there.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
