/*
 * Picks the first usable music-service song link out of free text, and turns the titles,
 * descriptions and markup of such services into clean title and artist texts. Each address found
 * is judged by the test for its service, and a refused one gives way to the next. Titles then pass
 * through the strip and clean steps, and queryOf joins what is left into one search text. No state
 * is kept between calls but the compiled patterns. Bad percent escapes in a Pandora path and bad
 * character references in markup throw MalformedMusicText, so callers must be ready for it.
 */
#include "features/ug_import/domain/utils/shared_music_link.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/media/media_link_parser.hpp"
#include "features/songs/domain/utils/media/youtube_video_id.hpp"

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

constexpr auto kNoCase = RegexOption::caseInsensitive;

std::string removeFirst(const Regex& pattern, std::string_view subject) {
    // Match positions count UTF-16 units, so the cuts are made in this copy and not in the UTF-8
    // subject.
    const std::u16string text = text::toUtf16(subject);
    const auto match = pattern.search(text);
    if (!match) return std::string(subject);
    return text::toUtf8(std::u16string_view(text).substr(0, match->start())) +
           text::toUtf8(std::u16string_view(text).substr(match->end()));
}

std::string removeAll(const Regex& pattern, std::string_view subject) {
    return text::toUtf8(pattern.replaceAll(text::toUtf16(subject), u""));
}

std::string collapseBlanks(std::string_view subject) {
    static const Regex kRun(R"(\s{2,})");
    return text::trim(text::toUtf8(kRun.replaceAll(text::toUtf16(subject), u" ")));
}

bool matches(const Regex& pattern, std::string_view subject) { return pattern.test(subject); }

bool isAsciiDigits(std::string_view s) {
    // An empty text must fail here, or a missing id would pass as a number.
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Doubled and final slashes give empty segments; without them "/a//b/" counts as two, which the
// length checks of the callers rely on.
std::vector<std::string> nonEmptySegments(const Uri& uri) {
    std::vector<std::string> out;
    for (auto& segment : uri.pathSegments()) {
        if (!segment.empty()) out.push_back(std::move(segment));
    }
    return out;
}

// The path's non-empty segments as written, escapes left in.
std::vector<std::string> rawSegments(const Uri& uri) {
    std::vector<std::string> out;
    // Split before any decoding, so an escaped "%2F" stays inside its segment.
    for (auto& segment : text::split(uri.path(), "/")) {
        if (!segment.empty()) out.push_back(std::move(segment));
    }
    return out;
}

bool bareOrWww(std::string_view host, std::string_view domain) {
    return host == domain || (host.size() == domain.size() + 4 && host.starts_with("www.") && host.ends_with(domain));
}

int linkHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes a slug; an escape that is no byte pair, or bytes that are
// no UTF-8, end the lookup.
std::string strictPercentDecode(std::string_view slug) {
    std::string bytes;
    for (std::size_t i = 0; i < slug.size(); ++i) {
        if (slug[i] != '%') {
            bytes += slug[i];
            continue;
        }
        // The bounds are checked before each read, so a slug ending in "%" or "%4" gives -1 and
        // throws.
        const int high = i + 1 < slug.size() ? linkHexValue(slug[i + 1]) : -1;
        const int low = i + 2 < slug.size() ? linkHexValue(slug[i + 2]) : -1;
        if (high < 0 || low < 0) throw MalformedMusicText("bad percent escape in a Pandora slug");
        // "%41" gives 4 * 16 + 1 = 65, the letter "A". The two extra steps and the loop's own step
        // pass all three characters.
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Well-formed UTF-8 comes back unchanged from the round trip; a difference shows that the
    // bytes were none.
    if (text::toUtf8(text::toUtf16(bytes)) != bytes) throw MalformedMusicText("a Pandora slug that is no UTF-8");
    return bytes;
}

std::string slugText(std::string_view slug) {
    static const Regex kBlanks(R"(\s+)");
    // Dashes are replaced after decoding, so an escaped "%2D" becomes a blank too.
    std::string decoded = text::replaceAll(strictPercentDecode(slug), "-", " ");
    return text::trim(text::toUtf8(kBlanks.replaceAll(text::toUtf16(decoded), u" ")));
}

std::optional<std::string> nonEmptyText(std::string value) {
    if (value.empty()) return std::nullopt;
    return value;
}

// The character a reference names, as UTF-8; none for a number that is no
// character (past U+10FFFF, a surrogate, or too long to read).
std::string referenced(std::string_view digits, int base) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Both checks are needed: error catches a number too large for value, end a text that was read
    // only in part.
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
        throw MalformedMusicText("a character reference that names no character");
    }
    std::string out;
    text::appendUtf8(out, static_cast<char32_t>(value));
    return out;
}

