/*
 * Drives EngineView through a running GTK main loop: a test builds a project, creates a view for
 * it, puts the view in a window, shows it and pumps events until the first frame is reported. The
 * project's path decides the case, which is a loadable fake app, a library that does not exist or
 * one without the entry routine. A failed start is expected to leave its text in startError()
 * while the first frame still arrives, so the tests wait for that frame before they read the
 * outcome. The last test uses the failed start as a way to get an empty view for its own buttons.
 */
#include "engine/engine_view.hpp"

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"
#include "support/x_input.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>

#include <cairo.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using bramet::engine::EngineProject;
using bramet::engine::EngineView;

namespace {

class EngineViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // gtk_init_check reports a missing display by returning false, where gtk_init would end
        // the process; skipping in SetUp also keeps the test body from running.
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // No Gtk::Main object is made here, so gtkmm's type wrappers must be registered by hand
        // before C widgets can come back as C++ ones, as get_child() needs.
        Gtk::Main::init_gtkmm_internals();
    }

    // Runs the main loop until the view's first frame, or gives up after the limit.
    static bool runUntilFirstFrame(EngineView& view) {
        return bramet::test::pumpMainContextUntil(nullptr, [&] { return view.firstFrameShown(); }, 10);
    }

    // The colour the view draws at its centre.
    static uint32_t centrePixel(EngineView& view) {
        int w = view.get_allocated_width(), h = view.get_allocated_height();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(GTK_WIDGET(view.gobj()), cr);
        cairo_destroy(cr);
        // Cairo requires a flush before the pixels are read straight from memory.
        cairo_surface_flush(surface);
        // The stride counts bytes and may include padding, so the row is found on the byte pointer
        // and only then cast to 32-bit pixels. A view 80 high is read at row 40.
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                                 cairo_image_surface_get_stride(surface) * (h / 2));
        // The top byte of an RGB24 pixel is undefined, so it is masked off. The pixel must be
        // copied out before the surface that owns the memory is destroyed.
        uint32_t pixel = row[w / 2] & 0xffffff;
        cairo_surface_destroy(surface);
        return pixel;
    }
};

TEST_F(EngineViewTest, StartsTheAppWithItsArgumentsAndTellsItsFirstFrame) {
    const char* fakeApp = std::getenv("BRAMET_FAKE_APP");
    ASSERT_TRUE(fakeApp && *fakeApp);
    bramet::test::TempDir dir;
    std::filesystem::path out = dir.path() / "args.txt";
    // Must be set before show_all(), because the app starts when the view is realized.
    setenv("BRAMET_FAKE_APP_OUTPUT", out.c_str(), 1);

    auto project = std::make_shared<EngineProject>(fakeApp);
    project->setEntrypointArguments({"one", "two three"});
    Gtk::OffscreenWindow window;
    window.set_default_size(200, 100);
    EngineView* view = EngineView::create(project);
    int frames = 0;
    // Connected before the window is shown, so the first emission cannot be missed.
    view->signalFirstFrame().connect([&] { ++frames; });
    window.add(*view);
    EXPECT_FALSE(view->appStarted()) << "the app starts when the view is realized";
    window.show_all();

    ASSERT_TRUE(runUntilFirstFrame(*view));
    unsetenv("BRAMET_FAKE_APP_OUTPUT");
    EXPECT_TRUE(view->appStarted());
    EXPECT_FALSE(view->startError().has_value());
    auto* label = dynamic_cast<Gtk::Label*>(view->get_child());
    ASSERT_NE(label, nullptr) << "the app put its page in the view";
    EXPECT_EQ(label->get_text(), "fake app");

    const std::string text = bramet::test::readFile(out).value_or("");
    // One argument per line: "two three" stays a single argument and is not split at its space.
    EXPECT_EQ(text, "one\ntwo three\n");

    // More frames do not repeat the signal.
    view->queue_draw();
    // queue_draw() only schedules the drawing. This loop dispatches what is pending without
    // blocking and ends when nothing is left, so a repeated signal would have been counted by
    // then.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(frames, 1);
}

TEST_F(EngineViewTest, AMissingAppLibraryLeavesTheBackgroundAndStillShowsAFrame) {
    auto project = std::make_shared<EngineProject>("/nonexistent/libno_app.so");
    Gtk::OffscreenWindow window;
    window.set_default_size(120, 80);
    EngineView* view = EngineView::create(project);
    view->setBackgroundColor(Gdk::RGBA("#102030"));
    window.add(*view);
    window.show_all();
    ASSERT_TRUE(runUntilFirstFrame(*view)) << "the window must still be shown";
    ASSERT_TRUE(view->startError().has_value());
    EXPECT_NE(view->startError()->find("cannot load the app library"), std::string::npos);
    EXPECT_EQ(view->get_child(), nullptr);
    // With no child to cover it, the centre shows the background: #102030 is 0x10, 0x20 and 0x30
    // from the high byte down.
    EXPECT_EQ(centrePixel(*view), 0x102030u);
}

TEST_F(EngineViewTest, ALibraryWithoutTheEntryRoutineIsRefused) {
    // libc has no entry routine of ours.
    auto project = std::make_shared<EngineProject>("libc.so.6");
    Gtk::OffscreenWindow window;
    EngineView* view = EngineView::create(project);
    window.add(*view);
    window.show_all();
    ASSERT_TRUE(runUntilFirstFrame(*view));
    ASSERT_TRUE(view->startError().has_value());
    // This library can be loaded, so the start fails one step later than with a missing file, and
    // the text must tell the two cases apart.
    EXPECT_NE(view->startError()->find("no entry routine"), std::string::npos);
}


// The view starts with the focus (so the window's keys reach the app), yet
// Tab must walk the app's own controls, in order and round again, not stop
// at the view: a focusable container never hands the focus to its children.
TEST_F(EngineViewTest, TabWalksTheAppsControlsAndWrapsRound) {
    // The app never loads, so the view has no child and the test can set its own content.
    auto project = std::make_shared<EngineProject>("/nonexistent/libno_app.so");
    Gtk::Window window;
    window.set_default_size(200, 200);
    EngineView* view = EngineView::create(project);
    window.add(*view);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    std::vector<Gtk::Button*> buttons;
    for (const char* name : {"first", "second", "third"}) {
        buttons.push_back(Gtk::make_managed<Gtk::Button>(name));
        // focused() compares widget names, and a widget without a name of its own would report its
        // class name.
        buttons.back()->set_name(name);
        box->pack_start(*buttons.back());
    }
    view->setContent(*box);
    window.show_all();
    ASSERT_TRUE(runUntilFirstFrame(*view));
    // Keys typed on the window, as a person types them.
    bramet::test::focusWindowOf(window);
    view->grab_focus();
    ASSERT_TRUE(view->has_focus());

    const auto focused = [&] {
        Gtk::Widget* w = window.get_focus();
        return w ? std::string(w->get_name()) : std::string("nothing");
    };
    std::vector<std::string> forward;
    // Four presses over three buttons: the first enters the content from the view, the fourth
    // shows the wrap from "third" to "first". Shift+Tab then starts from "first" and must go back
    // to "third".
    for (int i = 0; i < 4; ++i) {
        bramet::test::pressKey(GDK_KEY_Tab);
        forward.push_back(focused());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"first", "second", "third", "first"}));
    bramet::test::pressKey(GDK_KEY_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(focused(), "third") << "Shift+Tab walks back round";
}

}  // namespace
