// The Setlists tab from the first window over a real database: the empty
// tab, creating a setlist with a date, a venue and a new folder, generating
// three sets from a library with durations, the row actions, the selection
// actions and the wide list column. Pictures go to <build>/screenshots/setlists/.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/calendar.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/layout/swipe_enabled.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/theme/app_icon.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "features/setlists/presentation/views/create_setlist_sheet.hpp"
#include "features/setlists/presentation/views/edit_setlist_sheet.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/presentation/widgets/setlist_date_picker.hpp"
#include "features/setlists/presentation/widgets/setlist_generator_section.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "features/setlists/presentation/widgets/setlists_empty_placeholder.hpp"
#include "features/setlists/presentation/providers/setlists_view_providers.hpp"
#include "setlists_root_fixture.hpp"
#include "support/list_row_clicks.hpp"
#include "support/worker_gate.hpp"
#include "support/recording_analytics_service.hpp"

namespace bramet::test {
namespace {

// The first text label under `root` (icons are glyph labels: skipped).
Gtk::Label* findFirstLabel(Gtk::Widget& root) {
    // Searches depth first, a parent before its children, so the result is the first text in child
    // order. AppIcon is itself a kind of label, and without the second cast an icon placed before
    // the text would be returned in its place.
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && !dynamic_cast<AppIcon*>(label)) return label;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findFirstLabel(*child)) return found;
        }
    }
    return nullptr;
}

// The texts of the labels under `root` in order (icons skipped).
void collectTexts(Gtk::Widget& root, std::vector<std::string>& out) {
    // Adds to `out` without clearing it, so callers pass an empty vector to get one subtree's
    // texts. Labels are leaves, hence the early return.
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && !dynamic_cast<AppIcon*>(label)) {
        out.push_back(label->get_text());
        return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) collectTexts(*child, out);
    }
}

// Needs the whole text to match, not a part of it, and unlike the two helpers above it also
// considers icon labels. Null means that no label under `root` has the text.
Gtk::Label* findLabelWithText(Gtk::Widget& root, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && label->get_text() == text) return label;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findLabelWithText(*child, text)) return found;
        }
    }
    return nullptr;
}

// Runs `sql` on the test's database (triggers that make the store refuse a write).
void execute(ShownSetlistsRoot& app, const std::string& sql) {
    // get() blocks until the statement has run, so a trigger is in force before the test's next
    // action. The 0 merely gives the callback something to return.
    app.db->run([sql](DatabaseSession& s) {
           s.execute(sql);
           return 0;
       }).get();
}

// Gives each test its own app over its own library. Tests that need other providers or several
// looks replace `app` with one they build themselves, before calling show() on it.
class SetlistsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves `app` null and the test body is not run. TearDown still is, and
        // resetting a null pointer does nothing.
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        app = std::make_unique<ShownSetlistsRoot>();
    }
    void TearDown() override { app.reset(); }

    // The create sheet named `name` with its generator open, once the
    // generator counts `usable` songs it can place.
    struct Generator {
        // Both members point into the open sheet, so they may be used only until that sheet
        // closes. `section` is null when the generator wasn't found, which callers check before
        // using it.
        CreateSetlistSheet& sheet;
        SetlistGeneratorSection* section;
    };
    // Goes the way a person would: Create, the name, then the Generate toggle. The count is waited
    // for because it may come after the section is shown. `usable` must be the exact number of
    // songs with a duration, since any other number makes the wait time out.
    Generator openGenerator(SetlistsView& view, const std::string& name, std::size_t usable) {
        app->press(view, "setlists_create");
        auto& sheet = app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
        app->typeInSheet("create_setlist_name", name);
        app->pressInSheet("create_setlist_generate");
        auto* section = app->topSheet<SetlistGeneratorSection>("setlist_generator_section");
        EXPECT_NE(section, nullptr);
        if (section) app->waitFor([&] { return section->overview().usableCount == usable; });
        return {sheet, section};
    }

    // Held by pointer so that a test can swap in another app. With a plain assignment the new app
    // is built before the old one is destroyed; a test that wants them strictly one after the
    // other calls reset() first.
    std::unique_ptr<ShownSetlistsRoot> app;

    // Enter typed into the top sheet's field, as a person ends a name.
    void pressEnterIn(const std::string& name) {
        // The click places the cursor in the field and focusWindowOf sends the keyboard to its
        // window; Return has to reach both. The entry is looked up by name in the top sheet only.
        auto* entry = app->topSheet<Gtk::Entry>(name);
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_TRUE(clickAt(*entry)) << name;
        focusWindowOf(*entry);
        pressKey(GDK_KEY_Return);
        pumpIdle();
    }

    // Searches the rows built so far, so null can also mean that the setlist exists further down a
    // long list. Rows may be rebuilt after a change, which is why tests call this again at each
    // use and don't keep the pointer.
    SetlistListItem* row(const std::string& uuid) {
        for (auto* r : app->view().rows()) {
            if (r->setlist().uuid == uuid) return r;
        }
        return nullptr;
    }
    // Whether the row's cover shows the selection's tick.
    static bool ticked(Gtk::Widget& root) {
        // The tick widget can exist in a row without being shown, so its presence proves nothing:
        // it has to be visible and mapped. The first widget with the class settles the answer for
        // its branch, and a row on a hidden tab counts as not ticked.
        if (root.get_style_context()->has_class("setlist-row-check")) return root.get_visible() && root.get_mapped();
        if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
            for (auto* child : container->get_children()) {
                if (ticked(*child)) return true;
            }
        }
        return false;
    }
    // Counts built rows, not stored setlists, so it suits lists short enough to be built whole.
    // The state is checked along with the count so that a view still loading or showing its
    // placeholder doesn't pass.
    void waitForRows(std::size_t n) {
        app->waitFor([&] { return app->view().bodyState() == "list" && app->view().rows().size() == n; });
    }
    // An absent label gives an empty string, so a comparison with an expected title fails with a
    // readable message and no null is dereferenced.
    std::string placeholderTitle() {
        auto* label = findNamedWidget<Gtk::Label>(app->view(), "setlists_placeholder_title");
        return label ? std::string(label->get_text()) : "";
    }
};

// Walks the whole creation path by hand and then compares the stored record with what was typed.
// Name and venue are typed with spaces around them and must come back trimmed: "  Friday gig " is
// stored as "Friday gig".
TEST_F(SetlistsViewTest, CreatingTheFirstSetlistWithDateVenueAndANewFolder) {
    app->show();
    auto& view = app->openTab();
    EXPECT_EQ(view.bodyState(), "placeholder");
    EXPECT_EQ(placeholderTitle(), "Your setlists are waiting");
    app->shoot("setlists_empty_en_light_narrow");

    app->press(view, "setlists_placeholder_action");
    auto& sheet = app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
    // Create stays greyed until the name holds something other than spaces, so it is checked both
    // on the untouched field and after three blanks.
    EXPECT_FALSE(findNamedWidget<Gtk::Button>(sheet, "create_setlist_create")->is_sensitive());
    app->typeInSheet("create_setlist_name", "   ");
    EXPECT_FALSE(findNamedWidget<Gtk::Button>(sheet, "create_setlist_create")->is_sensitive()) << "blank names";
    app->typeInSheet("create_setlist_name", "  Friday gig ");
    app->pressInSheet("setlist_venue_add");
    app->typeInSheet("setlist_venue", " Blue Note ");
    app->pressInSheet("setlist_folder_new");
    app->typeInSheet("setlist_new_folder", "Jazz clubs");
    app->pressInSheet("setlist_new_folder_ok");

    app->pressInSheet("setlist_date_add");
    auto& picker = app->waitForSheet<SetlistDatePicker>("setlist_date_picker");
    // The first date lies one day before the earliest one allowed, to pin the lower bound exactly.
    // The picker accepts the selection itself but refuses to confirm it.
    picker.select(std::chrono::year_month_day(std::chrono::year(1999), std::chrono::December, std::chrono::day(31)));
    EXPECT_FALSE(picker.canConfirm()) << "before 1 January 2000";
    picker.select(std::chrono::year_month_day(std::chrono::year(2026), std::chrono::March, std::chrono::day(14)));
    EXPECT_TRUE(picker.canConfirm());
    app->shoot("setlists_date_picker_en_light_narrow");
    app->pressInSheet("setlist_date_create");
    // The picker is a sheet above the create sheet, and topSheet sees only the uppermost. Finding
    // the create sheet again therefore means that the picker has closed, and the next presses land
    // in the right sheet.
    app->waitFor([&] { return app->topSheet<CreateSetlistSheet>("create_setlist_sheet") != nullptr; });
    EXPECT_NE(app->topSheet<Gtk::Button>("setlist_date_remove"), nullptr);
    app->shoot("setlists_create_sheet_en_light_narrow");
    app->pressInSheet("create_setlist_create");
    app->waitForNoSheet();

    // The new setlist opens, to be filled; back on the list it is the one row.
    app->waitFor([&] { return app->setlists().size() == 1u; });
    // The uuid is made during creation, so the expected location can be put together only after
    // the store has the setlist.
    const std::string made = "/setlists/" + app->setlists()[0].uuid;
    app->waitFor([&] { return app->location() == made; });
    app->scope.get(appRouterProvider).back();
    waitForRows(1);
    const auto stored = app->setlists();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Friday gig");
    EXPECT_EQ(stored[0].venue, std::optional<std::string>("Blue Note"));
    EXPECT_EQ(stored[0].tags, std::vector<std::string>{"Jazz clubs"});
    ASSERT_TRUE(stored[0].date);
    // rfind with position 0 tests for a prefix. Only the part before the date is compared, so the
    // check doesn't depend on how the date is written.
    app->waitFor([&] { return row(stored[0].uuid)->summaryText().rfind("No songs - ", 0) == 0; });
    app->shoot("setlists_rows_en_light_narrow");
}

