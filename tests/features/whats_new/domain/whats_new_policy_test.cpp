/*
 * Covers the choice made at start between showing the release notes, only marking them as seen,
 * and doing nothing. The running version is cut to its minor part and compared with the stored
 * marker; whether there are items and songs then decides the rest. The items themselves are looked
 * up by minor version and language.
 */
#include "features/whats_new/domain/whats_new_policy.hpp"

#include <gtest/gtest.h>

#include "features/whats_new/domain/whats_new_items.hpp"

using namespace bramet;

TEST(WhatsNewPolicy, MinorVersionIsTheFirstTwoParts) {
    struct Case {
        const char* version;
        const char* minor;
    };
    // Without a second part the string comes back whole, build suffix included: "2+9" stays "2+9",
    // while "0.25.1+46" loses everything after 0.25.
    for (const Case& c : {Case{"1.0.3", "1.0"}, Case{"0.25.1+46", "0.25"}, Case{"0.25", "0.25"},
                          Case{"2", "2"}, Case{"2+9", "2+9"}, Case{"1.0.0+57", "1.0"}}) {
        EXPECT_EQ(minorOf(c.version), c.minor) << c.version;
    }
}

TEST(WhatsNewPolicy, DecisionTable) {
    using D = WhatsNewDecision;
    struct Case {
        const char* name;
        const char* version;
        std::optional<std::string> lastSeen;
        bool songs;
        bool items;
        D expected;
    };
    // An equal minor ends the matter whatever the flags say. With an older marker only the items
    // count; with no marker, songs are what tells an update from a fresh install.
    const Case cases[] = {
        {"same minor, later patch", "0.25.7", "0.25", true, true, D::nothing},
        {"same minor without songs", "0.25.0", "0.25", false, false, D::nothing},
        {"update with items", "0.25.0", "0.24", true, true, D::show},
        {"update with items, empty library", "0.25.0", "0.24", false, true, D::show},
        {"update without items", "0.26.0", "0.25", true, false, D::markSeen},
        {"no marker, songs, items: an update from a build that kept none", "0.25.0", std::nullopt, true, true, D::show},
        {"no marker, songs, no items", "0.26.0", std::nullopt, true, false, D::markSeen},
        {"fresh install with an empty library", "0.25.0", std::nullopt, false, true, D::markSeen},
        {"one-part version", "2", std::nullopt, true, false, D::markSeen},
    };
    for (const Case& c : cases) {
        // The call takes items before songs, the other way round from the table's columns. Both
        // are bool, so a swap would still compile.
        EXPECT_EQ(decideWhatsNew(c.version, c.items, c.songs, c.lastSeen), c.expected) << c.name;
    }
}

TEST(WhatsNewItems, VersionsWithoutAnEntryHaveNoItemsAndLanguagesPickTheirTexts) {
    EXPECT_FALSE(whatsNewItemsFor("0.13", "en"));
    EXPECT_FALSE(whatsNewItemsFor("0.26", "en"));
    EXPECT_FALSE(whatsNewItemsFor("1.0.0", "en"));  // a minor version only, compared exactly

    const auto english = whatsNewItemsFor("0.14", "en");
    ASSERT_TRUE(english);
    ASSERT_EQ(english->size(), 3u);
    EXPECT_EQ((*english)[1].title, "The app's colors");
    EXPECT_EQ((*english)[1].action, WhatsNewAction::colors);
    EXPECT_EQ((*english)[1].actionLabel, "Choose colors");
    // An item without an action has no label either.
    EXPECT_FALSE((*english)[0].action);
    EXPECT_FALSE((*english)[0].actionLabel);

    EXPECT_EQ((*whatsNewItemsFor("0.14", "it"))[1].actionLabel, "Scegli i colori");
    EXPECT_EQ((*whatsNewItemsFor("0.17", "es"))[0].title, "Pasa de página con un pedal");
    // Any other language reads English.
    EXPECT_EQ((*whatsNewItemsFor("1.0", "fr"))[0].title, "Draw on your songs");
    EXPECT_EQ(whatsNewItemsFor("0.25", "en")->size(), 4u);
    EXPECT_EQ((*whatsNewItemsFor("0.25", "en"))[3].icon, kBassGlyphIcon);
}
