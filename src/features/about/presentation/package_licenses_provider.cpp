/*
 * Groups the licences on a worker thread when the state is first asked for, then publishes data or
 * a failure through one observable that later callers share.
 */
#include "features/about/presentation/package_licenses_provider.hpp"

#include <exception>

#include "core/providers/worker_task.hpp"
#include "core/services/license_registry.hpp"

namespace bramet {

PackageLicensesHolder::PackageLicensesHolder(std::shared_ptr<LicenseRegistry> registry)
    : _registry(std::move(registry)) {}

PackageLicensesHolder::~PackageLicensesHolder() { *_alive = false; }

Observable<PackageLicensesHolder::State>& PackageLicensesHolder::state() {
    if (!_started) {
        // Set before the read starts, so a further call during it, or after it failed, returns the
        // same observable without a second read.
        _started = true;
        // The collectors read the shipped texts: a worker's job.
        auto reading = runOnWorkerThread([registry = _registry] { return groupPackageLicenses(registry->entries()); });
        // The weak pointer expires with the holder, so a read that ends later does not touch
        // _state.
        reading.onDone([this, alive = std::weak_ptr<bool>(_alive), reading] {
            if (alive.expired()) {
                (void)reading.failed();
                return;
            }
            try {
                _state.set(State::data(reading.result()));
            } catch (...) {
                _state.set(State::failure(std::current_exception()));
            }
        });
    }
    return _state;
}

const Provider<PackageLicensesHolder> packageLicensesProvider{"packageLicenses", [](ProviderScope& scope) {
    return std::make_shared<PackageLicensesHolder>(scope.share(licenseRegistryProvider));
}};

}  // namespace bramet