// Songs last 240 to 300 s in steps of ten. The forty add up to 10750 s, more than the 3 x 2700 =
// 8100 s that three sets need, so this is the case with enough music and no warning.
TEST_F(SetlistsViewTest, GeneratingThreeSetsOfFortyFiveMinutesOpensTheNewSetlist) {
    // 40 songs of 4 to 5 minutes and two without a duration.
    for (int i = 0; i < 40; ++i) app->addSong("s" + std::to_string(i), "Song " + std::to_string(i), 240 + (i % 7) * 10);
    app->addSong("nod1", "No length", std::nullopt);
    app->addSong("nod2", "No length either", std::nullopt);
    app->show();
    auto& view = app->openTab();
    // Forty, not forty-two: the two songs without a duration are in the library but can't be
    // placed.
    auto generator = openGenerator(view, "Wedding", 40);
    auto& sheet = generator.sheet;
    auto* section = generator.section;
    ASSERT_NE(section, nullptr);
    // The first line's total is 3 x 45 + 2 x 15 = 165 minutes, which is 2 h 45 min. Breaks fall
    // between sets, so three sets have two.
    EXPECT_EQ(section->infoLines(),
              (std::vector<std::string>{"3 sets of 45 min, with 2 breaks of 15 min: 2 h 45 min in all",
                                        "40 songs have a duration \u00b7 2 without one won't be used"}));
    // Stepping the controls and back.
    app->pressInSheet("gen_sets_plus");
    EXPECT_EQ(sheet.choice().sets, 4);
    app->pressInSheet("gen_sets_minus");
    app->pressInSheet("gen_minutes_minus");
    app->pressInSheet("gen_minutes_plus");
    // One step up and one step down must cancel out for both controls. Comparing with a
    // default-made choice also proves that opening the generator and typing a name changed no
    // other setting.
    EXPECT_EQ(sheet.choice(), GeneratorChoice{});
    app->shoot("setlists_generator_en_light_narrow");

    app->pressInSheet("gen_button");
    // The trailing slash matters: the list itself is at "/setlists", which doesn't begin with
    // "/setlists/", so this waits for a setlist to be opened.
    app->waitFor([&] { return app->location().rfind("/setlists/", 0) == 0; });
    app->waitForNoSheet();
    const auto stored = app->setlists();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(app->location(), "/setlists/" + stored[0].uuid);
    const auto items = app->items(stored[0].uuid);
    int breaks = 0;
    int songs = 0;
    int total = 0;
    for (const auto& item : items) {
        if (item.kind == SetlistItemKind::pause) {
            ++breaks;
            EXPECT_EQ(item.durationSec, 900);
        } else {
            ++songs;
        }
        // An entry's own duration counts first, then that of its score, then zero. Breaks carry
        // their length on the entry, so this one sum covers music and pauses.
        total += item.durationSec.value_or(item.score ? item.score->durationSec().value_or(0) : 0);
    }
    EXPECT_EQ(breaks, 2);
    // Expected is 8100 s of music plus 1800 s of breaks, 9900 in all. Whole songs seldom fill a
    // set to the second, so three minutes per set are allowed: 9360 to 10440 s passes.
    EXPECT_NEAR(total, 3 * 2700 + 1800, 3 * 180);
    // Generating takes a sync hold, and an empty list of reasons shows that it was given back once
    // the setlist was stored.
    EXPECT_TRUE(app->scope.get(syncHoldsProvider).openReasons().empty()) << "the hold is released";
}

// Twenty songs of 300 s make 6000 s, or 1 h 40 min, while three sets need 2 h 15 min. Two sets
// take 90 minutes and fit, three don't, so the offer must come down to exactly two.
TEST_F(SetlistsViewTest, AShortLibraryWarnsAndOffersFewerSets) {
    // 100 minutes of music for 3 x 45: short, room for 2 whole sets.
    for (int i = 0; i < 20; ++i) app->addSong("s" + std::to_string(i), "Song " + std::to_string(i), 300);
    app->show(480, 860, "es", true);
    auto& view = app->openTab();
    EXPECT_EQ(placeholderTitle(), "Tus setlists te esperan");
    app->shoot("setlists_empty_es_dark_narrow");
    app->press(view, "setlists_create");
    auto& sheet = app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
    app->pressInSheet("create_setlist_generate");
    auto* section = app->topSheet<SetlistGeneratorSection>("setlist_generator_section");
    app->waitFor([&] { return section->overview().usableCount == 20; });
    EXPECT_EQ(section->infoLines().front(), "Hacen falta 2 h 15 min de m\u00fasica, las canciones elegidas suman 1 h 40 min");
    // The sheet has been given no name here, unlike in openGenerator(), so the button must be
    // greyed whatever the library could fill.
    EXPECT_FALSE(app->topSheet<Gtk::Button>("gen_button")->is_sensitive()) << "no name yet";
    app->shoot("setlists_generator_short_es_dark_narrow");
    // Takes up the offer in the warning; the sheet's choice is read to see that it really changed
    // and not only the text.
    app->pressInSheet("gen_fit");
    app->waitFor([&] { return sheet.choice().sets == 2; });
    // Closing and opening again keeps the choice.
    app->pressInSheet("create_setlist_generate");
    app->pressInSheet("create_setlist_generate");
    EXPECT_EQ(sheet.choice().sets, 2);
}

// Thirty setlists are more than fit in the window. The test bounds the first build from both
// sides: fewer than thirty rows, yet enough to reach the bottom edge.
TEST_F(SetlistsViewTest, ALongListFirstShowsAScreenfulOfRowsAndNoMore) {
    app->show();
    for (int i = 0; i < 30; ++i) app->create("Gig " + std::to_string(i));
    auto& view = app->openTab();
    auto* scroller = findNamedWidget<Gtk::ScrolledWindow>(view, "setlists_list");
    ASSERT_NE(scroller, nullptr);
    // Once the list and its last row are laid out.
    app->waitFor([&] {
        // GTK reports a height of 1 for a widget it hasn't laid out yet, so anything above 1 means
        // real sizes. Measuring sooner would make the bottom edge check meaningless.
        return view.bodyState() == "list" && !view.rows().empty() && scroller->get_allocated_height() > 1 &&
               view.rows().back()->get_allocated_height() > 1;
    });
    const auto rows = view.rows();
    // The rest come as the list is scrolled.
    EXPECT_LT(rows.size(), 30u);
    // No gap under the last row built: the list is full to its bottom edge.
    int x = 0, y = 0;
    // Gives the top of the last row in the scroller's coordinates. Adding the row's height gives
    // its bottom, which must lie at or below the scroller's own lower edge.
    ASSERT_TRUE(rows.back()->translate_coordinates(*scroller, 0, 0, x, y));
    EXPECT_GE(y + rows.back()->get_allocated_height(), scroller->get_allocated_height()) << rows.size() << " rows";
}

// A change while the Library tab is in front rebuilds no row of the hidden
// Setlists tab; the tab shows it as soon as it is back.
TEST_F(SetlistsViewTest, ChangesWhileTheTabIsHiddenShowWhenItIsBack) {
    // Both ways the tab is out of sight with the Library in front: looked at
    // once and left, or never opened since the app started.
    for (const bool lookedAtFirst : {true, false}) {
        SCOPED_TRACE(lookedAtFirst ? "tab looked at, then the Library" : "tab never opened");
        // Each pass starts from a fresh app, and the old one is fully gone before the next is
        // built.
        app.reset();
        app = std::make_unique<ShownSetlistsRoot>();
        app->show();
        app->create("Friday");
        SetlistsView* view = nullptr;
        bool rebuilt = false;
        GObject* row = nullptr;
        // The plus sign turns the lambda, which captures nothing, into the plain function pointer
        // GObject asks for. The flag comes in through the data pointer.
        auto gone = +[](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; };
        if (lookedAtFirst) {
            view = &app->openTab();
            app->waitFor([&] { return view->bodyState() == "list" && view->rows().size() == 1; });
            row = G_OBJECT(view->rows().front()->gobj());
            // A weak reference tells when the row is disposed without keeping it alive, so a
            // rebuild shows even if the new rows look just the same. `rebuilt` is local to this
            // pass, so the reference must be taken off again before the pass ends.
            g_object_weak_ref(row, gone, &rebuilt);
            auto* library = findNamedWidget<Gtk::Button>(app->window, "nav_library");
            ASSERT_NE(library, nullptr);
            app->pressButton(*library);
            app->waitFor([&] { return !view->get_mapped(); });
        } else {
            // With no tab open there are no rows to wait for, so the provider is asked whether the
            // first setlist has arrived. The view already exists in the window but must not be
            // mapped.
            app->waitFor([&] {
                const auto& value = app->scope.get(filteredSetlistsProvider).value();
                return value.value() && value.value()->size() == 1;
            });
            view = findNamedWidget<SetlistsView>(app->window, "setlists_view");
            ASSERT_NE(view, nullptr);
            ASSERT_FALSE(view->get_mapped());
        }
        app->create("Saturday");
        app->waitFor([&] {
            const auto& value = app->scope.get(filteredSetlistsProvider).value();
            return value.value() && value.value()->size() == 2;
        });
        // The next checks are that something did not happen. The provider already knows both
        // setlists, and these extra rounds give a hidden view time to react if it wrongly would.
        for (int i = 0; i < 5; ++i) pumpIdle();
        if (lookedAtFirst) {
            EXPECT_FALSE(rebuilt) << "the hidden tab built its rows again";
        } else {
            EXPECT_TRUE(view->rows().empty()) << "the tab built rows before anyone opened it";
        }

        auto& back = app->openTab();
        // The tab must come back as the same view object, not as a new one that would naturally
        // show fresh data. Names are then compared as a set because their order isn't the point
        // here.
        EXPECT_EQ(&back, view);
        std::set<std::string> names;
        for (auto* item : back.rows()) names.insert(item->setlist().name);
        EXPECT_EQ(names, (std::set<std::string>{"Friday", "Saturday"})) << "on the tab's first frame";
        // A reference that has fired is already gone and must not be removed a second time, so it
        // is taken off only when the row still lives.
        if (row && !rebuilt) g_object_weak_unref(row, gone, &rebuilt);
    }
}

