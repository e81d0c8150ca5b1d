/*
 * Checks the import of a single PDF from the chooser to the copy in the app's data folder. Source
 * files are made in one temporary folder and copies land in another, so a test can tell whether a
 * copy was made. The score comes back through a callback, which choose waits for.
 */
#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/data/database_test_support.hpp"
#include "features/import/application/pdf_import_service.hpp"
#include "import_test_support.hpp"

namespace bramet {
namespace {

class PdfImportServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        files = std::make_unique<LocalFileService>(chooser, [this] { return appData.path(); });
        service = std::make_unique<PdfImportService>(chooser, *files);
        ui = std::make_shared<test::RecordingUi>();
    }
    // Draws a real PDF with one blank page, because a file with the right name but other content
    // is refused.
    ChosenFile pdf(const std::string& name) {
        const auto path = (sources.path() / name).string();
        cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 200, 200);
        cairo_t* cr = cairo_create(surface);
        cairo_show_page(cr);
        // The context holds a reference to the surface. Both have to be released before the
        // surface is finished and the file is complete on disk.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return {name, path};
    }
    // The importer asks for one file, so the first entry is used, and an empty list acts as a
    // cancelled dialog.
    std::optional<Score> choose(std::vector<ChosenFile> chosen) {
        chooser.files.push_back(std::move(chosen));
        bool finished = false;
        std::optional<Score> result;
        service->importFromPdf(ui, [&](std::optional<Score> s) {
            result = std::move(s);
            finished = true;
        });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return finished; }));
        return result;
    }
    std::size_t copies() {
        const auto folder = appData.path() / "pdfs";
        // The folder may not exist before the first copy, and iterating a missing directory would
        // throw.
        if (!std::filesystem::exists(folder)) return 0;
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    test::TempDir appData, sources;
    test::ScriptedChooser chooser;
    std::unique_ptr<LocalFileService> files;
    std::unique_ptr<PdfImportService> service;
    std::shared_ptr<test::RecordingUi> ui;
};

TEST_F(PdfImportServiceTest, AChosenPdfIsCopiedAndTitledByItsName) {
    // The extension is matched without regard to case, so "Concert.PDF" gives the title "Concert".
    // In "notes.pdf.bak" the .pdf is not at the end and the name stays whole.
    auto score = choose({pdf("Concert.PDF")});
    ASSERT_TRUE(score);
    EXPECT_EQ(score->title(), "Concert");
    auto* content = std::get_if<PdfContent>(&score->content());
    ASSERT_TRUE(content);
    EXPECT_TRUE(std::filesystem::exists(*content->localFilePath));
    EXPECT_EQ(std::filesystem::path(*content->localFilePath).parent_path(), appData.path() / "pdfs");
    EXPECT_EQ(PdfImportService::titleFromFileName("notes.pdf.bak"), "notes.pdf.bak");
    EXPECT_EQ(chooser.askedExtensions.back(), (std::vector<std::string>{"pdf"}));
}

TEST_F(PdfImportServiceTest, AFileThatIsNoPdfIsRefusedAndNothingIsCopied) {
    // The name passes the chooser's filter, so the refusal has to come from the content.
    const auto fake = sources.path() / "fake.pdf";
    std::ofstream(fake) << "just text";
    EXPECT_FALSE(choose({{"fake.pdf", fake.string()}}));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.starts_with("Error: ")) << ui->messages[0].text;
    EXPECT_EQ(copies(), 0u);
}

TEST_F(PdfImportServiceTest, CancellingOrAFileWithoutPathGivesNothingQuietly) {
    EXPECT_FALSE(choose({}));
    // A file without a path has nothing to read and ends like a cancelled choice, with no score
    // and no error message.
    EXPECT_FALSE(choose({{"cloud.pdf", std::nullopt}}));
    EXPECT_TRUE(ui->messages.empty());
}

}  // namespace
}  // namespace bramet
