/*
 * Checks how SharedMusicLink picks the address of a single song out of free text, and how its
 * helpers turn titles, channel names, page meta tags and paths into a title, an artist and a
 * search query. The helpers are separate steps that the caller chains: mainSegment picks the
 * useful part of a video title, stripNoise trims it, splitTitle separates the artist, and queryOf
 * joins the two for searching. A value that can't be found comes back as nullopt, while a
 * malformed escape throws MalformedMusicText.
 */
#include <gtest/gtest.h>

#include "features/ug_import/domain/utils/shared_music_link.hpp"

namespace bramet {
namespace {

using Link = SharedMusicLink;

// Dereferences the parse result unchecked, so pass only literals that parse.
Uri uri(std::string_view text) { return *Uri::parse(text); }

struct FindCase {
    const char* name;
    const char* text;
    const char* url;  // nullptr: none
    // Rows for Deezer, SoundCloud, Pandora and Shazam rely on this default, since their links are
    // expected to carry the kind "other". Rows without a url never compare it.
    ScoreMediaKind kind = ScoreMediaKind::other;
};

TEST(SharedMusicLinkTest, FindsTheFirstLinkThatNamesOneSong) {
    // Query handling depends on the service: YouTube Music keeps "v" and drops "si", Apple Music
    // needs "i" on an album path because the album alone names no single song, and Deezer and
    // SoundCloud tracks lose the whole query. A link that names no song is skipped and the search
    // goes on, as in the album-then-track row. The scheme is matched in lower case only.
    const FindCase cases[] = {
        {"youtube", "listen https://youtu.be/dQw4w9WgXcQ now", "https://youtu.be/dQw4w9WgXcQ", ScoreMediaKind::youtube},
        {"youtube music", "https://music.youtube.com/watch?v=dQw4w9WgXcQ&si=abc",
         "https://music.youtube.com/watch?v=dQw4w9WgXcQ", ScoreMediaKind::youtubeMusic},
        {"youtube without id, next link tried", "https://www.youtube.com/@channel https://open.spotify.com/track/4uLU6hMC",
         "https://open.spotify.com/track/4uLU6hMC", ScoreMediaKind::spotify},
        {"spotify album then track", "https://open.spotify.com/album/1A2B https://open.spotify.com/intl-it/track/9Z",
         "https://open.spotify.com/intl-it/track/9Z", ScoreMediaKind::spotify},
        {"spotify album only", "https://open.spotify.com/album/1A2B", nullptr},
        {"spotify playlist only", "https://open.spotify.com/playlist/37i9", nullptr},
        {"capital scheme", "HTTPS://open.spotify.com/track/9Z", nullptr},
        {"apple album with i", "https://music.apple.com/it/album/harbor/1440?i=1441",
         "https://music.apple.com/it/album/harbor/1440?i=1441", ScoreMediaKind::appleMusic},
        {"apple album without i", "https://music.apple.com/it/album/harbor/1440", nullptr},
        {"apple song path", "https://music.apple.com/us/song/blue-road/1442", "https://music.apple.com/us/song/blue-road/1442",
         ScoreMediaKind::appleMusic},
        {"deezer track loses its query", "https://www.deezer.com/fr/track/3135556?utm_source=x&host=1",
         "https://www.deezer.com/fr/track/3135556"},
        {"deezer short link", "https://link.deezer.com/s/30abc", "https://link.deezer.com/s/30abc"},
        {"deezer dynamic link", "https://deezer.page.link/xyz", "https://deezer.page.link/xyz"},
        {"deezer album", "https://www.deezer.com/album/302127", nullptr},
        {"soundcloud track loses its query", "https://soundcloud.com/jo-lane/blue-road?in=x/sets/y",
         "https://soundcloud.com/jo-lane/blue-road"},
        {"soundcloud private track", "https://soundcloud.com/jo-lane/blue-road/s-AbC", "https://soundcloud.com/jo-lane/blue-road/s-AbC"},
        {"soundcloud discover", "https://soundcloud.com/discover/sets", nullptr},
        {"soundcloud set", "https://soundcloud.com/jo-lane/sets", nullptr},
        {"soundcloud short link", "https://on.soundcloud.com/Ab12", "https://on.soundcloud.com/Ab12"},
        {"pandora artist path", "https://www.pandora.com/artist/lane/north/harbor/TR12345",
         "https://www.pandora.com/artist/lane/north/harbor/TR12345"},
        {"pandora path without TR", "https://www.pandora.com/artist/lane/north/harbor/AL12345", nullptr},
        {"pandora short link", "https://pandora.app.link/Zx9", "https://pandora.app.link/Zx9"},
        {"shazam short link", "https://shz.am/t123", "https://shz.am/t123"},
        {"shazam track", "https://www.shazam.com/track/5933917/blue-road", "https://www.shazam.com/track/5933917/blue-road"},
        {"shazam song", "https://www.shazam.com/song/1442/blue-road", "https://www.shazam.com/song/1442/blue-road"},
        {"not http", "ftp://open.spotify.com/track/9Z", nullptr},
        {"prose", "we play it in G tonight", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = Link::find(c.text);
        if (!c.url) {
            // Reading found->url is fine here: the message is evaluated only when the check fails,
            // which means a link was found.
            EXPECT_FALSE(found.has_value()) << found->url;
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->url, c.url);
        EXPECT_EQ(found->kind, c.kind);
        // Position stays 0 even when words or a rejected link come before the match, so it is no
        // offset into the text. The label is left empty too, as find reads only the text.
        EXPECT_EQ(found->position, 0);
        EXPECT_FALSE(found->label.has_value());
    }
}

TEST(SharedMusicLinkTest, CleansTitlesAndChannels) {
    // Remaster and live tails are cut both after a dash and in parentheses. "(Live)" is nothing
    // but such a tail and is kept whole, so a title does not end up empty.
    const std::pair<const char*, const char*> titles[] = {
        {"Lantern Street - Remastered 2015", "Lantern Street"},
        {"Lantern Street (2015 Remaster)", "Lantern Street"},
        {"Lantern Street - Live at Home", "Lantern Street"},
        {"(Live)", "(Live)"},
        {"  Plain  ", "Plain"},
    };
    for (const auto& [in, out] : titles) EXPECT_EQ(Link::cleanTitle(in), out) << in;

    EXPECT_EQ(Link::stripFeaturing("Song (feat. Someone)"), "Song");
    EXPECT_EQ(Link::stripFeaturing("Song ft. Someone"), "Song");
    // "Left " contains "ft " in the middle of a word; the marker must count only where a word
    // starts.
    EXPECT_EQ(Link::stripFeaturing("Left Behind"), "Left Behind");
    // Noise may be bare words at the end or bracketed groups, and several groups in a row are all
    // removed, as the next check shows.
    EXPECT_EQ(Link::stripNoise("Silver Field guitar lesson"), "Silver Field");
    EXPECT_EQ(Link::stripNoise("Blue Road (Official Music Video) [HD]"), "Blue Road");

    EXPECT_EQ(Link::cleanChannel("Jo Lane - Topic"), "Jo Lane");
    EXPECT_EQ(Link::cleanChannel("MiraVEVO"), "Mira");
    EXPECT_EQ(Link::cleanChannel("The Lanterns Official Channel"), "The Lanterns");
    // A channel with nothing left after cleaning gives nullopt rather than an empty string, the
    // same value splitTitle accepts for an unknown channel.
    EXPECT_EQ(Link::cleanChannel(" VEVO "), std::nullopt);

    EXPECT_EQ(Link::mainSegment("Quiet Harbor | Piano Tutorial | Easy"), "Quiet Harbor");
    // The first segment normally wins, but one holding " - " is preferred because it likely pairs
    // artist and title: "Intro" loses to "Jo Lane - Blue Road". Wide and double bars separate as
    // well. The unspaced bar in "A|B" does not.
    EXPECT_EQ(Link::mainSegment("Intro ｜ Jo Lane - Blue Road ║ HD"), "Jo Lane - Blue Road");
    EXPECT_EQ(Link::mainSegment("A|B"), "A|B");
}

TEST(SharedMusicLinkTest, SplitsVideoTitlesIntoTitleAndArtist) {
    // Traced: there is no bar to split on, stripNoise leaves "Jo Lane - Blue Road", and splitTitle
    // takes the left side as artist and the right as title. The channel is ignored because the
    // title already names an artist.
    EXPECT_EQ(Link::splitTitle(Link::stripNoise(Link::mainSegment("Jo Lane - Blue Road (Official Music Video)")), "Channel"),
              (MusicTitleArtist{"Blue Road", "Jo Lane"}));
    // Without a " - " in the main segment the whole of it is the title, and the channel stands in
    // as the artist.
    EXPECT_EQ(Link::splitTitle(Link::stripNoise(Link::mainSegment("Quiet Harbor | Piano Tutorial | Easy")), "Some Channel"),
              (MusicTitleArtist{"Quiet Harbor", "Some Channel"}));
    EXPECT_EQ(Link::splitTitle("Blue Road", std::nullopt), (MusicTitleArtist{"Blue Road", std::nullopt}));
    EXPECT_EQ(Link::queryOf({"Blue Road", "Jo Lane"}), "Blue Road Jo Lane");
    // A blank title counts as missing, so with no artist either there is no query at all, not a
    // query of spaces.
    EXPECT_EQ(Link::queryOf({" ", std::nullopt}), std::nullopt);
    EXPECT_EQ(Link::queryOf({std::nullopt, "Jo Lane"}), "Jo Lane");
}

TEST(SharedMusicLinkTest, ReadsPageMetaAndCharacterReferences) {
    // The tags vary on purpose: single and double quotes, an upper-case tag name, and content
    // before property. The first og:title has no content and must be passed over for the next one.
    const std::string html =
        R"(<head><meta name="x" content="no"><meta property="og:title"><meta property='og:title' content='Blue &amp; Road'>)"
        R"(<META content="Jo Lane &#xB7; Song &#183; 2015" property="og:description"></head>)";
    EXPECT_EQ(Link::metaContent(html, "og:title"), "Blue & Road");
    EXPECT_EQ(Link::metaContent(html, "og:description"), "Jo Lane \u00B7 Song \u00B7 2015");
    EXPECT_EQ(Link::metaContent(html, "og:image"), std::nullopt);
    // "&amp;" goes last, so an escaped reference stays a reference.
    EXPECT_EQ(Link::unescape("&amp;lt; &quot;x&quot; &#65;"), "&lt; \"x\" A");
    // One past U+10FFFF, the last Unicode code point. The decimal number below does not even fit
    // in 64 bits, so overflow must end in the same exception and not wrap round to some valid
    // character.
    EXPECT_THROW(Link::unescape("&#x110000;"), MalformedMusicText);
    EXPECT_THROW(Link::unescape("&#99999999999999999999;"), MalformedMusicText);
}

TEST(SharedMusicLinkTest, ReadsServicePaths) {
    // The title is the segment just before the "TR" one. The artist is the first segment, or the
    // second when the path opens with "artist".
    EXPECT_EQ(Link::fromPandoraPath(uri("https://www.pandora.com/artist/lane/north/harbor/TR12345")),
              (MusicTitleArtist{"harbor", "lane"}));
    // Hyphens become spaces and the "2011-remastered" ending is dropped from the title.
    EXPECT_EQ(Link::fromPandoraPath(uri("https://pandora.com/jo-lane/north/blue-road-2011-remastered/TRx")),
              (MusicTitleArtist{"blue road", "jo lane"}));
    EXPECT_EQ(Link::fromPandoraPath(uri("https://pandora.com/jo%20lane/north/caf%C3%A9/TRx")),
              (MusicTitleArtist{"caf\u00E9", "jo lane"}));
    // "%2" is cut short by the slash, so it is half an escape and throws instead of being kept as
    // text.
    EXPECT_THROW(Link::fromPandoraPath(uri("https://pandora.com/jo%2/north/x/TRx")), MalformedMusicText);
    EXPECT_TRUE(Link::pandoraGenericTitle("Pandora"));
    EXPECT_TRUE(Link::pandoraGenericTitle("Pandora - Listen to Free Music"));
    // Starting with the service's name is not enough to make a title generic; a real song title
    // may do so too.
    EXPECT_FALSE(Link::pandoraGenericTitle("Pandora's Box"));
    EXPECT_EQ(Link::pandoraArtist("Listen to Jo Lane on Pandora today"), "Jo Lane");
    EXPECT_EQ(Link::pandoraArtist("Discover Jo Lane's top songs"), "Jo Lane");

    EXPECT_EQ(Link::appleStorefront(uri("https://music.apple.com/it/album/x/1?i=2")), "it");
    // With no country segment before "album", the storefront falls back to "us".
    EXPECT_EQ(Link::appleStorefront(uri("https://music.apple.com/album/x/1?i=2")), "us");
    // The number in a "/track/" path is not taken as a song id, although find accepts such a link.
    EXPECT_EQ(Link::shazamSongId(uri("https://www.shazam.com/track/5933917/x")), std::nullopt);
    // Only the part from "?" up to "#" goes; the fragment stays.
    EXPECT_EQ(Link::withoutQuery("https://soundcloud.com/a/b?in=c#t=1"), "https://soundcloud.com/a/b#t=1");
}

}  // namespace
}  // namespace bramet