// Takes one setlist through each entry of its row menu in turn. Later steps build on earlier ones:
// the copy made first is the one archived, and it is what remains at the end.
TEST_F(SetlistsViewTest, RowActions) {
    const auto a = app->addSong("a", "Alpha", 200);
    app->show();
    auto gig = app->create("Gig", {.tags = {"Jazz"}});
    // The same song twice is two entries, not one: 2 x 200 s = 400 s, which the row shows as 6:40.
    app->run([&](auto done) { app->store().addScoresToSetlist(gig.uuid, {a, a}, done); });
    app->run([&](auto done) { app->store().createTag("Rock", "mic", done); });
    auto& view = app->openTab();
    waitForRows(1);
    app->waitFor([&] { return row(gig.uuid)->summaryText() == "2 songs \u00b7 6:40"; });
    EXPECT_EQ(row(gig.uuid)->menuActions(),
              (std::vector<SetlistListItem::Action>{SetlistListItem::Action::rename, SetlistListItem::Action::duplicate,
                                                    SetlistListItem::Action::archiveToggle,
                                                    SetlistListItem::Action::addToFolder, SetlistListItem::Action::remove}));

    row(gig.uuid)->run(SetlistListItem::Action::duplicate);
    waitForRows(2);
    // The copy comes to the front of the list, and its suffix is "(copia)" although the app runs
    // in English here.
    EXPECT_EQ(view.rows().front()->setlist().name, "Gig (copia)");
    EXPECT_EQ(app->snackBars().currentText(), "Setlist duplicated");
    // Taken by value because the rows change with the steps below, while the copy's uuid is needed
    // until the archived list is checked.
    const auto copy = view.rows().front()->setlist();

    row(gig.uuid)->run(SetlistListItem::Action::rename);
    app->waitForSheet<EditSetlistSheet>("edit_setlist_sheet");
    app->shoot("setlists_edit_sheet_en_light_narrow");
    app->typeInSheet("edit_setlist_name", " Gig at the Blue Note ");
    app->pressInSheet("edit_setlist_save");
    app->waitForNoSheet();
    // The edited setlist is now ahead of the copy, and the spaces typed around the name are gone.
    app->waitFor([&] { return view.rows().front()->setlist().name == "Gig at the Blue Note"; });

    row(gig.uuid)->run(SetlistListItem::Action::addToFolder);
    auto* top = app->sheets().topSheet();
    ASSERT_NE(top, nullptr);
    app->sheets().handleEscape();
    app->waitForNoSheet();

    row(copy.uuid)->run(SetlistListItem::Action::archiveToggle);
    // Archiving takes the copy out of the default list, which leaves the original alone there.
    waitForRows(1);
    app->scope.get(setlistFilterProvider).set(SetlistFilter::archived());
    waitForRows(1);
    // Both the default and the archived list hold one row at this point, so the count can't tell
    // them apart; the uuid does.
    EXPECT_EQ(view.rows().front()->setlist().uuid, copy.uuid);
    EXPECT_NE(view.rows().front()->summaryText().find("2 songs"), std::string::npos);
    app->shoot("setlists_archived_en_light_narrow");

    app->scope.get(setlistFilterProvider).set(SetlistFilter::inFolder("Jazz"));
    waitForRows(1);
    // Index 3 is the folder entry, after rename, duplicate and archive. Inside a folder it offers
    // removal where the unfiltered list offers adding.
    EXPECT_EQ(row(gig.uuid)->menuActions()[3], SetlistListItem::Action::removeFromFolder);
    row(gig.uuid)->run(SetlistListItem::Action::removeFromFolder);
    // Leaving the folder empties this filtered list but deletes nothing: under the unfiltered list
    // below the setlist is there again.
    app->waitFor([&] { return view.bodyState() == "placeholder"; });
    EXPECT_EQ(placeholderTitle(), "This folder is empty");

    app->scope.get(setlistFilterProvider).set(SetlistFilter::all());
    waitForRows(1);
    row(gig.uuid)->run(SetlistListItem::Action::remove);
    app->pressInSheet("confirm_ok");
    app->waitFor([&] { return view.bodyState() == "placeholder"; });
    EXPECT_EQ(app->setlists().size(), 1u) << "the archived copy stays";
}

// Runs the bulk actions over three setlists: archive all, restore one, add to folders, delete.
// Each action that goes through ends the selection, while a dismissed picker leaves it alone.
TEST_F(SetlistsViewTest, SelectionActions) {
    app->show();
    auto one = app->create("One");
    auto two = app->create("Two");
    auto three = app->create("Three");
    app->run([&](auto done) { app->store().createTag("Weddings", "favorite", done); });
    auto& view = app->openTab();
    waitForRows(3);
    // The long press starts the selection; once it is on, a plain click adds a row where it would
    // otherwise open the setlist. The uuids come back in the order they were chosen.
    ASSERT_TRUE(longPressAt(*row(one.uuid)));
    ASSERT_TRUE(clickAt(*row(two.uuid)));
    EXPECT_EQ(view.selected(), (std::vector<std::string>{one.uuid, two.uuid}));
    // Swiping is switched off as long as anything is selected and must come back when the
    // selection is cleared.
    EXPECT_FALSE(app->scope.get(isSwipeEnabledProvider).get());
    app->shoot("setlists_selection_en_light_narrow");
    // Back clears the selection and stays.
    EXPECT_TRUE(app->scope.get(appRouterProvider).back());
    EXPECT_TRUE(view.selected().empty());
    EXPECT_TRUE(app->scope.get(isSwipeEnabledProvider).get());

    view.toggleSelection(one.uuid);
    view.selectAll();
    // One of three was selected, so selectAll() completes the selection. It clears only when all
    // shown setlists are selected already.
    EXPECT_EQ(view.selected().size(), 3u);
    view.archiveToggleSelection();
    app->waitFor([&] { return view.bodyState() == "placeholder"; });
    EXPECT_TRUE(view.selected().empty());
    app->scope.get(setlistFilterProvider).set(SetlistFilter::archived());
    waitForRows(3);
    view.toggleSelection(three.uuid);
    // The same call works both ways depending on the setlists it meets: "Three" goes back to the
    // normal list, which leaves two archived and one not.
    view.archiveToggleSelection();  // "Restore" in this view
    waitForRows(2);
    app->scope.get(setlistFilterProvider).set(SetlistFilter::all());
    waitForRows(1);
    view.toggleSelection(three.uuid);
    view.addSelectionToFolders();
    auto* top = app->sheets().topSheet();
    ASSERT_NE(top, nullptr);
    app->sheets().handleEscape();
    app->waitForNoSheet();
    EXPECT_EQ(view.selected().size(), 1u) << "a dismissed picker keeps the selection";
    view.deleteSelection();
    app->pressInSheet("confirm_ok");
    app->waitFor([&] { return view.bodyState() == "placeholder"; });
    // Of three setlists only the restored one was deleted; the two still archived are what the
    // store holds.
    EXPECT_EQ(app->setlists().size(), 2u);
}

// Selects three of four so that the unselected one can prove that the deletion stayed within the
// selection. Both answers to the question are tried, Cancel before OK, because Cancel must leave
// everything ready for a second attempt.
TEST_F(SetlistsViewTest, DeletingThreeSelectedSetlistsAsksOnceAndLeavesSelection) {
    app->show();
    const std::vector<std::string> uuids = {app->create("One").uuid, app->create("Two").uuid, app->create("Three").uuid};
    const auto kept = app->create("Kept");
    auto& view = app->openTab();
    waitForRows(4);
    // A long press on a further row while selecting adds it, just as a click does.
    for (const auto& uuid : uuids) ASSERT_TRUE(longPressAt(*row(uuid)));
    EXPECT_FALSE(app->scope.get(isSwipeEnabledProvider).get());

    // Cancel first: nothing changes and the selection stays.
    view.deleteSelection();
    auto* question = app->sheets().topSheet();
    ASSERT_NE(question, nullptr);
    // One question covers all three, with the count in its text, so a single OK is enough for the
    // whole selection.
    EXPECT_NE(findLabelWithText(*question, "Delete 3 items?"), nullptr);
    app->pressInSheet("confirm_cancel");
    app->waitForNoSheet();
    EXPECT_EQ(view.selected().size(), 3u);
    EXPECT_EQ(app->setlists().size(), 4u);

    view.deleteSelection();
    app->pressInSheet("confirm_ok");
    waitForRows(1);
    EXPECT_EQ(view.rows().front()->setlist().uuid, kept.uuid);
    EXPECT_TRUE(view.selected().empty());
    // The selection bar shares a stack with the normal one. Asking the stack which child is
    // visible is needed because the bar widget is still found when it isn't shown.
    auto* bars = dynamic_cast<Gtk::Stack*>(findNamedWidget<SelectionAppBar>(app->window, "setlists_selection_bar")->get_parent());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->get_visible_child_name(), "normal") << "the selection bar closed";
    EXPECT_TRUE(app->scope.get(isSwipeEnabledProvider).get());
    ASSERT_EQ(app->setlists().size(), 1u);
}

