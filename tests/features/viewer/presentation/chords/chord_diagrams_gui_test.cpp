// The chord diagrams end to end through the real root: the router opens a
// guitar song, the strip shows its chords, a tap on a chip opens the diagram
// sheet, "Shape 2" is kept for the chord in another song, own positions are
// drawn, edited, deleted and brought back for guitar and ukulele, the bass
// root-only flag moves strip and sheet together, and the strip is expanded,
// pinned and closed from the keyboard. Pictures go to
// <build>/screenshots/chords/ (run with GDK_SCALE=2 for the @2x ones).

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_css.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/viewer/presentation/chords/chord_shape_editor.hpp"
#include "features/viewer/presentation/chords/fretboard_body.hpp"
#include "features/viewer/presentation/providers/chord_diagram_providers.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

const char* kFirst = R"({title: Harbour Lights}
{c: Verse 1}
Sing [Am]along be[C]fore the [G]tide
And [D]wait for the [E]light
)";

const char* kSecond = R"({title: Lantern}
[Am]Low and [F]slow
)";

struct Fixture {
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    Gtk::Window window;

    Fixture(int width, int height) {
        scope = std::make_unique<ProviderScope>(std::vector{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()});
        auto t = std::chrono::system_clock::time_point{};
        int pending = 0;
        for (auto [uuid, text] : {std::pair{"v1", kFirst}, std::pair{"v2", kSecond}}) {
            Score score({.uuid = uuid, .title = uuid, .content = TextContent{text}, .createdAt = t, .updatedAt = t});
            ++pending;
            scope->get(scoreRepositoryProvider).saveScore(score, [&](auto) { --pending; });
            EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
            ++pending;
            scope->get(scoreSettingsRepositoryProvider)
                .save(ScoreSettings{.scoreId = uuid, .instrumentMode = InstrumentMode::guitar, .updatedAt = t},
                      [&](auto) { --pending; });
            EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
        }
        // The song screen's first-run tutorial was seen: it covers the screen a person presses on.
        scope->get(preferencesStoreProvider).setBool(GestureCoachingOverlay::kScoreKey, true);
        root = std::make_unique<AppRoot>(*scope);
        window.set_size_request(width, height);
        window.resize(width, height);
        window.add(root->widget());
        window.show_all();
    }
    ~Fixture() {
        // A sheet left open holds the pointer for itself: it goes first, so the
        // next test's window takes the clicks.
        for (int i = 0; i < 5 && sheets().hasOpenSheet(); ++i) {
            sheets().handleEscape();
            pumpMainContextUntil(nullptr, [&] { return !sheets().hasOpenSheet(); }, 2);
        }
        window.remove();
    }

    SheetHost& sheets() { return scope->get(sheetHostProvider); }
    ChordPositionChoices& choices() { return scope->get(chordPositionChoiceProvider); }

