/*
 * Covers the grouping of search hits into songs and the translation of import failures.
 * fromHttpStatus turns a status into a failure, the exception builds its code and message from
 * that failure plus an optional status and detail, and analyticsError reduces the failure to a
 * broader category.
 */
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/models/ug_import_records.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Fills only the fields the grouping test reads; the rest keep their defaults.
UGSearchResult hit(std::string title, std::string artist, std::string url) {
    UGSearchResult r;
    r.title = std::move(title);
    r.artistName = std::move(artist);
    r.tabUrl = std::move(url);
    return r;
}

TEST(UGGroupedResult, GroupsByTrimmedCaseFoldedTitleAndArtistInFirstAppearanceOrder) {
    EXPECT_TRUE(UGGroupedResult::groupResults({}).empty());
    // Traced: the third hit trims and folds to the same title and artist as the first, so it joins
    // group 0. The fourth shares the title but not the artist and opens its own group, making
    // three groups out of four hits.
    const auto groups = UGGroupedResult::groupResults({
        hit("  Wonderwall ", "Oasis", "a"),
        hit("Yellow", "Coldplay", "b"),
        hit("WONDERWALL", " oasis", "c"),
        hit("Wonderwall", "Ryan Adams", "d"),
    });
    // Guards the indexing below, which would run out of bounds on a shorter result.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, "  Wonderwall ");  // named as its first result, untrimmed
    ASSERT_EQ(groups[0].results.size(), 2u);
    EXPECT_EQ(groups[0].results[1].tabUrl, "c");
    EXPECT_EQ(groups[1].title, "Yellow");
    EXPECT_EQ(groups[2].artistName, "Ryan Adams");
}

TEST(UgImportException, StatusesMapToFailuresAndCodes) {
    struct Case { int status; UgImportFailure failure; const char* code; ImportError category; };
    // Single 4xx statuses are picked out, and the others shown, like 418, stay unknown. The
    // redirect 302 also lands there, while both 5xx rows mean the site is unavailable.
    const Case cases[] = {
        {401, UgImportFailure::blocked, "blocked:401", ImportError::blocked},
        {403, UgImportFailure::blocked, "blocked:403", ImportError::blocked},
        {429, UgImportFailure::blocked, "blocked:429", ImportError::blocked},
        {404, UgImportFailure::structureChanged, "structureChanged:404", ImportError::parse},
        {410, UgImportFailure::structureChanged, "structureChanged:410", ImportError::parse},
        {418, UgImportFailure::unknown, "unknown:418", ImportError::other},
        {302, UgImportFailure::unknown, "unknown:302", ImportError::other},
        {500, UgImportFailure::siteUnavailable, "siteUnavailable:500", ImportError::network},
        {503, UgImportFailure::siteUnavailable, "siteUnavailable:503", ImportError::network},
    };
    for (const auto& c : cases) {
        const auto e = UgImportException::fromHttpStatus(c.status);
        EXPECT_EQ(e.failure(), c.failure) << c.status;
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.statusCode(), c.status);
        EXPECT_EQ(analyticsError(e.failure()), c.category) << c.status;
    }
}

TEST(UgImportException, CodeAndTextWithoutStatusOrDetail) {
    const UgImportException offline(UgImportFailure::offline);
    EXPECT_EQ(offline.code(), "offline");
    // Compares characters; a plain EXPECT_EQ on what() would compare pointers.
    EXPECT_STREQ(offline.what(), "UgImportException(offline)");
    EXPECT_EQ(analyticsError(UgImportFailure::offline), ImportError::network);
    // No status in the table above produces songRemoved, so its category is checked here.
    EXPECT_EQ(analyticsError(UgImportFailure::songRemoved), ImportError::blocked);
    const UgImportException late(UgImportFailure::siteUnavailable, std::nullopt, "la ricerca non è arrivata");
    // The detail appears only in what(), after a colon, so the code is the same whatever the
    // detail says.
    EXPECT_EQ(late.code(), "siteUnavailable");
    EXPECT_STREQ(late.what(), "UgImportException(siteUnavailable): la ricerca non è arrivata");
    EXPECT_STREQ(UnsupportedTabTypeException("Pro").what(), "Unsupported tab type: Pro");
}

}  // namespace
}  // namespace bramet
