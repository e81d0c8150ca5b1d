// The program asked for its usage or version, or given an option it does not
// know: it answers on its standard streams and ends, opening no library.

#include "bramet_process.hpp"
#include "core/utils/app_version.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

using bramet::test::BrametProcess;
using bramet::test::TempDir;

namespace {

// One start of the program and how it must end. Text given for a stream is looked for anywhere in
// it, so a fragment such as "--share TEXT" is enough.
struct CommandLineCase {
    std::vector<std::string> arguments;
    int status;
    // Expected in the standard output, or in the standard error; empty
    // expects the stream empty.
    std::string output;
    std::string errors;
};

TEST(RunnerCommandLine, HelpVersionAndMistakesEndTheProgramWithoutOpeningTheLibrary) {
    // With a version text of 1.2 and a build number of 34 this is "Bramet 1.2 (build 34)" and a
    // line break.
    const std::string version =
        "Bramet " + std::string(bramet::appVersionText()) + " (build " + std::string(bramet::appBuildNumber()) + ")\n";
    // Answers go to standard output with status 0, mistakes to standard error with status 2. The
    // order of arguments matters too: "--help" still counts after a file name, but an unknown
    // option before it wins.
    const CommandLineCase cases[] = {
        {{"--help"}, 0, "Usage: bramet [OPTION...]", ""},
        {{"-h"}, 0, "--share TEXT", ""},
        {{"song.cho", "--help"}, 0, "--version", ""},
        {{"--version"}, 0, version, ""},
        {{"--bogus"}, 2, "", "bramet: unknown option '--bogus'\nTry 'bramet --help' for the options.\n"},
        {{"-x", "--help"}, 2, "", "unknown option '-x'"},
        {{"--share"}, 2, "", "option '--share' needs a text after it"},
    };
    for (const auto& c : cases) {
        const std::string what = ::testing::PrintToString(c.arguments);
        // A new home for each case, so that neither the texts nor a library folder of an earlier
        // case can be taken for this one's. BRAMET_DATA_DIR below points at the folder whose
        // absence is checked at the end.
        TempDir home;
        const std::filesystem::path output = home.path() / "output.txt";
        const std::filesystem::path errors = home.path() / "errors.txt";
        BrametProcess bramet(c.arguments,
                             {{"XDG_DATA_HOME", (home.path() / "data").string()},
                              {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                              {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                              {"BRAMET_DATA_DIR", (home.path() / "bramet").string()},
                              {"BRAMET_SECRET_STORE", "file"},
                              {"GDK_BACKEND", "x11"},
                              {"NO_AT_BRIDGE", "1"}},
                             std::nullopt, errors.string(), output.string());
        // The files are read only after the program has ended, when everything it wrote is in
        // them.
        const std::optional<int> status = bramet.waitForExit(10000);
        // A case that hangs ends the whole test here, as the status could not be read below; the
        // program is then stopped by the destructor of `bramet`.
        ASSERT_TRUE(status.has_value()) << what << ": the program kept running";
        EXPECT_EQ(*status, c.status) << what;
        const std::string out = bramet::test::readFile(output).value_or("");
        const std::string err = bramet::test::readFile(errors).value_or("");
        // Empty needs its own check: find("") succeeds at position 0 of any text and would prove
        // nothing.
        if (c.output.empty()) {
            EXPECT_EQ(out, "") << what;
        } else {
            EXPECT_NE(out.find(c.output), std::string::npos) << what << ": " << out;
        }
        // For help and version even a stray warning from a library fails the case, since nothing
        // at all may reach standard error.
        if (c.errors.empty()) {
            EXPECT_EQ(err, "") << what;
        } else {
            EXPECT_NE(err.find(c.errors), std::string::npos) << what << ": " << err;
        }
        EXPECT_FALSE(std::filesystem::exists(home.path() / "bramet")) << what << ": a library folder was made";
    }
}

}  // namespace
