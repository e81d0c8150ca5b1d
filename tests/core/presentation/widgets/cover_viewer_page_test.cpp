/*
 * Drives a real CoverViewerPage in a GTK window and checks what it saves, shows and reports.
 * CoverScreen puts the page together with a scripted file chooser, a fake clock and a temporary
 * folder, and records what the page tells its caller in changes and closes. A test presses buttons
 * by widget name, waits with waitFor() until the work done on worker threads has shown its effect,
 * and then checks the page, the folder and the snack bars. The wait has to come between the press
 * and the checks, because saving, testing and decoding a file go on after the press has returned.
 */
#include "core/presentation/widgets/cover_viewer_page.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>
#include <gtkmm/overlay.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/data/services/file_chooser.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "l10n/app_messages.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// A chooser that answers with the next scripted file (none: cancelled).
class ScriptedChooser final : public FileChooser {
public:
    // Stays set after an answer, so later picks return the same file until a test assigns another
    // one.
    std::optional<ChosenFile> next;
    // One entry for each pickFile() call, cancelled ones included; the other two pickers leave no
    // trace here.
    std::vector<std::vector<std::string>> asked;
    void pickFile(const std::vector<std::string>& extensions,
                  std::function<void(std::optional<ChosenFile>)> done) override {
        asked.push_back(extensions);
        // The answer comes before pickFile() returns, so no main loop turn is needed between a
        // button press and the page receiving the file.
        done(next);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
};

// Writes a 64 x 64 picture of one colour. The colour is read as red, green, blue, alpha from the
// highest byte down, so 0xff0000ff is opaque red. The folder of path must exist already.
void writeViewerPng(const fs::path& path, guint32 rgba) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 64, 64);
    gdk_pixbuf_fill(pixbuf, rgba);
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
}

