/*
 * Checks PDF export by sending exportPdf calls over the printing channel and looking at both the
 * answer and the file on disk. The fixture brings up GTK, registers the plugin with a fresh
 * registry and gives each test its own folder. Cairo draws the input and poppler counts the pages
 * of the output, so the result does not rest on the plugin's own count.
 */
#include "plugins/printing/printing_plugin.hpp"

#include "plugin_test_support.hpp"
#include "support/test_paths.hpp"

#include <cairo-pdf.h>
#include <gtest/gtest.h>
#include <poppler.h>

#include <fstream>

using namespace bramet;
using engine::MethodResponse;

namespace {

// Two pages of different sizes, each with a filled box.
void writePdf(const std::filesystem::path& file) {
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 50, 50, 200, 100);
    cairo_fill(cr);
    cairo_show_page(cr);
    // The new size must be set after the first page is shown and before anything is drawn on the
    // second, as it applies to the current page. Swapping the sides makes the second page
    // landscape.
    cairo_pdf_surface_set_size(surface, 842, 595);
    cairo_rectangle(cr, 50, 50, 100, 200);
    cairo_fill(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Dropping the last reference finishes the PDF, so the file is complete only from here on.
    cairo_surface_destroy(surface);
}

int pageCount(const std::filesystem::path& file) {
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, nullptr);
    g_free(uri);
    // With -1 for a file that cannot be opened, the page count check fails instead of crashing.
    if (!document) return -1;
    int pages = poppler_document_get_n_pages(document);
    g_object_unref(document);
    return pages;
}

class PrintingPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no call reaches a registry
        // without the plugin.
        if (!test::initDisplay()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        plugins::printingPluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kPrintingPluginName));
    }
    engine::PluginRegistry registry;
    test::TempDir dir;
};

TEST_F(PrintingPluginTest, ExportsEveryPageThroughThePrintPipeline) {
    std::filesystem::path source = dir.path() / "sheet.pdf";
    std::filesystem::path target = dir.path() / "printed.pdf";
    writePdf(source);
    MethodResponse r = test::callAndWait(registry, plugins::kPrintingChannel,
                                         {"exportPdf", {{"path", source.string()}, {"target", target.string()}}});
    ASSERT_TRUE(r.isSuccess()) << r.errorMessage;
    EXPECT_EQ(r.value["pages"], 2);
    EXPECT_EQ(pageCount(target), 2);
}

TEST_F(PrintingPluginTest, ADocumentThatIsNoPdfIsAnError) {
    std::filesystem::path source = dir.path() / "song.pdf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // plugin opens it.
    std::ofstream(source) << "{title: not a pdf}";
    std::filesystem::path target = dir.path() / "out.pdf";
    MethodResponse r = test::callAndWait(registry, plugins::kPrintingChannel,
                                         {"exportPdf", {{"path", source.string()}, {"target", target.string()}}});
    EXPECT_EQ(r.errorCode, "bad_document");
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
