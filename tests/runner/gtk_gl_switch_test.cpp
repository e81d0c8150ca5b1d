/*
 * Checks when GTK is to start without GL, and that the variable carrying that choice is gone from
 * the environment again once it has been used. The decision is tested on a map in place of the
 * environment, while setting and removing the variable act on the environment of the test process
 * itself.
 */
#include "gtk_gl_switch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace bramet::runner;

namespace {

EnvironmentRead from(const std::map<std::string, std::string>& variables) {
    // The map is captured by copy, so the reader outlives the caller's map. A missing name gives
    // none but a name set to "" gives an empty string: GDK_GL="" counts as the user's choice, an
    // absent GDK_GL does not.
    return [variables](const std::string& name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace

TEST(GtkGlSwitch, GlGoesOffUnlessTheUserChoseIt) {
    struct Case {
        std::map<std::string, std::string> variables;
        bool off;
    };
    const Case cases[] = {
        {{}, true},
        {{{"BRAMET_WEBVIEW_GPU", "1"}}, false},
        {{{"BRAMET_WEBVIEW_GPU", "0"}}, true},
        {{{"BRAMET_WEBVIEW_GPU", "yes"}}, true},
        {{{"GDK_GL", "always"}}, false},
        {{{"GDK_GL", ""}}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.variables) shown += name + "=" + value + " ";
        EXPECT_EQ(startsGtkWithoutGl(from(c.variables)), c.off) << shown;
    }
}

// Programs the app starts later (a browser, a file's own app) must not
// inherit the switch; a switch the user set stays theirs.
TEST(GtkGlSwitch, TheSwitchLeavesTheEnvironmentOnceGtkHasReadIt) {
    // Either variable inherited from the shell could count as the user's choice, and then no
    // switch would be set for the assertions below to find.
    unsetenv("BRAMET_WEBVIEW_GPU");
    unsetenv(kGdkGlVariable);
    startGtkWithoutGl();
    ASSERT_NE(std::getenv(kGdkGlVariable), nullptr);
    EXPECT_STREQ(std::getenv(kGdkGlVariable), kGdkGlOff);
    forgetGtkGlSwitch();
    EXPECT_EQ(std::getenv(kGdkGlVariable), nullptr);

    // Second round in the same process: having set and removed a switch of its own before must not
    // make forgetGtkGlSwitch remove this value.
    setenv(kGdkGlVariable, "always", 1);
    startGtkWithoutGl();
    forgetGtkGlSwitch();
    EXPECT_STREQ(std::getenv(kGdkGlVariable), "always");
    unsetenv(kGdkGlVariable);
}
