/*
 * Checks the metadata reader in two ways: against a second, slower implementation kept in this
 * test, and against hand-written cases. The reference takes a text through line-end normalizing,
 * joining of broken directives, a line loop that pulls out title, artist, key, tempo and links,
 * and then the field directives of what is left. The random test builds texts from fixed pieces
 * and demands equal results from both readers in both subtitle modes. The later tests state
 * expected values directly, so they also pin down rules on which both readers could be wrong
 * together.
 */
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chordpro/field_directives.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"
#include "features/songs/domain/utils/media/media_link_parser.hpp"

namespace bramet {
namespace {

// Leaves out the subtitle mode, so the tests using it run in the default one, where a subtitle is
// read as the artist.
ChordProMetadataResult extract(std::string_view text) {
    return ChordProMetadataParser().extract(text);
}

// The reader as it was written first: the whole text through UTF-16, the
// broken-directive pattern over all of it, and the field directives read
// from the joined body again. The byte reader must give what it gives.
namespace reference {

// Expects line ends already reduced to \n, the sole break the patterns know. A directive may be
// closed one or two breaks after it opens: "{title: My\n  Song}" becomes "{title: My Song}", while
// one spread over four lines stays broken.
std::u16string joinBrokenDirectives(std::u16string_view text) {
    // Braces are shut out of the value, so a match cannot run from an unclosed directive into the
    // next one. The blanks allowed before and after keep indented directives in reach, but other
    // text after the closing brace prevents the match.
    static const text::Regex broken(
        R"(^[ \t]*\{[ \t]*[A-Za-z_][\w-]*[ \t]*:[^{}\n]*(?:\n[^{}\n]*){1,2}\}[ \t]*$)",
        text::RegexOption::multiLine);
    // Takes the blanks on both sides of the break along with it, so the joined value gets exactly
    // one space there.
    static const text::Regex breakWithBlanks(R"([ \t]*\n[ \t]*)");
    if (text.find(u'{') == std::u16string_view::npos) return std::u16string(text);
    // The inner replacement sees the matched directive alone, so line breaks between ordinary
    // lines survive.
    return broken.replaceAll(text, [](const text::RegexMatch& m) {
        return breakWithBlanks.replaceAll(*m.group(0), std::u16string_view(u" "));
    });
}

// Accepts a value only if the whole of it is a number: "96" gives 96, "96 bpm" gives nothing. The
// plus sign is cut off first because std::from_chars does not accept one, so "+120" gives 120.
std::optional<int> wholeNumber(std::string_view value) {
    std::string_view digits = value;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Both checks are needed: the error covers text without a leading number and overflow, as with
    // 99999999999, and the end pointer covers digits followed by something else.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// Lines that yield metadata are dropped and the others are collected in their order as the body.
// The field directives are read last, from that remaining body, so they never see a line already
// taken here.
ChordProMetadataResult extract(std::string_view text, SubtitleLines subtitles) {
    ChordProMetadataResult result;
    if (text.empty()) return result;
    // Normalizing has to come before joining, otherwise a directive broken by CRLF would not match
    // the pattern.
    const std::u16string joined = joinBrokenDirectives(normalizeLineEndings(std::u16string_view(text::toUtf16(text))));
    std::vector<std::string> body;
    // Turns true at the first line that is neither a key-value directive, nor blank, nor a file
    // comment. It is never reset, and it matters to the key alone.
    bool bodyStarted = false;
    bool taken = false;
    for (auto& line : text::splitLines(text::toUtf8(joined))) {
        const auto pair = parseDirectiveLine(line);
        if (!pair) {
            if (!text::isBlank(line) && !ChordProParser::isCommentLine(line)) bodyStarted = true;
            body.push_back(std::move(line));
            continue;
        }
        // Folding comes before the empty check, so a value holding nothing but an escaped break
        // counts as empty and its directive stays in the body.
        std::string value = singleLine(pair->value);
        bool take = false;
        if (!value.empty()) {
            const std::string& key = pair->key;
            if (key == "title" || key == "t") {
                result.title = std::move(value);
                // A repeated directive simply overwrites the earlier value, so the last one wins,
                // yet each of them is taken out of the body.
                take = true;
            } else if (key == "artist" || key == "a" ||
                       (subtitles == SubtitleLines::artist && (key == "subtitle" || key == "st"))) {
                result.artist = std::move(value);
                take = true;
            } else if (key == "key") {
                // A key further down is a key change within the song, so it must stay in the body
                // at its place: of "{key: G}", a lyric line and "{key: A}" only the first is
                // taken.
                if (!bodyStarted) {
                    result.key = std::move(value);
                    take = true;
                }
            } else if (key == "tempo" || key == "bpm") {
                // A tempo given in words or out of range is left in the body, so nothing the song
                // says is lost.
                if (const auto bpm = wholeNumber(value)) {
                    result.bpm = bpm;
                    take = true;
                }
            } else if (key == "x_bramet_listen") {
                if (const auto url = MediaLinkParser::sanitize(value)) {
                    // The position counts the links kept so far, so a refused link leaves no gap
                    // in the numbering.
                    const int position = static_cast<int>(result.mediaLinks.size());
                    result.mediaLinks.push_back(
                        ScoreMediaLink{MediaLinkParser::kindOf(*url), *url, std::nullopt, position});
                }
                // Set outside the check above: a link that cannot be used is still removed from
                // the body and still counts as metadata.
                take = true;
            }
        }
        if (take) {
            taken = true;
        } else {
            body.push_back(std::move(line));
        }
    }
    FieldDirectives fields = FieldDirectives::extract(text::join(body, "\n"));
    std::vector<std::string> lines = text::splitLines(fields.body);
    std::size_t first = 0;
    while (first < lines.size() && text::isBlank(lines[first])) ++first;
    // Taking out the header can leave its blank separator lines at the top, so they are cut only
    // now, after the field directives are gone too. "{title: Song}\n\nla" ends as "la".
    if (first > 0) {
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
        fields.body = text::join(lines, "\n");
    }
    result.durationSec = fields.durationSec;
    result.timeSignature = std::move(fields.timeSignature);
    result.capo = fields.capo;
    result.body = std::move(fields.body);
    // True as soon as one directive was taken by either step, even if it gave no usable value.
    result.hasMetadata = taken || fields.found;
    return result;
}

}  // namespace reference

// Texts of lines drawn from the header's directives, their near misses and
// everything a line can end with or hold: every line break, blanks of
// every kind, broken and odd UTF-8, directives broken over lines.
TEST(ChordProMetadataParser, ReadsEveryTextAsTheFirstReaderDid) {
    // Some pieces only mean something next to others: "{title: Broken" followed by "  over two}"
    // makes a directive over two lines, and "{artist: Three", "lines" and "here}  " make one over
    // three.
    const std::vector<std::string> pieces = {
        "{title: Song}", "{t:Other}", "{TITLE : Caps}", "{title:}", "{title: \\n}", "{title: A\\nB}",
        "{artist: Band}", "{a: X}", "{subtitle: Live}", "{st: Acoustic}", "{key: G}", "{ key : Am }", "{KEY: D}",
        "{key:}", "{tempo: 96}", "{tempo: +120}", "{bpm: slow}", "{tempo: 99999999999}", "{time: 6/8}",
        "{time: 3:30}", "{time: x/y}", "{duration: 3:45}", "{duration: long}", "{capo: 2}", "{capo: 0}",
        "{capo: 123}", "{meta: title Meta}", "{meta: artist}", "{meta: 9bad x}", "{x_bramet_listen: not a url}",
        "{x_bramet_listen: https://www.youtube.com/watch?v=abcdefghijk}", "{x_bramet_listen: https://e.org/a.mp3}",
        "{comment: Intro}", "{c: Chorus}", "{soc}", "{eoc}", "{define: G base-fret 1 frets 3 2 0 0 0 3}",
        "{title: Broken", "  over two}", "more}", "{artist: Three", "lines", "here}  ", "{ title : x } trailing",
        "\t{title: Tabbed}\t", "  {key: E}  ", "{title: a}{artist: b}", "{", "}", "{}", "{title: {nested}}",
        "[G]Hello [C]world", "[Am]Ça ira, 🎸 naïve", "# a file comment", "#", "", " ", "\t", "\xC2\xA0",
        "\xE3\x80\x80", "\xEF\xBB\xBF", "\xEF\xBF\xBD", "\xFF", "\xC3", "\xE2\x80", "\xED\xA0\x80",
        "\xC0\xAF", "{title: caf\xC3\xA9 \xFF}", "{\xE2\x84\xAAey: G}", "{title\xC2\xA0: Space}",
        "{artist: \xE2\x80\xA8 split}", "{ti\x85tle: x}", "la la",
    };
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                             "\xC2\x85", "\v", "\f", "\n\n"};
    // The fixed seed repeats the same texts on each run with the same standard library. The
    // distribution's algorithm is left to the library, so another one may draw other texts.
    std::mt19937 random(105);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    int compared = 0;
    for (int n = 0; n < 20'000; ++n) {
        std::string text = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
        const int lines = 1 + static_cast<int>(random() % 9);
        for (int i = 0; i < lines; ++i) {
            text += pick(pieces);
            // Between lines there is always a break, after the last line only one time in three.
            // One break in three is drawn from the unusual ones, the rest are plain \n, so that
            // broken directives still come together often.
            if (i + 1 < lines || random() % 3 == 0) text += random() % 3 == 0 ? pick(breaks) : "\n";
        }
        for (const auto subtitles : {SubtitleLines::artist, SubtitleLines::detail}) {
            // Stops at the first difference and prints its text, as thousands of further
            // mismatches would add nothing.
            ASSERT_EQ(ChordProMetadataParser().extract(text, subtitles), reference::extract(text, subtitles))
                << "text: " << text;
            ++compared;
        }
    }
    // Two modes for each of the 20,000 texts.
    EXPECT_EQ(compared, 40'000);
}

TEST(ChordProMetadataParser, EmptyTextGivesTheEmptyResult) {
    EXPECT_EQ(extract(""), ChordProMetadataResult{});
}

TEST(ChordProMetadataParser, RepeatedDirectivesAndTheKeyBeforeTheBody) {
    // An empty optional means that the directive is absent or was left in the body. The body is
    // compared as well, so each case also shows which lines were taken out.
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> title;
        std::optional<std::string> artist;
        std::optional<std::string> key;
        std::optional<int> bpm;
        const char* body;
        bool hasMetadata;
    };
    // Several cases come in pairs around one rule: "{c: Intro}" before the key lets it be taken,
    // while "{soc}", which has no value, starts the body and keeps the key there. In the CRLF case
    // the final break survives as \n, giving "la\n".
    const Case cases[] = {
        {"last title wins", "{title: A}\n{title: B}", "B", std::nullopt, std::nullopt, std::nullopt, "", true},
        {"subtitle counts as artist", "{artist: X}\n{st: Y}", std::nullopt, "Y", std::nullopt, std::nullopt, "", true},
        {"key change stays", "{key: G}\n[G]Hello\n{key: A}", std::nullopt, std::nullopt, "G", std::nullopt,
         "[G]Hello\n{key: A}", true},
        {"comment does not start the body", "{c: Intro}\n{key: G}\nla", std::nullopt, std::nullopt, "G", std::nullopt,
         "{c: Intro}\nla", true},
        {"soc starts the body", "{soc}\n{key: G}\nla", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "{soc}\n{key: G}\nla", false},
        {"blank lines do not start the body", "\n  \n{key: D}\nla", std::nullopt, std::nullopt, "D", std::nullopt,
         "la", true},
        {"the file's comments do not start the body", "# from another app\n{key: E}\nla", std::nullopt,
         std::nullopt, "E", std::nullopt, "# from another app\nla", true},
        {"tempo as words stays", "{tempo: fast}\nla", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "{tempo: fast}\nla", false},
        {"tempo as number", "{tempo: 96}\n{bpm: slow}\nla", std::nullopt, std::nullopt, std::nullopt, 96,
         "{bpm: slow}\nla", true},
        {"tempo out of range stays", "{tempo: 99999999999}", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "{tempo: 99999999999}", false},
        {"broken title directive", "{title: My\n  Song}\nla", "My Song", std::nullopt, std::nullopt, std::nullopt,
         "la", true},
        {"escaped breaks fold", "{t: One\\nTwo}", "One Two", std::nullopt, std::nullopt, std::nullopt, "", true},
        {"value of only an escaped break stays", "{t: \\n}", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "{t: \\n}", false},
        {"CRLF text", "{title: A}\r\n{artist: B}\r\nla\r\n", "A", "B", std::nullopt, std::nullopt, "la\n", true},
        {"nothing to take", "la\n{c: Chorus}", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "la\n{c: Chorus}", false},
    };
    for (const auto& c : cases) {
        const auto r = extract(c.text);
        EXPECT_EQ(r.title, c.title) << c.name;
        EXPECT_EQ(r.artist, c.artist) << c.name;
        EXPECT_EQ(r.key, c.key) << c.name;
        EXPECT_EQ(r.bpm, c.bpm) << c.name;
        EXPECT_EQ(r.body, c.body) << c.name;
        EXPECT_EQ(r.hasMetadata, c.hasMetadata) << c.name;
    }
}

TEST(ChordProMetadataParser, ASubtitleIsADetailWhereTheEditorReads) {
    // In this mode the two subtitle lines neither replace the artist nor leave the body.
    const auto r = ChordProMetadataParser().extract("{artist: X}\n{subtitle: Live}\n{st: Acoustic}\nla",
                                                    SubtitleLines::detail);
    EXPECT_EQ(r.artist, std::optional<std::string>("X"));
    EXPECT_EQ(r.body, "{subtitle: Live}\n{st: Acoustic}\nla");
}

TEST(ChordProMetadataParser, FieldDirectivesAndListenLinks) {
    const auto r = extract(
        "{title: Song}\n"
        "{x_bramet_listen: not a url}\n"
        "{x_bramet_listen: https://www.youtube.com/watch?v=abcdefghijk}\n"
        "{x_bramet_listen: https://example.org/take.mp3}\n"
        "{time: 6/8}\n"
        "{capo: 2}\n"
        "{duration: 3:30}\n"
        "\n"
        "[C]la\n"
        "{time: 3/4}");
    // The time signature appears twice in the text: the first, 6/8, is the one reported, but the
    // later 3/4 is gone from the body too. The duration 3:30 is 3 * 60 + 30 = 210 seconds.
    EXPECT_EQ(r.title, "Song");
    EXPECT_EQ(r.timeSignature, "6/8");
    EXPECT_EQ(r.capo, 2);
    EXPECT_EQ(r.durationSec, 210);
    EXPECT_EQ(r.body, "[C]la");
    // Must stop the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(r.mediaLinks.size(), 2u);
    EXPECT_EQ(r.mediaLinks[0].kind, ScoreMediaKind::youtube);
    // The refused link stood first in the text, yet the first kept one has position 0.
    EXPECT_EQ(r.mediaLinks[0].position, 0);
    EXPECT_EQ(r.mediaLinks[1].url, "https://example.org/take.mp3");
    EXPECT_EQ(r.mediaLinks[1].position, 1);
    EXPECT_FALSE(r.mediaLinks[1].label.has_value());
    EXPECT_TRUE(r.hasMetadata);
}

// Removal and hasMetadata do not depend on the link being usable, so a text can report metadata
// with no field filled.
TEST(ChordProMetadataParser, AnUnusableLinkIsStillTakenOut) {
    const auto r = extract("{x_bramet_listen: not a url}\nla");
    EXPECT_TRUE(r.mediaLinks.empty());
    EXPECT_EQ(r.body, "la");
    EXPECT_TRUE(r.hasMetadata);
}

}  // namespace
}  // namespace bramet