    SheetCanvas* open(const std::string& uuid) {
        scope->get(appRouterProvider).go("/score/" + uuid);
        SheetCanvas* canvas = nullptr;
        // The strip waits for the guitar shapes, then shows its tiles.
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            canvas = findNamedWidget<SheetCanvas>(root->widget(), "sheet_canvas");
            if (!canvas) return false;
            const auto* strip = canvas->displayList().region("chord_strip");
            return strip && canvas->displayList().hitAt(strip->rect.x + 20, strip->rect.y + 70) != nullptr;
        }));
        pumpIdle();
        return canvas;
    }

    // The chip or tile button of a chord, as the keyboard and screen readers reach it.
    Gtk::Button* chip(const std::string& chord) {
        Gtk::Button* found = nullptr;
        forEach(root->widget(), [&](Gtk::Widget& w) {
            auto* b = dynamic_cast<Gtk::Button*>(&w);
            if (!found && b && w.get_name() == "chord_chip" && w.get_visible() &&
                w.get_accessible()->get_name() == chord) {
                found = b;
            }
        });
        return found;
    }

    // A chord's chip over the sheet, pressed with a real click at its place.
    void tapChip(const std::string& chord) {
        Gtk::Button* found = nullptr;
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return (found = chip(chord)) != nullptr && settles(*found); }))
            << chord;
        ASSERT_TRUE(clickAt(*found)) << chord;
        pumpIdle();
    }

    // A strip button, focused and pressed with Enter from the keyboard.
    void pressByKey(Gtk::Widget& button) {
        ASSERT_TRUE(settles(button)) << button.get_name();
        button.grab_focus();
        focusWindowOf(button);
        pressKey(GDK_KEY_Return);
        flushInput();
        pumpIdle();
    }

    template <typename T = Gtk::Widget>
    T* inSheet(const std::string& name) {
        auto* top = sheets().topSheet();
        return top ? findNamedWidget<T>(*top, name) : nullptr;
    }

    template <typename T = Gtk::Widget>
    T* waitInSheet(const std::string& name) {
        T* found = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return (found = inSheet<T>(name)) != nullptr; })) << name;
        pumpIdle();
        return found;
    }

    void click(const std::string& name) {
        auto* b = waitInSheet<Gtk::Button>(name);
        ASSERT_NE(b, nullptr) << name;
        // The sheet may build its body again while the button settles: a
        // person presses the one on the screen.
        for (int look = 0; look < 3 && !settles(*b); ++look) {
            b = waitInSheet<Gtk::Button>(name);
            ASSERT_NE(b, nullptr) << name << " went away";
        }
        ASSERT_TRUE(clickAt(*b)) << name;
        pumpIdle();
    }

    void closeSheet() {
        sheets().handleEscape();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !sheets().hasOpenSheet(); }));
    }

    static void forEach(Gtk::Widget& w, const std::function<void(Gtk::Widget&)>& fn) {
        fn(w);
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) forEach(*child, fn);
        }
    }
};

std::string chordOf(const ChordChoices& c, const std::string& key) {
    auto it = c.shapeChoices.find(key);
    return it == c.shapeChoices.end() ? std::string() : it->second;
}

