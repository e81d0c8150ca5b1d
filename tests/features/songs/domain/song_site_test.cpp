/*
 * Checks how a song site is recognised from a URL and how the fixed list of sites is read back by
 * id. An unrecognised URL gives no site, whereas an unknown id gives a default one.
 */
#include "features/songs/domain/song_site.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(SongSite, OfUrlMatchesHostsAndTheirSubdomains) {
    struct Case { const char* url; std::optional<SongSite> site; };
    const Case cases[] = {
        {"https://tabs.ultimate-guitar.com/tab/some-band/some-song-chords-123", SongSite::ultimateGuitar},
        {"https://www.ultimate-guitar.com/", SongSite::ultimateGuitar},
        {"https://ULTIMATE-GUITAR.COM/x", SongSite::ultimateGuitar},
        {"https://www.worshiptogether.com/songs/a-song/", SongSite::worshipTogether},
        {"https://www.accordiespartiti.it/accordi/italiani/x/", SongSite::accordiSpartiti},
        {"http://www.classic-country-song-lyrics.com/song.html", SongSite::classicCountry},
        {"https://www.chordie.com/chord.pere/x", SongSite::chordie},
        {"https://chordie.com", SongSite::chordie},
        {"https://notchordie.com/x", std::nullopt},
        {"https://chordie.com.evil.example/x", std::nullopt},
        {"https://example.com/chordie.com", std::nullopt},
        {"www.chordie.com/x", std::nullopt},  // no scheme: a path, no host
        {"mailto:someone@chordie.com", std::nullopt},
        {"not a url at all", std::nullopt},
        {"https://", std::nullopt},
        {"", std::nullopt},
        {"https://bad host.com/", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto site = SongSite::ofUrl(c.url);
        // Asserting that both sides agree makes the dereference of c.site in the next check valid.
        ASSERT_EQ(site.has_value(), c.site.has_value()) << c.url;
        if (site) EXPECT_EQ(site->id(), c.site->id()) << c.url;
    }
}

TEST(SongSite, RecordsKeepTheirOrderIdsAndNames) {
    const auto& sites = SongSite::values();
    ASSERT_EQ(sites.size(), 5u);
    // The index of a site must equal its place in values().
    for (std::size_t i = 0; i < sites.size(); ++i) EXPECT_EQ(sites[i].index(), static_cast<int>(i));
    EXPECT_EQ(SongSite::classicCountry.displayName(), "Classic Country Song Lyrics");
    EXPECT_EQ(SongSite::classicCountry.shortName(), "Classic Country");
    EXPECT_EQ(SongSite::accordiSpartiti.id(), "accordi_e_spartiti");
    EXPECT_EQ(SongSite::fromId("chordie"), SongSite::chordie);
    // Callers cannot tell an empty or unknown id from the default site by the result alone.
    EXPECT_EQ(SongSite::fromId(""), SongSite::ultimateGuitar);
    EXPECT_EQ(SongSite::fromId("unknown"), SongSite::ultimateGuitar);
}

}  // namespace
}  // namespace bramet
