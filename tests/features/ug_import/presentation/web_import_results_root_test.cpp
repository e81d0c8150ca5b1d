// Ultimate Guitar's result lists on the real app, pressed as a person
// presses: type chips that together keep each chip's songs, and a list asked
// of the site again by its refresh button, F5 or Ctrl+R. The search pages
// are the song site stand-in's. Pictures go to
// <build>/screenshots/web_import_results_*.png.

#include <gtest/gtest.h>
#include <gtkmm/revealer.h>
#include <gtkmm/togglebutton.h>

#include "l10n/app_messages_provider.hpp"

#include <set>

#include "features/ug_import/presentation/providers/ug_import_controller.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "web_import_pressed_root_test.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

class WebImportResultsRootTest : public test::WebImportPressedRootTest {
protected:
    std::string shotPrefix() const override { return "web_import_results"; }

    void SetUp() override {
        // As the stand-in answers: "yellow" lists its versions, the Tab chip
        // alone asks the site for tabs only.
        pages->search = [this](const std::string& url) -> std::optional<std::string> {
            ++searches;
            if (url.find("value=yellow") == std::string::npos) return test::ScriptedUgPages::fixtureData("search_empty.html");
            const bool tabs = url.find("&type=200") != std::string::npos;
            return test::ScriptedUgPages::fixtureData(tabs ? "search_yellow_tabs.html" : "search_yellow.html");
        };
        WebImportPressedRootTest::SetUp();
    }
    UGImportController& controller() { return scope().get(ugImportProvider); }
    const UGImportSearchResults* results() { return std::get_if<UGImportSearchResults>(&controller().current()); }
    std::multiset<std::string> shownTypes() {
        std::multiset<std::string> out;
        if (const auto* shown = results()) {
            for (const auto& group : shown->groups) {
                for (const auto& one : group.results) out.insert(one.type);
            }
        }
        return out;
    }
    void searchYellow() {
        test::focusWindowOf(searchEntry());
        ASSERT_TRUE(test::clickAt(searchEntry()));
        test::typeText("yellow");
        test::flushInput();
        timers->advance(500ms);
        ASSERT_TRUE(waitFor([&] { return showing("ug_results_list") && results(); }));
    }
    void pressChip(const std::string& type) {
        const int before = searches;
        press("ug_type_chip_" + type);
        ASSERT_TRUE(waitFor([&] { return searches > before && results(); })) << type;
        settle();
    }

    int searches = 0;
};

TEST_F(WebImportResultsRootTest, TwoTypeChipsKeepTheSongsOfBoth) {
    openWebImport();
    searchYellow();
    press("ug_filter_button");
    auto* chips = find<Gtk::Widget>("ug_type_chip_Tab")->get_ancestor(GTK_TYPE_REVEALER);
    ASSERT_NE(chips, nullptr);
    ASSERT_TRUE(waitFor([&] { return static_cast<Gtk::Revealer*>(chips)->get_child_revealed(); }));

    struct Step {
        const char* chip;
        std::multiset<std::string> types;
    };
    const Step steps[] = {
        {"Tab", {"Tabs"}},                      // one chip: the site filters
        {"Bass", {"Tabs", "Bass Tabs"}},        // two: the app keeps both types
        {"Ukulele", {"Tabs", "Bass Tabs"}},     // the page has no ukulele version
        {"Tab", {"Bass Tabs"}},                 // Bass and Ukulele
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chip);
        pressChip(step.chip);
        EXPECT_EQ(shownTypes(), step.types);
        EXPECT_FALSE(showing("ug_no_results"));
        if (std::string(step.chip) == "Bass") shoot("tab_and_bass_en_light_narrow");
    }
}

TEST_F(WebImportResultsRootTest, AListIsAskedAgainByItsButtonF5AndCtrlR) {
    openWebImport();
    EXPECT_FALSE(showing("ug_results_refresh")) << "nothing to refresh before a search";
    searchYellow();
    ASSERT_TRUE(waitFor([&] { return showing("ug_results_refresh"); }));
    shoot("refresh_button_en_light_narrow");
    struct Way {
        const char* name;
        std::function<void()> ask;
    };
    const Way ways[] = {
        {"button", [&] { press("ug_results_refresh"); }},
        {"F5 while the field has the focus",
         [&] {
             ASSERT_TRUE(test::clickAt(searchEntry()));
             test::pressKey(GDK_KEY_F5);
         }},
        {"Ctrl+R", [&] { test::pressKey(GDK_KEY_r, GDK_CONTROL_MASK); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const int before = searches;
        way.ask();
        test::flushInput();
        ASSERT_TRUE(waitFor([&] { return searches == before + 1 && results(); })) << "the cached list was shown";
        EXPECT_EQ(shownTypes().size(), 4u);  // Yellow's three kept versions and Fix You
    }
    // A search again from the field is answered from the cache.
    const int before = searches;
    searchEntry().set_text("");
    settle();
    searchYellow();
    EXPECT_EQ(searches, before);
}

// Built in one language, the screen and the versions page follow a change of
// it: the chips, the search hint, the versions' types and the page title.
TEST_F(WebImportResultsRootTest, TheChipsAndTheVersionsPageFollowALanguageChange) {
    openWebImport();
    searchYellow();
    press("ug_filter_button");
    EXPECT_EQ(find<Gtk::ToggleButton>("ug_type_chip_Tab")->get_label(), "Tabs");
    scope().get(appMessagesProvider).setLocale("es");
    settle();
    EXPECT_EQ(find<Gtk::ToggleButton>("ug_type_chip_Tab")->get_label(), "Tablaturas");
    EXPECT_EQ(find<Gtk::ToggleButton>("ug_type_chip_Bass")->get_label(), "Bajo");
    EXPECT_EQ(searchEntry().get_placeholder_text(), "Busca una canción...");
    shoot("chips_es_after_switch");

    ASSERT_TRUE(waitFor([&] { return find<Gtk::Widget>("ug_result_row") != nullptr; }));
    press("ug_result_row");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import/variants"; }));
    ASSERT_TRUE(waitFor([&] { return showing("ug_variant_type"); }));
    EXPECT_EQ(text("ug_variant_type"), "Acordes");
    scope().get(appMessagesProvider).setLocale("it");
    settle();
    EXPECT_EQ(text("ug_variant_type"), "Accordi");
    auto* bar = find<Gtk::Widget>("ug_variants_bar");
    ASSERT_NE(bar, nullptr);
    auto* title = test::findNamedWidget<Gtk::Label>(*bar, "sub_page_title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->get_text()), "Seleziona versione");
    shoot("versions_it_after_switch");
}

}  // namespace
}  // namespace bramet