TEST(ChordDiagramsGuiTest, StripChipsSheetAndOwnPositions) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Fixture f(420, 860);
    auto* canvas = f.open("v1");
    ASSERT_NE(canvas, nullptr);
    // One tile per chord, and the chips over the lines are buttons named by their chord.
    int tiles = 0;
    const auto* strip = canvas->displayList().region("chord_strip");
    for (const auto& h : canvas->displayList().hits()) tiles += h.rect.y < strip->rect.bottom();
    EXPECT_EQ(tiles, 4);  // Am C G D fit one row at this width; E waits for "Show all"
    ASSERT_NE(f.chip("Am"), nullptr);
    EXPECT_EQ(f.chip("Am")->get_accessible()->get_description(), "Chord diagram");
    writeWindowPng(f.window, "chords", "strip_420_light");

    // A tap on the chip opens the sheet: "Shape 2" is kept for Am.
    f.tapChip("Am");
    f.waitInSheet("chord_positions");
    writeWindowPng(f.window, "chords", "sheet_am_420_light");
    f.click("chord_position_2");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        auto c = f.choices().choicesFor(FrettedInstrument::guitar);
        return c.positions.contains("Aminor") && c.positions.at("Aminor") == 1;
    }));
    f.closeSheet();
    // ... and seen from another song.
    f.open("v2");
    f.tapChip("Am");
    auto* body = f.waitInSheet<FretboardBody>("chord_fretboard_body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->shownIndex(), 1);
    EXPECT_TRUE(f.waitInSheet<Gtk::ToggleButton>("chord_position_2")->get_active());

    // Draw one's own: start from the shown position, move a dot, save.
    f.click("chord_position_add");
    auto* editor = f.waitInSheet<ChordShapeEditor>("chord_shape_editor");
    ASSERT_NE(editor, nullptr);
    editor->selectFinger(4);
    auto& s = editor->state();
    editor->tapGrid(s.leftMargin() + 5 * ChordShapeEditorState::stringSpacing(),
                    ChordShapeEditorState::topMargin() + 2.5 * ChordShapeEditorState::rowHeight());
    writeWindowPng(f.window, "chords", "editor_420_light");
    {
        // The keyboard cursor's ring stays whole on the outer strings and the end rows.
        auto* grid = findNamedWidget<Gtk::Widget>(*editor, "chord_editor_grid");
        ASSERT_NE(grid, nullptr);
        const double width = grid->get_allocated_width(), height = grid->get_allocated_height();
        for (int string : {0, s.stringCount() - 1}) {
            for (int row : {-1, s.rows() - 1}) {
                const auto ring = editor->cursorRingBounds(string, row);
                EXPECT_TRUE(ring[0] >= 0 && ring[1] >= 0 && ring[2] <= width && ring[3] <= height)
                    << "string " << string << " row " << row << ": " << ring[0] << "," << ring[1] << " – "
                    << ring[2] << "," << ring[3] << " in " << width << "x" << height;
            }
        }
    }
    {
        // Save stays the sheet's one filled button in the theme's primary colour.
        auto* save = f.waitInSheet<Gtk::Button>("chord_editor_save");
        ASSERT_NE(save, nullptr);
        GdkRGBA* rgba = nullptr;
        auto* context = save->get_style_context()->gobj();
        gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color", &rgba, nullptr);
        const auto primary = Gdk::RGBA(ThemeCss::cssColor(
            f.scope->get(themeControllerProvider).themeData().get()->colorScheme[color::ColorRole::primary]));
        EXPECT_TRUE(gdk_rgba_equal(rgba, primary.gobj())) << gdk_rgba_to_string(rgba);
        gdk_rgba_free(rgba);
    }
    std::string drawn = s.fretsText();
    f.click("chord_editor_save");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        auto c = f.choices().choicesFor(FrettedInstrument::guitar);
        return c.shapes.contains("Aminor") && c.shapes.at("Aminor").size() == 1 && chordOf(c, "Aminor") == c.shapes.at("Aminor")[0].id;
    }));
    EXPECT_EQ(f.choices().choicesFor(FrettedInstrument::guitar).shapes.at("Aminor")[0].frets, drawn);
    f.waitInSheet("chord_edit_own");
    writeWindowPng(f.window, "chords", "sheet_own_420_light");

    // Edit it: one string muted.
    f.click("chord_edit_own");
    editor = f.waitInSheet<ChordShapeEditor>("chord_shape_editor");
    editor->tapGrid(editor->state().leftMargin(), 10);
    std::string edited = editor->state().fretsText();
    f.click("chord_editor_save");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return f.choices().choicesFor(FrettedInstrument::guitar).shapes.at("Aminor")[0].frets == edited;
    }));
    // Delete it, then Undo.
    f.click("chord_edit_own");
    f.click("chord_editor_delete");
    f.waitInSheet("chord_undo_row");
    EXPECT_TRUE(f.choices().choicesFor(FrettedInstrument::guitar).shapes.at("Aminor").empty());
    writeWindowPng(f.window, "chords", "sheet_deleted_420_light");
    f.click("chord_undo");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        auto c = f.choices().choicesFor(FrettedInstrument::guitar);
        return c.shapes.at("Aminor").size() == 1 && chordOf(c, "Aminor") == c.shapes.at("Aminor")[0].id;
    }));
    EXPECT_EQ(f.inSheet("chord_undo_row"), nullptr);
    // Esc leaves the editor first, then closes the sheet.
    f.click("chord_edit_own");
    f.waitInSheet("chord_shape_editor");
    f.sheets().handleEscape();
    pumpIdle();
    EXPECT_TRUE(f.sheets().hasOpenSheet());
    EXPECT_EQ(f.inSheet("chord_shape_editor"), nullptr);
    f.closeSheet();

    // Ukulele: four strings, its own positions.
    f.scope->get(viewerSettingsProvider).setInstrumentMode(InstrumentMode::ukulele);
    pumpIdle();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return f.chip("F") != nullptr; }));
    f.tapChip("F");
    f.click("chord_position_add");
    f.waitInSheet<ChordShapeEditor>("chord_shape_editor");
    // The sheet may still build its body again as the ukulele's positions
    // arrive: key the editor that stays, found once everything has settled.
    for (int i = 0; i < 20; ++i) pumpIdle();
    editor = f.waitInSheet<ChordShapeEditor>("chord_shape_editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->state().stringCount(), 4);
    // The keyboard, from the F shape shown (2 0 1 0): the cursor starts on the
    // first string's first row; Down, Right, Space set a dot on the second
    // string's second row; Left, Up twice (above the strings) and Space open
    // the first string, Space again mutes it.
    // The grid of this editor: a sheet still closing may hold another one.
    ASSERT_NE(editor, nullptr);
    auto* grid = findNamedWidget<Gtk::Widget>(*editor, "chord_editor_grid");
    ASSERT_NE(grid, nullptr);
    // A key reaches only a grid that is on screen: GTK drops a key event whose
    // window is not viewable yet (the sheet may still be sliding in).
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return grid->get_mapped() && grid->get_window() && gdk_window_is_viewable(grid->get_window()->gobj());
    }));
    // A click on the grid's top-left corner, outside every string, focuses it
    // as a person's would and sets no dot; the keys go once the focus has
    // stayed there for a while (a sheet still settling may take it back).
    focusWindowOf(*grid);
    ASSERT_TRUE(clickAt(*grid, 1, 1));
    EXPECT_EQ(editor->state().fretsText(), "2 0 1 0") << "the click on the corner set nothing";
    int turnsFocused = 0;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        const bool focused = grid->has_focus() && f.window.has_toplevel_focus();
        turnsFocused = focused ? turnsFocused + 1 : 0;
        g_usleep(2000);
        return turnsFocused >= 50;
    })) << "the grid never kept the keyboard focus";
    const auto press = [](guint key) {
        pressKey(key);
        flushInput();
    };
    for (guint key : {GDK_KEY_Down, GDK_KEY_Right, GDK_KEY_space}) press(key);
    EXPECT_EQ(editor->state().fretsText(), "2 2 1 0");
    for (guint key : {GDK_KEY_Left, GDK_KEY_Up, GDK_KEY_Up, GDK_KEY_space}) press(key);
    EXPECT_EQ(editor->state().fretsText(), "0 2 1 0");
    press(GDK_KEY_space);
    EXPECT_EQ(editor->state().fretsText(), "x 2 1 0");
    f.click("chord_editor_save");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        auto c = f.choices().choicesFor(FrettedInstrument::ukulele);
        return c.shapes.contains("F") && c.shapes.at("F").size() == 1;
    }));
    writeWindowPng(f.window, "chords", "sheet_ukulele_420_light");
    f.closeSheet();
}