// Goes to the wide route directly instead of pressing the bottom tab, since openTab() relies on
// the narrow layout's button. The list column is then seen empty, with a row, and after a change
// of language and brightness.
TEST_F(SetlistsViewTest, TheWideListColumnInItalian) {
    app->show(1280, 800, "it", false);
    app->scope.get(appRouterProvider).go("/wide/setlists");
    app->waitFor([&] {
        auto* v = findNamedWidget<SetlistsView>(app->window, "setlists_view");
        return v && v->get_mapped() && v->bodyState() == "placeholder";
    });
    EXPECT_EQ(placeholderTitle(), "Le tue scalette ti aspettano");
    app->shoot("setlists_empty_it_light_wide");
    auto gig = app->create("Concerto d'estate", {.venue = "Arena"});
    app->waitFor([&] { return app->view().bodyState() == "list"; });
    EXPECT_NE(findNamedWidget<Gtk::Widget>(app->window, "wide_setlists_shell"), nullptr);
    app->shoot("setlists_wide_it_light");
    app->setLook("en", true);
    app->shoot("setlists_wide_en_dark");
    ASSERT_TRUE(clickAt(*row(gig.uuid)));
    // Only the uuid is looked for in the location, so the check holds whatever form the wide
    // layout's route has around it.
    app->waitFor([&] { return app->location().find(gig.uuid) != std::string::npos; });
}

// The list, the row menu and both sheets in each window shape, brightness
// and language: what a person sees, and that the texts follow the language.
TEST_F(SetlistsViewTest, TheMenuAndBothSheetsInEachShapeBrightnessAndLanguage) {
    // One combination to try, with the texts that prove the language took effect. The four cases
    // cover three languages, both shapes and both brightnesses without trying each possible mix.
    struct Look {
        std::string name;
        int width;
        int height;
        const char* locale;
        bool dark;
        std::string edit;      // the menu's first entry
        std::string tooShort;  // the start of the generator's warning
    };
    const std::vector<Look> looks = {
        {"en_light_narrow", 480, 860, "en", false, "Edit", "You need 2 h 15 min of music"},
        {"en_dark_wide", 1280, 800, "en", true, "Edit", "You need 2 h 15 min of music"},
        {"it_dark_narrow", 480, 860, "it", true, "Modifica", "Servono 2 h 15 min di musica"},
        {"es_light_wide", 1280, 800, "es", false, "Editar", "Hacen falta 2 h 15 min de m\u00fasica"},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        app = std::make_unique<ShownSetlistsRoot>();
        // 100 minutes of music: short for three sets of 45 minutes.
        std::vector<std::string> songs;
        // The uuids are kept because the first four songs go into a setlist below.
        for (int i = 0; i < 20; ++i) songs.push_back(app->addSong("s" + std::to_string(i), "Song " + std::to_string(i), 300));
        app->show(look.width, look.height, look.locale, look.dark);
        auto gig = app->create("Summer gig", {.venue = "Arena", .tags = {"Jazz"}});
        app->run([&](auto done) { app->store().addScoresToSetlist(gig.uuid, {songs[0], songs[1], songs[2], songs[3]}, done); });
        app->create("Winter gig");
        // Any limit between the two widths used, 480 and 1280, would do; it only picks the way to
        // the list.
        const bool wide = look.width > 1000;
        if (wide) {
            app->scope.get(appRouterProvider).go("/wide/setlists");
            app->waitFor([&] {
                auto* v = findNamedWidget<SetlistsView>(app->window, "setlists_view");
                return v && v->get_mapped() && v->bodyState() != "loading";
            });
        } else {
            app->openTab();
        }
        auto& view = app->view();
        waitForRows(2);

        auto& menu = row(gig.uuid)->openMenu();
        // A popover is mapped some time after it is asked to open, so its entries are read only
        // then.
        app->waitFor([&] { return menu.get_mapped(); });
        auto* edit = findNamedWidget<Gtk::Button>(menu, "setlist_menu_edit");
        ASSERT_NE(edit, nullptr);
        // The entry may have an icon beside its text, so the first label that isn't an icon is the
        // one compared.
        auto* label = findFirstLabel(*edit);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text(), look.edit);
        menu.popdown();
        pumpIdle();

        ASSERT_TRUE(longPressAt(*row(gig.uuid)));
        EXPECT_EQ(view.selected().size(), 1u);
        app->shoot("setlists_selection_" + look.name);
        // Ends the selection so that the Create button and the rows act normally in the steps that
        // follow.
        view.clearSelection();

        auto generator = openGenerator(view, "Autumn gig", 20);
        auto& sheet = generator.sheet;
        auto* section = generator.section;
        ASSERT_NE(section, nullptr);
        // Only the start of the warning is compared: it proves the language and the time needed, 3
        // x 45 = 135 minutes, and leaves the rest of the sentence open.
        EXPECT_EQ(section->infoLines().front().rfind(look.tooShort, 0), 0u) << section->infoLines().front();
        EXPECT_EQ(sheet.choice().sets, 3);
        app->shoot("setlists_generator_short_" + look.name);
        app->sheets().handleEscape();
        app->waitForNoSheet();
        EXPECT_EQ(app->setlists().size(), 2u) << "a dismissed sheet creates nothing";

        row(gig.uuid)->run(SetlistListItem::Action::rename);
        app->waitForSheet<EditSetlistSheet>("edit_setlist_sheet");
        auto* venue = app->topSheet<Gtk::Entry>("setlist_venue");
        ASSERT_NE(venue, nullptr) << "a venue opens shown";
        EXPECT_EQ(venue->get_text(), "Arena");
        app->shoot("setlists_edit_sheet_" + look.name);
        app->sheets().handleEscape();
        app->waitForNoSheet();
        // Drops this look's app before the next pass builds its own, so two windows are never up
        // together between looks.
        app.reset();
    }
}

