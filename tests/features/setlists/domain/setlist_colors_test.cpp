#include <gtest/gtest.h>

#include "features/setlists/domain/setlist_colors.hpp"

namespace bramet {
namespace {

TEST(SetlistColors, EqualNamesGetEqualColoursInEachBrightness) {
    EXPECT_EQ(setlistColors("Gig", false), setlistColors("Gig", false));
    // FNV-1a of "Gig" is fixed: the index must never change between builds.
    EXPECT_EQ(setlistPaletteIndex("Gig"), setlistPaletteIndex(std::string("G") + "ig"));
    for (const char* name : {"", "Gig", "Sunday set", "Èl Niño"}) {
        const auto light = setlistColors(name, false);
        const auto dark = setlistColors(name, true);
        EXPECT_EQ(light.background >> 24, 220u) << name;
        EXPECT_EQ(light.frame >> 24, 255u) << name;
        EXPECT_NE(light.background, dark.background) << name;
        EXPECT_GE(setlistPaletteIndex(name), 0);
        EXPECT_LT(setlistPaletteIndex(name), 12);
    }
}

TEST(SetlistColors, ShadesFollowTheBrightness) {
    // The empty text hashes to the FNV offset basis, 2166136261 % 12 = 1: pink.
    EXPECT_EQ(setlistPaletteIndex(""), 1);
    EXPECT_EQ(setlistColors("", false), (SetlistColors{0xDCF8BBD0, 0xFFC2185B}));
    EXPECT_EQ(setlistColors("", true), (SetlistColors{0xDC880E4F, 0xFFF48FB1}));
}

}  // namespace
}  // namespace bramet
