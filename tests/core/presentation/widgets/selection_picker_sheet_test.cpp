/*
 * Runs the whole picker sheet in real windows, from the search entry, filters and list to the
 * confirm button and the result. Most tests build the view through a fixture that puts it in a
 * plain window and collects the keys handed over on success; the last one opens it on a sheet host
 * and waits for its result. Row clicks go by the sorted, visible place, while the expected results
 * are song ids. Steps within a test build on one another, and the view is left to settle after an
 * action before its state is read.
 */
#include "core/presentation/widgets/selection_picker_sheet.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "l10n/app_messages.hpp"
#include "support/list_row_clicks.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

struct PickerSong {
    int id;
    std::string title;
    bool rock = false;
    bool jazz = false;
};

using Picker = SelectionPickerSheet<PickerSong, int>;

// Hallelujah comes after Imagine here but sorts before it, so ids 7 and 8 swap rows. The other
// titles have a row equal to their id when nothing is filtered.
const char* const kTitles[] = {"Angie",   "Blackbird", "Creep",   "Dreams",     "Everlong",
                               "Fragile", "Gloria",    "Imagine", "Hallelujah", "Jolene"};

// Ten songs, id = index in kTitles, given in reverse order (the list sorts
// them by title); every third is rock, every fourth jazz.
Picker::Config config() {
    auto songs = std::make_shared<std::vector<PickerSong>>();
    for (int i = 9; i >= 0; --i) songs->push_back({i, kTitles[i], i % 3 == 0, i % 4 == 0});
    return {.title = "Add songs",
            .searchHint = "Search",
            .emptyText = "No songs",
            .items = songs,
            .keyOf = [](const PickerSong& s) { return s.id; },
            .searchTest = [](const PickerSong& s, const std::string& q) {
                // Strips leading blanks only; a query of nothing but blanks matches every song.
                auto b = q.find_first_not_of(' ');
                return b == std::string::npos || s.title.find(q.substr(b)) != std::string::npos;
            },
            .less = [](const PickerSong& a, const PickerSong& b) { return a.title < b.title; },
            .confirmLabel = [](std::size_t n) { return "Add " + std::to_string(n); },
            .rowName = [](const PickerSong& s) { return s.title; },
            .filters = {{"rock", [](const PickerSong& s) { return s.rock; }, "Rock"},
                        {"jazz", [](const PickerSong& s) { return s.jazz; }, "Jazz"}}};
}

// Holds a picker in its own window. The callback given to build keeps this, so the object has to
// stay where it was constructed.
struct PickerInWindow {
    AppMessages messages{"en"};
    Gtk::Window window;
    SelectionPickerView* view;
    // One entry per successful confirmation, each with the keys in the order they were ticked;
    // empty as long as the sheet would stay open.
    std::vector<std::vector<int>> confirmed;

    explicit PickerInWindow(Picker::Config c = config()) {
        window.set_default_size(500, 700);
        view = Picker::build(messages.current(), std::move(c), [this](std::vector<int> keys) { confirmed.push_back(keys); });
        window.add(*view);
        window.show_all();
        test::settle();
    }
    // Sets the text on the entry instead of sending keys, so it needs no keyboard focus and
    // replaces the whole query.
    void type(const std::string& text) {
        view->searchField().entry().set_text(text);
        test::settle();
    }
    std::string selectAllText() { return view->selectAllRow().get_label(); }
    // A real click through the X server.
    void press(Gtk::Widget& widget) {
        EXPECT_TRUE(test::clickAt(widget)) << widget.get_name();
        test::settle();
    }
    // A real click on the row through the X server.
    void tick(std::size_t row) {
        EXPECT_TRUE(test::clickListRow(view->list(), row)) << "row " << row;
        test::settle();
    }
};

TEST(SelectionPickerSheetTest, ConfirmShowsOnlyWithATick) {
    BRAMET_REQUIRE_GTK();
    PickerInWindow p;
    auto& confirm = p.view->confirmButton();
    // A button at opacity 0 keeps its place and could still take a click, so sensitivity is
    // checked as well.
    EXPECT_EQ(confirm.get_opacity(), 0);
    EXPECT_FALSE(confirm.get_sensitive()) << "an invisible button cannot be pressed";
    p.tick(0);
    EXPECT_EQ(confirm.get_opacity(), 1);
    EXPECT_TRUE(confirm.get_sensitive());
    p.tick(0);
    EXPECT_EQ(confirm.get_opacity(), 0);
    EXPECT_FALSE(confirm.get_sensitive());
}

