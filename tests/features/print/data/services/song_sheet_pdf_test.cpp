/*
 * Checks the PDF of a single song sheet from outside and its drawing from close up. ChordPro text
 * goes through build() to a SongSheet, render() turns that into bytes and a layout, and write()
 * stores the bytes where pdfinfo, pdffonts and pdftotext can read back the metadata, faces and
 * word positions. The diagram test skips the PDF and reads pixels from an image surface, and the
 * measuring tests call the text code directly. The command line tools have to be installed, and
 * the files stay in the output folder to be looked at.
 */
#include "features/print/data/services/song_sheet_pdf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "core/utils/asset_bundle.hpp"
#include "features/print/data/services/print_text.hpp"
#include "features/print/data/services/sheet_painter.hpp"
#include "features/print/domain/services/song_sheet_builder.hpp"

namespace bramet {
namespace {

// The faces are read once and shared, since the static is set on the first call.
std::shared_ptr<const PrintFonts> sheetFonts() {
    static auto loaded = PrintFonts::load(FileAssetBundle().assetsDir() / "fonts");
    return loaded;
}

// Created when missing, so callers can write at once. The files are kept after the run, so each
// test uses names of its own.
std::filesystem::path outDir() {
    const char* binary = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots" / "print";
    std::filesystem::create_directories(dir);
    return dir;
}

// Collects standard output alone. If the tool cannot start the result is empty, and the text
// searches that follow then fail.
std::string runTool(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The value of one "Name:   value" line of pdfinfo.
std::string infoField(const std::string& info, const std::string& name) {
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        // The name has to stand at the start of the line and be followed by its colon, so asking
        // for "Pages" skips the "Page size" line.
        if (line.rfind(name + ":", 0) != 0) continue;
        auto value = line.substr(name.size() + 1);
        value.erase(0, value.find_first_not_of(' '));
        return value;
    }
    return "<no " + name + ">";
}

// Measured from the top of the page downwards, so a smaller y is higher up.
struct Word {
    double xMin, yMin, xMax, yMax;
};

// The boxes of every occurrence of a word, from pdftotext's bounding boxes.
std::vector<Word> boxes(const std::filesystem::path& pdf, const std::string& word) {
    // Reads page 1 alone, so the words looked for have to stand there.
    const std::string html = runTool("pdftotext -f 1 -l 1 -bbox '" + pdf.string() + "' -");
    std::vector<Word> out;
    const std::regex pattern(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(html.begin(), html.end(), pattern), end; it != end; ++it) {
        // The fifth group is the word itself, compared whole, so "G" does not match a longer word
        // that contains it.
        if ((*it)[5] == word)
            out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    return out;
}

std::filesystem::path write(const RenderedSheet& rendered, const std::string& name) {
    const auto path = outDir() / (name + ".pdf");
    std::ofstream(path, std::ios::binary) << rendered.bytes();
    return path;
}

// Passing no artist leaves the author out of the PDF, which the letter case checks.
SongSheet build(const std::string& chordPro, std::optional<std::string> artist = "Dock Band") {
    SongSheetInput in;
    in.title = "Harbour Lights";
    in.artist = std::move(artist);
    in.musicalKey = "G";
    in.bpm = 96;
    in.content = chordPro;
    in.reading.instrument = InstrumentMode::keyboard;
    // Stands in for the chord library with two chords, G and C/E, and gives nothing for the rest,
    // so D, C and Am are printed as names without a diagram. The numbers are semitones from C: 12,
    // 16 and 19 are C, E and G an octave up, and the 4 is the E in the bass.
    in.diagrams = [](const std::string& name, const std::optional<ChordVoicing>&) -> std::optional<SheetDiagram> {
        if (name == "G") return PianoSheetDiagram{name, {7, 11, 14}, 2, std::nullopt};
        if (name == "C/E") return PianoSheetDiagram{name, {12, 16, 19}, 2, 4};
        return std::nullopt;
    };
    SheetLabels labels;
    return SongSheetBuilder::build(in, labels);
}

const char* kSong =
    "{c: Verse}\n"
    "[G]Sing along be[C/E]fore the tide\n"
    "The harbour lights are [D]shining\n"
    "{soc}\n"
    "[C]Home, [G]home, the [D]lights are [G]home\n"
    "{eoc}\n";

TEST(SongSheetPdfTest, WritesMetadataPagesAndEmbeddedFaces) {
    const SongSheet sheet = build(kSong);
    const auto a4 = SongSheetPdf::render(sheet, PrintOptions{}, sheetFonts());
    ASSERT_EQ(a4.bytes().rfind("%PDF-", 0), 0u);
    const auto path = write(a4, "song_a4");
    const std::string info = runTool("pdfinfo '" + path.string() + "'");
    EXPECT_EQ(infoField(info, "Title"), "Harbour Lights");
    EXPECT_EQ(infoField(info, "Author"), "Dock Band");
    EXPECT_EQ(infoField(info, "Creator"), "Bramet");
    EXPECT_EQ(infoField(info, "Pages"), "1");
    EXPECT_EQ(infoField(info, "Page size"), "595.28 x 841.89 pts (A4)");
    const std::string faces = runTool("pdffonts '" + path.string() + "'");
    EXPECT_NE(faces.find("AtkinsonHyperlegibleNext-Bold"), std::string::npos) << faces;
    EXPECT_NE(faces.find("AtkinsonHyperlegibleNext-Regular"), std::string::npos) << faces;
    // Every face is embedded.
    std::istringstream lines(faces);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        // Keeps the rows that name a font type; the heading and the ruled line under it have none.
        if (line.find("Type") == std::string::npos && line.find("CID") == std::string::npos &&
            line.find("TrueType") == std::string::npos)
            continue;
        if (line.rfind("name", 0) == 0) continue;
        ++rows;
        EXPECT_NE(line.find(" yes "), std::string::npos) << line;
    }
    // Without this, a tool that printed nothing would let the loop above pass with no face
    // checked.
    EXPECT_GT(rows, 0) << faces;

    const auto letter = SongSheetPdf::render(build(kSong, std::nullopt), PrintOptions{}.copyWith({.paper = PaperSize::letter}), sheetFonts());
    const std::string letterInfo = runTool("pdfinfo '" + write(letter, "song_letter").string() + "'");
    EXPECT_EQ(infoField(letterInfo, "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(infoField(letterInfo, "Author"), "<no Author>");
    EXPECT_EQ(letter.paper(), PaperSize::letter);
}

TEST(SongSheetPdfTest, ChordsStandAboveTheirSyllablesAndPagesAreNumbered) {
    std::string content = kSong;
    // At 12 points in one column, with the free fit, 120 more lines cannot stay on one page.
    for (int i = 0; i < 120; ++i) content += "Line number " + std::to_string(i) + " of the [Am]long song\n";
    const auto rendered =
        SongSheetPdf::render(build(content), PrintOptions{}.copyWith({.columns = PrintColumns::one,
                                                                       .fontSize = 12,
                                                                       .fit = PrintFit::free}),
                             sheetFonts());
    const auto path = write(rendered, "song_long");
    const int pages = static_cast<int>(rendered.layout().pages.size());
    // Fatal, because the footer searched for below is that of page 2.
    ASSERT_GE(pages, 2);
    const std::string text = runTool("pdftotext -layout '" + path.string() + "' -");
    // Each chord starts where its syllable starts, just above it.
    for (auto [chord, word] : {std::pair{"G", "Sing"}, std::pair{"D", "shining"}}) {
        const auto chords = boxes(path, chord);
        const auto words = boxes(path, word);
        ASSERT_FALSE(chords.empty() || words.empty()) << chord << " " << word;
        // (The same letters also name a diagram and the key in the header.)
        const bool above = std::any_of(chords.begin(), chords.end(), [&](const Word& c) {
            // The left edges may differ by 0.6 points. The chord's box may reach 2 points into the
            // word's, and its top may be at most 30 points higher, which rules out the same letter
            // in the header or in a diagram.
            return std::abs(c.xMin - words[0].xMin) < 0.6 && c.yMax < words[0].yMin + 2 && c.yMin > words[0].yMin - 30;
        });
        EXPECT_TRUE(above) << chord << " over " << word;
    }
    // The layout mode of pdftotext turns distance into spaces, so this also checks that the two
    // chords share a line and stand apart as their syllables do.
    EXPECT_NE(text.find("G               C/E"), std::string::npos) << text;
    EXPECT_NE(text.find("Harbour Lights · 2/" + std::to_string(pages)), std::string::npos) << text;
    EXPECT_NE(text.find("VERSE"), std::string::npos);
    // Makes pictures of the first two pages for a look; nothing is checked on them.
    runTool("pdftoppm -r 60 -png -f 1 -l 2 '" + path.string() + "' '" + (outDir() / "song_long").string() + "'");
}

TEST(SongSheetPdfTest, CharactersThePrintFaceLacksPrintInAFallbackFace) {
    const auto rendered = SongSheetPdf::render(build("[Am]Привет, мир\nΚαλημέρα\n"), PrintOptions{}, sheetFonts());
    const auto path = write(rendered, "song_cyrillic");
    const std::string text = runTool("pdftotext '" + path.string() + "' -");
    // Finding the words again shows more than that something was drawn: the fallback glyphs must
    // also map back to their characters.
    EXPECT_NE(text.find("Привет, мир"), std::string::npos) << text;
    EXPECT_NE(text.find("Καλημέρα"), std::string::npos) << text;
    PrintText measurer(sheetFonts());
    EXPECT_GT(measurer.width("мир", SheetFont::regular, 12), 0);
}

TEST(SongSheetPdfTest, TablatureIsDrawnAsStavesOrSetInTheMonoFace) {
    // Two blocks of tablature. The first has six strings and can be drawn as staves, the second is
    // prose that has no strings to draw and is set as text.
    const std::string song =
        "{c: Riff}\n"
        "[Am]        [C]\n"
        "{sot}\n"
        "e|-----0-----|---3h5---|\n"
        "B|---1---1---|---------|\n"
        "G|-2-------2-|---------|\n"
        "D|-----------|---------|\n"
        "A|-0---------|---------|\n"
        "E|-----------|---------|\n"
        "{eot}\n"
        "[*x2]\n"
        "{sot}\n"
        "play it softly ~~~ then let ring\n"
        "{eot}\n";
    const auto rendered = SongSheetPdf::render(build(song), PrintOptions{}, sheetFonts());
    const auto path = write(rendered, "song_tab");
    int lines = 0;
    // Counts the line marks, each true adding one. They are read from the layout, before any PDF
    // is involved.
    for (const auto& m : rendered.layout().pages[0].marks) lines += std::holds_alternative<LineMark>(m);
    EXPECT_GT(lines, 10);  // the staff's strings and bars
    const std::string faces = runTool("pdffonts '" + path.string() + "'");
    EXPECT_NE(faces.find("JetBrainsMono-Regular"), std::string::npos) << faces;
    const std::string text = runTool("pdftotext '" + path.string() + "' -");
    EXPECT_NE(text.find("x2"), std::string::npos) << text;
    EXPECT_NE(text.find("play it softly"), std::string::npos) << text;
    runTool("pdftoppm -r 80 -png -f 1 -l 1 '" + path.string() + "' '" + (outDir() / "song_tab").string() + "'");
}

TEST(SongSheetPdfTest, MeasuringMatchesTheFacesAndIsCached) {
    PrintText text(sheetFonts());
    EXPECT_EQ(text.width("", SheetFont::regular, 12), 0);
    const double regular = text.width("Harbour", SheetFont::regular, 12);
    EXPECT_GT(regular, 20);
    // Twice the size gives twice the width; the margin leaves room for rounding in the measured
    // glyphs.
    EXPECT_NEAR(text.width("Harbour", SheetFont::regular, 24), 2 * regular, 0.05);
    EXPECT_GT(text.width("Harbour", SheetFont::bold, 12), regular);
    // In a mono face four equal characters are four times as wide as one.
    EXPECT_NEAR(text.width("0000", SheetFont::mono, 10), 4 * text.width("0", SheetFont::mono, 10), 1e-6);
    // The last argument adds space between letters, so the same text at the same size gets wider.
    EXPECT_GT(text.width("AB", SheetFont::bold, 10, 2), text.width("AB", SheetFont::bold, 10));
}

// Diagram painters on an image surface: a dot where a string is fretted,
// a ring for a piano bass, no barre bar for a barre that one string uses.
TEST(SongSheetPdfTest, DiagramPaintersMarkWhatTheVoicingHolds) {
    PrintText text(sheetFonts());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 120);
    cairo_t* cr = cairo_create(surface);
    // Painted white first, because a new surface starts out black and the dark marks could not be
    // told from it.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const FretGeometry g{10, 12, 4, 10, 0, 5};
    ChordVoicing voicing;
    // From the low string up: -1 is not played, 0 is open. Fret 2 is used by the D string alone,
    // so the barre on 2 must not be drawn as a bar.
    voicing.frets = {-1, 3, 2, 0, 1, 0};
    voicing.barres = {2};
    paintSheetMark(cr, DiagramMark{0, 0, 60, 63, std::make_shared<const SheetDiagram>(FretSheetDiagram{"C", voicing, 6, 0}), g, 0}, text);
    PianoSheetDiagram piano{"C/E", {12, 16, 19}, 2, 4};
    paintSheetMark(cr, DiagramMark{80, 10, 7 * 2 * 8, 40, std::make_shared<const SheetDiagram>(piano), std::nullopt, 8}, text);
    // Drawing has to be flushed before the pixel data is read directly.
    cairo_surface_flush(surface);
    auto pixel = [&](double x, double y) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are a stride apart, which may be more than the width, and a pixel takes four bytes.
        // The drawing is black, white or grey enough that one channel tells light from dark.
        const int stride = cairo_image_surface_get_stride(surface);
        return data[static_cast<int>(y) * stride + static_cast<int>(x) * 4 + 1];  // green
    };
    // The diagram is 60 wide and its six strings, 10 apart, span 50, which leaves 5 on each side.
    // Frets are 12 apart, so the middle of fret 3 is 2.5 * 12 = 30 below the top line.
    const double x0 = 5, y0 = 10;
    EXPECT_LT(pixel(x0 + 1 * 10, y0 + 2.5 * 12), 80);   // A string, fret 3: a dot
    EXPECT_LT(pixel(x0 + 2 * 10, y0 + 1.5 * 12), 80);   // D string, fret 2: a dot
    EXPECT_GT(pixel(x0 + 2.5 * 10, y0 + 1.5 * 12), 200);  // no barre bar between strings
    // Piano: E (semitone 4, the bass) is a ring: its centre stays light; G (19) is filled.
    const double u = 0.28 * 8;
    EXPECT_GT(pixel(80 + 2 * 8 + 4, 10 + 40 - 1.9 * u), 150);
    EXPECT_LT(pixel(80 + 11 * 8 + 4, 10 + 40 - 1.9 * u), 80);
    // The nut is thick only at the first fret: a chord higher up starts with a thin line.
    EXPECT_LT(pixel(x0 + 0.5 * 10, y0 + 0.7), 80);
    // The same fingering moved to fret 5 and drawn 70 lower, clear of the first diagram, so the
    // same point can be compared with 70 added to its y.
    ChordVoicing high = voicing;
    high.baseFret = 5;
    paintSheetMark(cr, DiagramMark{0, 70, 60, 63, std::make_shared<const SheetDiagram>(FretSheetDiagram{"F", high, 6, 0}), g, 0},
                   text);
    // Needed again, since more was drawn after the first flush.
    cairo_surface_flush(surface);
    EXPECT_GT(pixel(x0 + 0.5 * 10, 70 + y0 + 0.8), 150);
    cairo_surface_write_to_png(surface, (outDir() / "diagrams.png").c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The size falls with the number of characters, not bytes: "♭7" takes four bytes in UTF-8 but gets
// the factor of a two-character label, so 10 becomes 11.5. An empty label gets the smallest
// factor, the same as four characters.
TEST(SongSheetPdfTest, BassLabelsShrinkWithTheirLength) {
    struct Case {
        const char* label;
        double factor;
    } cases[] = {{"A", 1.4}, {"b3", 1.15}, {"Fa#", 0.85}, {"Sol#", 0.7}, {"", 0.7}, {"♭7", 1.15}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(bassLabelSize(10, c.label), 10 * c.factor) << c.label;
}

}  // namespace
}  // namespace bramet
