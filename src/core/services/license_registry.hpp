#pragma once

// The licences of what the app ships (fonts, chord data, the libraries it
// is built on), read by the
// licences page. Collectors are added at start and run only when the
// registry is read, so start-up loads no licence text. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/domain/license_entry.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

class LicenseRegistry {
public:
    using Collector = std::function<std::vector<LicenseEntry>()>;

    void addCollector(Collector collector) { _collectors.push_back(std::move(collector)); }
    // Runs every collector, in the order they were added.
    std::vector<LicenseEntry> entries() const;

private:
    std::vector<Collector> _collectors;
};

// The process's registry, given to the root scope by start-up.
inline const Provider<LicenseRegistry> licenseRegistryProvider{
    "licenseRegistry", [](ProviderScope&) { return std::make_shared<LicenseRegistry>(); }};

class AssetBundle;

// One collector for the four shipped licences (three fonts, the chord
// positions), in that order. A missing or empty licence text is logged
// (tag "Licenses") and left out; the others are still listed.
void registerBundledAssetLicenses(LicenseRegistry& registry, std::shared_ptr<const AssetBundle> assets);

// One collector for the libraries compiled into the app: each package's
// copyright notice, and the LGPL 2.1 and GPL 2 texts under every package
// they cover. Missing texts are logged and left out, as above.
void registerCompiledLibraryLicenses(LicenseRegistry& registry, std::shared_ptr<const AssetBundle> assets);

}  // namespace bramet