TEST(SelectionPickerSheetTest, SelectAllRowActsOnTheVisibleItemsOnly) {
    BRAMET_REQUIRE_GTK();
    PickerInWindow p;
    // Angie contains neither "lo" nor "ck", so this tick belongs to a hidden row in the steps that
    // follow and has to survive them.
    p.tick(0);  // Angie, ticked first
    struct Step {
        const char* name;
        std::function<void(PickerInWindow&)> act;
        std::string label;
        std::vector<int> selection;
    };
    // Run in sequence on one picker, each from the state the last one left. "lo" finds Everlong
    // (4) and Gloria (6); "ck" finds Blackbird alone.
    const Step steps[] = {
        {"not narrowed", [](PickerInWindow&) {}, "Select all", {0}},
        {"a query leaving two", [](PickerInWindow& p) { p.type("lo"); }, "Select all 2 results", {0}},
        {"a tap ticks the two in list order", [](PickerInWindow& p) { p.press(p.view->selectAllRow()); },
         "Deselect all", {0, 4, 6}},
        {"a second tap unticks only those two", [](PickerInWindow& p) { p.press(p.view->selectAllRow()); },
         "Select all 2 results", {0}},
        {"one result", [](PickerInWindow& p) { p.type("ck"); }, "Select the result", {0}},
        {"blanks only are not a narrowing", [](PickerInWindow& p) { p.type("   "); }, "Select all", {0}},
    };
    for (const auto& step : steps) {
        step.act(p);
        EXPECT_EQ(p.selectAllText(), step.label) << step.name;
        // The check mark goes with the label: it is set just when a tap would untick the visible
        // rows.
        EXPECT_EQ(p.view->selectAllRow().get_active(), step.label == "Deselect all") << step.name;
        // The view knows its source by a general type; casting to a reference throws if it is
        // another kind, which fails the test at once.
        auto& source = dynamic_cast<SelectionPickerModelSource<PickerSong, int>&>(p.view->source());
        EXPECT_EQ(source.model().selection(), step.selection) << step.name;
    }
    EXPECT_EQ(p.view->list().rowCount(), 10u) << "the search test still got the blanks";
}

TEST(SelectionPickerSheetTest, FiltersCombineAndNoMatchShowsTheEmptyText) {
    BRAMET_REQUIRE_GTK();
    PickerInWindow p;
    struct Case {
        const char* name;
        std::vector<std::string> filters;
        std::string query;
        std::size_t rows;
    };
    const Case cases[] = {
        {"no filter", {}, "", 10},
        {"rock", {"rock"}, "", 4},            // 0 3 6 9
        {"rock or jazz", {"rock", "jazz"}, "", 6},  // 0 3 4 6 8 9
        {"rock and a query", {"rock"}, "Jo", 1},
        {"nothing passes", {"jazz"}, "Creep", 0},
    };
    for (const auto& c : cases) {
        // Both are cleared first, since the cases share one picker and filters add up.
        for (const char* id : {"rock", "jazz"}) p.view->setFilterActive(id, false);
        for (const auto& id : c.filters) p.view->setFilterActive(id, true);
        p.type(c.query);
        EXPECT_EQ(p.view->list().rowCount(), c.rows) << c.name;
        EXPECT_EQ(p.view->selectAllRow().get_visible(), c.rows > 0) << c.name;
        // Asks whether the widget is mapped, because a visible widget inside a hidden parent is
        // not on screen.
        auto* empty = test::findByName(*p.view, "selection_picker_empty");
        EXPECT_EQ(empty->get_mapped(), c.rows == 0) << c.name << ": the empty text in the list's place";
        EXPECT_EQ(test::findByName(*p.view, "selection_picker_list")->get_mapped(), c.rows > 0) << c.name;
    }
}

TEST(SelectionPickerSheetTest, LeadingRowsStayAcrossKeystrokesAndTheirActionSeesTheStateAtItsTap) {
    BRAMET_REQUIRE_GTK();
    // Shared pointers captured by value, so the callbacks own what they write to however long the
    // view keeps them.
    auto built = std::make_shared<int>(0);
    auto tapped = std::make_shared<std::vector<std::pair<std::string, std::vector<int>>>>();
    auto c = config();
    // Query and selection arrive as functions and not as values, so a button built once can still
    // read the present state.
    c.leadingRows = [built, tapped](std::function<std::string()> query, std::function<std::vector<int>()> selection) {
        ++*built;
        auto* button = Gtk::make_managed<Gtk::Button>("New song");
        button->set_name("picker_leading_new");
        button->signal_clicked().connect([=] { tapped->push_back({query(), selection()}); });
        return button;
    };
    PickerInWindow p(std::move(c));
    auto* leading = test::findByName(*p.view, "picker_leading_new");
    ASSERT_NE(leading, nullptr);
    // Each of these matches at least one song, as an empty result would take the leading rows
    // away.
    for (const char* query : {"e", "Cr", "C", "l"}) p.type(query);
    p.tick(0);
    test::settle();
    EXPECT_EQ(*built, 1) << "keystrokes and ticks keep the rows";
    // The same address shows that the button itself stayed, not merely one with the same name.
    ASSERT_EQ(test::findByName(*p.view, "picker_leading_new"), leading);
    ASSERT_TRUE(test::clickAt(*leading));
    test::settle();
    ASSERT_EQ(tapped->size(), 1u);
    EXPECT_EQ(tapped->front().first, "l") << "the query as it is at the tap";
    EXPECT_EQ(tapped->front().second, std::vector<int>{1}) << "Blackbird, the first row for \"l\"";

    // Takes the button out of the sheet, so leading is not used from here on; the next lookup goes
    // by name again.
    p.type("zzz");
    EXPECT_EQ(test::findByName(*p.view, "picker_leading_new"), nullptr) << "no match: no rows";
    p.type("a");
    EXPECT_NE(test::findByName(*p.view, "picker_leading_new"), nullptr) << "matches again: rows again";
    EXPECT_EQ(*built, 2);
}