// The pattern's first group must hold the digits alone, in the given base. An exception from
// referenced leaves through replaceAll, so no partly replaced text is returned.
std::string replaceReferences(const Regex& pattern, std::string_view subject, int base) {
    const std::u16string text = text::toUtf16(subject);
    return text::toUtf8(pattern.replaceAll(text, [base](const text::RegexMatch& m) {
        return text::toUtf16(referenced(m.str(1), base));
    }));
}

}  // namespace

std::optional<ScoreMediaLink> SharedMusicLink::find(std::string_view text) {
    static const Regex kAddress(R"(https?://[^\s<>"]+)");
    const std::u16string subject = text::toUtf16(text);
    for (std::size_t from = 0; from < subject.size();) {
        const auto match = kAddress.search(subject, from);
        if (!match) break;
        // Set before the first continue, so each turn starts behind the address just judged and
        // the loop must end.
        from = match->end();
        const auto sanitized = MediaLinkParser::sanitize(match->str());
        if (!sanitized) continue;
        const ScoreMediaKind kind = MediaLinkParser::kindOf(*sanitized);
        const auto uri = Uri::parse(*sanitized);
        if (!uri) continue;
        bool accepted = false;
        bool dropQuery = false;
        switch (kind) {
            case ScoreMediaKind::youtube:
            case ScoreMediaKind::youtubeMusic:
                accepted = YoutubeVideoId::of(*sanitized).has_value();
                break;
            case ScoreMediaKind::spotify: {
                const auto segments = uri->pathSegments();
                // "track" may stand at any depth, so "/intl-it/track/abc" passes. Comparing i + 1
                // with the size also keeps an empty list out, where size() - 1 would wrap round.
                for (std::size_t i = 0; i + 1 < segments.size() && !accepted; ++i) {
                    accepted = segments[i] == "track" && !segments[i + 1].empty();
                }
                break;
            }
            case ScoreMediaKind::appleMusic:
                accepted = appleSongId(*uri).has_value();
                break;
            case ScoreMediaKind::other:
                // These services share the kind "other", so the address tests tell them apart.
                // Only SoundCloud and Deezer links lose their query.
                if (isPandoraSong(*uri)) {
                    accepted = true;
                } else if (isSoundCloudTrack(*uri) || isDeezerTrack(*uri)) {
                    accepted = dropQuery = true;
                } else {
                    accepted = isShazamSong(*uri);
                }
                break;
            // A local file is no service link: accepted stays false and the search goes on.
            case ScoreMediaKind::localAudio:
                break;
        }
        if (!accepted) continue;
        ScoreMediaLink link;
        link.kind = kind;
        link.url = dropQuery ? withoutQuery(*sanitized) : *sanitized;
        return link;
    }
    return std::nullopt;
}

