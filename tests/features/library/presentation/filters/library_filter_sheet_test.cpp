// The Filter & Sort button and sheet over the real root and a real tag
// store: the badge, closing without a change, editing and closing by Esc,
// the key names from the settings and the label section.

#include "features/library/presentation/filters/library_filter_badge_button.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// Searches depth first and returns the first widget that has both the name and the requested type.
// A widget with the right name but another type does not end the search, as its children are still
// examined. Returns null when nothing matches.
template <typename T>
T* findFilterNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* t = dynamic_cast<T*>(&root)) return t;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findFilterNamed<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

class FilterSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        db = file.openMain();
        // The scope gets the temporary database in place of the app's own, so tags and settings
        // made by a test stay within that test.
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()});
        root = std::make_unique<AppRoot>(*scope);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 700);
        window->add(root->widget());
        window->show_all();
        test::pumpIdle();
        // The tag list has answered (empty store).
        auto& tags = scope->get(tagListControllerProvider);
        // Tests start from a settled tag list, so no late first answer can change a sheet while it
        // is being checked.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return !tags.value().isLoading(); }));
    }
    // Takes things down from the outside in: the button and root use the scope, and the scope uses
    // the database. The root's widget is detached before the root goes. TearDown also runs after a
    // skipped SetUp, when the window is still null.
    void TearDown() override {
        button.reset();
        buttonWindow.reset();
        if (window) window->remove();
        root.reset();
        window.reset();
        scope.reset();
        db.reset();
    }

    // Replaces any earlier button and keeps the same window for it. Values handed back are
    // collected in handedBack, in order of arrival.
    LibraryFilterBadgeButton& makeButton(LibraryFiltersInputs inputs) {
        button = std::make_unique<LibraryFilterBadgeButton>(*scope, std::move(inputs),
                                                            [this](const LibrarySortAndFilters& v) { handedBack.push_back(v); });
        // The button stands in a shown window of its own beside the root's, so
        // it takes real clicks and the sheet it opens stays uncovered.
        if (!buttonWindow) {
            buttonWindow = std::make_unique<Gtk::Window>();
            // The main window is 800 wide, so x 900 places this one clear of it.
            buttonWindow->move(900, 0);
        }
        if (buttonWindow->get_child()) buttonWindow->remove();
        buttonWindow->add(*button);
        buttonWindow->show_all();
        return *button;
    }
    SheetHost& sheets() { return scope->get(sheetHostProvider); }
    // Opens the sheet by clicking the button and waits until the host reports a sheet on top. Each
    // call looks the content up anew, so tests take a fresh reference for every opening.
    LibraryFiltersSheetContent& openSheet() {
        EXPECT_TRUE(test::clickAt(button->button()));
        test::pumpMainContextUntil(nullptr, [&] { return sheets().topSheet() != nullptr; }, 5);
        test::pumpIdle();
        auto* content = findFilterNamed<LibraryFiltersSheetContent>(*sheets().topSheet(), "library_filters_sheet");
        EXPECT_NE(content, nullptr);
        return *content;
    }
    // A control of the open sheet, pressed with a real click at its place.
    void press(Gtk::Widget& control) {
        ASSERT_TRUE(test::clickAt(control)) << control.get_name();
        test::pumpIdle();
    }
    // Sends Escape through the sheet host rather than as a key press, then waits until no sheet is
    // open. The wait matters because the new values are handed back only after closing.
    void closeWithEscape() {
        EXPECT_TRUE(sheets().handleEscape());
        test::pumpMainContextUntil(nullptr, [&] { return !sheets().hasOpenSheet(); }, 5);
        test::pumpIdle();
    }

    test::LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Window> buttonWindow;
    std::unique_ptr<LibraryFilterBadgeButton> button;
    // Filled by the button's callback: one entry for each sheet closed with a change, none for a
    // sheet closed without one.
    std::vector<LibrarySortAndFilters> handedBack;
};

