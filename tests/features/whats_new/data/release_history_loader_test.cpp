/*
 * Loads the past release notes from an in-memory asset bundle, one text file per build number in a
 * folder per language. The current version and releases without a note are left out, and a
 * language without a folder of its own reads the English one.
 */
#include "features/whats_new/data/release_history_loader.hpp"

#include <gtest/gtest.h>

#include "core/utils/asset_bundle.hpp"
#include "support/log_capture.hpp"

using namespace bramet;

TEST(ReleaseHistoryLoader, ReadsTheLanguageFolderSkipsTheCurrentAndMissingOnes) {
    MemoryAssetBundle assets;
    assets.put("assets/whats_new/it-IT/changelogs/57.txt", "Disegna\n\nSui brani.");
    assets.put("assets/whats_new/it-IT/changelogs/46.txt", "Quanto dura\n\nLa scaletta somma.");
    assets.put("assets/whats_new/it-IT/changelogs/40.txt", "  \n");  // no note: left out, no warning
    assets.put("assets/whats_new/en-GB/changelogs/46.txt", "How long\n\nThe setlist adds up.");

    // Has to exist before the load to catch its lines: a blank file is skipped in silence, a
    // missing one is logged.
    test::LogCapture logs;
    const auto italian = loadReleaseHistory("1.0", "it", assets);
    ASSERT_EQ(italian.size(), 1u);  // 1.0 is the current one, 40 is blank, the rest missing
    EXPECT_EQ(italian[0].release.version, "0.25");
    EXPECT_EQ(italian[0].notes[0].title, "Quanto dura");
    EXPECT_FALSE(logs.any("[WhatsNew] note della 0.24"));
    EXPECT_TRUE(logs.any("[WhatsNew] note della 0.23 non trovate: "));

    // A French reader gets the English notes.
    const auto french = loadReleaseHistory("1.0", "fr", assets);
    ASSERT_EQ(french.size(), 1u);
    EXPECT_EQ(french[0].notes[0].title, "How long");
}
