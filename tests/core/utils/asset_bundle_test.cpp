/*
 * Loads assets by key, from a folder on disk and from memory. The disk tests write their files
 * into a temporary folder first and then open a bundle on it, except for one that reads the
 * shipped files through the default folder.
 */
#include "core/utils/asset_bundle.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "support/test_paths.hpp"

namespace bramet {
namespace {

TEST(FileAssetBundleTest, ReadsKeysUnderTheAssetsFolder) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "chords");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // bundle reads it.
    std::ofstream(dir.path() / "chords" / "guitar.json") << "{\"strings\": 6}";
    FileAssetBundle bundle(dir.path());
    EXPECT_EQ(bundle.loadString("assets/chords/guitar.json"), "{\"strings\": 6}");
    EXPECT_EQ(bundle.loadString("chords/guitar.json"), "{\"strings\": 6}");
}

TEST(FileAssetBundleTest, RefusesMissingAssetsAndKeysLeavingTheFolder) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "inner");
    // This file really exists one level above the bundle's folder, so an error for the \"../\"
    // keys means they were refused and not merely missing.
    std::ofstream(dir.path() / "secret.txt") << "outside";
    FileAssetBundle bundle(dir.path() / "inner");
    for (const char* key : {"assets/missing.json", "assets/../secret.txt", "../secret.txt", "/etc/passwd", "",
                            "assets/"}) {
        EXPECT_THROW(bundle.loadString(key), AssetError) << key;
    }
}

TEST(FileAssetBundleTest, DefaultFolderHoldsTheShippedChordShapes) {
    FileAssetBundle bundle;
    EXPECT_FALSE(bundle.loadString("assets/chords/guitar.json").empty());
    EXPECT_FALSE(bundle.loadString("assets/chords/ukulele.json").empty());
}

TEST(MemoryAssetBundleTest, ServesPutAssetsAndCountsReads) {
    MemoryAssetBundle bundle;
    bundle.put("assets/a.json", "[]");
    EXPECT_EQ(bundle.loadString("assets/a.json"), "[]");
    EXPECT_EQ(bundle.loadString("assets/a.json"), "[]");
    EXPECT_THROW(bundle.loadString("assets/b.json"), AssetError);
    EXPECT_EQ(bundle.readCount("assets/a.json"), 2);
    // A failed read counts too: the one call for b.json threw and is still recorded.
    EXPECT_EQ(bundle.readCount("assets/b.json"), 1);
}

}  // namespace
}  // namespace bramet