TEST_F(FilterSheetTest, TheBadgeShowsTheActiveCriteria) {
    struct Case {
        std::set<int> keys;
        std::optional<std::string> version;
        std::set<std::string> tags;
        const char* badge;  // none: hidden, plain button
    };
    auto& b = makeButton({});
    // The badge counts kinds of criteria, not single choices: keys 0 and 4 together give "1",
    // while a key, a version and a tag give "3". With no criteria there is no badge and the button
    // is not tonal.
    for (const Case& c : {Case{{}, {}, {}, nullptr}, Case{{0, 4}, {}, {}, "1"}, Case{{0}, "pdf", {"t"}, "3"}}) {
        LibraryFiltersInputs inputs;
        inputs.values.sortBy = "date";  // the sort never counts
        inputs.values.selectedKeys = c.keys;
        inputs.values.selectedVersionFilter = c.version;
        inputs.values.selectedTags = c.tags;
        // The same button takes each row's inputs in turn, so the badge must also update after the
        // button has been built.
        b.setInputs(inputs);
        EXPECT_EQ(b.badgeShown(), c.badge != nullptr);
        EXPECT_EQ(b.tonal(), c.badge != nullptr);
        if (c.badge) EXPECT_EQ(b.badgeText(), c.badge);
    }
}

TEST_F(FilterSheetTest, ClosingHandsBackOnlyAChangeAndEscAppliesIt) {
    LibraryFiltersInputs inputs;
    inputs.values.sortBy = "title";
    inputs.versionFilters = {VersionFilter{.key = "pdf", .label = "PDF"}, VersionFilter{.key = "tab", .label = "Tab"}};
    makeButton(inputs);

    auto& first = openSheet();
    // The comparison is between the values at opening and at closing. Sorting by date and then by
    // title again ends where it began, so nothing is handed back.
    press(first.sortSegment("date"));  // there and back
    press(first.sortSegment("title"));
    EXPECT_TRUE(first.sortSegment("title").get_active());
    closeWithEscape();
    EXPECT_TRUE(handedBack.empty());

    auto& sheet = openSheet();
    press(sheet.sortSegment("artist"));
    press(sheet.keyChip(9));
    ASSERT_NE(sheet.versionSection(), nullptr);
    // Input events reach the window through the display server, so the test flushes them and pumps
    // until the chip is active. The chip is found by name at each check.
    ASSERT_TRUE(test::clickAt(*findFilterNamed<Gtk::ToggleButton>(sheet, "sheet_pdf")));
    test::flushInput();
    test::pumpMainContextUntil(nullptr, [&] { return findFilterNamed<Gtk::ToggleButton>(sheet, "sheet_pdf")->get_active(); }, 5);
    // Choosing a key turns the chip for all keys off.
    EXPECT_FALSE(sheet.allKeysChip().get_active());
    EXPECT_TRUE(handedBack.empty());  // nothing until the sheet has closed
    closeWithEscape();
    // Three edits in one sheet arrive as a single value, not as one call per edit.
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_EQ(handedBack[0].sortBy, "artist");
    EXPECT_EQ(handedBack[0].selectedKeys, (std::set<int>{9}));
    EXPECT_EQ(handedBack[0].selectedVersionFilter, "pdf");
}

