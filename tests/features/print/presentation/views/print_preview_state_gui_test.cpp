// The print frame with a view whose renders finish when the test says so.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>

#include "core/data/database_test_support.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "core/data/services/file_chooser.hpp"
#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/print/presentation/views/print_preview_state.hpp"
#include "features/print/presentation/views/score_print_view.hpp"
#include "features/print/presentation/widgets/print_options_sheet.hpp"
#include "features/song/presentation/share/score_printing.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "l10n/app_localizations.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// Stands in for a finished render with nothing but its bytes. bytes() returns a reference into the
// object, so it is valid only as long as the object lives.
struct BytesOnly final : RenderedPdf {
    std::string data;
    explicit BytesOnly(std::string d) : data(std::move(d)) {}
    const std::string& bytes() const override { return data; }
    PaperSize paper() const override { return PaperSize::letter; }
};

// Each call to renderPdf adds a completer and hands out its task, so renders[i] is the i-th render
// started and stays pending until the test completes it. This lets the test finish renders in an
// order and at a time of its choosing.
struct HeldView : PrintView {
    std::vector<Completer<std::shared_ptr<const RenderedPdf>>> renders;
    Task<PrintOptions> preparePrint(PrintOptions loaded) override { co_return loaded; }
    Task<std::shared_ptr<const RenderedPdf>> renderPdf(const PrintOptions&, const std::shared_ptr<const PrintFonts>&,
                                                       const AppLocalizations&) override {
        renders.emplace_back();
        return renders.back().task();
    }
    // The summary is the PDF's own bytes, so the label in the frame tells which render it shows.
    std::string summaryOf(const RenderedPdf& r, const AppLocalizations&) const override { return r.bytes(); }
    // Spaces, dots and a control character: nothing here can serve as a file name, which forces
    // the fallback name.
    std::string documentName() const override { return " . \x01. "; }
    AppFeature feature() const override { return AppFeature::printSong; }
};

// Answers each request at once, inside the call. Opening files or folders reports that nothing was
// chosen; saving records the proposed name and accepts it inside the target folder, which must be
// set before a share starts.
struct SaveAs : FileChooser {
    std::filesystem::path target;
    std::vector<std::string> proposed;
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    void saveFile(const std::string& name, std::function<void(std::optional<std::string>)> done) override {
        proposed.push_back(name);
        done((target / name).string());
    }
};

// Keeps the contents of the file it is given instead of the path, so the test can compare them
// later whatever becomes of the file.
struct Printing : ScorePrinting {
    std::vector<std::string> printed;
    void openPrintView(ScorePrintRequest) override {}
    Task<> printPdf(std::string path, std::string, std::optional<PrintPaper>) override {
        std::ifstream in(path, std::ios::binary);
        printed.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        co_return;
    }
};

// The tag makes the bytes of each render different, so they can be told apart once printed.
std::string minimalPdf(const std::string& tag) {
    // Not a real PDF: the preview's rasteriser refuses it, which the frame only logs.
    return "%PDF-1.4 " + tag;
}