TEST(SelectionPickerSheetTest, ConfirmRunsOnceAndAFailureKeepsTheSheetAndItsSelection) {
    BRAMET_REQUIRE_GTK();
    // Holds the test's end of each confirmation, so the test decides when one finishes. Copies
    // share their state: completing runs[0] reaches the one the view was given.
    std::vector<Pending<std::optional<std::string>>> runs;
    std::vector<std::vector<int>> given;
    std::vector<std::string> failures;
    auto c = config();
    // The outcome is an optional message: text means failure and its reason, nullopt means
    // success.
    c.confirm = [&](const std::vector<int>& keys) {
        given.push_back(keys);
        runs.emplace_back();
        return runs.back();
    };
    c.onConfirmFailed = [&](const std::string& why) { failures.push_back(why); };
    PickerInWindow p(c);
    // Rows are sorted by title, so row i is song i but for Imagine (row 8) and Hallelujah (row 7).
    for (std::size_t row : {4u, 1u, 6u}) p.tick(row);  // Everlong, Blackbird, Gloria
    p.tick(4);  // untick Everlong: the later two move up
    p.press(p.view->confirmButton());
    p.press(p.view->confirmButton());
    ASSERT_EQ(runs.size(), 1u) << "a second press while it runs does nothing";
    EXPECT_EQ(given[0], (std::vector<int>{1, 6}));
    EXPECT_TRUE(p.view->busy());
    EXPECT_FALSE(p.view->confirmButton().get_sensitive());

    // Ends the first run with a failure, which frees the button for another try with the same
    // ticks.
    runs[0].complete(std::string("disk full"));
    EXPECT_FALSE(p.view->busy());
    EXPECT_TRUE(p.view->confirmButton().get_sensitive());
    EXPECT_EQ(failures, std::vector<std::string>{"disk full"});
    EXPECT_TRUE(p.confirmed.empty()) << "stays open";

    p.press(p.view->confirmButton());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(given[1], (std::vector<int>{1, 6})) << "the selection was kept";
    runs[1].complete(std::nullopt);
    // Reaches the window's callback once, after the successful run, although confirm was pressed
    // three times.
    EXPECT_EQ(p.confirmed, (std::vector<std::vector<int>>{{1, 6}}));
}

TEST(SelectionPickerSheetTest, OpensOnTheHostAt85PercentAndClosesWithTheKeys) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    Gtk::Window window;
    window.set_default_size(600, 800);
    Gtk::Overlay overlay;
    Gtk::Label page("Page");
    SheetHost host;
    overlay.add(page);
    overlay.add_overlay(host);
    window.add(overlay);
    window.show_all();
    // show_all also showed the host, which has no sheet yet, so it is hidden again before the
    // first one opens.
    host.hide();
    test::settle();

    struct Case {
        const char* name;
        bool confirm;
        std::optional<std::vector<int>> result;
    };
    // Both cases use the same host, so the second also shows that a sheet can open after an
    // earlier one has closed.
    const Case cases[] = {{"confirmed", true, std::vector<int>{3}}, {"dismissed", false, std::nullopt}};
    for (const auto& c : cases) {
        auto result = Picker::show(host, messages.current(), config());
        test::settle();
        auto* view = dynamic_cast<SelectionPickerView*>(test::findByName(host, "selection_picker"));
        ASSERT_NE(view, nullptr) << c.name;
        // Measured against the overlay's real height, since the window may not get the 800 it
        // asked for; 2 pixels are left for rounding.
        EXPECT_NEAR(host.topSheet()->get_allocated_height(), 0.85 * overlay.get_allocated_height(), 2) << c.name;
        if (c.confirm) {
            // Row 3 is Dreams, whose id is also 3. This config has no confirm step to wait for, so
            // the press completes the result directly.
            ASSERT_TRUE(test::clickListRow(view->list(), 3)) << c.name;
            test::settle();
            ASSERT_TRUE(test::clickAt(view->confirmButton())) << c.name;
        } else {
            host.handleEscape();
        }
        test::settle();
        ASSERT_TRUE(result.isComplete()) << c.name;
        // Dismissing completes the result too, with nullopt inside, so a caller waiting on it is
        // not left hanging.
        EXPECT_EQ(*result.result(), c.result) << c.name;
    }
}

}  // namespace
}  // namespace bramet
