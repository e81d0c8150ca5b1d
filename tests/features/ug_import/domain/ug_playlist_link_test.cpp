/*
 * Checks that a playlist link is found inside free text and rewritten to one canonical address,
 * and that playlist entries know whether they can be imported. Three link forms exist: app, site
 * and page. The expected values are built from the prefixes below plus the token, so scheme, host
 * and extra parameters of the input must not survive.
 */
#include "features/ug_import/domain/utils/ug_playlist_link.hpp"

#include <gtest/gtest.h>

#include "features/ug_import/domain/parsers/ug_page_data.hpp"

namespace bramet {
namespace {

// Only links with this prefix count as coming from the app; the other two forms are told apart
// from it further down.
constexpr const char* kApp = "https://www.ultimate-guitar.com/playlist/shared/";
constexpr const char* kSite = "https://www.ultimate-guitar.com/user/playlist/shared?h=";
constexpr const char* kPage = "https://www.ultimate-guitar.com/playlist/v2/";

TEST(UgPlaylistLink, FindsEitherFormInCanonicalForm) {
    struct Case { std::string text; std::optional<std::string> link; };
    // A token ends at the first character outside letters, digits, "-" and "_", so "Ab_9-z!?"
    // gives "Ab_9-z". In the site form the h parameter may stand anywhere in the query; it is
    // decoded and trimmed, so "%20Tok%20" gives "Tok", while "To%2Fk" decodes to a slash and
    // yields no link. When several forms occur, app beats page and page beats site, whatever their
    // order in the text. An empty token never makes a link.
    const Case cases[] = {
        {"my gig list: https://www.ultimate-guitar.com/playlist/shared/Ab_9-z!? enjoy", std::string(kApp) + "Ab_9-z"},
        {"HTTPS://UG.Ultimate-Guitar.COM/playlist/shared/TOKEN", std::string(kApp) + "TOKEN"},
        {"http://ultimate-guitar.com/playlist/shared/abc/def", std::string(kApp) + "abc"},
        // Both forms: the app form wins, wherever it stands.
        {"https://www.ultimate-guitar.com/user/playlist/shared?h=site1 and "
         "https://www.ultimate-guitar.com/playlist/shared/app1",
         std::string(kApp) + "app1"},
        {"see https://www.ultimate-guitar.com/user/playlist/shared?utm=x&h=Tok-1_x&lang=en ok",
         std::string(kSite) + "Tok-1_x"},
        {"https://www.ultimate-guitar.com/user/playlist/shared?h=%20Tok%20", std::string(kSite) + "Tok"},
        {"https://www.ultimate-guitar.com/user/playlist/shared?h=To%2Fk", std::nullopt},
        {"https://www.ultimate-guitar.com/user/playlist/shared?h=", std::nullopt},
        {"https://www.ultimate-guitar.com/user/playlist/shared?id=5", std::nullopt},
        {"https://www.ultimate-guitar.com/playlist/shared/", std::nullopt},
        // The playlist page's own address carries its token in the path too.
        {"look: https://ultimate-guitar.com/playlist/v2/Ab_9-z?utm=x", std::string(kPage) + "Ab_9-z"},
        {"HTTP://TABS.ULTIMATE-GUITAR.COM/playlist/v2/Tok", std::string(kPage) + "Tok"},
        {"https://www.ultimate-guitar.com/playlist/v2/", std::nullopt},
        {"https://www.ultimate-guitar.com/user/playlist/shared?h=site1 https://www.ultimate-guitar.com/playlist/v2/p1",
         std::string(kPage) + "p1"},
        {"https://www.ultimate-guitar.com/playlist/v2/p1 https://www.ultimate-guitar.com/playlist/shared/app1",
         std::string(kApp) + "app1"},
        {"https://evil.example/playlist/shared/abc", std::nullopt},
        {"https://tabs.ultimate-guitar.com/tab/coldplay/yellow-chords-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UgPlaylistLink::find(c.text), c.link) << c.text;
}

TEST(UgPlaylistLink, TellsTheAppFormFromTheSiteForm) {
    EXPECT_TRUE(UgPlaylistLink::isFromApp(std::string(kApp) + "abc"));
    EXPECT_FALSE(UgPlaylistLink::isFromApp(std::string(kSite) + "abc"));
    EXPECT_FALSE(UgPlaylistLink::isFromApp(std::string(kPage) + "abc"));
    // Text that is no link, or is empty, answers false instead of failing.
    EXPECT_FALSE(UgPlaylistLink::isFromApp("not a link at all"));
    EXPECT_FALSE(UgPlaylistLink::isFromApp(""));
}

TEST(UGPlaylistEntry, IsImportableOnlyForOpenSongTypesWithAnAddress) {
    struct Case { const char* type; std::optional<std::string> access; const char* url; bool importable; };
    // Types must match exactly, so lower-case "chords" is refused. Access may be absent or
    // "public", but "pro" closes an otherwise good entry, and an empty address does the same. The
    // address is not checked for its form: "u" is enough.
    const Case cases[] = {
        {"Chords", std::nullopt, "https://tabs.ultimate-guitar.com/tab/a/b", true},
        {"Tabs", "public", "https://tabs.ultimate-guitar.com/tab/a/b", true},
        {"Bass Tabs", std::nullopt, "u", true},
        {"Ukulele Chords", std::nullopt, "u", true},
        {"Pro", std::nullopt, "u", false},
        {"Official", std::nullopt, "u", false},
        {"chords", std::nullopt, "u", false},
        {"Chords", "pro", "u", false},
        {"Chords", std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        // The fields are filled by position: song, artist, type, address, access.
        const UGPlaylistEntry entry{"Song", "Artist", c.type, c.url, c.access};
        EXPECT_EQ(entry.isImportable(), c.importable) << c.type << " " << c.url;
    }
}

}  // namespace
}  // namespace bramet
