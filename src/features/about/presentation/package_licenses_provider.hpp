#pragma once

// The licence list, grouped by package, read from the app's registry once
// (off the main loop) on the first opening of the licences page and kept for
// the run. Main thread only.

#include <memory>
#include <vector>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/about/domain/package_licenses.hpp"

namespace bramet {

class LicenseRegistry;

class PackageLicensesHolder {
public:
    using State = AsyncValue<std::vector<PackageLicenses>>;

    explicit PackageLicensesHolder(std::shared_ptr<LicenseRegistry> registry);
    ~PackageLicensesHolder();

    // Starts the one read when nothing was read yet.
    Observable<State>& state();

private:
    std::shared_ptr<LicenseRegistry> _registry;
    Observable<State> _state{State::loading()};
    bool _started = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern const Provider<PackageLicensesHolder> packageLicensesProvider;

}  // namespace bramet
