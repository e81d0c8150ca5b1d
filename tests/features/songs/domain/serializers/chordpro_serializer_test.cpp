/*
 * Checks ChordProSerializer, which builds a ChordPro file from a song's fields and its body, and
 * the file names it derives from titles. serialize writes the header in a fixed order, fills in
 * some missing fields from directives in the body, takes header directives out of the body and
 * transposes the key and chords. safeFileStem turns free text into a usable file name, with a
 * fallback when nothing is left. The tests compare whole outputs, so spacing and blank lines count
 * as well.
 */
#include "features/songs/domain/serializers/chordpro_serializer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/text.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using std::nullopt;

// The label is the same for each link and appears in no expected output, which shows that just the
// address is written.
ScoreMediaLink mediaLink(ScoreMediaKind kind, std::string url) {
    ScoreMediaLink result;
    result.kind = kind;
    result.url = std::move(url);
    result.label = "my label";
    return result;
}

// A failed read is recorded with its path and an empty string is returned, so the calling test
// runs on and is still marked as failed.
std::string readFile(const std::filesystem::path& path) {
    auto content = test::readFile(path);
    EXPECT_TRUE(content) << path;
    return content.value_or("");
}

// The links come in a mixed list, and the local audio path must be missing from the output while
// the two web links keep their order. 245 seconds are written as 4:05, with the seconds padded to
// two digits.
TEST(ChordProSerializer, WritesTheHeaderInItsFixedOrder) {
    const std::string out = ChordProSerializer::serialize(
        "T", std::string("A"), std::string("G"), 96, std::string("6/8"), 245, 2,
        {mediaLink(ScoreMediaKind::youtube, "https://youtu.be/abc"), mediaLink(ScoreMediaKind::localAudio, "/music/t.mp3"),
         mediaLink(ScoreMediaKind::spotify, "https://open.spotify.com/track/x")},
        "[G]Body line\n", 0);
    EXPECT_EQ(out,
              "{title: T}\n{artist: A}\n{key: G}\n{tempo: 96}\n{time: 6/8}\n{duration: 4:05}\n{capo: 2}\n"
              "{x_bramet_listen: https://youtu.be/abc}\n{x_bramet_listen: https://open.spotify.com/track/x}\n"
              "\n[G]Body line\n");
}

// The members follow the parameter order of serialize, except that the links are not part of a
// case. An absent value and an empty or zero one are different inputs here: capo 0 hides a capo in
// the body, while no capo lets it through.
struct SerializeCase {
    const char* what;
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> key;
    std::optional<int> tempo;
    std::optional<std::string> time;
    std::optional<int> duration;
    std::optional<int> capo;
    std::string body;
    int transposition;
    std::string expected;
};

