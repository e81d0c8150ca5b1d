#pragma once

// The versions whose cover may be fetched automatically: those the user just
// saved without a cover. Starts empty each run; replaced whole on change.
// It sits with the library list, which drops the versions it deletes; the
// covers feature reads it. Main thread only.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

using CoverRequestSet = std::shared_ptr<const std::set<std::string>>;

class CoverArtAutoFetchRequests {
public:
    Observable<CoverRequestSet>& state() { return _state; }
    bool contains(const std::string& uuid) const { return _state.get()->count(uuid) > 0; }

    void request(const std::string& uuid);
    // Versions whose deletion was committed are never fetched later.
    void remove(const std::vector<std::string>& uuids);

private:
    Observable<CoverRequestSet> _state{std::make_shared<const std::set<std::string>>()};
};

extern const Provider<CoverArtAutoFetchRequests> coverArtAutoFetchRequestProvider;

}  // namespace bramet
