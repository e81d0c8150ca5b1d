/*
 * Checks that the default collection is recognised by its uuid, which name is displayed for it,
 * and that a missing uuid resolves to the default one.
 */
#include "features/collections/domain/collection.hpp"

#include <gtest/gtest.h>

#include "features/collections/domain/collection_display_name.hpp"

namespace bramet {
namespace {

TEST(Collection, TheDefaultIsShownUnderItsLocalizedNameUntilNamed) {
    const Collection unnamed({.uuid = std::string(defaultCollectionUuid)});
    const Collection named({.uuid = std::string(defaultCollectionUuid), .name = "Church"});
    EXPECT_TRUE(unnamed.isDefault());
    struct Case {
        const char* locale;
        const char* expected;
    };
    // "de" has no translation of its own here, so it covers the fallback to the English name.
    for (const Case& c : {Case{"en", "My scores"}, Case{"es", "Mis partituras"}, Case{"it", "I miei spartiti"},
                          Case{"de", "My scores"}}) {
        EXPECT_EQ(collectionDisplayName(c.locale, unnamed), c.expected) << c.locale;
        // A stored name wins over the localized one whatever the locale.
        EXPECT_EQ(collectionDisplayName(c.locale, named), "Church") << c.locale;
    }
    EXPECT_FALSE(Collection({.uuid = "other"}).isDefault());
    EXPECT_EQ(effectiveCollectionUuid(std::nullopt), std::string(defaultCollectionUuid));
    EXPECT_EQ(effectiveCollectionUuid(std::string("x")), "x");
}

}  // namespace
}  // namespace bramet