// Goes through a plain creation, a refused generation and a repeated one, and checks the analytics
// count at each stage: 1, still 1, then 2.
TEST_F(SetlistsViewTest, ACreatedSetlistIsCountedOnceAndAFailedGenerationKeepsTheSheetAndStoresNothing) {
    auto analytics = std::make_shared<RecordingAnalyticsService>();
    // Replaces the app from SetUp before anything is shown, because overrides can only be handed
    // over at construction. The test keeps its own pointer to the recorder to read the events
    // later.
    app = std::make_unique<ShownSetlistsRoot>(ProviderScope::Overrides{analyticsServiceProvider.overrideWithValue(analytics)});
    for (int i = 0; i < 40; ++i) app->addSong("s" + std::to_string(i), "Song " + std::to_string(i), 240 + (i % 7) * 10);
    app->show();
    // Counts afresh from all recorded events at each call, so it can be asked between steps
    // without resetting anything.
    auto countCreated = [&] {
        int n = 0;
        for (const auto& e : analytics->events) n += e.event == AnalyticsEvent::setlistCreated ? 1 : 0;
        return n;
    };
    auto& view = app->openTab();

    // A plain setlist: one count.
    app->press(view, "setlists_create");
    app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
    app->typeInSheet("create_setlist_name", "Plain");
    app->pressInSheet("create_setlist_create");
    app->waitForNoSheet();
    waitForRows(1);
    EXPECT_EQ(countCreated(), 1);
    // Create opens the new setlist over the list: a person comes back to it
    // before creating the next one.
    ASSERT_EQ(app->location(), "/setlists/" + app->setlists().front().uuid);
    // The new setlist covers the list, so the view is unmapped and its Create button couldn't be
    // clicked. The way back has to be finished before the next sheet is opened.
    ASSERT_FALSE(view.get_mapped());
    app->press(app->window, "setlist_detail_back");
    app->waitFor([&] { return app->location() == "/setlists" && view.get_mapped(); });

    // The store refuses the entries: the setlist, its breaks and songs are
    // one write, so nothing of it stays; the sheet says why and stays open.
    app->db->run([](DatabaseSession& s) {
           // In SQLite, ABORT undoes the failing statement only and leaves the transaction open.
           // That no setlist remains afterwards therefore shows that the store rolled back the
           // whole write.
           s.execute("CREATE TRIGGER refuse_entries BEFORE INSERT ON setlist_items BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
           return 0;
       }).get();
    auto generator = openGenerator(view, "Wedding", 40);
    auto& sheet = generator.sheet;
    auto* section = generator.section;
    ASSERT_NE(section, nullptr);
    app->pressInSheet("gen_button");
    // A failed generation changes no location and closes no sheet, so the end of the sheet's own
    // busy state is the thing to wait for.
    app->waitFor([&] { return !sheet.generating(); });
    // A refusal of no known kind is said plainly; the store's words go to the log.
    EXPECT_EQ(app->snackBars().currentText(), "Error: Something went wrong: try again");
    EXPECT_EQ(app->snackBars().currentText().rfind("Error: ", 0), 0u);
    // Comparing addresses shows that it is the same sheet with its entries intact, not a new one
    // opened in its place.
    EXPECT_EQ(app->topSheet<CreateSetlistSheet>("create_setlist_sheet"), &sheet) << "the sheet stays for another try";
    EXPECT_TRUE(app->topSheet<Gtk::Button>("gen_button")->is_sensitive());
    EXPECT_TRUE(app->scope.get(syncHoldsProvider).openReasons().empty()) << "the hold is released";
    EXPECT_EQ(app->setlists().size(), 1u) << "no half-made setlist";
    EXPECT_EQ(countCreated(), 1) << "a failure is not counted";

    // The store accepts again: the same sheet generates, counted once.
    app->db->run([](DatabaseSession& s) {
           s.execute("DROP TRIGGER refuse_entries");
           return 0;
       }).get();
    // No field is typed again: the name and the choices from the failed attempt must still be
    // there for this press to work.
    app->pressInSheet("gen_button");
    app->waitFor([&] { return app->location().rfind("/setlists/", 0) == 0; });
    app->waitForNoSheet();
    // "Plain" from the start and "Wedding" from the second attempt.
    EXPECT_EQ(app->setlists().size(), 2u);
    EXPECT_EQ(countCreated(), 2);
}

// The selection outlives a change of filter. One setlist is chosen in the archive first, so that
// selecting all in the normal list has something outside its reach that it must neither add again
// nor drop.
TEST_F(SetlistsViewTest, SelectAllActsOnTheShownSetlistsAndKeepsOnesSelectedElsewhere) {
    app->show();
    auto one = app->create("One");
    auto two = app->create("Two");
    auto old = app->create("Old");
    // Archived through the store and not through the view, so the selection code isn't involved
    // yet.
    app->run([&](auto done) { app->store().updateSetlist(old.copyWith({.isArchived = true}), done); });
    auto& view = app->openTab();
    waitForRows(2);
    app->scope.get(setlistFilterProvider).set(SetlistFilter::archived());
    waitForRows(1);
    view.toggleSelection(old.uuid);
    app->scope.get(setlistFilterProvider).set(SetlistFilter::all());
    waitForRows(2);
    auto* bar = findNamedWidget<SelectionAppBar>(app->window, "setlists_selection_bar");
    ASSERT_NE(bar, nullptr);

    view.toggleSelection(one.uuid);
    view.selectAll();  // one of the two shown was selected: all of them now
    // The order is that of choosing: the archived one from the other filter, then the one toggled
    // by hand, then the one selectAll() added.
    EXPECT_EQ(view.selected(), (std::vector<std::string>{old.uuid, one.uuid, two.uuid}));
    view.selectAll();  // now "Deselect all": only the shown ones go
    EXPECT_EQ(view.selected(), (std::vector<std::string>{old.uuid}));
    // One setlist is still selected although it isn't shown in this list, so selection mode goes
    // on and swiping stays off.
    EXPECT_FALSE(app->scope.get(isSwipeEnabledProvider).get()) << "still selecting";
}

// The first setlist already has one of the two folders and the second has none, so both adding and
// skipping are covered. The third isn't selected and must come out unchanged.
TEST_F(SetlistsViewTest, AddingTheSelectionToTwoFoldersAddsOnlyWhatEachLacks) {
    app->show();
    app->run([&](auto done) { app->store().createTag("Beach", "sunny", done); });
    app->run([&](auto done) { app->store().createTag("Autumn", "eco", done); });
    auto one = app->create("One", {.tags = {"Beach"}});
    auto two = app->create("Two");
    auto three = app->create("Three");
    auto& view = app->openTab();
    waitForRows(3);
    ASSERT_TRUE(longPressAt(*row(one.uuid)));
    ASSERT_TRUE(clickAt(*row(two.uuid)));
    view.addSelectionToFolders();
    auto& picker = app->waitForSheet<SelectionPickerView>("selection_picker");
    ASSERT_EQ(picker.source().visibleCount(), 2u);
    // Rows by name: Autumn, Beach. Chosen Beach first, then Autumn.
    ASSERT_TRUE(clickListRow(picker.list(), 1));
    ASSERT_TRUE(clickListRow(picker.list(), 0));
    picker.confirm();
    app->waitForNoSheet();
    // An unknown uuid gives a list with a marker in it, because an empty one would be taken for a
    // setlist without folders and let the last check pass wrongly.
    auto tagsOf = [&](const std::string& uuid) {
        for (const auto& s : app->setlists()) {
            if (s.uuid == uuid) return s.tags;
        }
        return std::vector<std::string>{"missing"};
    };
    // The second setlist needs both folders, so reaching two tags shows that its update is stored.
    app->waitFor([&] { return tagsOf(two.uuid).size() == 2; });
    EXPECT_EQ(tagsOf(one.uuid), (std::vector<std::string>{"Beach", "Autumn"})) << "Beach kept once";
    EXPECT_EQ(tagsOf(two.uuid), (std::vector<std::string>{"Beach", "Autumn"}));
    EXPECT_TRUE(tagsOf(three.uuid).empty()) << "not selected";
    EXPECT_TRUE(view.selected().empty());
    EXPECT_EQ(app->snackBars().currentText(), "Folders updated successfully");
}

// Tells two empty lists apart. A current collection without setlists is named in the placeholder
// when there is another collection; one whose only setlist is archived gets the general text.
TEST_F(SetlistsViewTest, WithTwoCollectionsAnEmptyCurrentOneIsNamedAndOneAllArchivedIsWaiting) {
    app->show();
    auto& collections = app->scope.get(collectionRepositoryProvider);
    const Collection other = app->lib.await<Collection>([&](auto d) { collections.createCollection("Other", false, d); });
    // Goes into the other collection, so the store isn't empty while the current collection is.
    app->create("Away gig", {.collectionUuid = other.uuid()});
    auto& view = app->openTab();
    // Found anew each time: a language switch builds the top bar again.
    auto line = [&] { return findNamedWidget<Gtk::Label>(view, "setlists_collection_line"); };
    app->waitFor([&] { return view.bodyState() == "placeholder" && line() && line()->get_visible(); });
    // The parts of the sentence around the collection's name, which includes the quotation marks
    // each language uses.
    struct Case {
        const char* locale;
        const char* before;
        const char* after;
    };
    const Case cases[] = {{"en", "No setlists in \u201c", "\u201d"},
                          {"es", "Ninguna setlist en \u00ab", "\u00bb"},
                          {"it", "Nessuna scaletta in \u00ab", "\u00bb"}};
    for (const auto& c : cases) {
        app->setLook(c.locale, false);
        // The name as the top bar's line gives it (the default collection's follows the language).
        ASSERT_NE(line(), nullptr);
        const std::string name = line()->get_text();
        // With an empty name the comparison below could match a sentence that names nothing, so
        // that is ruled out first.
        ASSERT_FALSE(name.empty()) << c.locale;
        EXPECT_EQ(placeholderTitle(), c.before + name + c.after) << c.locale;
    }
    app->setLook("en", false);

    // Its only setlist archived: the filtered list is what is empty, so no name.
    auto home = app->create("Home gig");
    // Created without a collection, it lands in the current one and turns the placeholder into a
    // list.
    waitForRows(1);
    app->run([&](auto done) { app->store().updateSetlist(home.copyWith({.isArchived = true}), done); });
    app->waitFor([&] { return view.bodyState() == "placeholder"; });
    EXPECT_EQ(placeholderTitle(), "Your setlists are waiting");
}

// Covers the folder chips of the edit sheet: switching a stored one on, the setlist's own off, and
// typing a new one twice. Nothing is checked in the store until Save, after which exactly the two
// chosen folders must remain.
TEST_F(SetlistsViewTest, TheEditSheetsFolderChipsChooseStoredAndNewFolders) {
    app->show();
    app->run([&](auto done) { app->store().createTag("Rock", "mic", done); });
    auto gig = app->create("Gig", {.tags = {"Jazz"}});
    app->openTab();
    waitForRows(1);
    row(gig.uuid)->run(SetlistListItem::Action::rename);
    app->waitForSheet<EditSetlistSheet>("edit_setlist_sheet");
    auto chip = [&](const std::string& name) { return app->topSheet<Gtk::ToggleButton>("setlist_folder_chip_" + name); };
    // Chips are built again after each change: found anew every time.
    app->waitFor([&] { return chip("Jazz") && chip("Rock"); });
    EXPECT_TRUE(chip("Jazz")->get_active()) << "its own folder is chosen";
    EXPECT_FALSE(chip("Rock")->get_active());

    app->pressInSheet("setlist_folder_chip_Rock");
    app->waitFor([&] { return chip("Rock") && chip("Rock")->get_active(); });
    app->pressInSheet("setlist_folder_chip_Jazz");
    app->waitFor([&] { return chip("Jazz") && !chip("Jazz")->get_active(); });
    app->pressInSheet("setlist_folder_new");
    EXPECT_EQ(app->topSheet<Gtk::Button>("setlist_folder_new"), nullptr) << "New gives way to the field";
    app->typeInSheet("setlist_new_folder", "  Weddings ");
    pressEnterIn("setlist_new_folder");
    app->waitFor([&] { return chip("Weddings") != nullptr; });
    EXPECT_TRUE(chip("Weddings")->get_active()) << "a typed folder shows chosen before it is stored";
    ASSERT_NE(app->topSheet<Gtk::Button>("setlist_folder_new"), nullptr) << "New is back";
    // The same name again adds nothing.
    app->pressInSheet("setlist_folder_new");
    app->typeInSheet("setlist_new_folder", "Weddings");
    // The field is confirmed with Enter here and with its button in the creation test, so both
    // ways are used.
    pressEnterIn("setlist_new_folder");
    pumpIdle();

    app->pressInSheet("edit_setlist_save");
    app->waitForNoSheet();
    app->waitFor([&] { return app->setlists().front().tags.size() == 2; });
    // Jazz was switched off, Rock on, and Weddings typed with spaces around it and then once more
    // without. The trimmed name is stored, and only once.
    EXPECT_EQ(app->setlists().front().tags, (std::vector<std::string>{"Rock", "Weddings"}));
    const auto folders = app->db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readTags(s); }).get();
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [](const SetlistTag& t) { return t.name == "Weddings"; }))
        << "the store made the new folder";
}

