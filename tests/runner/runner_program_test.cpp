// The bramet program as a user starts it, on the test's X display.

#include "bramet_process.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <fstream>

#include <poll.h>
#include <memory>
#include <sstream>

using bramet::test::BrametProcess;
using bramet::test::TempDir;

namespace {

constexpr int kStartLimitMs = 20000;

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

class RunnerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) GTEST_SKIP() << "needs an X display (make test runs under Xvfb)";
        // An X server resets when its last client leaves, and refuses
        // connections meanwhile: one connection stays open for the whole
        // binary, so a test's program never meets a server in its reset.
        static Display* const keptOpen = XOpenDisplay(name);
        if (!keptOpen) GTEST_SKIP() << "cannot open the X display";
        _display.reset(XOpenDisplay(name));
        if (!_display) GTEST_SKIP() << "cannot open the X display";
    }

    // A private home for each program started, so nothing touches the user's.
    std::map<std::string, std::string> environment(const std::filesystem::path& home) {
        return {
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_CACHE_HOME", (home / "cache").string()},
            {"BRAMET_DATA_DIR", (home / "bramet").string()},
            {"BRAMET_SECRET_STORE", "file"},
            {"BRAMET_AUDIO_SINK", "fakesink"},
            {"GDK_BACKEND", "x11"},
            {"GDK_SCALE", "1"},
            {"NO_AT_BRIDGE", "1"},
        };
    }

    // Top-level windows of the process on the screen, by the _NET_WM_PID that
    // GDK sets. GDK's client leader (never mapped) carries the application's
    // name too: only windows a person can see count.
    std::vector<Window> windowsOf(pid_t pid, const std::string& title) {
        Display* d = _display.get();
        XSync(d, False);
        Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
        std::vector<Window> found;
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (pidAtom == None || !XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return found;
        for (unsigned int i = 0; i < count; ++i) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) != Success) {
                continue;
            }
            bool ours = data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data) XFree(data);
            if (!ours) continue;
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable) continue;
            char* name = nullptr;
            if (XFetchName(d, children[i], &name) && name) {
                if (title == name) found.push_back(children[i]);
                XFree(name);
            }
        }
        if (children) XFree(children);
        return found;
    }

    // Position of a top-level window in the stacking order (higher is on top); -1 when not found.
    int stackingIndex(Window window) {
        Display* d = _display.get();
        XSync(d, False);
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        int index = -1;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return -1;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == window) index = static_cast<int>(i);
        }
        if (children) XFree(children);
        return index;
    }

    // Share of the window's pixels that are not black.
    double nonBlackShare(Window window) {
        Display* d = _display.get();
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return 0;
        XImage* image =
            XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image) return 0;
        long nonBlack = 0, total = 0;
        for (int y = 0; y < attributes.height; y += 4) {
            for (int x = 0; x < attributes.width; x += 4) {
                ++total;
                if ((XGetPixel(image, x, y) & 0xffffff) != 0) ++nonBlack;
            }
        }
        XDestroyImage(image);
        return total ? static_cast<double>(nonBlack) / total : 0;
    }

    DisplayPtr _display;
};

TEST_F(RunnerProgram, ShowsTheAppsPageInAWindowNoSmallerThan360By560) {
    TempDir home;
    BrametProcess bramet({}, environment(home.path()));
    ASSERT_TRUE(bramet.waitForFirstFrame(kStartLimitMs))
        << "no first frame; exit status " << bramet.waitForExit(0).value_or(-1);

    std::vector<Window> windows = windowsOf(bramet.pid(), "Bramet");
    ASSERT_EQ(windows.size(), 1u) << "one window titled Bramet";
    Window window = windows.front();

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(_display.get(), window, &attributes));
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 720);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(_display.get(), window, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize) << "the minimum size is given to the window manager";
    EXPECT_EQ(hints.min_width, 360);
    EXPECT_EQ(hints.min_height, 560);
    EXPECT_FALSE(hints.flags & PMaxSize);

    // The view is black until the app draws: a page that is mostly not black
    // is the app's. (Another test's window could lie over ours on a shared
    // display for a moment; the page is checked over a few frames.)
    double share = 0;
    for (int attempt = 0; attempt < 5 && share < 0.9; ++attempt) share = nonBlackShare(window);
    EXPECT_GT(share, 0.9) << "the window shows the black view, not the app's page";
}

