/*
 * Checks that the pages of score PDFs take the place of the blank pages a rendered booklet keeps
 * for them. SongSheetPdf::renderBooklet gives the bytes and a layout with its list of inserts,
 * BookletPdfPages::insert joins the two, and the merged file is written out and read back with
 * qpdf, pdfinfo and pdftotext, so those command line tools have to be installed. Page counts are
 * fixed when the booklet is rendered, and a score that changes or cannot be read later must not
 * move the pages after it.
 */
#include "features/print/data/services/booklet_pdf_pages.hpp"

#include <gtest/gtest.h>
#include <qpdf/qpdf-c.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/utils/asset_bundle.hpp"
#include "features/print/data/services/song_sheet_pdf.hpp"
#include "features/print/domain/services/song_sheet_builder.hpp"
#include "support/score_pdf.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Loaded on the first call and shared by the tests that follow, as the static is set once.
std::shared_ptr<const PrintFonts> fonts() {
    static auto loaded = PrintFonts::load(FileAssetBundle().assetsDir() / "fonts");
    return loaded;
}

// Returns what the command prints on standard output. A command that cannot start or prints
// nothing gives an empty string, which the callers meet as a missing field or text.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Finds the line that starts with the name and a colon, so "Pages" does not match "Page size".
// "Pages:   6" gives "6". A missing field gives "<no Author>" and the like, which lets a test
// expect its absence.
std::string field(const std::string& info, const std::string& name) {
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) != 0) continue;
        auto value = line.substr(name.size() + 1);
        value.erase(0, value.find_first_not_of(' '));
        return value;
    }
    return "<no " + name + ">";
}

// Pages count from 1 here, as pdftotext has them, and first and last are the same page. The path
// is put in quotes for the shell.
std::string pageText(const std::filesystem::path& pdf, int page) {
    return run("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf.string() +
               "' -");
}

// `source` written again with a user password, as a locked score would come.
void writeEncrypted(const std::filesystem::path& source, const std::filesystem::path& target) {
    qpdf_data q = qpdf_init();
    qpdf_silence_errors(q);
    // The qpdf calls return bit flags. Masking with QPDF_ERRORS lets a mere warning through.
    ASSERT_EQ(qpdf_read(q, source.c_str(), nullptr) & QPDF_ERRORS, 0);
    ASSERT_EQ(qpdf_init_write(q, target.c_str()) & QPDF_ERRORS, 0);
    // Encryption is set between qpdf_init_write and qpdf_write: it belongs to the writer that the
    // first one creates. The user password is not empty, so opening the file without it fails.
    qpdf_set_r6_encryption_parameters2(q, "secret", "owner", QPDF_TRUE, QPDF_TRUE, QPDF_TRUE, QPDF_TRUE, QPDF_TRUE,
                                       QPDF_TRUE, qpdf_r3p_full, QPDF_TRUE);
    ASSERT_EQ(qpdf_write(q) & QPDF_ERRORS, 0);
    qpdf_cleanup(&q);
}

// The structure check runs only if the file could be read, and the handle is released on both
// paths. A file with warnings but no errors passes.
bool qpdfChecks(const std::filesystem::path& pdf) {
    qpdf_data q = qpdf_init();
    qpdf_silence_errors(q);
    const bool ok = (qpdf_read(q, pdf.c_str(), nullptr) & QPDF_ERRORS) == 0 && (qpdf_check_pdf(q) & QPDF_ERRORS) == 0;
    qpdf_cleanup(&q);
    return ok;
}

// Short enough to fill a single page, which the page numbers in the tests below count on.
SheetBookletEntry textSong(const std::string& title) {
    SongSheetInput in;
    in.title = title;
    in.artist = "Dock Band";
    in.content = "{c: Verse}\n[G]Lights on the [D]harbour\n";
    SongSheet sheet = SongSheetBuilder::build(in, SheetLabels{});
    return SheetBookletEntry{title, in.artist, std::move(sheet)};
}

// A set size: these tests are about the pages, not the fit search.
const PrintOptions kOptions = PrintOptions{}.copyWith({.fit = PrintFit::free});

// Where the merged booklet is kept for a look (pdftoppm) after the run.
std::filesystem::path keptCopy(const std::string& name) {
    // Outside the temporary folder. Falls back to the current folder when the variable is not set.
    const char* binary = std::getenv("BRAMET_BINARY_DIR");
    auto folder = std::filesystem::path(binary ? binary : ".") / "screenshots" / "print";
    std::filesystem::create_directories(folder);
    return folder / name;
}

class BookletPdfPagesTest : public ::testing::Test {
protected:
    // A new folder with a three-page score for each test, so a test may overwrite waltz.pdf
    // without touching the others. The score's pages carry the text "Page 1" to "Page 3", which
    // the tests look for.
    void SetUp() override {
        dir = temp.path();
        test::writeScorePdf(dir / "waltz.pdf", 3);
    }

