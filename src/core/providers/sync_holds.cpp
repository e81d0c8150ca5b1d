/*
 * Keeps the list of open holds and the tokens that close them. hold() appends an entry and returns
 * a token carrying its id; releasing the token, by call or by destructor, removes that entry, and
 * both changes run notify(). Tokens reach the registry through a weak pointer to a cell it owns,
 * so a token that outlives the registry releases nothing.
 */
#include "core/providers/sync_holds.hpp"

#include <algorithm>
#include <utility>

namespace bramet {

// Id 0 marks an empty token, so the moved-from source has nothing to release when it is destroyed.
SyncHold::SyncHold(SyncHold&& other) noexcept
    : _registry(std::move(other._registry)), _id(std::exchange(other._id, 0)), _reason(std::move(other._reason)) {}

SyncHold& SyncHold::operator=(SyncHold&& other) noexcept {
    if (this != &other) {
        // Closes the hold this token already carries; overwriting its id first would leave that
        // entry open for good.
        release();
        _registry = std::move(other._registry);
        _id = std::exchange(other._id, 0);
        _reason = std::move(other._reason);
    }
    return *this;
}

void SyncHold::release() {
    // The id is cleared before the registry is called, so a listener that releases this same token
    // again finds 0 and stops.
    const std::uint64_t id = std::exchange(_id, 0);
    if (id == 0) return;
    if (auto registry = _registry.lock()) (*registry)->release(id);
}

bool SyncHold::open() const { return _id != 0 && !_registry.expired(); }

SyncHold SyncHolds::hold(std::string reason) {
    const std::uint64_t id = _next++;
    _open.push_back({id, reason});
    // Listeners run before the caller has its token, and already see the hold as open.
    notify();
    return SyncHold(_self, id, std::move(reason));
}

std::vector<std::string> SyncHolds::openReasons() const {
    std::vector<std::string> out;
    for (const auto& entry : _open) out.push_back(entry.reason);
    return out;
}

void SyncHolds::release(std::uint64_t id) {
    auto it = std::find_if(_open.begin(), _open.end(), [id](const Entry& e) { return e.id == id; });
    if (it == _open.end()) return;
    _open.erase(it);
    notify();
}

std::optional<std::string> SyncHolds::reason() const {
    if (_open.empty()) return std::nullopt;
    return _open.front().reason;
}

SyncHolds::ListenerId SyncHolds::addListener(std::function<void()> listener) {
    const ListenerId id = _nextListener++;
    _listeners.emplace_back(id, std::make_shared<std::function<void()>>(std::move(listener)));
    return id;
}

void SyncHolds::removeListener(ListenerId id) {
    auto it = std::find_if(_listeners.begin(), _listeners.end(), [id](const auto& e) { return e.first == id; });
    if (it != _listeners.end()) _listeners.erase(it);
}

void SyncHolds::notify() {
    // The copy keeps each callback alive and the pass fixed while listeners change the list.
    const auto pass = _listeners;
    for (const auto& [id, callback] : pass) (*callback)();
    _changed.emit();
}

}  // namespace bramet