// Two apps on one library lose data: a second start on the same folder hands
// over to the running one, which comes forward, and ends with success. A
// start on another folder is an app of its own.
TEST_F(RunnerProgram, ASecondStartOnTheSameLibraryRaisesTheFirstAndExitsWithZero) {
    TempDir home;
    TempDir otherHome;
    BrametProcess first({}, environment(home.path()));
    ASSERT_TRUE(first.waitForFirstFrame(kStartLimitMs));
    BrametProcess other({}, environment(otherHome.path()));
    ASSERT_TRUE(other.waitForFirstFrame(kStartLimitMs)) << "another library gets its own app";
    ASSERT_EQ(windowsOf(first.pid(), "Bramet").size(), 1u);
    ASSERT_EQ(windowsOf(other.pid(), "Bramet").size(), 1u);
    const Window firstWindow = windowsOf(first.pid(), "Bramet").front();
    const Window otherWindow = windowsOf(other.pid(), "Bramet").front();
    ASSERT_LT(stackingIndex(firstWindow), stackingIndex(otherWindow)) << "the later window starts on top";

    // Restacking is announced to the root's substructure listeners.
    XSelectInput(_display.get(), DefaultRootWindow(_display.get()), SubstructureNotifyMask);
    BrametProcess second({"from-second"}, environment(home.path()));
    std::optional<int> status = second.waitForExit(kStartLimitMs);
    ASSERT_TRUE(status.has_value()) << "the second start ends on its own";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(first.running());
    EXPECT_EQ(windowsOf(first.pid(), "Bramet").size(), 1u) << "no second window on the library";
    // The raise may reach the X server after the second start ended: wait
    // for the server's restacking events, not for a time.
    bool raised = stackingIndex(firstWindow) > stackingIndex(otherWindow);
    while (!raised) {
        pollfd p{ConnectionNumber(_display.get()), POLLIN, 0};
        if (XPending(_display.get()) == 0 && poll(&p, 1, kStartLimitMs) <= 0) break;
        while (XPending(_display.get()) > 0) {
            XEvent event;
            XNextEvent(_display.get(), &event);
        }
        raised = stackingIndex(firstWindow) > stackingIndex(otherWindow);
    }
    EXPECT_TRUE(raised) << "the first window comes forward";
}

TEST_F(RunnerProgram, ArgumentsReachTheAppWithoutTheProgramName) {
    const char* fakeApp = std::getenv("BRAMET_FAKE_APP");
    ASSERT_TRUE(fakeApp && *fakeApp) << "BRAMET_FAKE_APP is set by ctest";
    TempDir home;
    auto env = environment(home.path());
    std::filesystem::path out = home.path() / "arguments.txt";
    env["BRAMET_APP_LIBRARY"] = fakeApp;
    env["BRAMET_FAKE_APP_OUTPUT"] = out.string();
    env["BRAMET_FAKE_APP_QUIT"] = "1";
    // After "--" an option is the app's to read.
    BrametProcess bramet({"alpha", "--", "--beta", "two words", ""}, env);
    std::optional<int> status = bramet.waitForExit(kStartLimitMs);
    ASSERT_TRUE(status.has_value()) << "the stand-in app quits the program";
    EXPECT_EQ(*status, 0);
    const std::string text = bramet::test::readFile(out).value_or("");
    EXPECT_EQ(text, "alpha\n--\n--beta\ntwo words\n\n");
}

