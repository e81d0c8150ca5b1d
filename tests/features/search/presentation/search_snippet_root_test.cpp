// The line a search result quotes from a song, on the real root: the query
// is typed through the X server, and the quoted line reads as the song's
// sheet reads, markup tags of other tools taken out and character
// references turned into their characters, the query marked in it.
// Pictures go to <build>/screenshots/search/snippet_*.png.

#include <gtest/gtest.h>

#include <string>

#include "core/presentation/widgets/virtual_list.hpp"
#include "search_root_fixture.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using ShownSearchRoot = BasicSearchOnRoot<Gtk::Window>;

TEST(SearchSnippetRootTest, TheQuotedLineReadsAsTheSheetWithoutMarkup) {
    if (!initGtkForTest()) GTEST_SKIP() << "no display";
    struct Case {
        const char* query;
        const char* quoted;  // in the row's quoted line
        AppThemeMode mode;
        const char* shot;
    };
    const Case cases[] = {
        {"tide", "The ferry & the tide come in", AppThemeMode::light, "snippet_tags_light"},
        {"summer", "Anchor in an \u00E9t\u00E9 summer <night>", AppThemeMode::dark, "snippet_references_dark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ShownSearchRoot app(480, 860, "en", c.mode);
        app.show();
        app.saveSong("v-ferry", "Night Ferry", "North Pier",
                     TextContent{"{title: Night Ferry}\n[C]The <span foreground=\"#c00\">ferry</span> &amp; the "
                                 "<b>tide</b> come in\n[G]Anchor in an <i>&#233;t&#xE9;</i> summer &lt;night&gt;\n"});
        app.router().go("/");
        ASSERT_TRUE(app.pump([&] { return app.find("nav_search") && app.find("nav_search")->get_mapped(); }));
        ASSERT_TRUE(clickAt(*app.find("nav_search")));
        ASSERT_TRUE(app.pump([&] { return app.router().location() == "/search"; }));
        auto* field = app.find<Gtk::Entry>("search_field");
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(app.pump([&] { return field->get_mapped(); }));
        focusWindowOf(*field);
        ASSERT_TRUE(clickAt(*field));
        typeText(c.query);
        flushInput();
        ASSERT_TRUE(app.showing("results"));
        auto* list = app.find<VirtualList>("search_song_list");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(app.snippetShown(*list, 0));
        const std::string name = app.rowName(*list, 0);
        EXPECT_NE(name.find(c.quoted), std::string::npos) << name;
        for (const char* raw : {"<span", "</", "<b>", "<i>", "&amp;", "&#", "&lt;"}) {
            EXPECT_EQ(name.find(raw), std::string::npos) << raw << " in " << name;
        }
        list->setCursor(std::nullopt);
        writeWindowPng(app.window, "search", c.shot);
    }
}

}  // namespace
}  // namespace bramet::test
