#include "app_library.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>

using namespace bramet::runner;

namespace {

TEST(AppLibrary, LiesInLibBesideTheProgramUnlessTheVariableNamesAnother) {
    struct Case {
        const char* what;
        const char* overridePath;
        std::filesystem::path expected;
    };
    // The default path is built from the program's folder, so /opt/bramet/bramet leads to
    // /opt/bramet/lib. The path is only compared, so nothing has to exist there.
    const Case cases[] = {
        {"no variable", nullptr, "/opt/bramet/lib/libbramet_app.so"},
        {"an empty variable counts as none", "", "/opt/bramet/lib/libbramet_app.so"},
        {"the variable wins", "/tmp/fake.so", "/tmp/fake.so"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appLibraryPath("/opt/bramet/bramet", c.overridePath), c.expected) << c.what;
    }
    ASSERT_TRUE(runningProgram().has_value());
    EXPECT_TRUE(std::filesystem::exists(*runningProgram()));
}

// The load on a thread of its own answers as the load on the caller's thread
// does, every time it is asked, and a library that loads stays in the
// process, so the engine's own open finds it in place.
TEST(AppLibrary, ProblemsAreNamedAndAWorkingLibraryHasNoneWhicheverThreadLoadsIt) {
    const char* fakeApp = std::getenv("BRAMET_FAKE_APP");
    ASSERT_TRUE(fakeApp && *fakeApp) << "BRAMET_FAKE_APP is set by ctest";
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is already in the process.
    // Were it there already, the later check that it stays would prove nothing.
    ASSERT_EQ(dlopen(fakeApp, RTLD_NOW | RTLD_NOLOAD), nullptr) << "nothing in this test program loads it before";

    bramet::test::TempDir dir;
    const auto text = dir.path() / "text.so";
    std::ofstream(text) << "not a library";
    struct Case {
        const char* what;
        std::filesystem::path library;
        bool works;
    };
    const Case cases[] = {
        {"the stand-in app", fakeApp, true},
        {"a missing file", dir.path() / "missing.so", false},
        {"a text file", text, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppLibraryPreload preload(c.library);
        // The answer is kept for comparison: asking the same preload again, and loading on the
        // caller's thread, must both give the same text or both give none.
        const std::optional<std::string> first = preload.problem();
        EXPECT_EQ(first.has_value(), !c.works) << first.value_or("");
        EXPECT_EQ(preload.problem(), first);
        EXPECT_EQ(appLibraryProblem(c.library), first);
        if (c.works) {
            void* handle = dlopen(fakeApp, RTLD_NOW | RTLD_NOLOAD);
            EXPECT_NE(handle, nullptr) << "the loaded library stays";
            // A successful lookup adds a reference, which is given back here; the one held by the
            // preload is not touched.
            if (handle) dlclose(handle);
        }
    }
    // Dropped without being asked: it still finishes before it goes.
    { AppLibraryPreload unasked(dir.path() / "missing.so"); }
}

TEST(AppLibrary, TheStartFailureSpeaksTheFirstKnownLanguage) {
    struct Case {
        std::vector<const char*> languages;
        const char* expected;
    };
    // Languages are tried in order and unknown ones are passed over: with "fr" and then "es" the
    // message is Spanish. A list with no entries falls back to English. Each list ends with a null
    // pointer, as the function is given no length.
    const Case cases[] = {
        {{"C", nullptr}, "Bramet cannot start: the app library /x/lib.so could not be loaded (gone)."},
        {{"it_IT.UTF-8", "it", "C", nullptr},
         "Bramet non può avviarsi: impossibile caricare la libreria dell'app /x/lib.so (gone)."},
        {{"fr", "es", nullptr},
         "Bramet no puede iniciarse: no se pudo cargar la biblioteca de la aplicación /x/lib.so (gone)."},
        {{nullptr}, "Bramet cannot start: the app library /x/lib.so could not be loaded (gone)."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startFailureMessage("/x/lib.so", "gone", c.languages.data()), c.expected);
    }
}

}  // namespace