std::string SharedMusicLink::cleanTitle(std::string_view title) {
    static const Regex kDashTail(
        R"(\s+-\s+(?:\d{4}\s+)?(?:remaster(?:ed)?|live|radio edit|single version|album version|mono|stereo)\b.*$)",
        kNoCase);
    static const Regex kBracketTail(
        R"(\s*[\(\[][^\)\]]*\b(?:remaster(?:ed)?|live|radio edit|single version|album version|mono|stereo)\b[^\)\]]*[\)\]]\s*$)",
        kNoCase);
    // The dash tail goes first, so that a bracket before it comes to stand at the end: "Road
    // (Live) - 2011 Remaster" becomes "Road (Live)" and then "Road".
    std::string out = text::trim(removeFirst(kBracketTail, removeFirst(kDashTail, title)));
    // A title that is nothing but such a tail, like "(Live)", is kept instead of being emptied.
    return out.empty() ? text::trim(title) : out;
}

bool SharedMusicLink::isPandoraSong(const Uri& uri) {
    const std::string host = text::asciiLower(uri.host());
    // A short link does not show what it leads to, so one non-empty segment is enough; the full
    // host must have the path of a track.
    if (host == music_hosts::pandoraShort) return !nonEmptySegments(uri).empty();
    return bareOrWww(host, music_hosts::pandora) && pandoraPathStart(uri).has_value();
}

bool SharedMusicLink::isSoundCloudTrack(const Uri& uri) {
    static constexpr std::array<std::string_view, 18> kReservedFirst{
        "discover", "search", "you",      "stream", "upload", "charts", "pages", "settings", "messages",
        "notifications", "people", "terms-of-use", "pro", "imprint", "mobile", "jobs", "tags", "feed"};
    static constexpr std::array<std::string_view, 11> kReservedSecond{
        "sets",      "likes",          "tracks",   "albums",    "reposts",   "followers",
        "following", "popular-tracks", "comments", "playlists", "spotlight"};
    const std::string host = text::asciiLower(uri.host());
    const auto segments = nonEmptySegments(uri);
    if (host == music_hosts::soundCloudShort) return segments.size() == 1;
    if (host != music_hosts::soundCloud && host != "www.soundcloud.com" && host != "m.soundcloud.com") return false;
    // A third segment is taken only in the form "s-…": "/ann/road/s-abc" passes, "/ann/road/x"
    // does not.
    if (!(segments.size() == 2 || (segments.size() == 3 && segments[2].starts_with("s-")))) return false;
    const auto reserved = [](const auto& list, const std::string& segment) {
        // The segment is lower-cased and the list is not, so new reserved names must be added in
        // lower case.
        const std::string lower = text::asciiLower(segment);
        for (auto name : list) {
            if (lower == name) return true;
        }
        return false;
    };
    // Other pages have the two-segment shape of a track as well: "/you/road" falls to the first
    // list, "/ann/sets" to the second.
    return !reserved(kReservedFirst, segments[0]) && !reserved(kReservedSecond, segments[1]);
}

bool SharedMusicLink::isDeezerTrack(const Uri& uri) {
    const std::string host = text::asciiLower(uri.host());
    const auto segments = nonEmptySegments(uri);
    // The two short hosts are checked by shape alone, as their addresses need not hold a track
    // number; the main host must give one.
    if (host == music_hosts::deezerShort) return segments.size() == 2 && segments[0] == "s";
    if (host == music_hosts::deezerDynamic) return segments.size() == 1;
    if (bareOrWww(host, music_hosts::deezer)) return deezerTrackId(uri).has_value();
    return false;
}

bool SharedMusicLink::isShazamSong(const Uri& uri) {
    const std::string host = text::asciiLower(uri.host());
    const auto segments = nonEmptySegments(uri);
    if (host == music_hosts::shazamShort) return segments.size() == 1;
    if (!bareOrWww(host, music_hosts::shazam)) return false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // The first "song" or "track" decides: "/song/x/track/12" fails at "x", and the later pair
        // is not tried.
        if (segments[i] == "song" || segments[i] == "track") return i + 1 < segments.size() && isAsciiDigits(segments[i + 1]);
    }
    return false;
}