// A store that refuses: the sheet says so, a drawing comes back in the
// editor, and what the sheet shows is what is stored.
TEST(ChordDiagramsGuiTest, OwnShapesTheStoreRefusesAreSaidAndKept) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Fixture f(420, 860);
    f.open("v2");
    const auto refuse = [&](const char* what, bool on) {
        const std::string name = std::string("refuse_") + what;
        execute(*f.db, on ? "CREATE TRIGGER " + name + " BEFORE " + what +
                                " ON custom_chord_shapes BEGIN SELECT RAISE(ABORT, 'disk full'); END"
                          : "DROP TRIGGER " + name);
    };
    const auto shapes = [&] {
        auto c = f.choices().choicesFor(FrettedInstrument::guitar);
        return c.shapes.contains("Aminor") ? c.shapes.at("Aminor") : std::vector<CustomChordShape>{};
    };
    const auto failure = [&] {
        auto* line = f.waitInSheet<Gtk::Label>("chord_shape_failure");
        return line ? std::string(line->get_text()) : std::string();
    };
    f.tapChip("Am");

    // A new shape the store refuses comes back in the editor as drawn.
    refuse("INSERT", true);
    f.click("chord_position_add");
    auto* editor = f.waitInSheet<ChordShapeEditor>("chord_shape_editor");
    ASSERT_NE(editor, nullptr);
    editor->tapGrid(editor->state().leftMargin(), 10);
    const std::string drawn = editor->state().fretsText();
    f.click("chord_editor_save");
    EXPECT_EQ(failure(), "Could not save this shape. Try again.");
    editor = f.waitInSheet<ChordShapeEditor>("chord_shape_editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->state().fretsText(), drawn);
    EXPECT_TRUE(shapes().empty());
    writeWindowPng(f.window, "chords", "sheet_shape_not_saved_420_light");
    refuse("INSERT", false);
    f.click("chord_editor_save");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return shapes().size() == 1; }));
    EXPECT_EQ(f.inSheet("chord_shape_failure"), nullptr);

    // An edit the store refuses: the stored shape shows again.
    refuse("UPDATE", true);
    f.click("chord_edit_own");
    editor = f.waitInSheet<ChordShapeEditor>("chord_shape_editor");
    editor->tapGrid(editor->state().leftMargin() + ChordShapeEditorState::stringSpacing(), 10);
    f.click("chord_editor_save");
    EXPECT_EQ(failure(), "Could not save this shape. Try again.");
    EXPECT_EQ(shapes().at(0).frets, drawn);
    refuse("UPDATE", false);
    f.click("chord_editor_cancel");

    // A delete the store refuses leaves the shape, without an Undo.
    refuse("DELETE", true);
    f.click("chord_edit_own");
    f.click("chord_editor_delete");
    EXPECT_EQ(failure(), "Could not delete this shape: it is still here.");
    EXPECT_EQ(shapes().size(), 1u);
    EXPECT_EQ(f.inSheet("chord_undo_row"), nullptr);
    refuse("DELETE", false);

    // An Undo the store refuses keeps its row, to try again.
    f.click("chord_edit_own");
    f.click("chord_editor_delete");
    f.waitInSheet("chord_undo_row");
    refuse("INSERT", true);
    f.click("chord_undo");
    EXPECT_EQ(failure(), "Could not bring the shape back. Try Undo again.");
    EXPECT_NE(f.inSheet("chord_undo_row"), nullptr);
    EXPECT_TRUE(shapes().empty());
    refuse("INSERT", false);
    f.click("chord_undo");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return shapes().size() == 1; }));
    f.closeSheet();
}

