/*
 * Checks that a song link is picked out of free text and rewritten to https on the tabs host, and
 * that it takes precedence when links of several song sites are searched together.
 */
#include "features/ug_import/domain/utils/ug_tab_link.hpp"

#include <gtest/gtest.h>

#include "features/ug_import/domain/utils/song_site_link.hpp"

namespace bramet {
namespace {

TEST(UgTabLink, FindsTheFirstSongLinkOnTheTabsHost) {
    struct Case { const char* text; std::optional<std::string> link; };
    // Host case and query are dropped on the way to the canonical address. The path needs two
    // parts after /tab/, so "/tab/12345" is no match, and naming the site in another host's query
    // does not count.
    const Case cases[] = {
        {"look: https://tabs.ultimate-guitar.com/tab/coldplay/yellow-chords-114080 !",
         "https://tabs.ultimate-guitar.com/tab/coldplay/yellow-chords-114080"},
        {"HTTP://www.Ultimate-Guitar.com/tab/coldplay/yellow-chords-1?x=1",
         "https://tabs.ultimate-guitar.com/tab/coldplay/yellow-chords-1"},
        {"http://ultimate-guitar.com/tab/a/b", "https://tabs.ultimate-guitar.com/tab/a/b"},
        {"https://tabs.ultimate-guitar.com/tab/12345", std::nullopt},
        {"https://www.ultimate-guitar.com/artist/coldplay", std::nullopt},
        {"https://evil.example/tab/a/b?u=ultimate-guitar.com", std::nullopt},
        {"no link here", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UgTabLink::find(c.text), c.link) << c.text;
}

TEST(UgTabLink, ComesFirstAmongTheSitesLinks) {
    // The other site's link stands first in the text, so the result shows precedence by site and
    // not by position.
    EXPECT_EQ(SongSiteLink::find("https://www.accordiespartiti.it/accordi/italiani/a/b/ and "
                                 "https://tabs.ultimate-guitar.com/tab/a/b"),
              "https://tabs.ultimate-guitar.com/tab/a/b");
}

}  // namespace
}  // namespace bramet