TEST_F(FilterSheetTest, SelectedChipsCarryACheckAndTheSheetIsOnlyAsTallAsItsContent) {
    LibraryFiltersInputs inputs;
    inputs.values.selectedKeys = {2};
    inputs.versionFilters = {VersionFilter{.key = "pdf", .label = "PDF"}, VersionFilter{.key = "tab", .label = "Tab"},
                             VersionFilter{.key = "chords", .label = "Chords"}, VersionFilter{.key = "lead", .label = "Lead sheet"}};
    makeButton(inputs);
    auto& sheet = openSheet();
    press(sheet.keyChip(9));
    // The image may exist and be hidden, so a chip counts as checked only when its image is also
    // visible.
    auto checked = [](Gtk::ToggleButton& chip) { return chip.get_image() && chip.get_image()->get_visible(); };
    struct Case {
        const char* name;
        Gtk::ToggleButton* chip;
        bool selected;
    };
    // Each row requires the active state and the check mark to agree. Key 2 was set before opening
    // and key 9 was pressed just now, so both ways of selecting are covered. No version is chosen,
    // so the chip for all sheets is the selected one.
    for (const Case& c : {Case{"key chosen when opened", &sheet.keyChip(2), true},
                          Case{"key chosen now", &sheet.keyChip(9), true}, Case{"key not chosen", &sheet.keyChip(0), false},
                          Case{"all keys, keys chosen", &sheet.allKeysChip(), false},
                          Case{"all sheets", findFilterNamed<Gtk::ToggleButton>(sheet, "sheets_all"), true},
                          Case{"one sheet", findFilterNamed<Gtk::ToggleButton>(sheet, "sheet_pdf"), false}}) {
        ASSERT_NE(c.chip, nullptr) << c.name;
        EXPECT_EQ(c.chip->get_active(), c.selected) << c.name;
        EXPECT_EQ(checked(*c.chip), c.selected) << c.name;
    }
    // The chip for all keys clears the single keys, and the check marks must move with the
    // selection.
    press(sheet.allKeysChip());
    EXPECT_FALSE(checked(sheet.keyChip(9)));
    EXPECT_TRUE(checked(sheet.allKeysChip()));
    // A short sheet leaves the page above it in sight (700 px window).
    window->check_resize();
    test::pumpIdle();
    auto* frame = sheets().topSheet();
    ASSERT_NE(frame, nullptr);
    // Under 640 of the 700 px leaves more than 60 px of the page visible. The next check makes
    // sure that this height is not gained by cutting off the content.
    EXPECT_LT(frame->get_allocated_height(), 640);
    EXPECT_GE(frame->get_allocated_height(), sheet.get_allocated_height());
    // Chips on a wrapping line keep their own width.
    for (const char* name : {"sheets_all", "sheet_pdf", "sheet_lead"}) {
        auto* chip = findFilterNamed<Gtk::ToggleButton>(sheet, name);
        int minimum = 0, natural = 0;
        chip->get_preferred_width(minimum, natural);
        // A width above the natural one would mean that the line had stretched the chip.
        EXPECT_LE(chip->get_allocated_width(), natural) << name;
    }
}

TEST_F(FilterSheetTest, KeyNamesFollowTheSettingsAndLabelsShowWhenCarriedOrChosen) {
    auto& settings = scope->get(appSettingsProvider);
    // The preferences are changed only once the settings have loaded.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return settings.state().get().hasData(); }));
    settings.updateDefaultAccidentals(PreferredAccidentals::flat);
    settings.updateChordReading(ChordNotation::latin);
    auto& tags = scope->get(tagListControllerProvider);
    int made = 0;
    for (const char* name : {"rock", "folk"}) tags.createTag(name, made, [&](auto) { ++made; });
    // Waits for both callbacks and for the list to hold two tags, since the code below reads the
    // list. It also keeps the captured counter alive until the callbacks have used it.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
        return made == 2 && tags.value().hasData() && (*tags.value().value())->size() == 2;
    }));
    // The store assigns the uuid, so it has to be looked up by name before it can be used in the
    // inputs and in the chip's widget name.
    std::string rock;
    for (const Tag& tag : **tags.value().value()) {
        if (tag.name == "rock") rock = tag.uuid;
    }
    LibraryFiltersInputs inputs;
    // Only "rock" is carried by songs, and no tag is selected, so "folk" gets no chip although it
    // exists in the store.
    inputs.usedTagIds = {rock};
    makeButton(inputs);
    auto& sheet = openSheet();
    // Flats with Latin names turn key 1 into REb, not DO#, and key 11 into SI.
    EXPECT_EQ(sheet.keyChip(1).get_label(), "REb");
    EXPECT_EQ(sheet.keyChip(11).get_label(), "SI");
    EXPECT_EQ(sheet.versionSection(), nullptr);  // fewer than two offered
    EXPECT_EQ(sheet.tagChipNames(), (std::vector<std::string>{"rock"}));
    ASSERT_TRUE(test::clickAt(*findFilterNamed<Gtk::ToggleButton>(sheet, "label_" + rock)));
    test::flushInput();
    test::pumpMainContextUntil(nullptr, [&] { return findFilterNamed<Gtk::ToggleButton>(sheet, "label_" + rock)->get_active(); }, 5);
    // The apply button hands the change back in the same way as closing with Escape, once and with
    // the chosen label.
    press(sheet.applyButton());
    test::pumpMainContextUntil(nullptr, [&] { return !handedBack.empty(); }, 5);
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_EQ(handedBack[0].selectedTags, (std::set<std::string>{rock}));
}

