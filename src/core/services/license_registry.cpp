/*
 * Collects licence entries on demand. The two register functions add one collector apiece, which
 * walks a fixed table and loads its texts through `licenseText()` when `entries()` calls it.
 * Nothing is cached, so each call to `entries()` reads the assets again and logs missing ones
 * again.
 */
#include "core/services/license_registry.hpp"

#include <array>
#include <optional>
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

// An empty string is blank too: the search finds nothing and returns `npos`.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// Reads one asset as a licence text; none (logged) when missing or blank.
std::optional<std::string> licenseText(const AssetBundle& assets, const char* asset) {
    // A failed load and a blank text both end in `nullopt`, so one bad asset costs its own row and
    // not the rest of the table.
    try {
        std::string text = assets.loadString(asset);
        if (!blank(text)) return text;
        AppLogger::warning(std::string("Empty license asset: ") + asset, "Licenses");
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Missing license asset ") + asset + ": " + e.what(), "Licenses");
    }
    return std::nullopt;
}

}  // namespace

void registerCompiledLibraryLicenses(LicenseRegistry& registry, std::shared_ptr<const AssetBundle> assets) {
    // The collector shares ownership of the bundle, because it runs long after this function has
    // returned.
    registry.addCollector([assets = std::move(assets)] {
        struct Text {
            std::vector<std::string> packages;
            const char* asset;
        };
        // Built once, on the first run. A row may name several packages: the LGPL text is loaded
        // once and listed as one entry for six of them. GTK therefore appears in two entries, its
        // own notice and the shared text.
        static const std::vector<Text> kTexts = {
            {{"GTK"}, "assets/licenses/gtk.txt"},
            {{"gtkmm"}, "assets/licenses/gtkmm.txt"},
            {{"cairo"}, "assets/licenses/cairo.txt"},
            {{"Pango"}, "assets/licenses/pango.txt"},
            {{"Poppler"}, "assets/licenses/poppler.txt"},
            {{"SQLite"}, "assets/licenses/sqlite.txt"},
            {{"libzip"}, "assets/licenses/libzip.txt"},
            {{"zlib"}, "assets/licenses/zlib.txt"},
            {{"ICU"}, "assets/licenses/icu.txt"},
            {{"libsoup"}, "assets/licenses/libsoup.txt"},
            {{"nlohmann-json"}, "assets/licenses/nlohmann-json.txt"},
            {{"GtkSourceView"}, "assets/licenses/gtksourceview.txt"},
            {{"GTK", "gtkmm", "cairo", "Pango", "libsoup", "GtkSourceView"}, "assets/licenses/LGPL-2.1.txt"},
            {{"Poppler"}, "assets/licenses/GPL-2.txt"},
        };
        std::vector<LicenseEntry> entries;
        for (const auto& [packages, asset] : kTexts) {
            if (auto text = licenseText(*assets, asset)) entries.push_back(LicenseEntry{packages, std::move(*text)});
        }
        return entries;
    });
}

void registerBundledAssetLicenses(LicenseRegistry& registry, std::shared_ptr<const AssetBundle> assets) {
    registry.addCollector([assets = std::move(assets)] {
        // The array size is part of the type, so a new row means raising the 4 as well.
        static constexpr std::array<std::pair<const char*, const char*>, 4> kLicenses{{
            {"Atkinson Hyperlegible Next", "assets/fonts/Atkinson_Hyperlegible_Next/OFL.txt"},
            {"JetBrains Mono", "assets/fonts/JetBrains_Mono/OFL.txt"},
            {"OpenDyslexic", "assets/fonts/OpenDyslexic/OFL.txt"},
            // Our own generated data: its own text, not an outside set's licence.
            {"Bramet chord positions", "assets/chords/LICENSE.txt"},
        }};
        std::vector<LicenseEntry> entries;
        for (const auto& [name, asset] : kLicenses) {
            // `{name}` makes a package list of one, the same entry shape as in the library table.
            if (auto text = licenseText(*assets, asset)) entries.push_back(LicenseEntry{{name}, std::move(*text)});
        }
        return entries;
    });
}

}  // namespace bramet