std::optional<std::string> SharedMusicLink::appleSongId(const Uri& uri) {
    // Asked first, because an album address names its song here: "/album/x/123?i=456" gives "456",
    // while the path ends in the album's number.
    if (auto i = uri.queryParameter("i"); i && isAsciiDigits(*i)) return i;
    const auto segments = uri.pathSegments();
    bool song = false;
    for (const auto& segment : segments) song = song || segment == "song";
    // The last segment counts only when "song" stands somewhere in the path, which keeps album
    // numbers out.
    if (song && !segments.empty() && isAsciiDigits(segments.back())) return segments.back();
    return std::nullopt;
}

std::string SharedMusicLink::appleStorefront(const Uri& uri) {
    const auto segments = uri.pathSegments();
    // std::isalpha is undefined for negative values other than EOF, hence the casts. "/IT/song/1"
    // gives "it"; a path without a two-letter start falls back to "us".
    if (!segments.empty() && segments[0].size() == 2 && std::isalpha(static_cast<unsigned char>(segments[0][0])) &&
        std::isalpha(static_cast<unsigned char>(segments[0][1]))) {
        return text::asciiLower(segments[0]);
    }
    return "us";
}

std::optional<std::string> SharedMusicLink::deezerTrackId(const Uri& uri) {
    const auto segments = nonEmptySegments(uri);
    // One segment may stand before "track": "/track/12" and "/it/track/12" both give "12". The
    // lower bound also keeps size() - 2 below from wrapping round.
    if (segments.size() < 2 || segments.size() > 3) return std::nullopt;
    if (segments[segments.size() - 2] != "track" || !isAsciiDigits(segments.back())) return std::nullopt;
    return segments.back();
}

std::optional<std::string> SharedMusicLink::shazamSongId(const Uri& uri) {
    const auto segments = uri.pathSegments();
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        // Narrower than isShazamSong: a "/track/123" address passes that test but has no id here.
        // A "song" without a number does not end the search.
        if (segments[i] == "song" && isAsciiDigits(segments[i + 1])) return segments[i + 1];
    }
    return std::nullopt;
}

// Gives the index of the artist segment: 1 in "/artist/a/b/c/TR1", 0 in "/a/b/c/TR1". A path that
// begins with "artist" but has four segments is refused, not read as an artist of that name.
std::optional<std::size_t> SharedMusicLink::pandoraPathStart(const Uri& uri) {
    const auto segments = nonEmptySegments(uri);
    std::optional<std::size_t> start;
    if (!segments.empty() && segments[0] == "artist") {
        if (segments.size() == 5) start = 1;
    } else if (segments.size() == 4) {
        start = 0;
    }
    if (!start || !segments.back().starts_with("TR")) return std::nullopt;
    return start;
}

MusicTitleArtist SharedMusicLink::fromPandoraPath(const Uri& uri) {
    static const Regex kRemaster(R"(\s+(?:\d{4}\s+)?remaster(?:ed)?(?:\s+\d{4})?$)", kNoCase);
    const auto start = pandoraPathStart(uri);
    if (!start) return {};
    // slugText decodes for itself, so it needs the segments as written: "%2541" must come out as
    // "%41", and decoding it twice would give "A". Both segment lists drop empty ones, which keeps
    // the start index valid here.
    const auto segments = rawSegments(uri);
    const std::string artist = slugText(segments[*start]);
    // The title stands two segments after the artist. Its dashes are blanks by now, so
    // cleanTitle's dash pattern would not fit; "river road 2011 remaster" becomes "river road"
    // here.
    const std::string title = text::trim(removeFirst(kRemaster, slugText(segments[*start + 2])));
    return {nonEmptyText(title), nonEmptyText(artist)};
}

