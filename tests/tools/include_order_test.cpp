/*
 * Checks the include-order checker in two ways: its whole verdict on a small fixture tree, and its
 * parser on order files given as text. The fixture's order file is read and parsed afresh by each
 * test that needs it, so the tests share no state. The tree test uses that parsed order to judge
 * the includes, while the pattern and refusal tests need no files at all.
 */
#include "include_order.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bramet::include_order {
namespace {

// Without BRAMET_SOURCE_DIR the path is relative, so the tests must then run from the top of the
// source tree.
std::filesystem::path fixtureRoot() {
    const char* source = std::getenv("BRAMET_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "tests/fixtures/include_order";
}

FeatureOrder fixtureOrder() {
    std::ifstream in(fixtureRoot() / "feature_order.txt");
    std::stringstream text;
    text << in.rdbuf();
    return parseFeatureOrder(text.str());
}

// Every include the small tree plants against its order is named with its
// file and line, and nothing else is: the app's root, a relative include, a
// public header, an include in a comment, the granted exception and the test
// that starts the root pass.
TEST(IncludeOrder, namesEachPlantedUpwardIncludeByFileAndLine) {
    // The whole vector is compared, so a missing, extra or reordered entry fails. Entries stand
    // sorted by file, then line: "feature order", then src/, then tests/. That first entry is not
    // an include but an exception no include uses any more.
    const std::vector<Violation> expected{
        {"feature order", 7, "features/high/domain/thing.hpp",
         "the exception for src/features/low/presentation/gone.cpp matches no include: remove it"},
        {"src/core/planted.cpp", 3, "features/low/domain/model.hpp", "core/ includes features/"},
        {"src/core/reaches_app.cpp", 1, "app/root.hpp", "core/ includes app/"},
        {"src/features/high/presentation/screen.hpp", 4, "features/low/presentation/internal.hpp",
         "not a public header of low's presentation"},
        {"src/features/high/presentation/screen.hpp", 5, "features/unlisted/domain/other.hpp",
         "feature unlisted is not in the order file"},
        {"src/features/low/domain/upward.cpp", 3, "features/high/domain/thing.hpp",
         "low stands below high in the order"},
        {"src/features/low/presentation/reaches_app.cpp", 2, "app/root.hpp", "features/low includes app/"},
        {"src/features/unlisted/domain/other.hpp", 2, "features/low/domain/model.hpp",
         "feature unlisted is not in the order file"},
        {"tests/features/low/domain/model_test.cpp", 2, "features/high/domain/thing.hpp",
         "low stands below high in the order"},
    };
    EXPECT_EQ(checkTree(fixtureRoot(), fixtureOrder()), expected);
}

// A rank is the zero-based place in the file: low is 0 and high is 1. An unlisted feature gets
// nullopt, so it can't be mistaken for the first one.
TEST(IncludeOrder, readsTheOrderPublicHeadersAndExceptions) {
    auto order = fixtureOrder();
    EXPECT_EQ(order.features, (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(order.rank("high"), 1);
    EXPECT_EQ(order.rank("unlisted"), std::nullopt);
    EXPECT_TRUE(order.isPublic("low", "presentation/low_sheet.hpp"));
    EXPECT_FALSE(order.isPublic("low", "presentation/internal.hpp"));
    EXPECT_TRUE(order.isPublic("high", "presentation/api/nested/sheet.hpp"));
    // ASSERT stops the test here on a wrong count, before the next line indexes into the vector.
    ASSERT_EQ(order.exceptions.size(), 2u);
    EXPECT_EQ(order.exceptions[0].reason, "kept for the test");
}

TEST(IncludeOrder, publicPatternsKeepStarWithinAFolder) {
    auto order = parseFeatureOrder("viewer\n  public presentation/widgets/*.hpp presentation/layout/**\n");
    struct Case {
        const char* path;
        bool isPublic;
    } cases[] = {
        {"presentation/widgets/chordpro_viewer.hpp", true},
        {"presentation/widgets/inner/helper.hpp", false},
        {"presentation/layout/sheet_scope.hpp", true},
        {"presentation/layout/deep/er/part.hpp", true},
        {"presentation/paint/sheet_theme.hpp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(order.isPublic("viewer", c.path), c.isPublic) << c.path;
}

// Each text must throw OrderFileError itself; another exception type fails too. The text is
// printed on failure to tell the cases apart.
TEST(IncludeOrder, refusesAnOrderFileItCannotRead) {
    const char* broken[] = {
        "low\nallow src/a.cpp features/b.hpp\n",  // an exception without its reason
        "  public presentation/x.hpp\n",          // public before any feature
        "low\nlow\n",                             // a feature twice
        "low high\n",                             // two names on a line
    };
    for (const char* text : broken) EXPECT_THROW(parseFeatureOrder(text), OrderFileError) << text;
}

}  // namespace
}  // namespace bramet::include_order
