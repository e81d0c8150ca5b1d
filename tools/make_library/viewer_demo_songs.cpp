/*
 * Adds a fixed set of made-up songs to a generated library: four texts with chords and one PDF.
 * Each starts as fields from version(), gets its own extras, and is appended to library.scores.
 * Reading settings find their score by uuid, while PDFs are tied to theirs by position in that
 * list, so the order of the appends matters. Nothing is written to disk here; the PDF is only
 * announced by file name and page count for the caller to draw.
 */
#include "viewer_demo_songs.hpp"

#include <chrono>
#include <string>

#include "core/utils/uuid.hpp"

namespace bramet::tools {

namespace {

// The key changes from G to A before the last chorus, and the chorus chords move up a tone with it
// (C G D Em to D A E F#m). Change both together, or the key line and the chords disagree.
const char* kRiffSong = R"({title: Harbour Lights Riff}
{artist: North Pier}
{key: G}
{tempo: 96}
{capo: 2}

{c: Intro}
[*|] [G] [D] [*|] [Em] [C] [*|]

{c: Riff}
[G]     [D]      [Em]
{start_of_tab}
e|-----3-----2-----0-----|
B|---0---0-3---3-0---0---|
G|-0-------------------0-|
D|-----------------------|
A|-----------------------|
E|-3-----------------0---|
{end_of_tab}
[*x2]

{c: Verse 1}
[G]Harbour lights are [D]calling be[Em]fore the tide is [C]high
[G]Every sailor [D]knows the [C]way back [G]home

{start_of_chorus}
[C]Sing it [G]loud, [D]sing it [Em]clear
[C]All the [D]harbour [G]hears
{end_of_chorus}

{key: A}
{c: Last chorus}
{start_of_chorus}
[D]Sing it [A]loud, [E]sing it [F#m]clear
[D]All the [E]harbour [A]hears
{end_of_chorus}
)";

// Holds no title, key or tempo lines; addViewerDemoSongs puts them in front, so the three versions
// share this one body.
const char* kWaltzBody = R"({start_of_verse}
[C]Evening [F]bells a[C]cross the [G]square
[C]Someone [F]hums a [G]half-remembered [C]air
{end_of_verse}

{start_of_chorus}
[F]Round and [C]round, [G]one two [C]three
[F]Dance the [G]evening [C]home with me
{end_of_chorus}
)";

// Read as degrees: its chorus moves to A without a key line, so the viewer
// asks whether to mark the change.
const char* kRiseUp = R"({title: Rise Up}
{artist: The Tides}
{key: G}
{c: Thanks to Marta Rossi}

{c: Verse}
[G]Morning comes, the [C]river [D]wide
[G]Carry me down to the [C]other [D]side
[Em]Morning comes, the [C]river [D]wide [G]

{soc}
[A]Rise up, rise [D]up, the [E]day is [A]here
[A]Rise up, rise [D]up, the [E]sky is [A]clear
[F#m]Rise up, rise [D]up, the [E]road is [A]near
{eoc}
)";

// Counts from the clock's epoch, 1970: 55 years of 365 days, without leap days, end on 18 December
// 2024, so stampAt(100) is 01:40 UTC that day. Fixed stamps give the songs the same order on each
// run, though their uuids differ.
std::chrono::system_clock::time_point stampAt(int minutes) {
    return std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 55) + std::chrono::minutes(minutes);
}

// Common start for all the songs here: a fresh uuid, text content and equal creation and update
// times. Key, tempo and labels are left for the caller, and the PDF song replaces the content.
Score::Fields version(std::string title, std::string artist, std::string text, int minute) {
    Score::Fields f;
    f.uuid = newUuid();
    f.title = std::move(title);
    f.artist = std::move(artist);
    f.content = TextContent{std::move(text)};
    f.createdAt = f.updatedAt = stampAt(minute);
    return f;
}

}  // namespace

// Appends five text scores and then one PDF score. Call it once per library, since a second call
// adds them all again under new uuids.
void addViewerDemoSongs(GeneratedLibrary& library) {
    auto riff = version("Harbour Lights Riff", "North Pier", kRiffSong, 100);
    riff.musicalKey = "G";
    riff.bpm = 96;
    riff.sourceUrl = "https://www.chordie.com/chord.pere/www.northpier.example/harbour-lights";
    // Passed as a copy, not moved, because riff.uuid is still needed for the settings below.
    library.scores.emplace_back(riff);
    // Stored reading settings: larger text and the song moved up a tone.
    library.settings.push_back(ScoreSettings{
        .scoreId = riff.uuid, .fontSize = 20.0, .transposeOffset = 2, .updatedAt = stampAt(100)});

    // One song in three versions.
    std::string songUuid = newUuid();
    // The first label is a placeholder that is never assigned; it keeps the labels in step with
    // `v`.
    const char* labels[] = {"", "Piano", "Lead sheet"};
    for (int v = 0; v < 3; ++v) {
        auto f = version("Evening Square Waltz", "Ada Marlow",
                         std::string("{title: Evening Square Waltz}\n{artist: Ada Marlow}\n{key: C}\n{time: 3/4}\n"
                                     "{tempo: 132}\n\n") + kWaltzBody,
                         101 + v);
        // The first version's own uuid doubles as the song's, and all three carry it as songUuid,
        // which is what joins them. The other two keep the uuid version() gave them.
        if (v == 0) f.uuid = songUuid;
        f.songUuid = songUuid;
        if (v > 0) f.versionLabel = labels[v];
        f.musicalKey = "C";
        library.scores.emplace_back(std::move(f));
    }

    auto rise = version("Rise Up", "The Tides", kRiseUp, 105);
    rise.musicalKey = "G";
    rise.bpm = 84;
    rise.timeSignature = "4/4";
    library.scores.emplace_back(rise);
    library.settings.push_back(ScoreSettings{.scoreId = rise.uuid,
                                             .fontSize = 22.0,
                                             .chordNotation = ChordNotation::nashville,
                                             .fitToScreen = true,
                                             .updatedAt = stampAt(105)});

    // A long PDF version.
    auto pdf = version("Forty Pages of Scales", "Bramet Demo", "", 110);
    // Named after the uuid, so it cannot clash with another score's file.
    std::string file = pdf.uuid + ".pdf";
    pdf.content = PdfContent{file, std::nullopt};
    // scores.size() is the position the PDF score is about to take, so both entries must come
    // before the emplace_back. On an empty library five scores stand before it and the position is
    // 5.
    library.pdfs.emplace_back(library.scores.size(), file);
    library.pdfPages[library.scores.size()] = 40;
    library.scores.emplace_back(std::move(pdf));
}

}  // namespace bramet::tools