// Writes one picture for each combination of size, theme and language, and compares no pixels.
// What can fail here is the click that opens the sheet.
TEST(FilterSheetScreenshots, NarrowAndWideLightDarkAndInkInThreeLanguages) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    // Registered before any window is built, so the text in the pictures can use the app's own
    // fonts.
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    test::LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    struct Shot {
        const char* name;
        int width, height;
        AppThemeMode mode;
        AppColorPalette palette;
        const char* locale;
    };
    for (const Shot& shot : {Shot{"filters_360x640_light_en", 360, 640, AppThemeMode::light, AppColorPalette::bramet, "en"},
                             Shot{"filters_1280x800_dark_es", 1280, 800, AppThemeMode::dark, AppColorPalette::bramet, "es"},
                             Shot{"filters_1280x800_ink_it", 1280, 800, AppThemeMode::light, AppColorPalette::mono, "it"}}) {
        SCOPED_TRACE(shot.name);
        // Each picture gets its own scope and root, so theme and language do not carry over from
        // the one before. Only the database is shared.
        ProviderScope scope({appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()});
        AppRoot root(scope);
        AppearanceInputs look;
        look.mode = shot.mode;
        look.palette = shot.palette;
        scope.get(themeControllerProvider).apply(look);
        scope.get(appMessagesProvider).setLocale(shot.locale);
        Gtk::Window window;
        window.set_size_request(shot.width, shot.height);
        window.resize(shot.width, shot.height);
        window.add(root.widget());
        window.show_all();
        // The size request takes effect asynchronously, so the sheet is opened only after the
        // window has its requested width.
        test::pumpMainContextUntil(nullptr, [&] { return window.get_allocated_width() == shot.width; }, 5);
        LibraryFiltersInputs inputs;
        inputs.values.sortBy = "artist";
        inputs.values.selectedKeys = {0, 7};
        inputs.versionFilters = {VersionFilter{.key = "pdf", .label = "PDF"},
                                 VersionFilter{.key = "tab", .label = "Tab"}};
        inputs.values.selectedVersionFilter = "pdf";
        LibraryFilterBadgeButton button(scope, inputs, [](const LibrarySortAndFilters&) {});
        // In a shown window of its own beside the root's, pressed with a real click.
        Gtk::Window buttonWindow;
        // Beyond the widest window, which is 1280, so the two do not overlap.
        buttonWindow.move(1400, 0);
        buttonWindow.add(button);
        buttonWindow.show_all();
        ASSERT_TRUE(test::clickAt(button.button()));
        test::pumpMainContextUntil(nullptr, [&] { return scope.get(sheetHostProvider).topSheet() != nullptr; }, 5);
        test::pumpIdle();
        window.check_resize();
        // Taken from the root's window, because the sheet opens there and not in the button's
        // window.
        test::writeWindowPng(window, "filters", shot.name);
        scope.get(sheetHostProvider).handleEscape();
        test::pumpIdle();
        // Both windows let go of their content first. The button and root own those widgets and
        // are destroyed after the windows that showed them.
        buttonWindow.remove();
        window.remove();
    }
}

}  // namespace
}  // namespace bramet
