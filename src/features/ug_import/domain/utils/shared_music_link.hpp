#pragma once

// Links of music services (YouTube, Spotify, Apple Music, Deezer, SoundCloud,
// Pandora, Shazam) in shared text, and the text work that turns what those
// services answer into a song title and artist. Nothing here touches the
// network: the resolver (data/services/shared_music_link_resolver) asks the
// services and hands their answers to these functions. Pure; any thread.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/utils/uri.hpp"
#include "features/songs/domain/models/score_media_link.hpp"

namespace bramet {

// A character reference or percent escape that names no character: the
// lookup that read it gives no query.
class MalformedMusicText : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MusicTitleArtist {
    std::optional<std::string> title;
    std::optional<std::string> artist;

    bool operator==(const MusicTitleArtist&) const = default;
};

// The services' hosts (a loopback fake may stand in for them, see
// SongSiteEndpoints).
namespace music_hosts {
inline constexpr std::string_view youtube = "www.youtube.com";
inline constexpr std::string_view spotify = "open.spotify.com";
inline constexpr std::string_view appleLookup = "itunes.apple.com";
inline constexpr std::string_view pandora = "pandora.com";
inline constexpr std::string_view pandoraShort = "pandora.app.link";
inline constexpr std::string_view soundCloud = "soundcloud.com";
inline constexpr std::string_view soundCloudShort = "on.soundcloud.com";
inline constexpr std::string_view deezer = "deezer.com";
inline constexpr std::string_view deezerShort = "link.deezer.com";
inline constexpr std::string_view deezerDynamic = "deezer.page.link";
inline constexpr std::string_view deezerApi = "api.deezer.com";
inline constexpr std::string_view shazam = "shazam.com";
inline constexpr std::string_view shazamShort = "shz.am";
}  // namespace music_hosts

class SharedMusicLink {
public:
    // The first link in the text that names one song on a known service,
    // sanitised (SoundCloud and Deezer tracks also without their query), with
    // no label at position 0. Only http and https links count.
    static std::optional<ScoreMediaLink> find(std::string_view text);

    // A track title without remaster, live and edition tails.
    static std::string cleanTitle(std::string_view title);

    static bool isPandoraSong(const Uri& uri);
    static bool isSoundCloudTrack(const Uri& uri);
    static bool isDeezerTrack(const Uri& uri);
    static bool isShazamSong(const Uri& uri);

    static std::optional<std::string> appleSongId(const Uri& uri);
    // The two-letter storefront of the path, lower-cased, else "us".
    static std::string appleStorefront(const Uri& uri);
    static std::optional<std::string> deezerTrackId(const Uri& uri);
    // The Apple song id of a Shazam "song" link; short and "track" links have none.
    static std::optional<std::string> shazamSongId(const Uri& uri);
    // Index of the artist slug among the non-empty path segments.
    static std::optional<std::size_t> pandoraPathStart(const Uri& uri);
    // Throws MalformedMusicText for a bad percent escape in a slug.
    static MusicTitleArtist fromPandoraPath(const Uri& uri);
    static bool pandoraGenericTitle(std::string_view title);
    // The artist in a Pandora page's description, or none.
    static std::optional<std::string> pandoraArtist(std::string_view description);

    // The content of the first <meta property="name" content="…"> in the
    // page, unescaped and trimmed. Throws MalformedMusicText for a character
    // reference that names no character.
    static std::optional<std::string> metaContent(std::string_view html, std::string_view property);
    static std::string unescape(std::string_view text);

    static std::string stripFeaturing(std::string_view text);
    static std::string stripNoise(std::string_view text);
    static std::optional<std::string> cleanChannel(std::string_view channel);
    static std::string mainSegment(std::string_view title);
    static std::string withoutQuery(std::string_view url);

    // A video or track title as "Artist - Title", else the title with the
    // channel (the author) as its artist. The title is taken as it is: the
    // caller has already cut the main segment or the " by author" tail.
    static MusicTitleArtist splitTitle(std::string_view title, const std::optional<std::string>& author);

    // "title artist" from what a lookup found; none when both are missing or empty.
    static std::optional<std::string> queryOf(const MusicTitleArtist& found);
};

}  // namespace bramet