// Drives the rows by keyboard alone: the menu key and Shift+F10 select, Esc clears, Enter opens.
// Clearing must not leave the tab, so the location is noted before the first key.
TEST_F(SetlistsViewTest, TheKeyboardOpensAndSelectsRowsAndEscClearsTheSelectionBeforeLeaving) {
    app->show();
    auto one = app->create("One");
    auto two = app->create("Two");
    auto& view = app->openTab();
    waitForRows(2);
    const std::string tab = app->location();
    ASSERT_TRUE(row(one.uuid)->get_can_focus());

    // The menu key selects the focused row, Shift+F10 another one.
    row(one.uuid)->grab_focus();
    // grab_focus() picks the widget inside the window, but key events from the X server go to the
    // window that has the keyboard. Both are needed for the key to reach the row.
    focusWindowOf(app->window);
    pressKey(GDK_KEY_Menu);
    EXPECT_EQ(view.selected(), std::vector<std::string>{one.uuid});
    EXPECT_TRUE(ticked(*row(one.uuid)));
    EXPECT_FALSE(ticked(*row(two.uuid)));
    row(two.uuid)->grab_focus();
    pressKey(GDK_KEY_F10, GDK_SHIFT_MASK);
    EXPECT_EQ(view.selected(), (std::vector<std::string>{one.uuid, two.uuid}));
    EXPECT_TRUE(ticked(*row(one.uuid)));
    EXPECT_TRUE(ticked(*row(two.uuid))) << "a row already shown takes the tick";

    // Esc clears the selection first and stays on the tab.
    pressKey(GDK_KEY_Escape);
    EXPECT_TRUE(view.selected().empty());
    EXPECT_FALSE(ticked(*row(one.uuid)));
    EXPECT_FALSE(ticked(*row(two.uuid)));
    EXPECT_EQ(app->location(), tab);
    EXPECT_TRUE(app->scope.get(isSwipeEnabledProvider).get());

    // Enter on a focused row opens the setlist.
    row(two.uuid)->grab_focus();
    pressKey(GDK_KEY_Return);
    app->waitFor([&] { return app->location() == "/setlists/" + two.uuid; });
}

// Two faults of different weight meet in one bulk deletion: a cover that can't be cleaned up must
// not stop it, a refused write must. The selection stays after the failure so that the same press
// can be repeated.
TEST_F(SetlistsViewTest, ABulkDeleteGoesPastALeftCoverAndStopsAtARealFailureKeepingTheSelection) {
    // A cleanup that cannot find the app's folder: a cover is left behind
    // after its setlist's deletion is committed.
    auto cleanup = std::make_shared<AppFileCleanupService>(
        []() -> std::filesystem::path {
            throw std::filesystem::filesystem_error("no app folder", std::make_error_code(std::errc::io_error));
        },
        [] { return std::filesystem::temp_directory_path(); });
    app = std::make_unique<ShownSetlistsRoot>(ProviderScope::Overrides{appFileCleanupServiceProvider.overrideWithValue(cleanup)});
    app->show();
    auto covered = app->create("Covered");
    app->run([&](auto done) {
        // The setlist needs a cover path for its deletion to leave a file to clean up; the file
        // itself need not exist.
        app->store().updateSetlist(covered.copyWith({.coverPath = std::string("/somewhere/cover.jpg")}), done);
    });
    auto locked = app->create("Locked");
    auto third = app->create("Third");
    // The trigger watches updates because deleting a setlist reaches the table as an update of its
    // row. The condition on the uuid lets the other two through.
    execute(*app, "CREATE TRIGGER refuse_locked BEFORE UPDATE ON setlists WHEN OLD.uuid = '" + locked.uuid +
                      "' BEGIN SELECT RAISE(ABORT, 'setlist is locked'); END");
    auto& view = app->openTab();
    waitForRows(3);
    for (const auto& uuid : {covered.uuid, locked.uuid, third.uuid}) view.toggleSelection(uuid);

    view.deleteSelection();
    app->pressInSheet("confirm_ok");
    app->waitFor([&] { return app->snackBars().currentText() == "Error: Something went wrong: try again"; });
    EXPECT_EQ(app->snackBars().currentText().rfind("Error: ", 0), 0u) << app->snackBars().currentText();
    // The selection still has all three uuids, although the first setlist is already gone from the
    // store.
    EXPECT_EQ(view.selected().size(), 3u) << "the selection stays for another try";
    std::vector<std::string> left;
    for (const auto& s : app->setlists()) left.push_back(s.name);
    std::sort(left.begin(), left.end());
    // Selected in the order Covered, Locked, Third: the first is deleted despite its cover, the
    // second is refused, and the third is not tried. Sorting takes the store's order out of the
    // comparison.
    EXPECT_EQ(left, (std::vector<std::string>{"Locked", "Third"})) << "past the left cover, stopped at the failure";

    execute(*app, "DROP TRIGGER refuse_locked");
    view.deleteSelection();
    app->pressInSheet("confirm_ok");
    // The repeated deletion also meets the uuid removed the first time and must get past it to
    // reach the other two.
    app->waitFor([&] { return view.bodyState() == "placeholder"; });
    EXPECT_TRUE(view.selected().empty());
    EXPECT_TRUE(app->setlists().empty());
}