// Members are destroyed in reverse order, so what the page's callbacks write to (changes, closes)
// and the hosts it was given are declared before page.
struct CoverScreen {
    explicit CoverScreen(std::optional<std::string> cover, bool withSearch = true, int width = 400,
                         const std::string& language = "en")
        : messages(language) {
        theme.apply({});
        // The process id keeps parallel test runs apart and the counter keeps screens within one
        // run apart, so two screens never share a cover folder.
        static int count = 0;
        folder = fs::temp_directory_path() / ("bramet_cover_page_" + std::to_string(::getpid()) + "_" +
                                              std::to_string(++count));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        // Makes pictures/ for the test's source files. covers/ is not created here, so a
        // successful save also shows that the page's side creates its target folder.
        fs::create_directories(folder / "pictures");
        CoverViewerInputs inputs;
        inputs.title = "Wonderwall";
        inputs.heroTag = "cover_art_v1";
        inputs.coverPath = cover;
        inputs.fileName = "v1.jpg";
        inputs.updatedAtMs = 1000;
        // Records the path and answers with a finished task, so the page never waits for its
        // caller. A nullopt entry stands for a removed cover, while an empty list means the caller
        // was not told anything.
        inputs.coverChanged = [this](std::optional<std::string> path) {
            changes.push_back(path);
            return readyTask();
        };
        if (withSearch) {
            // searchAnswer is read when the search runs, not here, so a test can set it after the
            // screen is built. Without this callback the page has no search button.
            inputs.searchOnline = [this]() { return readyTask(searchAnswer); };
        }
        // sheets and snackBars are the same hosts that are laid over the page below, which lets a
        // test press buttons in a sheet the page opened and read its messages.
        CoverViewerServices services{cache,  theme.themeData(), sheets, snackBars, timers, chooser,
                                     messages.current(), folder / "covers", {}, [] { return 5000; }};
        page = std::make_unique<CoverViewerPage>(inputs, services, [this] { ++closes; });
        // The page is the base child and the hosts are stacked on it in the order they are added,
        // so snack bars lie above sheets.
        root.add(*page);
        root.add_overlay(sheets);
        root.add_overlay(snackBars);
        // Requested before show_all(), so the first layout already uses the width under test.
        window.set_size_request(width, 640);
        window.add(root);
        window.show_all();
        waitForFileTest();
    }
    ~CoverScreen() {
        // Gtk::Bin has a remove() without arguments that hides Container::remove(Widget&), so the
        // cast is needed to name the child. The page leaves the overlay and is destroyed before
        // its folder is deleted.
        static_cast<Gtk::Container&>(root).remove(*page);
        page.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void waitForFileTest() {
        // The existence test and the decode run on workers.
        test::pumpMainContextUntil(
            nullptr,
            [&] {
                test::settle();
                // Without a cover the finished file test is enough. With one, the picture must
                // also have reached "cover", which happens after the decode.
                return page->fileTested() && (!page->showsCover() || page->picture().showing() == "cover");
            },
            5);
        test::settle();
    }
    template <typename Done>
    void waitFor(Done done) {
        // Waits for the given condition first and then for the file test, since a changed path
        // starts a new one. It does not report a condition that never came true, so tests check
        // the state again afterwards.
        test::pumpMainContextUntil(nullptr, done, 5);
        waitForFileTest();
    }
    // Looks inside the page alone; widgets of an open sheet or a snack bar are not found.
    bool has(const char* name) { return test::findByName(*page, name) != nullptr; }
    // Takes the widget to search in, so the same helper presses buttons of the page and of a
    // sheet. A failed ASSERT leaves just this function, and the calling test goes on.
    void press(Gtk::Widget& in, const char* name) {
        auto* button = dynamic_cast<Gtk::Button*>(test::findByName(in, name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
        test::settle();
    }

    AppMessages messages;
    fs::path folder;
    CoverCache cache;
    // Needs an open display, which is why the tests call BRAMET_REQUIRE_GTK() before they build a
    // screen.
    ThemeController theme{Gdk::Screen::get_default()};
    SheetHost sheets;
    SnackBarHost snackBars;
    test::FakeTimerSource timers;
    ScriptedChooser chooser;
    std::optional<std::string> searchAnswer;
    std::vector<std::optional<std::string>> changes;
    int closes = 0;
    // A window of the X server's, so that keys typed reach the page.
    Gtk::Window window;
    Gtk::Overlay root;
    std::unique_ptr<CoverViewerPage> page;
};

TEST(CoverViewerPageTest, PictureSideFollowsTheWindow) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        int width;
        double side;
    };
    // The side stops growing at 320: windows 500 and 1200 wide give the same picture. Each case
    // checks the computed side first and then that the laid out zoom area has that size.
    for (const Case& c : {Case{300, 250}, Case{400, 300}, Case{500, 320}, Case{1200, 320}}) {
        EXPECT_DOUBLE_EQ(CoverViewerPage::pictureSide(c.width), c.side) << c.width;
        CoverScreen screen(std::nullopt, true, c.width);
        // The action islands end 12 px from the right edge.
        auto* search = test::findByName(*screen.page, "cover_search");
        int sx = 0, sy = 0;
        // Turns the button's own origin into page coordinates, so sx plus its width is its right
        // edge: about 388 in a window 400 wide, with 6 px of tolerance.
        search->translate_coordinates(*screen.page, 0, 0, sx, sy);
        EXPECT_NEAR(sx + search->get_allocated_width(), c.width - 12, 6) << c.width;
        auto* area = test::findByName(*screen.page, "cover_zoom_area");
        EXPECT_EQ(area->get_allocated_width(), static_cast<int>(c.side)) << c.width;
        EXPECT_EQ(area->get_allocated_height(), static_cast<int>(c.side)) << c.width;
    }
}

// One screen goes through cancel, pick, zoom and remove in turn, and the later steps rely on the
// cover that the pick has saved.
TEST(CoverViewerPageTest, PickZoomAndRemove) {
    BRAMET_REQUIRE_GTK();
    CoverScreen screen(std::nullopt);
    EXPECT_FALSE(screen.page->showsCover());
    EXPECT_FALSE(screen.has("cover_remove"));
    EXPECT_TRUE(screen.has("cover_search"));

    // Cancelled: nothing happens.
    screen.press(*screen.page, "cover_gallery");
    EXPECT_TRUE(screen.changes.empty());
    // The chooser records the call even though it answers with nothing, so the offered extensions
    // can be read from the cancelled pick.
    ASSERT_EQ(screen.chooser.asked.size(), 1u);
    EXPECT_NE(std::find(screen.chooser.asked[0].begin(), screen.chooser.asked[0].end(), "png"),
              screen.chooser.asked[0].end());

    // A picture: written to covers/v1.jpg, told to the caller, shown.
    const fs::path picture = screen.folder / "pictures" / "red.png";
    writeViewerPng(picture, 0xff0000ff);
    screen.chooser.next = ChosenFile{"red.png", picture.string()};
    screen.press(*screen.page, "cover_gallery");
    screen.waitFor([&] { return !screen.changes.empty(); });
    // The name comes from inputs.fileName and not from the picked file, so red.png is stored as
    // v1.jpg.
    const std::string target = (screen.folder / "covers" / "v1.jpg").string();
    ASSERT_EQ(screen.changes, (std::vector<std::optional<std::string>>{target}));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(screen.page->currentPath(), target);
    EXPECT_EQ(screen.snackBars.currentText(), "Cover art updated successfully");
    // The caller being told does not yet mean that the new file is tested and decoded, so the
    // shown cover is awaited separately.
    screen.waitFor([&] { return screen.page->showsCover(); });
    EXPECT_TRUE(screen.has("cover_remove"));
    EXPECT_EQ(screen.page->picture().showing(), "cover");

    // Zoom: + and -, Ctrl+scroll, kept within 1..4.
    screen.page->grab_focus();
    // Key presses go through the X server to the focused window, so both the page and its window
    // need the focus before the first key.
    test::focusWindowOf(*screen.page);
    test::pressKey(GDK_KEY_plus);
    EXPECT_DOUBLE_EQ(screen.page->zoom(), 1.25);
    // Eleven presses in all. Adding 0.25 each time would end at 3.75; reaching 4 fits a factor of
    // 1.25, which passes it on the seventh press (4.77) and is held at the limit.
    for (int i = 0; i < 10; ++i) test::pressKey(GDK_KEY_plus);
    EXPECT_DOUBLE_EQ(screen.page->zoom(), 4);
    for (int i = 0; i < 10; ++i) test::pressKey(GDK_KEY_minus);
    EXPECT_DOUBLE_EQ(screen.page->zoom(), 1);
    screen.page->setZoom(2);
    // The side is 300 in a window 400 wide, so zoom 2 asks for 600. The 0 makes the check fail if
    // the picture has no width.
    EXPECT_EQ(screen.page->picture().get_width() > 0 ? screen.page->picture().inputs().size : 0, 600);

    // Remove: the confirmation first; Cancel keeps the cover.
    screen.timers.advance(std::chrono::milliseconds(4000));  // the first bar's 4 seconds
    test::settle();
    EXPECT_TRUE(screen.snackBars.currentText().empty());
    screen.page->setZoom(1);
    screen.press(*screen.page, "cover_remove");
    // Asserted because topSheet() is dereferenced next.
    ASSERT_TRUE(screen.sheets.hasOpenSheet());
    screen.press(*screen.sheets.topSheet(), "confirm_cancel");
    EXPECT_TRUE(fs::exists(target));
    screen.press(*screen.page, "cover_remove");
    screen.press(*screen.sheets.topSheet(), "confirm_ok");
    // The first entry is the picked cover; the second is the removal.
    screen.waitFor([&] { return screen.changes.size() == 2; });
    EXPECT_EQ(screen.changes.back(), std::nullopt);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(screen.snackBars.currentText(), "Cover art removed successfully");
    EXPECT_FALSE(screen.page->showsCover());
    EXPECT_FALSE(screen.has("cover_remove"));
}

TEST(CoverViewerPageTest, FailuresAndEdgeCases) {
    BRAMET_REQUIRE_GTK();
    {
        // A path whose file is missing: the placeholder and no remove button.
        CoverScreen screen(std::string("/nonexistent/bramet/cover.jpg"), false);
        EXPECT_FALSE(screen.page->showsCover());
        EXPECT_FALSE(screen.has("cover_remove"));
        EXPECT_FALSE(screen.has("cover_search")) << "no search action given";
        EXPECT_EQ(screen.page->picture().showing(), "placeholder");
        screen.page->setZoom(3);
        EXPECT_DOUBLE_EQ(screen.page->zoom(), 1) << "the placeholder does not zoom";
    }
    {
        CoverScreen screen(std::nullopt);
        // Not an image by its first bytes: refused, nothing copied or told.
        const fs::path text = screen.folder / "pictures" / "notes.png";
        // The temporary stream is closed at the end of this statement, so the words are on disk
        // before the page reads the file.
        std::ofstream(text) << "just some words";
        screen.chooser.next = ChosenFile{"notes.png", text.string()};
        screen.press(*screen.page, "cover_gallery");
        // Waits for the message, since a refused file leaves changes empty for good.
        screen.waitFor([&] { return !screen.snackBars.currentText().empty(); });
        EXPECT_EQ(screen.snackBars.currentText(), "Error picking image: notes.png is not an image");
        EXPECT_TRUE(screen.changes.empty());
        EXPECT_FALSE(fs::exists(screen.folder / "covers" / "v1.jpg"));
        // Closes the first message so that the text read next belongs to the camera.
        screen.snackBars.current()->close();
        test::settle();
        // The camera has no source on the desktop.
        screen.press(*screen.page, "cover_camera");
        // Tests the start of the text and leaves the reason after it open.
        EXPECT_EQ(screen.snackBars.currentText().rfind("Error picking image: ", 0), 0u);
    }
    {
        // The file is already gone: removing still clears the caller's path.
        const fs::path gone = fs::temp_directory_path() / ("bramet_gone_" + std::to_string(::getpid()) + ".png");
        writeViewerPng(gone, 0x00ff00ff);
        CoverScreen screen(gone.string());
        ASSERT_TRUE(screen.page->showsCover());
        // Deleted after the page has tested it, so the page still shows the cover and offers the
        // remove button.
        fs::remove(gone);
        screen.press(*screen.page, "cover_remove");
        screen.press(*screen.sheets.topSheet(), "confirm_ok");
        screen.waitFor([&] { return !screen.changes.empty(); });
        EXPECT_EQ(screen.changes, (std::vector<std::optional<std::string>>{std::nullopt}));
        EXPECT_EQ(screen.snackBars.currentText(), "Cover art removed successfully");
    }
    {
        // Search online: the page shows the saved path, then tells the caller.
        CoverScreen screen(std::nullopt);
        const fs::path found = screen.folder / "pictures" / "found.png";
        writeViewerPng(found, 0x0000ffff);
        screen.searchAnswer = found.string();
        screen.press(*screen.page, "cover_search");
        screen.waitFor([&] { return screen.page->showsCover(); });
        // The found path is reported as it is, not as a copy named covers/v1.jpg.
        EXPECT_EQ(screen.changes, (std::vector<std::optional<std::string>>{found.string()}));
        // Tapping outside the picture closes; on it, nothing.
        test::click(*screen.page, 200, 300);
        test::settle();
        EXPECT_EQ(screen.closes, 0);
        // The page is 400 wide and 640 tall: (200, 300) falls on the 300 px picture, (10, 620)
        // near the bottom left corner outside it.
        test::click(*screen.page, 10, 620, 1, 400);
        test::settle();
        EXPECT_EQ(screen.closes, 1);
    }
}

// Writes pictures to look at and compares nothing itself.
TEST(CoverViewerPageTest, Screenshots) {
    BRAMET_REQUIRE_GTK();
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    // Made once outside the screens, because each screen deletes its own folder when it goes.
    const fs::path picture = fs::temp_directory_path() / ("bramet_shot_" + std::to_string(::getpid()) + ".png");
    writeViewerPng(picture, 0xd08040ff);
    struct Shot {
        const char* name;
        int width;
        bool dark;
        bool cover;
        const char* language;
    };
    for (const Shot& s : {Shot{"narrow_light_generated", 360, false, false, "en"},
                          Shot{"narrow_dark_cover", 360, true, true, "es"},
                          Shot{"wide_light_cover", 1000, false, true, "it"},
                          Shot{"wide_dark_generated", 1000, true, false, "en"}}) {
        CoverScreen screen(s.cover ? std::optional<std::string>(picture.string()) : std::nullopt, true, s.width,
                           s.language);
        AppearanceInputs appearance;
        appearance.mode = s.dark ? AppThemeMode::dark : AppThemeMode::light;
        screen.theme.apply(appearance);
        // The theme changes on a page that is already shown, so it is given time to settle before
        // it is drawn.
        screen.waitForFileTest();
        test::writeWindowPng(screen.window, "cover_viewer", s.name);
    }
    fs::remove(picture);
}

}  // namespace
}  // namespace bramet