    std::filesystem::path write(const std::string& bytes, const std::string& name) {
        const auto path = dir / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when the path is returned. Binary mode keeps the PDF bytes as they are.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Opening song, the 3-page score, closing song: contents on page 1.
    Booklet booklet(const std::filesystem::path& score, int counted = 3) {
        // The count passed in decides how many pages are kept for the score. That is why a missing
        // file still gives a booklet of full length.
        Booklet b;
        b.title = "Friday Gig";
        b.labels.subtitle = "3 songs";
        b.entries = {textSong("Harbour Lights"), PdfBookletEntry{"Scanned Waltz", "Trad.", score.string(), counted},
                     textSong("Last Orders")};
        b.breaks = {{2, "— Break (5 min) —"}};
        return b;
    }

    test::TempDir temp;
    std::filesystem::path dir;
};

TEST_F(BookletPdfPagesTest, CountsPagesAndGivesNoneForWhatCannotBeRead) {
    // Covers three ways to fail beside the good file: locked by a password, damaged behind a valid
    // header, and not there at all. They give no count, not zero and not an exception.
    writeEncrypted(dir / "waltz.pdf", dir / "locked.pdf");
    write("%PDF-1.4\nthis is not a pdf at all", "damaged.pdf");
    struct Case {
        const char* file;
        std::optional<int> pages;
    };
    for (const Case& c : {Case{"waltz.pdf", 3}, Case{"missing.pdf", std::nullopt}, Case{"damaged.pdf", std::nullopt},
                          Case{"locked.pdf", std::nullopt}}) {
        EXPECT_EQ(BookletPdfPages::countPages((dir / c.file).string()), c.pages) << c.file;
    }
}

TEST_F(BookletPdfPagesTest, ScorePagesReplaceThePlaceholdersInAValidBooklet) {
    const RenderedBooklet rendered = SongSheetPdf::renderBooklet(booklet(dir / "waltz.pdf"), kOptions, fonts());
    // One insert stands for the whole score, not one for each of its three pages.
    ASSERT_EQ(rendered.layout().inserts.size(), 1u);
    const MergedBooklet merged = BookletPdfPages::insert(rendered.bytes(), rendered.layout().inserts);
    EXPECT_TRUE(merged.leftOut.empty());
    const auto pdf = write(merged.bytes, "booklet.pdf");
    // Overwriting is asked for because copy_file fails on a target left by an earlier run.
    std::filesystem::copy_file(pdf, keptCopy("booklet_merged.pdf"), std::filesystem::copy_options::overwrite_existing);

    EXPECT_TRUE(qpdfChecks(pdf));
    const std::string info = run("pdfinfo '" + pdf.string() + "'");
    // One page of contents, one for the opening song, three for the score and one for the closing
    // song.
    EXPECT_EQ(field(info, "Pages"), "6");
    EXPECT_EQ(field(info, "Title"), "Friday Gig");
    EXPECT_EQ(field(info, "Author"), "<no Author>");

    const std::string contents = pageText(pdf, 1);
    for (const char* expected : {"Friday Gig", "3 songs", "Harbour Lights", "Scanned Waltz", "— Break (5 min) —",
                                 "Last Orders"})
        EXPECT_NE(contents.find(expected), std::string::npos) << expected << " in\n" << contents;
    // The score's number is the page of its first placeholder, where its own first page now is.
    EXPECT_NE(contents.find("Scanned Waltz"), std::string::npos);
    // The contents are page 1 and the opening song page 2, so the score starts on page 3. The line
    // end in the search keeps "3 songs" from matching.
    EXPECT_NE(contents.find(" 3\n"), std::string::npos) << contents;
    // Score page p is booklet page 2 + p, so pages 3 to 5. The score's title must be gone from
    // them, as the whole placeholder page is replaced.
    for (int p = 1; p <= 3; ++p) {
        const std::string page = pageText(pdf, 2 + p);
        EXPECT_NE(page.find("Page " + std::to_string(p)), std::string::npos) << page;
        EXPECT_EQ(page.find("Scanned Waltz"), std::string::npos) << "no booklet footer on a score page";
    }
    EXPECT_NE(pageText(pdf, 6).find("Last Orders"), std::string::npos);
}

TEST_F(BookletPdfPagesTest, ShrunkenScoreLeavesItsLastPlaceholdersBlank) {
    const RenderedBooklet rendered = SongSheetPdf::renderBooklet(booklet(dir / "waltz.pdf"), kOptions, fonts());
    // Happens between rendering and inserting: the layout still keeps three pages while the file
    // now holds one.
    test::writeScorePdf(dir / "waltz.pdf", 1);  // replaced after counting
    const auto pdf = write(BookletPdfPages::insert(rendered.bytes(), rendered.layout().inserts).bytes, "shrunk.pdf");
    EXPECT_EQ(field(run("pdfinfo '" + pdf.string() + "'"), "Pages"), "6");
    EXPECT_NE(pageText(pdf, 3).find("Page 1"), std::string::npos);
    // Blank means nothing but spaces, line ends and form feeds; pdftotext ends a page with a form
    // feed, so the text is not quite empty.
    EXPECT_EQ(pageText(pdf, 4).find_first_not_of(" \n\f"), std::string::npos);
    EXPECT_NE(pageText(pdf, 6).find("Last Orders"), std::string::npos);
}

TEST_F(BookletPdfPagesTest, UnreadableScoreIsNamedAndTheRestOfTheBookletStays) {
    writeEncrypted(dir / "waltz.pdf", dir / "locked.pdf");
    write("%PDF-1.4\ngarbage", "damaged.pdf");
    for (const char* file : {"missing.pdf", "damaged.pdf", "locked.pdf"}) {
        const RenderedBooklet rendered = SongSheetPdf::renderBooklet(booklet(dir / file), kOptions, fonts());
        const MergedBooklet merged = BookletPdfPages::insert(rendered.bytes(), rendered.layout().inserts);
        // The score is named by the path it was given, and the booklet keeps its six pages with
        // the closing song in its place.
        EXPECT_EQ(merged.leftOut, std::vector<std::string>{(dir / file).string()}) << file;
        const auto pdf = write(merged.bytes, std::string("with-") + file);
        EXPECT_EQ(field(run("pdfinfo '" + pdf.string() + "'"), "Pages"), "6") << file;
        EXPECT_NE(pageText(pdf, 6).find("Last Orders"), std::string::npos) << file;
    }
}

// Among good scores, each score that cannot be copied is left out and named
// in order, its placeholders stay blank, and the good scores' pages are in
// their places; an insert that would start past the booklet's end copies nothing.
TEST_F(BookletPdfPagesTest, BadScoresAmongGoodOnesAreLeftOutOneByOne) {
    test::writeScorePdf(dir / "duet.pdf", 2);
    writeEncrypted(dir / "waltz.pdf", dir / "locked.pdf");
    write("%PDF-1.4\ngarbage", "damaged.pdf");
    Booklet b;
    b.title = "Long Night";
    b.labels.subtitle = "7 songs";
    b.entries = {textSong("Harbour Lights"),
                 PdfBookletEntry{"Scanned Waltz", "Trad.", (dir / "waltz.pdf").string(), 3},
                 PdfBookletEntry{"Torn Page", "Trad.", (dir / "damaged.pdf").string(), 1},
                 textSong("Last Orders"),
                 PdfBookletEntry{"Locked Score", "Trad.", (dir / "locked.pdf").string(), 1},
                 PdfBookletEntry{"Gone Score", "Trad.", (dir / "gone.pdf").string(), 1},
                 PdfBookletEntry{"Duet", "Trad.", (dir / "duet.pdf").string(), 2}};
    const RenderedBooklet rendered = SongSheetPdf::renderBooklet(b, kOptions, fonts());
    // A copy, so that one more insert can be added to those the layout made.
    std::vector<BookletPdfInsert> inserts = rendered.layout().inserts;
    ASSERT_EQ(inserts.size(), 5u);
    const int pages = static_cast<int>(rendered.layout().pages.size());
    // Starts past the last page. Its file is a good one, so it must neither add pages nor appear
    // in leftOut, which the checks below confirm.
    inserts.push_back({pages + 4, (dir / "waltz.pdf").string(), 3});

    const MergedBooklet merged = BookletPdfPages::insert(rendered.bytes(), inserts);
    EXPECT_EQ(merged.leftOut, (std::vector<std::string>{(dir / "damaged.pdf").string(), (dir / "locked.pdf").string(),
                                                         (dir / "gone.pdf").string()}));
    const auto pdf = write(merged.bytes, "long-night.pdf");
    EXPECT_TRUE(qpdfChecks(pdf));
    EXPECT_EQ(field(run("pdfinfo '" + pdf.string() + "'"), "Pages"), std::to_string(pages));
    // Holds a reference into inserts, so the vector must not grow once these are made.
    struct Expected {
        const BookletPdfInsert& insert;
        int pages;
    };
    for (const Expected e : {Expected{inserts[0], 3}, Expected{inserts[4], 2}}) {
        for (int k = 0; k < e.pages; ++k) {
            // An insert's position counts from 0 and pdftotext from 1, hence the + 1. An insert at
            // 2 has its first page on page 3.
            EXPECT_NE(pageText(pdf, e.insert.at + k + 1).find("Page " + std::to_string(k + 1)), std::string::npos)
                << e.insert.path << " page " << k + 1;
        }
    }
    // Inserts 1 to 3 are the damaged, locked and missing scores, with one placeholder each.
    for (const int at : {inserts[1].at, inserts[2].at, inserts[3].at}) {
        EXPECT_EQ(pageText(pdf, at + 1).find_first_not_of(" \n\f"), std::string::npos) << "placeholder " << at + 1;
    }
}

TEST_F(BookletPdfPagesTest, NoInsertsGiveTheSameBytesAndABrokenBookletThrows) {
    // With nothing to insert the bytes are handed back without being read as a PDF, so even text
    // that is not one passes. With an insert the booklet has to be parsed, and a broken one
    // throws.
    EXPECT_EQ(BookletPdfPages::insert("any bytes", {}).bytes, "any bytes");
    EXPECT_THROW(BookletPdfPages::insert("not a pdf", {{1, (dir / "waltz.pdf").string(), 3}}), std::runtime_error);
}

}  // namespace
}  // namespace bramet
