// Search results opened by the pointer, as a person opens them: a click
// through the X server on a song row, a setlist and an artist opens it, in
// the narrow and the wide window.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/presentation/widgets/virtual_list.hpp"
#include "search_root_fixture.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using ShownSearchRoot = BasicSearchOnRoot<Gtk::Window>;

// A point down the middle of the list that lies on a song row.
std::optional<double> songRowY(VirtualList& list) {
    // Probes every 4 pixels from the top and passes over row 0. The 20 added moves the point in
    // from the row's upper edge: if row 1 began at 57, the probe at 60 would hit it and 80 be
    // returned.
    for (int y = 0; y < list.get_allocated_height(); y += 4) {
        auto row = list.rowAtView(list.get_allocated_width() / 2.0, y);
        if (row && *row >= 1) return y + 20;
    }
    return std::nullopt;
}

TEST(SearchClickRootTest, AClickOnASongASetlistOrAnArtistOpensIt) {
    if (!initGtkForTest()) GTEST_SKIP() << "no display";
    const struct {
        const char* form;
        int width, height;
        const char* songPrefix;
        const char* setlistPrefix;
    } forms[] = {
        {"narrow", 480, 860, "/score/", "/setlists/"},
        {"wide", 1280, 800, "/wide/library/score/", "/wide/setlists/"},
    };
    // Each form gets its own app and seeded library, and the same three searches run in it one
    // after another.
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        ShownSearchRoot app(form.width, form.height);
        app.show();
        seedLibrary(app);
        // Starts from "/" each time, so a search does not depend on where the last click led.
        // ASSERT leaves only this lambda, which is why each call is followed by a
        // HasFatalFailure() check.
        auto search = [&](const std::string& query, const std::string& wanted) {
            app.router().go("/");
            ASSERT_TRUE(app.pump([&] { return app.find("nav_search") && app.find("nav_search")->get_mapped(); }));
            ASSERT_TRUE(clickAt(*app.find("nav_search")));
            ASSERT_TRUE(app.pump([&] { return app.router().location() == "/search"; }));
            ASSERT_TRUE(app.showing("empty"));
            app.type(query);
            // Kept in a variable so that the picture is written before the check, and a failed
            // search still leaves one to look at.
            const bool shown = app.showing("results");
            writeWindowPng(app.window, "search", std::string("click_results_") + form.form + "_" + query);
            ASSERT_TRUE(shown);
            // The click needs a place on screen, so the wanted result must be mapped and not
            // merely built.
            ASSERT_TRUE(app.pump([&] {
                auto* result = app.find(wanted);
                return result && result->get_mapped();
            }));
        };

        search("harbour", "search_song_list");
        if (HasFatalFailure()) return;
        auto* list = app.find<VirtualList>("search_song_list");
        ASSERT_NE(list, nullptr);
        const auto y = songRowY(*list);
        ASSERT_TRUE(y);
        ASSERT_TRUE(clickAt(*list, list->get_allocated_width() / 2.0, *y));
        // rfind with position 0 tests for a prefix: any path beginning with "/score/" passes in
        // the narrow form, whatever id follows.
        EXPECT_TRUE(app.pump([&] { return app.router().location().rfind(form.songPrefix, 0) == 0; }))
            << "a click on a song row: " << app.router().location();

        search("harbour", "search_setlist_0");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(clickAt(*app.find("search_setlist_0")));
        EXPECT_TRUE(app.pump([&] { return app.router().location().rfind(form.setlistPrefix, 0) == 0; }))
            << "a click on a setlist: " << app.router().location();

        search("north", "search_artist_0");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(clickAt(*app.find("search_artist_0")));
        // The artist page has the same path in both forms, so the whole location is compared.
        EXPECT_TRUE(app.pump([&] { return app.router().location() == "/artist"; }))
            << "a click on an artist: " << app.router().location();
    }
}

}  // namespace
}  // namespace bramet::test