TEST(ChordDiagramsGuiTest, BassRootOnlyAndStripButtonsByKey) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Fixture f(1280, 800);
    auto* canvas = f.open("v1");
    ASSERT_NE(canvas, nullptr);
    auto& settings = f.scope->get(viewerSettingsProvider);
    auto& rootOnly = f.scope->get(bassRootOnlyProvider);
    settings.setInstrumentMode(InstrumentMode::bass);
    Gtk::Button* toggle = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return (toggle = findNamedWidget<Gtk::Button>(f.root->widget(), "chord_strip_bass_root_only")) != nullptr;
    }));
    auto before = canvas->displayList().entries().size();
    // Keyboard: Enter on the focused button.
    f.pressByKey(*toggle);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return rootOnly.value(); }));
    pumpIdle();
    (void)before;
    f.tapChip("Am");
    auto* sheetToggle = f.waitInSheet<Gtk::Button>("chord_sheet_bass_root_only");
    ASSERT_NE(sheetToggle, nullptr);
    EXPECT_EQ(sheetToggle->get_label(), "Show the whole arpeggio");
    writeWindowPng(f.window, "chords", "sheet_bass_1280_light");
    ASSERT_TRUE(clickAt(*sheetToggle));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !rootOnly.value(); }));
    f.closeSheet();

    // Expand, pin and close by key.
    settings.setInstrumentMode(InstrumentMode::guitar);
    Gtk::Button* rows = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return (rows = findNamedWidget<Gtk::Button>(f.root->widget(), "chord_strip_rows")) != nullptr &&
               rows->get_visible();
    }));
    f.pressByKey(*rows);
    auto& expanded = f.scope->get(chordStripExpandedProvider);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return expanded.get(); }));
    writeWindowPng(f.window, "chords", "strip_expanded_1280_light");
    auto* pin = findNamedWidget<Gtk::Button>(f.root->widget(), "chord_strip_pin");
    ASSERT_NE(pin, nullptr);
    f.pressByKey(*pin);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return settings.value().pinChordDiagrams; }));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        const auto& app = f.scope->get(appSettingsProvider).state().get().value();
        return app && app->defaultPinChordDiagrams;
    }));
    // Pinned: scrolled down, the strip stays at the top.
    canvas->jumpTo(canvas->maxOffset());
    pumpIdle();
    EXPECT_TRUE(canvas->maxOffset() <= 0 || canvas->pinnedBandShift().has_value());
    auto* closeStrip = findNamedWidget<Gtk::Button>(f.root->widget(), "chord_strip_close");
    ASSERT_NE(closeStrip, nullptr);
    f.pressByKey(*closeStrip);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !canvas->displayList().region("chord_strip"); }));
    // Closed for the run: the song opened again has no strip.
    f.scope->get(appRouterProvider).go("/");
    pumpIdle();
    f.scope->get(appRouterProvider).go("/score/v1");
    SheetCanvas* again = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        again = findNamedWidget<SheetCanvas>(f.root->widget(), "sheet_canvas");
        return again && !again->displayList().entries().empty();
    }));
    pumpIdle();
    EXPECT_EQ(again->displayList().region("chord_strip"), nullptr);
}