bool SharedMusicLink::pandoraGenericTitle(std::string_view title) {
    // The name must stand alone or be followed by a parted "-" or "|", so "Pandora's Box" still
    // counts as a real title.
    static const Regex kGeneric(R"(^pandora(?:\s*$|\s+[-|]\s))", kNoCase);
    return text::isBlank(title) || matches(kGeneric, title);
}

std::optional<std::string> SharedMusicLink::pandoraArtist(std::string_view description) {
    static const Regex kListen(R"(Listen to (.+?) on Pandora)");
    static const Regex kDiscover(R"(Discover (.+?)'s top songs)");
    const std::u16string subject = text::toUtf16(description);
    auto match = kListen.search(subject);
    // The second wording is tried only when the first is missing. Both patterns heed case, and
    // their lazy groups stop at the first fitting end.
    if (!match) match = kDiscover.search(subject);
    if (!match) return std::nullopt;
    return text::trim(match->str(1));
}

std::optional<std::string> SharedMusicLink::metaContent(std::string_view html, std::string_view property) {
    static const Regex kMeta(R"(<meta\b[^>]*>)", kNoCase);
    static const Regex kContent(R"re(content\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
    // The name goes into the pattern as it is: callers pass fixed names.
    const Regex qualifies(R"(property\s*=\s*["'])" + std::string(property) + R"(["'])");
    const std::u16string subject = text::toUtf16(html);
    for (std::size_t from = 0; from < subject.size();) {
        const auto tag = kMeta.search(subject, from);
        if (!tag) break;
        from = tag->end();
        // A view into subject, which must stay alive and unchanged through the loop. Testing
        // inside one tag lets property and content stand in either order.
        const std::u16string_view tagText = *tag->group(0);
        if (!qualifies.test(tagText)) continue;
        const auto content = kContent.search(tagText);
        // A fitting tag without a quoted content is passed over, and a later one may still answer.
        if (!content) continue;
        // Which group is set tells the kind of quotes. An empty content="" still sets group 1, so
        // the result is an empty text and not none.
        const std::string value = content->group(1) ? content->str(1) : content->str(2);
        return text::trim(unescape(value));
    }
    return std::nullopt;
}

std::string SharedMusicLink::unescape(std::string_view text) {
    static const Regex kHex(R"(&#x([0-9a-fA-F]+);)");
    static const Regex kDecimal(R"(&#(\d+);)");
    std::string out = replaceReferences(kHex, text, 16);
    out = replaceReferences(kDecimal, out, 10);
    out = text::replaceAll(out, "&quot;", "\"");
    out = text::replaceAll(out, "&lt;", "<");
    out = text::replaceAll(out, "&gt;", ">");
    // Comes last, so that "&amp;lt;" ends as "&lt;"; replaced earlier, it would be decoded a
    // second time to "<".
    return text::replaceAll(out, "&amp;", "&");
}

std::string SharedMusicLink::stripFeaturing(std::string_view text) {
    // Only after white space or an opening bracket, so a word that merely
    // ends in "ft" ("Left Behind") stays whole.
    static const Regex kFeaturing(R"((?:\s+[\(\[]?|\s*[\(\[])\s*\b(?:ft|feat)\b\.?[^\)\]]*[\)\]]?)", kNoCase);
    // The match runs to the next closing bracket, or to the end without one: "Road (feat. Ann)
    // Live" gives "Road Live", "Road ft. Ann" gives "Road".
    return collapseBlanks(removeAll(kFeaturing, text));
}

