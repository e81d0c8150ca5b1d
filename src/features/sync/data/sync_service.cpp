#include "features/sync/data/sync_service.hpp"

#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet {

struct SyncService::Run {};
struct SyncService::Listing {};

SyncService::SyncService(std::shared_ptr<BlobStore> blobs, LocalSyncCycle& cycle, DeviceInfoSource deviceInfo,
                         SafetyBackup safetyBackup, std::shared_ptr<SyncStorage> storage, TimerSource& timers,
                         PlaySessionRepository& playSessions, SyncServiceOptions options)
    : _blobs(std::move(blobs)),
      _cycle(cycle),
      _deviceInfo(std::move(deviceInfo)),
      _safetyBackup(std::move(safetyBackup)),
      _storage(std::move(storage)),
      _timers(timers),
      _playSessions(playSessions),
      _options(std::move(options)) {
    if (_cycle.node().empty() || _cycle.node().find('~') != std::string::npos) {
        throw SyncArgumentError("cycle.node", "vuoto o con «~» dentro", _cycle.node());
    }
}

SyncService::~SyncService() = default;

const std::string& SyncService::node() const { return _cycle.node(); }

Task<SyncReport> SyncService::syncNow(std::function<void(const SyncProgress&)>, std::function<bool()>) {
    co_return SyncReport{};
}

Task<void> SyncService::forgetDevice(std::string, std::optional<std::string>) { co_return; }

Task<bool> SyncService::reconnectDevice(std::string) { co_return false; }

Task<SyncNewsCheck> SyncService::inspectNews() { co_return SyncNewsCheck::none; }

std::optional<SyncStateFileName> SyncService::parse(std::string_view) { return std::nullopt; }
std::map<std::string, std::string> SyncService::decodeSeen(const std::optional<std::string>&) { return {}; }
ForgottenMap SyncService::decodeForgotten(const std::optional<std::string>&) { return {}; }
std::set<std::string> SyncService::decodeTwin(const std::optional<std::string>&) { return {}; }
SyncSeenColumn SyncService::decodeSeenColumn(const std::optional<std::string>&) { return {}; }
std::string SyncService::encodeSeen(const std::map<std::string, std::string>&, const ForgottenMap&,
                                    const std::set<std::string>&) {
    return "{}";
}

}  // namespace bramet