// A song page holds what it reads, and some of that held the root it stands
// in: nothing then went with the scope, and a settings change still waiting
// for its save was lost when the window closed.
TEST(ChordDiagramsGuiTest, ClosingTheWindowFromASongFreesItsHoldersAndKeepsAPendingSetting) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    auto f = std::make_unique<Fixture>(1280, 800);
    ASSERT_NE(f->open("v1"), nullptr);
    std::weak_ptr<AppSettingsNotifier> settings = f->scope->share(appSettingsProvider);
    std::weak_ptr<RootOverlay> overlay = f->scope->share(rootOverlayProvider);
    std::weak_ptr<SheetHost> sheets = f->scope->share(sheetHostProvider);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return settings.lock()->state().get().value().has_value(); }));
    settings.lock()->updateDefaultPinChordDiagrams(true);
    auto db = f->db;
    f.reset();
    EXPECT_TRUE(settings.expired());
    EXPECT_TRUE(overlay.expired());
    EXPECT_TRUE(sheets.expired());

    ProviderScope again({appDatabaseProvider.overrideWithValue(db)});
    auto& stored = again.get(appSettingsProvider);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return stored.state().get().value().has_value(); }));
    EXPECT_TRUE(stored.state().get().value()->defaultPinChordDiagrams);
}

struct DiagramLook {
    const char* name;
    int width, height;
    AppThemeMode mode;
    AppColorPalette palette;
    const char* locale;
};

TEST(ChordDiagramsGuiTest, LooksInThemesAndLanguages) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const DiagramLook looks[] = {
        {"look_1280_dark_es", 1280, 800, AppThemeMode::dark, AppColorPalette::bramet, "es"},
        {"look_420_ink_it", 420, 860, AppThemeMode::light, AppColorPalette::mono, "it"},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        Fixture f(look.width, look.height);
        AppearanceInputs in;
        in.mode = look.mode;
        in.palette = look.palette;
        f.scope->get(themeControllerProvider).apply(in);
        f.scope->get(appMessagesProvider).setLocale(look.locale);
        ASSERT_NE(f.open("v1"), nullptr);
        writeWindowPng(f.window, "chords", std::string("strip_") + look.name);
        f.tapChip("Am");
        f.waitInSheet("chord_positions");
        writeWindowPng(f.window, "chords", std::string("sheet_") + look.name);
        f.closeSheet();
    }
}

}  // namespace
}  // namespace bramet::test