std::string SharedMusicLink::stripNoise(std::string_view text) {
    static const Regex kBracketNoise(
        R"(\s*[\(\[][^\)\]]*\b(?:official|video|audio|lyrics?|live|hd|4k|remaster(?:ed)?|visuali[sz]er|testo|tutorial|lesson|chords|cover|karaoke|instrumental)\b[^\)\]]*[\)\]])",
        kNoCase);
    // "cover" and "lesson" go only after an instrument: "Road Piano Cover" becomes "Road", while
    // "Under Cover" stays whole.
    static const Regex kLessonSuffix(
        R"(\s+(?:-\s+)?(?:(?:easy|beginner|full)\s+)?(?:(?:guitar|piano|ukulele|uke|bass|acoustic)\s+(?:tutorial|lesson|chords|cover)(?:\s+(?:tutorial|lesson))?|tutorial|karaoke|instrumental|chords)$)",
        kNoCase);
    // Brackets go first, because the lesson words match only at the end: "Road Guitar Tutorial
    // (Official Video)" loses the bracket and then " Guitar Tutorial".
    return collapseBlanks(removeFirst(kLessonSuffix, removeAll(kBracketNoise, text)));
}

std::optional<std::string> SharedMusicLink::cleanChannel(std::string_view channel) {
    static const Regex kTail(R"((?:\s*-\s*Topic|\s*VEVO|\s+Official(?:\s+Channel)?)$)", kNoCase);
    std::string out = text::trim(channel);
    // Tails can be stacked: "SamVEVO - Topic" loses " - Topic" and then "VEVO". Each match takes
    // at least four characters, so the loop ends; a channel named just "VEVO" gives none.
    while (!out.empty()) {
        const std::u16string subject = text::toUtf16(out);
        const auto match = kTail.search(subject);
        if (!match) break;
        out = text::trim(text::toUtf8(std::u16string_view(subject).substr(0, match->start())));
    }
    return nonEmptyText(out);
}

std::string SharedMusicLink::mainSegment(std::string_view title) {
    static const Regex kSeparator(R"(\s+(?:\||｜|//|║)\s+)");
    std::vector<std::string> parts;
    for (const auto& part : kSeparator.split(text::toUtf16(title))) {
        std::string trimmed = text::trim(text::toUtf8(part));
        if (!trimmed.empty()) parts.push_back(std::move(trimmed));
    }
    // A title without a real split is returned as it came, not trimmed.
    if (parts.size() < 2) return std::string(title);
    for (const auto& part : parts) {
        // A part with a dash has the form splitTitle can take apart, so it wins over the first
        // part: "Live | Ann - Road | HD" gives "Ann - Road".
        if (part.find(" - ") != std::string::npos) return part;
    }
    return parts.front();
}

std::string SharedMusicLink::withoutQuery(std::string_view url) {
    // The query goes with its "?"; a fragment stays.
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos) return std::string(url);
    // Searched from the "?" on, so "u?a=1#b" gives "u#b".
    const std::size_t hash = url.find('#', question);
    std::string out(url.substr(0, question));
    if (hash != std::string_view::npos) out += url.substr(hash);
    return out;
}

MusicTitleArtist SharedMusicLink::splitTitle(std::string_view title, const std::optional<std::string>& author) {
    const std::string t(title);
    const std::size_t dash = t.find(" - ");
    // The first dash parts artist from title: "Ann - Road - Live" gives "Ann" and "Road - Live",
    // which cleanTitle cuts to "Road". The author counts only without such a dash, or when the
    // text begins with one.
    if (dash != std::string::npos && dash > 0) {
        return {cleanTitle(stripFeaturing(std::string_view(t).substr(dash + 3))),
                stripFeaturing(std::string_view(t).substr(0, dash))};
    }
    return {cleanTitle(stripFeaturing(t)), author ? cleanChannel(*author) : std::nullopt};
}

std::optional<std::string> SharedMusicLink::queryOf(const MusicTitleArtist& found) {
    std::vector<std::string> parts;
    for (const auto& part : {found.title, found.artist}) {
        if (!part) continue;
        std::string trimmed = text::trim(*part);
        // Missing and blank parts are left out, so join adds no stray blank; with neither title
        // nor artist the result is none.
        if (!trimmed.empty()) parts.push_back(std::move(trimmed));
    }
    return nonEmptyText(text::join(parts, " "));
}

}  // namespace bramet