// Every row or bulk action the store refuses says so with "Error: " and
// a sentence (the store's text goes to the log), and leaves the setlists as they were.
TEST_F(SetlistsViewTest, EveryFailedRowOrBulkActionSaysWhy) {
    app->show();
    app->run([&](auto done) { app->store().createTag("Rock", "mic", done); });
    auto gig = app->create("Gig", {.tags = {"Jazz"}});
    auto& view = app->openTab();
    waitForRows(1);
    // Installed only after the setlist and its folder exist, since the two triggers would refuse
    // their creation as well. Between them they cover copying, which inserts, and the actions that
    // change or delete, which update.
    execute(*app, "CREATE TRIGGER refuse_updates BEFORE UPDATE ON setlists BEGIN SELECT RAISE(ABORT, 'read-only disk'); END");
    execute(*app, "CREATE TRIGGER refuse_inserts BEFORE INSERT ON setlists BEGIN SELECT RAISE(ABORT, 'read-only disk'); END");
    // One action and how to trigger it. `keepsSelection` marks the bulk actions, whose selection
    // has to survive the failure.
    struct Case {
        const char* name;
        std::function<void()> act;
        bool keepsSelection = false;
    };
    const std::vector<Case> cases = {
        {"duplicate", [&] { row(gig.uuid)->run(SetlistListItem::Action::duplicate); }},
        {"archive", [&] { row(gig.uuid)->run(SetlistListItem::Action::archiveToggle); }},
        {"add to folder",
         [&] {
             row(gig.uuid)->run(SetlistListItem::Action::addToFolder);
             auto& picker = app->waitForSheet<SelectionPickerView>("selection_picker");
             ASSERT_TRUE(clickListRow(picker.list(), 1));  // Rock (Jazz, its own, is chosen already)
             picker.confirm();
         }},
        {"delete",
         [&] {
             row(gig.uuid)->run(SetlistListItem::Action::remove);
             app->pressInSheet("confirm_ok");
         }},
        {"edit",
         [&] {
             row(gig.uuid)->run(SetlistListItem::Action::rename);
             app->waitForSheet<EditSetlistSheet>("edit_setlist_sheet");
             app->typeInSheet("edit_setlist_name", "Renamed");
             app->pressInSheet("edit_setlist_save");
         }},
        {"bulk archive",
         [&] {
             view.toggleSelection(gig.uuid);
             view.archiveToggleSelection();
         },
         true},
        {"bulk add to folder",
         [&] {
             view.toggleSelection(gig.uuid);
             view.addSelectionToFolders();
             auto& picker = app->waitForSheet<SelectionPickerView>("selection_picker");
             // The same folder as in the single-row case, so that there is something new to store
             // and the write is really attempted.
             ASSERT_TRUE(clickListRow(picker.list(), 1));
             picker.confirm();
         },
         true},
        {"bulk delete",
         [&] {
             view.toggleSelection(gig.uuid);
             view.deleteSelection();
             app->pressInSheet("confirm_ok");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends in the same message. One left over from the previous case would satisfy
        // the wait before the new action had failed.
        app->snackBars().removeAll();
        c.act();
        app->waitFor([&] { return app->snackBars().currentText() == "Error: Something went wrong: try again"; });
        EXPECT_EQ(app->snackBars().currentText().rfind("Error: ", 0), 0u) << app->snackBars().currentText();
        if (c.keepsSelection) {
            EXPECT_EQ(view.selected(), std::vector<std::string>{gig.uuid});
            // The next bulk case calls toggleSelection() on the same setlist, which would deselect
            // it if it were still selected.
            view.clearSelection();
        }
        // Whatever sheet the action left open goes before the next one.
        while (app->sheets().hasOpenSheet()) {
            app->sheets().handleEscape();
            pumpIdle();
        }
        const auto stored = app->setlists();
        ASSERT_EQ(stored.size(), 1u);
        // Name, archive flag and folders are what the cases try to change, and the size of one
        // rules out a stored copy or a deletion.
        EXPECT_EQ(stored[0].name, "Gig");
        EXPECT_FALSE(stored[0].isArchived);
        EXPECT_EQ(stored[0].tags, std::vector<std::string>{"Jazz"});
    }
}

// The library has 6000 s of music. Two sets of 2700 s take 5400 s, which leaves about 600 s for
// the third, so the generation succeeds with a notice instead of failing.
TEST_F(SetlistsViewTest, AShortGenerationOpensTheSetlistAndSaysSoForSixSeconds) {
    // 100 minutes of music for 3 x 45: the last set is what is left.
    for (int i = 0; i < 20; ++i) app->addSong("s" + std::to_string(i), "Song " + std::to_string(i), 300);
    app->show();
    auto& view = app->openTab();
    openGenerator(view, "Short night", 20);
    app->pressInSheet("gen_button");
    app->waitFor([&] { return app->location().rfind("/setlists/", 0) == 0; });
    app->waitForNoSheet();
    EXPECT_EQ(app->snackBars().currentText(),
              "Not enough songs with a duration: 3 sets generated, the last one is shorter");
    // Kept so that the later checks ask about this very notice and not about whatever the bar
    // shows by then.
    auto notice = app->snackBars().current();
    ASSERT_NE(notice, nullptr);
    // The fixture's timers move only when told, so the six seconds cost no waiting and the limit
    // can be pinned to the millisecond: open at 5999, closed at 6000.
    app->timers.advance(std::chrono::milliseconds(5999));
    EXPECT_FALSE(notice->isClosed()) << "still shown just before 6 s";
    app->timers.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(notice->isClosed()) << "gone at 6 s";
}

// The generation finishes when its own sheet is gone and another is on top. It must still open the
// new setlist and release its hold, but not close a sheet that isn't its own.
TEST_F(SetlistsViewTest, AGenerationEndingAfterItsSheetWasDismissedClosesNoOtherSheet) {
    for (int i = 0; i < 40; ++i) app->addSong("s" + std::to_string(i), "Song " + std::to_string(i), 240 + (i % 7) * 10);
    app->show();
    auto gig = app->create("Gig");
    auto& view = app->openTab();
    waitForRows(1);
    auto generator = openGenerator(view, "Wedding", 40);
    ASSERT_NE(generator.section, nullptr);
    // Generate, then dismiss the sheet and open the edit sheet of another
    // setlist while the store still holds the new sets back.
    WorkerGate gate;
    // Held before the press, so the new setlist can't be stored until the test has changed sheets.
    // Without the gate the generation might end first and the case would go untested.
    gate.hold(*app->db);
    ASSERT_TRUE(clickAt(*app->topSheet<Gtk::Button>("gen_button")));
    focusWindowOf(app->window);
    pressKey(GDK_KEY_Escape);
    row(gig.uuid)->run(SetlistListItem::Action::rename);
    gate.open();
    // The gate has to be open before this wait, which reads the same database. Two setlists are
    // the one made at the start and the generated one.
    app->waitFor([&] { return app->setlists().size() == 2 && app->location().rfind("/setlists/", 0) == 0; });
    // A wrong closing could come a little after the location changes, so a few more rounds are
    // allowed before the sheet is checked.
    for (int i = 0; i < 5; ++i) pumpIdle();
    EXPECT_NE(app->topSheet<EditSetlistSheet>("edit_setlist_sheet"), nullptr) << "the sheet opened since stays";
    EXPECT_TRUE(app->scope.get(syncHoldsProvider).openReasons().empty()) << "the hold is released";
}

// Checks the filter chips by tag and the limits of both steppers, all on one open generator. Each
// table below goes on from the state the row before it left.
TEST_F(SetlistsViewTest, TheGeneratorsSourceChipsAndStepperBounds) {
    const auto rock = app->lib.addTag("t-rock", "Rock");
    const auto jazz = app->lib.addTag("t-jazz", "Jazz");
    app->lib.addTag("t-unused", "Unused");
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        const auto song = app->lib.addSong({.uuid = "s" + n, .title = "Song " + n});
        VersionSpec v{.uuid = "s" + n, .text = std::string("{title: Song ") + n + "}"};
        v.durationSec = 300;
        app->lib.addVersion(song, v);
        // Songs 0 to 3 are tagged Rock, 4 and 5 Jazz, which gives the counts of 4 and 2 used
        // below.
        app->lib.linkTag(song, i < 4 ? rock : jazz);
    }
    app->show();
    auto& view = app->openTab();
    auto generator = openGenerator(view, "Mix", 6);
    auto& sheet = generator.sheet;
    auto* section = generator.section;
    ASSERT_NE(section, nullptr);
    // Keys are tag ids, with "all" for the chip that stands for no tag filter. Looked up at each
    // use because the chips may be built again after a tap.
    auto chip = [&](const std::string& key) { return app->topSheet<Gtk::ToggleButton>("gen_source_" + key); };
    ASSERT_NE(chip("t-rock"), nullptr);
    ASSERT_NE(chip("t-jazz"), nullptr);
    EXPECT_EQ(chip("t-unused"), nullptr) << "a tag no song carries has no chip";
    EXPECT_TRUE(chip("all")->get_active());

    // Each tap: the chosen tags, the chips marked, the songs counted.
    struct Tap {
        const char* chip;
        std::set<std::string> tags;
        std::size_t usable;
    };
    // Tags add up and a second tap takes one away: Rock gives 4 songs, Rock and Jazz 6, Jazz alone
    // 2. "all" empties the choice, which means the whole library again, not nothing.
    const Tap taps[] = {{"t-rock", {"t-rock"}, 4},
                        {"t-jazz", {"t-rock", "t-jazz"}, 6},
                        {"t-rock", {"t-jazz"}, 2},
                        {"all", {}, 6}};
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.chip);
        app->pressInSheet(std::string("gen_source_") + tap.chip);
        app->waitFor([&] { return sheet.choice().tagIds == tap.tags; });
        EXPECT_EQ(section->overview().usableCount, tap.usable);
        EXPECT_EQ(chip("all")->get_active(), tap.tags.empty());
        EXPECT_EQ(chip("t-rock")->get_active(), tap.tags.contains("t-rock"));
        EXPECT_EQ(chip("t-jazz")->get_active(), tap.tags.contains("t-jazz"));
    }

    // Each stepper button goes as far as its bound and no further.
    struct Bound {
        const char* button;
        int GeneratorChoice::*field;
        int end;
    };
    // Minus comes before plus for each setting, so the second press series crosses the whole
    // range: sets go from 3 down to 1 and then up to 5.
    const Bound bounds[] = {{"gen_sets_minus", &GeneratorChoice::sets, 1},
                            {"gen_sets_plus", &GeneratorChoice::sets, 5},
                            {"gen_minutes_minus", &GeneratorChoice::minutes, 10},
                            {"gen_minutes_plus", &GeneratorChoice::minutes, 120}};
    for (const auto& bound : bounds) {
        SCOPED_TRACE(bound.button);
        // Presses until the button greys itself out. The cap of 40 ends the loop if it never does,
        // and the check on the value then fails.
        for (int presses = 0; presses < 40 && app->topSheet<Gtk::Button>(bound.button)->is_sensitive(); ++presses) {
            app->pressInSheet(bound.button);
        }
        EXPECT_EQ(sheet.choice().*bound.field, bound.end);
        EXPECT_FALSE(app->topSheet<Gtk::Button>(bound.button)->is_sensitive());
    }
}

// The menu's folder entry depends on the filter and on whether the setlist is archived: add,
// remove, or none at all. The test also covers the row's chips and the question asked before a
// deletion.
TEST_F(SetlistsViewTest, TheRowsMenuFollowsTheFilterAndItsChipsAndQuestionNameTheSetlist) {
    app->show();
    auto plain = app->create("Plain");
    auto& view = app->openTab();
    waitForRows(1);
    EXPECT_EQ(row(plain.uuid)->summaryText(), "No songs") << "no date: the summary alone";

    // No folder yet: Add to folder says so, opens nothing, keeps a selection.
    row(plain.uuid)->run(SetlistListItem::Action::addToFolder);
    EXPECT_EQ(app->snackBars().currentText(), "No folders created");
    EXPECT_FALSE(app->sheets().hasOpenSheet());
    // The bulk action gives the same message, so the first one is cleared to be sure that the
    // second comes from it.
    app->snackBars().removeAll();
    view.toggleSelection(plain.uuid);
    view.addSelectionToFolders();
    EXPECT_EQ(app->snackBars().currentText(), "No folders created");
    EXPECT_FALSE(app->sheets().hasOpenSheet());
    EXPECT_EQ(view.selected(), std::vector<std::string>{plain.uuid});
    view.clearSelection();

    auto jazzy = app->create("Jazzy", {.tags = {"Jazz"}});
    auto old = app->create("Old gig", {.tags = {"Jazz", "Blues"}});
    app->run([&](auto done) { app->store().updateSetlist(old.copyWith({.isArchived = true}), done); });
    // Three setlists are stored, but the archived one doesn't show in the unfiltered list.
    waitForRows(2);

    using A = SetlistListItem::Action;
    // What one row offers under one filter, with the number of rows to wait for after the switch.
    struct Case {
        SetlistFilter filter;
        std::string uuid;
        std::size_t rows;
        std::vector<A> actions;
    };
    const std::vector<Case> cases = {
        {SetlistFilter::all(), jazzy.uuid, 2, {A::rename, A::duplicate, A::archiveToggle, A::addToFolder, A::remove}},
        {SetlistFilter::inFolder("Jazz"), jazzy.uuid, 1,
         {A::rename, A::duplicate, A::archiveToggle, A::removeFromFolder, A::remove}},
        {SetlistFilter::archived(), old.uuid, 1, {A::rename, A::duplicate, A::archiveToggle, A::remove}},
    };
    // The Jazz filter shows one row although the archived setlist has that folder too: archived
    // ones stay out of folder lists. The archived row has four entries, the others five.
    for (const auto& c : cases) {
        app->scope.get(setlistFilterProvider).set(c.filter);
        waitForRows(c.rows);
        ASSERT_NE(row(c.uuid), nullptr);
        EXPECT_EQ(row(c.uuid)->menuActions(), c.actions) << row(c.uuid)->setlist().name;
    }
    // The archived row: its chip first, then its folders in their order.
    auto* chips = findNamedWidget<Gtk::Box>(*row(old.uuid), "setlist_row_chips");
    ASSERT_NE(chips, nullptr);
    std::vector<std::string> texts;
    collectTexts(*chips, texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"Archived", "Jazz", "Blues"}));
    // An archived setlist shown without a filter (a search result) offers no folder entry.
    app->scope.get(setlistFilterProvider).set(SetlistFilter::all());
    waitForRows(2);
    const auto stored = app->setlists();
    const auto archived = std::find_if(stored.begin(), stored.end(), [&](const Setlist& s) { return s.uuid == old.uuid; });
    ASSERT_NE(archived, stored.end());
    // The unfiltered list doesn't show archived setlists here, so a row is made by hand for one
    // and asked for its menu without being put in a window.
    SetlistListItem found(app->scope, SetlistListItem::Parts{.setlist = *archived});
    EXPECT_EQ(found.menuActions(), (std::vector<A>{A::rename, A::duplicate, A::archiveToggle, A::remove}));

    // Delete asks by name; Cancel changes nothing.
    row(plain.uuid)->run(A::remove);
    auto* question = app->sheets().topSheet();
    ASSERT_NE(question, nullptr);
    EXPECT_NE(findLabelWithText(*question, "Delete \"Plain\"?"), nullptr);
    app->pressInSheet("confirm_cancel");
    app->waitForNoSheet();
    // The plain, the Jazz and the archived one: Cancel has removed nothing.
    EXPECT_EQ(app->setlists().size(), 3u);
}

