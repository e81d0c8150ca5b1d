#include "app_library.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace bramet::runner;

namespace {

TEST(AppLibrary, LiesInLibBesideTheProgramUnlessTheVariableNamesAnother) {
    struct Case {
        const char* what;
        const char* overridePath;
        std::filesystem::path expected;
    };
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

TEST(AppLibrary, ProblemsAreNamedAndAWorkingLibraryHasNone) {
    const char* fakeApp = std::getenv("BRAMET_FAKE_APP");
    ASSERT_TRUE(fakeApp && *fakeApp) << "BRAMET_FAKE_APP is set by ctest";
    EXPECT_EQ(appLibraryProblem(fakeApp), std::nullopt);

    bramet::test::TempDir dir;
    EXPECT_TRUE(appLibraryProblem(dir.path() / "missing.so").has_value());
    const auto text = dir.path() / "text.so";
    std::ofstream(text) << "not a library";
    EXPECT_TRUE(appLibraryProblem(text).has_value());
}

TEST(AppLibrary, TheStartFailureSpeaksTheFirstKnownLanguage) {
    struct Case {
        std::vector<const char*> languages;
        const char* expected;
    };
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
