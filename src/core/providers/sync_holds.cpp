#include "core/providers/sync_holds.hpp"

#include <algorithm>
#include <utility>

namespace bramet {

SyncHold::SyncHold(SyncHold&& other) noexcept
    : _registry(std::move(other._registry)), _id(std::exchange(other._id, 0)) {}

SyncHold& SyncHold::operator=(SyncHold&& other) noexcept {
    if (this != &other) {
        release();
        _registry = std::move(other._registry);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void SyncHold::release() {
    const std::uint64_t id = std::exchange(_id, 0);
    if (id == 0) return;
    if (auto registry = _registry.lock()) (*registry)->release(id);
}

bool SyncHold::open() const { return _id != 0 && !_registry.expired(); }

SyncHold SyncHolds::hold(std::string reason) {
    const std::uint64_t id = _next++;
    _open.push_back({id, std::move(reason)});
    _changed.emit();
    return SyncHold(_self, id);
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
    _changed.emit();
}

}  // namespace bramet