TEST(PrintPreviewStateTest, PrintAndShareWaitForTheNewestRender) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    auto timers = std::make_shared<FakeTimerSource>();
    auto saveAs = std::make_shared<SaveAs>();
    // The process id keeps test runs that go on at the same time out of each other's folder.
    saveAs->target = std::filesystem::temp_directory_path() / ("bramet-frame-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(saveAs->target);
    auto printing = std::make_shared<Printing>();
    ProviderScope scope({appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
                         timerSourceProvider.overrideWithValue(timers),
                         shareFileChooserProvider.overrideWithValue(saveAs),
                         scorePrintingProvider.overrideWithValue(printing),
                         preferencesStoreProvider.overrideWithValue(
                             std::make_shared<JsonPreferencesStore>(saveAs->target / "prefs"))});
    AppRoot root(scope);
    Gtk::OffscreenWindow window;
    window.add(root.widget());
    window.show_all();
    // The page takes ownership of the view, and this plain pointer is kept to reach its renders.
    // It is good only while the page lives, so it must not be used once the page has left the
    // window.
    auto* view = new HeldView;
    auto* state = dynamic_cast<PrintPreviewState*>(buildPrintPreviewPage(scope, std::unique_ptr<PrintView>(view)));
    // The window holds one child at a time, so the root widget has to leave before the page can
    // enter.
    window.remove();
    window.add(*state);
    window.show_all();
    // The first render does not start within the call that builds the page, so the main loop has
    // to turn until it does.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view->renders.size() == 1; }));
    // The first render starts at once; the options carry no paper of their own but the region's.
    EXPECT_EQ(state->phase(), PrintPreviewState::Phase::rendering);

    // A change starts a second render after 180 ms; Print waits for that one, not the first.
    state->update(state->options()->copyWith({.columns = PrintColumns::two}));
    // The fake clock moves on by the whole delay, so the second render starts without any real
    // waiting. The first is still pending, which leaves two under way when Print is pressed.
    timers->advance(180ms);
    ASSERT_EQ(view->renders.size(), 2u);
    state->print();
    view->renders[0].complete(std::make_shared<const BytesOnly>(minimalPdf("first")));
    // Gives a print wrongly set off by the older render the chance to run; without this the empty
    // list below would prove little.
    pumpIdle();
    EXPECT_TRUE(printing->printed.empty());
    view->renders[1].complete(std::make_shared<const BytesOnly>(minimalPdf("second")));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return printing->printed.size() == 1; }));
    EXPECT_EQ(printing->printed[0], minimalPdf("second"));
    EXPECT_EQ(findNamedWidget<Gtk::Label>(*state, "print_summary")->get_text(), minimalPdf("second"));

    // A name made only of characters no file name may hold: the file is "score.pdf".
    state->share();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !saveAs->proposed.empty(); }));
    EXPECT_EQ(saveAs->proposed[0], "score.pdf");
    // The mask keeps the read, write and execute bits of owner, group and others. What remains
    // must be the owner's three, so nobody else may enter the folder.
    EXPECT_EQ(std::filesystem::status(printTemporaryFolder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // The shared file is never written through a link planted under its name.
    const auto planted = printTemporaryFolder() / "planted.pdf";
    const auto victim = saveAs->target / "victim.txt";
    // The stream is a temporary and closes at the end of this statement, so the text is on file
    // before the link is tried.
    std::ofstream(victim) << "keep";
    // A link left by an interrupted run would make create_symlink fail.
    std::filesystem::remove(planted);
    std::filesystem::create_symlink(victim, planted);
    EXPECT_THROW(writePrivatePdf(planted, "bytes"), std::runtime_error);
    std::ifstream in(victim);
    // The parentheses around the first iterator matter: without them this line would declare a
    // function instead of a string.
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep");
    // Removes the link itself, not the file it points to.
    std::filesystem::remove(planted);

    // The share asked for above finishes later, on the main loop. Its file has to arrive before
    // the folder is deleted below.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return std::filesystem::exists(saveAs->target / "score.pdf"); }));
    window.remove();  // the frame is managed: this destroys it; the root keeps its own widget
    // With an error code the removal reports failure instead of throwing, so a failed clean-up
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(saveAs->target, ignored);
}

TEST(PrintOptionsPanelTest, TheTextSizeStaysWithinEightAndSixteen) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const AppLocalizationsEn l10n;
    struct Case {
        double size;
        bool smaller;
        bool larger;
    } cases[] = {{8, false, true}, {9, true, true}, {16, true, false}, {15, true, true}};
    // Both limits are sizes one can have: at 8 only the smaller button is off, at 16 only the
    // larger one. The sizes 9 and 15, one step inside, keep both on.
    for (const auto& c : cases) {
        std::vector<PrintOptions> changes;
        PrintOptionsPanel panel(l10n, PrintOptions{}.copyWith({.fontSize = c.size, .fit = PrintFit::free}),
                                [&](PrintOptions o) { changes.push_back(o); });
        auto* smaller = findNamedWidget<Gtk::Button>(panel, "print_size_decrease");
        auto* larger = findNamedWidget<Gtk::Button>(panel, "print_size_increase");
        EXPECT_EQ(smaller->is_sensitive(), c.smaller) << c.size;
        EXPECT_EQ(larger->is_sensitive(), c.larger) << c.size;
        if (c.size == 9) {
            // In a shown window, pressed with a real click.
            Gtk::Window window;
            window.add(panel);
            window.show_all();
            ASSERT_TRUE(clickAt(*smaller));
            // The panel is a local of the test and outlives this window, so it is taken out before
            // the window goes.
            window.remove();
            ASSERT_EQ(changes.size(), 1u);
            // One press takes 9 to 8 and reports one change. The panel also updates itself: the
            // button switches off at the limit and the label shows the new size.
            EXPECT_EQ(changes[0].fontSize, 8);
            EXPECT_FALSE(smaller->is_sensitive());
            EXPECT_EQ(findNamedWidget<Gtk::Label>(panel, "print_size_value")->get_text(), "8");
        }
    }
    // One page and several pages have different wording; only the latter names the number.
    EXPECT_EQ(fitHelpText(l10n, 1), "Picks the largest text that fits on one page");
    EXPECT_EQ(fitHelpText(AppLocalizationsIt(), 2), "Sceglie il testo più grande che sta in 2 pagine");
}

TEST(ScorePrintViewTest, SizeTextUsesTheLanguagesDecimalSign) {
    // A whole size is written without decimals, so no sign appears at all.
    EXPECT_EQ(printSizeText(11.0, AppLocalizationsEn()), "11");
    EXPECT_EQ(printSizeText(10.5, AppLocalizationsEn()), "10.5");
    EXPECT_EQ(printSizeText(10.5, AppLocalizationsEs()), "10,5");
    EXPECT_EQ(printSizeText(10.5, AppLocalizationsIt()), "10,5");
    ViewerSettings settings;
    settings.transposeOffset = 2;
    settings.capo = 3;
    settings.instrumentMode = InstrumentMode::ukulele;
    settings.degrees = ChordNotation::roman;
    const SheetReading reading = sheetReadingOf(settings);
    // The transposition of 2 less the capo of 3 gives -1: the capo counts on a ukulele as well.
    EXPECT_EQ(reading.chordOffset(), -1);
    EXPECT_EQ(reading.degrees, ChordNotation::roman);
    // The prefix goes, the known word is translated and the number after it stays.
    EXPECT_EQ(sheetLabels(AppLocalizationsIt()).sectionLabel("c: Chorus 2"), "Ritornello 2");
    EXPECT_EQ(sheetLabels(AppLocalizationsEs()).capo, "Cejilla");
}

}  // namespace
}  // namespace bramet::test
