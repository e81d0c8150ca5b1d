#include "core/services/license_registry.hpp"

#include <array>
#include <utility>

#include "core/logging/app_logger.hpp"
#include "core/utils/asset_bundle.hpp"

namespace bramet {

std::vector<LicenseEntry> LicenseRegistry::entries() const {
    std::vector<LicenseEntry> out;
    for (const auto& collector : _collectors) {
        auto part = collector();
        out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return out;
}

namespace {

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

void registerBundledAssetLicenses(LicenseRegistry& registry, std::shared_ptr<const AssetBundle> assets) {
    registry.addCollector([assets = std::move(assets)] {
        static constexpr std::array<std::pair<const char*, const char*>, 4> kLicenses{{
            {"Atkinson Hyperlegible Next", "assets/fonts/Atkinson_Hyperlegible_Next/OFL.txt"},
            {"JetBrains Mono", "assets/fonts/JetBrains_Mono/OFL.txt"},
            {"OpenDyslexic", "assets/fonts/OpenDyslexic/OFL.txt"},
            // Our own generated data: its own text, not an outside set's licence.
            {"Bramet chord positions", "assets/chords/LICENSE.txt"},
        }};
        std::vector<LicenseEntry> entries;
        for (const auto& [name, asset] : kLicenses) {
            try {
                std::string text = assets->loadString(asset);
                if (blank(text)) {
                    AppLogger::warning(std::string("Empty license asset: ") + asset, "Licenses");
                    continue;
                }
                entries.push_back(LicenseEntry{{name}, std::move(text)});
            } catch (const std::exception& e) {
                AppLogger::warning(std::string("Missing license asset ") + asset + ": " + e.what(), "Licenses");
            }
        }
        return entries;
    });
}

}  // namespace bramet