// Starts from a setlist with all optional fields filled and empties them in different ways: a
// remove button for description and date, blanks for the venue. Each has to be stored as no value,
// not as an empty text.
TEST_F(SetlistsViewTest, TheEditSheetTrimsClearsAndChoosesAFolderByItsName) {
    app->show();
    app->run([&](auto done) { app->store().createTag("Weddings", "favorite", done); });
    // The date is given as a local midnight so that it stands for a calendar day.
    auto gig = app->create("Gig", {.description = "Acoustic",
                                   .date = localMidnight(std::chrono::year_month_day(
                                       std::chrono::year(2026), std::chrono::June, std::chrono::day(6))),
                                   .venue = "Arena",
                                   .tags = {"Jazz"}});
    app->openTab();
    waitForRows(1);
    row(gig.uuid)->run(SetlistListItem::Action::rename);
    app->waitForSheet<EditSetlistSheet>("edit_setlist_sheet");
    // A missing widget and one that exists but isn't on screen both count as not shown, so the
    // checks don't depend on how the sheet hides its fields.
    auto shown = [&](const std::string& name) {
        auto* w = app->topSheet<Gtk::Widget>(name);
        return w && w->get_mapped();
    };
    EXPECT_FALSE(shown("editor_collection_pill")) << "one collection: no pill";
    EXPECT_TRUE(shown("setlist_description")) << "a description opens shown";
    EXPECT_FALSE(shown("setlist_description_add"));

    app->typeInSheet("edit_setlist_name", "   ");
    EXPECT_FALSE(app->topSheet<Gtk::Button>("edit_setlist_save")->is_sensitive()) << "a blank name";
    app->typeInSheet("edit_setlist_name", "  Gig two  ");
    app->pressInSheet("setlist_description_remove");
    EXPECT_FALSE(shown("setlist_description"));
    EXPECT_TRUE(shown("setlist_description_add"));
    app->typeInSheet("setlist_venue", "   ");
    app->pressInSheet("setlist_date_remove");
    EXPECT_TRUE(shown("setlist_date_add"));

    // A typed name that an unchosen folder has chooses that folder's chip.
    app->pressInSheet("setlist_folder_new");
    app->typeInSheet("setlist_new_folder", "Weddings");
    pressEnterIn("setlist_new_folder");
    app->waitFor([&] {
        auto* chip = app->topSheet<Gtk::ToggleButton>("setlist_folder_chip_Weddings");
        return chip && chip->get_active();
    });
    std::vector<std::string> chips;
    collectTexts(*app->topSheet<Gtk::Widget>("setlist_tags_horizontal_scroll"), chips);
    // The typed name matches a stored folder, so its chip is switched on and no second one may
    // appear with the same text.
    EXPECT_EQ(std::count(chips.begin(), chips.end(), "Weddings"), 1) << "no second chip";

    // The date picker's button says what it does ("Done": nothing is made yet),
    // and offers 730 days ahead and no more.
    app->pressInSheet("setlist_date_add");
    auto& picker = app->waitForSheet<SetlistDatePicker>("setlist_date_picker");
    std::vector<std::string> confirm;
    collectTexts(*app->topSheet<Gtk::Widget>("setlist_date_create"), confirm);
    EXPECT_EQ(confirm, std::vector<std::string>{"Done"});
    // Held as a count of days so that 730 and 731 can be added across months and leap years, then
    // turned back into a calendar date for the picker. The day after the limit is tried first,
    // then the limit itself.
    const auto today = std::chrono::sys_days(localDayOf(DateTime::nowLocal()));
    picker.select(std::chrono::year_month_day(today + std::chrono::days(731)));
    EXPECT_FALSE(picker.canConfirm());
    picker.select(std::chrono::year_month_day(today + std::chrono::days(730)));
    EXPECT_TRUE(picker.canConfirm());
    app->pressInSheet("setlist_date_cancel");
    app->waitFor([&] { return app->topSheet<EditSetlistSheet>("edit_setlist_sheet") != nullptr; });
    EXPECT_TRUE(shown("setlist_date_add")) << "cancelling keeps no date";

    app->pressInSheet("edit_setlist_save");
    app->waitForNoSheet();
    // The sheet can be gone before the list of stored setlists has the change, so the new name is
    // waited for and the other fields are read after it.
    app->waitFor([&] { return app->setlists().front().name == "Gig two"; });
    const auto stored = app->setlists().front();
    EXPECT_EQ(stored.description, std::nullopt);
    EXPECT_EQ(stored.venue, std::nullopt);
    EXPECT_EQ(stored.date, std::nullopt);
    EXPECT_EQ(stored.tags, (std::vector<std::string>{"Jazz", "Weddings"}));
}

// Two matters share this sheet: a tag whose songs all lack a duration leaves nothing to generate
// from, and optional fields filled with blanks are stored as none.
TEST_F(SetlistsViewTest, TheCreateSheetStoresBlankFieldsAsNoneAndGeneratesNothingFromSongsWithoutLengths) {
    const auto live = app->lib.addTag("t-live", "Live");
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        const auto song = app->lib.addSong({.uuid = "n" + n, .title = "Untimed " + n});
        // No duration is given here, and these three are the only songs tagged Live. The ten timed
        // songs below have no tag, so choosing the tag leaves none that can be placed.
        app->lib.addVersion(song, VersionSpec{.uuid = "n" + n, .text = std::string("{title: Untimed ") + n + "}"});
        app->lib.linkTag(song, live);
    }
    for (int i = 0; i < 10; ++i) app->addSong("s" + std::to_string(i), "Song " + std::to_string(i), 300);
    app->show();
    auto& view = app->openTab();
    auto generator = openGenerator(view, "Gig", 10);
    auto& sheet = generator.sheet;
    ASSERT_NE(generator.section, nullptr);
    app->pressInSheet("gen_source_t-live");
    app->waitFor([&] { return sheet.choice().tagIds == std::set<std::string>{"t-live"}; });
    EXPECT_EQ(generator.section->overview().usableCount, 0u);
    EXPECT_FALSE(app->topSheet<Gtk::Button>("gen_button")->is_sensitive()) << "nothing with a length to place";

    // Folds the generator away and goes on with a plain creation. The tag chosen in it must have
    // no effect on the result.
    app->pressInSheet("create_setlist_generate");
    app->pressInSheet("setlist_description_add");
    app->typeInSheet("setlist_description", "   ");
    app->pressInSheet("setlist_venue_add");
    app->typeInSheet("setlist_venue", " \t ");
    app->pressInSheet("create_setlist_create");
    app->waitForNoSheet();
    waitForRows(1);
    const auto stored = app->setlists().front();
    EXPECT_EQ(stored.name, "Gig");
    EXPECT_EQ(stored.description, std::nullopt);
    EXPECT_EQ(stored.venue, std::nullopt);
    // Made with Create and not with Generate, so it starts without entries.
    EXPECT_TRUE(app->items(stored.uuid).empty());
}

// Runs the toggle once with animations and once without, and compares the symbol and how far it
// was turned when drawn. A turn of 1.0 is the symbol at rest.
TEST_F(SetlistsViewTest, TheGenerateTogglesSymbolTurnsUnlessAnimationsAreOff) {
    app->show();
    auto& view = app->openTab();
    app->press(view, "setlists_create");
    auto& sheet = app->waitForSheet<CreateSetlistSheet>("create_setlist_sheet");
    EXPECT_EQ(sheet.toggleIcon(), "auto_awesome");
    auto settings = Gtk::Settings::get_default();
    // These settings belong to the whole process, so the old value is kept and put back for the
    // tests that run after this one.
    const bool before = settings->property_gtk_enable_animations();
    // The least turn the symbol is drawn at after each click: the turn may
    // be over by the time a click's loop turns are.
    double drawnTurn = 1.0;
    auto watch = sheet.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            // Remembers the smallest turn seen in any drawing since the last reset. Returning
            // false lets the sheet's normal drawing go on.
            drawnTurn = std::min(drawnTurn, sheet.toggleTurn());
            return false;
        },
        false);
    // Set outright because the environment may have animations off, and then there would be no
    // turn to observe.
    settings->property_gtk_enable_animations() = true;
    app->pressInSheet("create_setlist_generate");
    EXPECT_EQ(sheet.toggleIcon(), "close");
    app->waitFor([&] { return sheet.toggleTurn() == 1.0; });
    EXPECT_LT(drawnTurn, 1.0) << "it turns into place";
    settings->property_gtk_enable_animations() = false;
    // Back to the rest value, so that any smaller figure below must come from the second click.
    drawnTurn = 1.0;
    app->pressInSheet("create_setlist_generate");
    EXPECT_EQ(sheet.toggleIcon(), "auto_awesome");
    // Checked straight after the press, with no wait: without animations the symbol is in place at
    // once.
    EXPECT_EQ(sheet.toggleTurn(), 1.0) << "reduced motion: no turn";
    for (int i = 0; i < 3; ++i) pumpIdle();
    EXPECT_EQ(drawnTurn, 1.0) << "reduced motion: never drawn turning";
    // The handler refers to local variables of this test, and the sheet outlives them until
    // TearDown, so it has to be taken off before they go.
    watch.disconnect();
    settings->property_gtk_enable_animations() = before;
}

}  // namespace
}  // namespace bramet::test
