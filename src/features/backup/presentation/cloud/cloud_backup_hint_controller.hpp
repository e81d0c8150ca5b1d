#pragma once

// The app-wide holder of the newer-backup hint: the archive of another device
// that the home screen offers, or none. The automatic backup scheduler asks
// it to look (at most every six hours); the banner dismisses or clears it.
// Nothing of it is stored but the time of the last look and the dismissed
// archive, which live in the app settings. Reads the other holders at each
// call. Main thread only.

#include <functional>
#include <memory>

#include "core/domain/date_time.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/backup/domain/cloud/cloud_backup_hint.hpp"

namespace bramet {

class CloudBackupHintController {
public:
    using Clock = std::function<DateTime()>;

    explicit CloudBackupHintController(ProviderScope& scope, Clock clock = &DateTime::nowLocal);
    ~CloudBackupHintController() { *_alive = false; }

    Observable<CloudBackupHint>& state() { return _state; }
    const CloudBackupHint& value() const { return _state.get(); }

    // Lists Drive when a look is due and sets the hint. Never fails: a
    // failure is logged and the look is not recorded, so the next wake looks again.
    Task<void> checkIfDue();
    // Hides the hint and keeps that one archive out of later looks.
    Task<void> dismiss();
    // Hides the hint only: the same archive may come back at the next look.
    const CloudBackupHint& clear();

private:
    Task<void> look(AppSettings settings, DateTime now);

    ProviderScope& _scope;
    Clock _clock;
    Observable<CloudBackupHint> _state{kNoCloudBackupHint};
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern const Provider<CloudBackupHintController> cloudBackupHintProvider;

}  // namespace bramet