// Each case gives the complete file. A header directive removed from the middle of the body leaves
// an empty line behind, while blank lines at the outer edges go, so those at the start vanish
// without trace.
TEST(ChordProSerializer, HeaderFieldsAndBodyEdgeCases) {
    // Where the key directive stands decides its fate. With G given and two semitones up, the
    // {key: G} before the music gives way to the header's A, while the later {key: A} marks a
    // change within the song and becomes B. Without transposition that later line keeps even its
    // indent.
    const std::vector<SerializeCase> cases = {
        {"an empty body gives the header alone", "T", nullopt, nullopt, nullopt, nullopt, nullopt, nullopt,
         "\n  \n\t\n", 0, "{title: T}\n"},
        {"an empty title is still written; empty artist and key are not", "", std::string(), std::string(),
         nullopt, nullopt, nullopt, nullopt, "x", 0, "{title: }\n\nx\n"},
        {"capo 0 and tempo 0: no capo line, a tempo line", "T", nullopt, nullopt, 0, nullopt, nullopt, 0, "x", 0,
         "{title: T}\n{tempo: 0}\n\nx\n"},
        {"duration and time move from the body into the header", "T", nullopt, nullopt, nullopt, nullopt,
         nullopt, nullopt, "{duration: 3:00}\n{time: 3/4}\n[C]la", 0,
         "{title: T}\n{time: 3/4}\n{duration: 3:00}\n\n[C]la\n"},
        {"given values win, and the body's lines still go", "T", nullopt, nullopt, nullopt, std::string("4/4"),
         61, nullopt, "{duration: 3:00}\n{time: 3/4}\n{capo: 3}\n[C]la", 0,
         "{title: T}\n{time: 4/4}\n{duration: 1:01}\n{capo: 3}\n\n[C]la\n"},
        {"a given capo 0 wins over the body's and writes nothing", "T", nullopt, nullopt, nullopt, nullopt,
         nullopt, 0, "{capo: 3}\nla", 0, "{title: T}\n\nla\n"},
        {"header directives in the body become empty lines, others stay", "T", nullopt, nullopt, nullopt, nullopt,
         nullopt, nullopt,
         "{t: Old title}\n{subtitle: X}\nverse\n{ TEMPO : 90 }\n{bpm: 80}\nmore\n{st: X}\n{a: X}\n"
         "{Artist: Y}\n{comment: key: A}",
         0, "{title: T}\n\nverse\n\n\nmore\n{st: X}\n{a: X}\n\n{comment: key: A}\n"},
        {"a key change after the start of the song stays, moved with the song", "T", nullopt, std::string("G"),
         nullopt, nullopt, nullopt, nullopt, "{key: G}\n[G]la\n  {key: A}  \n[A]lo", 2,
         "{title: T}\n{key: A}\n\n[A]la\n{key: B}\n[B]lo\n"},
        {"a key change stays as written without transposition", "T", nullopt, std::string("G"), nullopt, nullopt,
         nullopt, nullopt, "[G]la\n  {key: A}  \n[A]lo", 0, "{title: T}\n{key: G}\n\n[G]la\n  {key: A}  \n[A]lo\n"},
        {"a header key line stays when the record has no key to write", "T", nullopt, nullopt, nullopt, nullopt,
         nullopt, nullopt, "{soc}\n{key: G}\n[G]la\n{eoc}", 2, "{title: T}\n\n{soc}\n{key: A}\n[A]la\n{eoc}\n"},
        {"a header key before a value-less directive is replaced by the written one", "T", nullopt,
         std::string("D"), nullopt, nullopt, nullopt, nullopt, "{key: D}\n{soc}\n[D]la\n{eoc}", 0,
         "{title: T}\n{key: D}\n\n{soc}\n[D]la\n{eoc}\n"},
        {"a header directive broken over two lines goes whole", "T", nullopt, nullopt, nullopt, nullopt, nullopt,
         nullopt, "verse\n{subtitle: Live at\nthe Hall}\nmore", 0, "{title: T}\n\nverse\n\nmore\n"},
        {"transposition moves the key and the chords", "T", nullopt, std::string("G"), nullopt, nullopt, nullopt,
         nullopt, "[C]la [G/B]", 2, "{title: T}\n{key: A}\n\n[D]la [A/C#]\n"},
        {"a flat key stays flat", "T", nullopt, std::string("Bb"), nullopt, nullopt, nullopt, nullopt, "[Bb]", -3,
         "{title: T}\n{key: G}\n\n[G]\n"},
        {"no transposition leaves key and chords", "T", nullopt, std::string("Hm"), nullopt, nullopt, nullopt,
         nullopt, "[C]", 0, "{title: T}\n{key: Hm}\n\n[C]\n"},
        {"CRLF becomes LF and outer blank lines go", "T", nullopt, nullopt, nullopt, nullopt, nullopt, nullopt,
         "\r\n \r\n[C]a\r\n\r\nb\r\n\r\n", 0, "{title: T}\n\n[C]a\n\nb\n"},
        {"values stay on one line and cannot close the directive", "A\nB}", std::string("X}\r\nY"),
         std::string("G}"), nullopt, std::string("3/4}"), nullopt, nullopt, "", 0,
         "{title: A B)}\n{artist: X) Y}\n{key: G)}\n{time: 3/4)}\n"},
    };
    for (const auto& c : cases) {
        // The empty braces are the list of links, which other tests cover. The case's description
        // is streamed in, since the line number is the same for all of them.
        EXPECT_EQ(ChordProSerializer::serialize(c.title, c.artist, c.key, c.tempo, c.time, c.duration, c.capo, {},
                                                c.body, c.transposition),
                  c.expected)
            << c.what;
    }
}