// The program copied where no app library lies beside it, and one pointed at
// a file that is no library: each says why on its standard error and ends
// with status 1 before any window opens.
TEST_F(RunnerProgram, WithoutItsAppLibraryTheProgramSaysWhyAndExitsWithOne) {
    TempDir home;
    const std::filesystem::path moved = home.path() / "elsewhere" / "bramet";
    std::filesystem::create_directories(moved.parent_path());
    std::filesystem::copy_file(BrametProcess::programPath(), moved);
    const std::filesystem::path notALibrary = home.path() / "not-a-library.so";
    std::ofstream(notALibrary) << "text";

    struct Case {
        const char* what;
        std::string program;
        std::optional<std::string> library;
        std::string expectedPath;
    };
    const Case cases[] = {
        {"moved away from its lib folder", moved.string(), std::nullopt,
         (moved.parent_path() / "lib" / "libbramet_app.so").string()},
        {"pointed at a file that is no library", BrametProcess::programPath(), notALibrary.string(),
         notALibrary.string()},
    };
    for (const auto& c : cases) {
        auto env = environment(home.path());
        env["LANGUAGE"] = "en";
        if (c.library) env["BRAMET_APP_LIBRARY"] = *c.library;
        const std::filesystem::path errors = home.path() / "errors.txt";
        BrametProcess bramet({}, env, c.program, errors.string());
        std::optional<int> status = bramet.waitForExit(kStartLimitMs);
        ASSERT_TRUE(status.has_value()) << c.what;
        EXPECT_EQ(*status, 1) << c.what;
        EXPECT_TRUE(windowsOf(bramet.pid(), "Bramet").empty()) << c.what;
        const std::string text = bramet::test::readFile(errors).value_or("");
        EXPECT_NE(text.find("Bramet cannot start: the app library " + c.expectedPath + " could not be loaded"),
                  std::string::npos)
            << c.what << ": " << text;
    }
}

// The web view's engine, the PDF reader, sound, the keyring and the HTML
// reader of web imports load when a page first needs them: the library page,
// drawn with its content, maps none of them.
TEST_F(RunnerProgram, TheFirstPageLoadsNoneOfTheLibrariesOnlyLaterPagesNeed) {
#ifndef BRAMET_LAZY_STUBS
    GTEST_SKIP() << "this build links them (BRAMET_LAZY_LIBRARIES off, or no stubs for this processor)";
#endif
    TempDir home;
    BrametProcess bramet({}, environment(home.path()));
    ASSERT_TRUE(bramet.waitForFirstFrame(kStartLimitMs));
    ASSERT_TRUE(bramet.waitForFirstRows(kStartLimitMs)) << "the library's content follows the first frame";

    std::ifstream maps("/proc/" + std::to_string(bramet.pid()) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    const std::string mapped = text.str();
    ASSERT_NE(mapped.find("libbramet_app.so"), std::string::npos) << "the app is running";
    for (const char* library : {"libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so", "libpoppler-glib.so",
                                "libpoppler.so", "libgstreamer-1.0.so", "libgstbase-1.0.so", "libsecret-1.so",
                                "libmodest.so"}) {
        EXPECT_EQ(mapped.find(library), std::string::npos) << library << " is loaded at start";
    }
}

std::string mappedFilesOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

bool mapsGlDriver(const std::string& mapped) {
    for (const char* library : {"libGLX_mesa.so", "libGL.so", "swrast_dri.so", "libLLVM"}) {
        if (mapped.find(library) != std::string::npos) return true;
    }
    return false;
}

// GTK would open the GL driver (and Mesa's LLVM) with its display only to
// pick visuals; the app draws nothing with GL. It stays on when the user
// set GTK's own switch or chose the GPU for the web view. GTK keeps the
// visuals it picked on the root window (GDK_VISUALS) and later GTK programs
// on that server take them from there without GL, so each case starts on a
// server without them.
TEST_F(RunnerProgram, TheStartOpensNoGlDriverUnlessTheUserAskedForGl) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> extra;
        bool glExpected;
    };
    const Case cases[] = {
        {"a plain start", {}, false},
        {"the web view on the GPU", {{"BRAMET_WEBVIEW_GPU", "1"}}, true},
        {"GTK's switch set by the user", {{"GDK_GL", "always"}}, true},
    };
    for (const Case& c : cases) {
        TempDir home;
        auto env = environment(home.path());
        env.erase("GDK_GL");
        for (const auto& [name, value] : c.extra) env[name] = value;
        Display* d = _display.get();
        XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "GDK_VISUALS", False));
        XSync(d, False);
        BrametProcess bramet({}, env);
        ASSERT_TRUE(bramet.waitForFirstFrame(kStartLimitMs)) << c.what;
        const std::string mapped = mappedFilesOf(bramet.pid());
        ASSERT_NE(mapped.find("libgtk-3.so"), std::string::npos) << c.what;
        EXPECT_EQ(mapsGlDriver(mapped), c.glExpected) << c.what;
    }
}

}  // namespace
