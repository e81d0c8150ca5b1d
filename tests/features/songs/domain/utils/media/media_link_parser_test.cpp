/*
 * Checks how media links are cleaned, sorted by service and read for a YouTube video id. Each
 * function has its own table of inputs, but they overlap: firstLinkIn drops tracking parameters
 * from the link it finds, as sanitize does. For text that holds no usable web address, sanitize,
 * firstLinkIn and YoutubeVideoId::of give nullopt, while kindOf gives other.
 */
#include "features/songs/domain/utils/media/media_link_parser.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/utils/media/youtube_video_id.hpp"

namespace bramet {
namespace {

TEST(MediaLinkParserTest, Sanitize) {
    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    // Which parameters go depends on the service: "context" goes from Spotify, "ls" and "app" from
    // Apple Music, while "t" on YouTube and "i" on Apple Music stay, since they choose the moment
    // or the song. Other hosts lose utm_ names and fbclid. If nothing is removed, the trimmed
    // input comes back untouched, which is why upper case survives in the first row but the host
    // is lower-cased in the last.
    const Case cases[] = {
        // Nothing to remove: trimmed input as typed, letter case kept.
        {"  HTTPS://WWW.YOUTUBE.COM/WATCH  ", "HTTPS://WWW.YOUTUBE.COM/WATCH"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42", "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42"},
        // No http(s) address.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"www.youtube.com/watch?v=x", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"ftp://files.example.com/a.mp3", std::nullopt},
        {"https://exa mple.com/", std::nullopt},
        {"https://example.com:80a/", std::nullopt},
        // Tracking parameters removed.
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&si=abc&utm_source=x", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
        {"https://music.youtube.com/watch?v=dQw4w9WgXcQ&feature=share", "https://music.youtube.com/watch?v=dQw4w9WgXcQ"},
        {"https://youtu.be/dQw4w9WgXcQ?si=abc", "https://youtu.be/dQw4w9WgXcQ"},
        {"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC?si=abc&context=x",
         "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC"},
        {"https://music.apple.com/it/album/x/123?i=456&ls=1&app=music", "https://music.apple.com/it/album/x/123?i=456"},
        {"https://example.org/p?utm_medium=a&id=2#top", "https://example.org/p?id=2#top"},
        {"https://example.org/p?fbclid=1", "https://example.org/p"},
        // Case-sensitive names: a capitalised utm_ parameter stays on other links.
        {"https://example.org/p?UTM_SOURCE=a", "https://example.org/p?UTM_SOURCE=a"},
        // Rebuilt: host lower-cased, port, user info kept, repeated names grouped,
        // values decoded and encoded again.
        {"https://User@Example.org:8443/a%20b?x=1&utm_x=2&y=a+b&x=3",
         "https://User@example.org:8443/a%20b?x=1&x=3&y=a+b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MediaLinkParser::sanitize(c.input), c.expected) << c.input;
    }
}

TEST(MediaLinkParserTest, KindOf) {
    struct Case {
        const char* input;
        ScoreMediaKind expected;
    };
    // The host decides, after trimming and without regard to case. A service matches at a dot, so
    // m.youtube.com counts, but notyoutube.com and youtube.com.evil.example do not.
    // music.youtube.com also lies under youtube.com, so its own kind has to win over the general
    // rule.
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=x", ScoreMediaKind::youtube},
        {"https://m.youtube.com/watch?v=x", ScoreMediaKind::youtube},
        {"https://youtu.be/x", ScoreMediaKind::youtube},
        {"https://music.youtube.com/watch?v=x", ScoreMediaKind::youtubeMusic},
        {"https://open.spotify.com/track/x", ScoreMediaKind::spotify},
        {"https://spotify.com/x", ScoreMediaKind::spotify},
        {"https://music.apple.com/it/album/x", ScoreMediaKind::appleMusic},
        {"https://notyoutube.com/watch", ScoreMediaKind::other},
        {"https://youtube.com.evil.example/watch", ScoreMediaKind::other},
        {"www.youtube.com/watch?v=x", ScoreMediaKind::other},
        {"not a link at all", ScoreMediaKind::other},
        {"  HTTPS://WWW.YOUTUBE.COM/  ", ScoreMediaKind::youtube},
        {"file:///home/me/song.mp3", ScoreMediaKind::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MediaLinkParser::kindOf(c.input), c.expected) << c.input;
    }
}

TEST(MediaLinkParserTest, FirstLinkIn) {
    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    // A link stops at a blank or a closing angle bracket, but a full stop at the end of a sentence
    // stays part of it. Upper-case "HTTPS" is not found here, although sanitize accepts it.
    const Case cases[] = {
        {"Listen: https://youtu.be/dQw4w9WgXcQ?si=x now", "https://youtu.be/dQw4w9WgXcQ"},
        {"See https://example.org/a.", "https://example.org/a."},
        {"<https://example.org/a>", "https://example.org/a"},
        {"first http://a.org then https://b.org", "http://a.org"},
        {"no link here", std::nullopt},
        {"HTTPS://example.org", std::nullopt},  // the pattern is case-sensitive
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MediaLinkParser::firstLinkIn(c.input), c.expected) << c.input;
    }
}

TEST(YoutubeVideoIdTest, Of) {
    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://youtu.be/dQw4w9WgXcQ?v=aaaaaaaaaaa", "dQw4w9WgXcQ"},
        {"https://youtu.be/", std::nullopt},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3", "dQw4w9WgXcQ"},
        {"https://www.youtube.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://youtube.com/shorts/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://www.youtube.com/live/dQw4w9WgXcQ?feature=x", "dQw4w9WgXcQ"},
        {"https://music.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://www.m.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXc", std::nullopt},  // 10 characters
        // A bad "v" is final: no second try on the path.
        {"https://www.youtube.com/embed/dQw4w9WgXcQ?v=bad", std::nullopt},
        {"https://www.youtube.com/channel/dQw4w9WgXcQ", std::nullopt},
        {"https://gaming.youtube.com/watch?v=dQw4w9WgXcQ", std::nullopt},
        {"https://vimeo.com/watch?v=dQw4w9WgXcQ", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YoutubeVideoId::of(c.input), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace bramet
