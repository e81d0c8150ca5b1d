/*
 * Keeps a set of uuids as a shared snapshot: a change copies the set, edits the copy and puts it
 * in as the new state, so whoever holds the old snapshot never sees it move.
 */
#include "features/songs/presentation/cover_art_requests.hpp"

namespace bramet {

const Provider<CoverArtAutoFetchRequests> coverArtAutoFetchRequestProvider{
    "coverArtAutoFetchRequest", [](ProviderScope&) { return std::make_shared<CoverArtAutoFetchRequests>(); }};

void CoverArtAutoFetchRequests::request(const std::string& uuid) {
    if (contains(uuid)) return;
    auto next = std::make_shared<std::set<std::string>>(*_state.get());
    next->insert(uuid);
    _state.set(std::move(next));
}

void CoverArtAutoFetchRequests::remove(const std::vector<std::string>& uuids) {
    bool any = false;
    // One listed uuid is enough to go on; without any, the state is left unset.
    for (const auto& uuid : uuids) any = any || contains(uuid);
    if (!any) return;
    auto next = std::make_shared<std::set<std::string>>(*_state.get());
    for (const auto& uuid : uuids) next->erase(uuid);
    _state.set(std::move(next));
}

}  // namespace bramet
