/*
 * Registers the licences of the bundled fonts and chord data, then reads them back through the
 * registry. One test uses the real asset files, the other an in-memory bundle with gaps. Texts are
 * loaded when entries() is called, so warnings about bad assets appear then and not at
 * registration.
 */
#include "core/services/license_registry.hpp"

#include <gtest/gtest.h>

#include "core/utils/asset_bundle.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

// Takes each entry's first package name; at() throws if an entry has none.
std::vector<std::string> names(const std::vector<LicenseEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.packages.at(0));
    return out;
}

TEST(BundledLicenses, TheShippedAssetsAreListedInOrder) {
    LicenseRegistry registry;
    registerBundledAssetLicenses(registry, std::make_shared<FileAssetBundle>());
    auto entries = registry.entries();
    EXPECT_EQ(names(entries), (std::vector<std::string>{"Atkinson Hyperlegible Next", "JetBrains Mono", "OpenDyslexic",
                                                        "Bramet chord positions"}));
    for (const auto& e : entries) EXPECT_FALSE(e.text.empty());
}

TEST(BundledLicenses, AMissingOrEmptyTextIsLeftOutWithAWarning) {
    auto assets = std::make_shared<MemoryAssetBundle>();
    // White space alone counts as empty, and the JetBrains Mono text is never put in, so one asset
    // is empty and one missing.
    assets->put("assets/fonts/Atkinson_Hyperlegible_Next/OFL.txt", "  \n ");
    assets->put("assets/fonts/OpenDyslexic/OFL.txt", "  OFL text\n");
    assets->put("assets/chords/LICENSE.txt", "ours");
    LicenseRegistry registry;
    registerBundledAssetLicenses(registry, assets);
    // Nothing is read until the registry is.
    EXPECT_EQ(assets->readCount("assets/chords/LICENSE.txt"), 0);
    test::LogCapture logs;
    auto entries = registry.entries();
    EXPECT_EQ(names(entries), (std::vector<std::string>{"OpenDyslexic", "Bramet chord positions"}));
    EXPECT_EQ(entries[0].text, "  OFL text\n");  // kept as written
    auto warnings = logs.linesTagged("Licenses");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Empty license asset: assets/fonts/Atkinson_Hyperlegible_Next/OFL.txt");
    // rfind with position 0 tests for a prefix, leaving the reason after the colon open.
    EXPECT_EQ(warnings[1].rfind("Missing license asset assets/fonts/JetBrains_Mono/OFL.txt: ", 0), 0u);
}

}  // namespace
}  // namespace bramet