// A closing brace in the address becomes a parenthesis and the line break a space. The injected
// {title: ...} thus stays inside the one listen directive and cannot start a second title line.
TEST(ChordProSerializer, ListenUrlCannotCloseTheDirective) {
    const std::string out = ChordProSerializer::serialize(
        "T", nullopt, nullopt, nullopt, nullopt, nullopt, nullopt,
        {mediaLink(ScoreMediaKind::other, "https://x.test/a}b\n{title: Evil}")}, "", 0);
    EXPECT_EQ(out, "{title: T}\n{x_bramet_listen: https://x.test/a)b {title: Evil)}\n");
}

// The benchmark song, moved up a whole tone, against a file read line by line:
// header from the record fields with time, duration and capo taken from the
// body, chords up two semitones, the {define} shapes two frets up and renamed.
TEST(ChordProSerializer, BenchSongUpAWholeToneMatchesGolden) {
    const auto source = test::sourceDir();
    const std::string body = readFile(source / "bench/data/bench-song.cho");
    const std::string expected = readFile(source / "tests/fixtures/serializer/bench-song-plus2.cho");
    // The three empty values are time, duration and capo, so their header lines depend on what the
    // body holds. The last argument is the shift in semitones.
    const std::string out = ChordProSerializer::serialize("Lantern on the Water", std::string("The Test Band"),
                                                          std::string("G"), 96, nullopt, nullopt, nullopt,
                                                          {mediaLink(ScoreMediaKind::youtube, "https://youtu.be/xyz")},
                                                          body, 2);
    EXPECT_EQ(out, expected);
}

struct StemCase {
    std::string text;
    std::string expected;
};

// The stem is limited to 120 UTF-16 units, and the three long strings probe that limit from
// different sides.
TEST(ChordProSerializer, SafeFileStem) {
    const std::string long200(200, 'a');
    // The cut at 120 leaves 118 letters, a dot and a space. Both must still go, so the end has to
    // be trimmed after the cut as well.
    const std::string longWithDots = std::string(118, 'b') + ". .x";
    const std::string emoji119 = std::string(119, 'c') + "🎸x";  // the pair would straddle unit 120
    // Characters that file systems reject become underscores one for one, while control characters
    // disappear and a run of white space such as CRLF shrinks to one space. Dots are stripped at
    // the end but not at the start, which is why "../etc/passwd" keeps its first two.
    const std::vector<StemCase> cases = {
        {"Ma/Pa: Blue Kitchen?", "Ma_Pa_ Blue Kitchen_"},
        {"...", "score"},
        {"", "score"},
        {" \t\n ", "score"},
        {long200, std::string(120, 'a')},
        {longWithDots, std::string(118, 'b')},
        {emoji119, std::string(119, 'c')},
        {"Tab\there\nand\r\nthere", "Tab here and there"},
        {"a\\b*c\"d<e>f|g", "a_b_c_d_e_f_g"},
        {"bell\x07 and\x7f del", "bell and del"},
        {"C1\xc2\x85next", "C1next"},  // NEL is a C1 control, not ECMAScript white space
        {"C1\xc2\x9a" "ctl", "C1ctl"},
        {"..", "score"},
        {"../etc/passwd", ".._etc_passwd"},
        {"  Ça ira - Édith  ", "Ça ira - Édith"},
        {"Song. ", "Song"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordProSerializer::safeFileStem(c.text), c.expected) << "'" << c.text << "'";
    }
    // Three slashes turn into three underscores, which is a name, so the fallback is not used. It
    // steps in when trimming leaves nothing, as for ". . .".
    EXPECT_EQ(ChordProSerializer::safeFileStem("///", "setlist"), "___");
    EXPECT_EQ(ChordProSerializer::safeFileStem(". . .", "setlist"), "setlist");
    EXPECT_EQ(ChordProSerializer::safeFileStem("", "a/b"), "a_b") << "the fallback is a file name too";
    // The fallback goes through the same cleaning. Here it ends up empty too, and the built-in
    // "score" is the last resort.
    EXPECT_EQ(ChordProSerializer::safeFileStem("", ".."), "score");
}

}  // namespace
}  // namespace bramet
