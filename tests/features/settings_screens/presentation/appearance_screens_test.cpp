/*
 * Drives the General and Customization settings screens inside a real GTK window and checks what
 * they show, store and report. Most tests call start() first, with any provider overrides, then
 * open the hub and tap a row. Widgets are found by name, settle() lets pending work run, and the
 * outcome is read from the settings state, the stored row, recorded analytics events or drawn
 * pixels. Comparing widget addresses before and after a change tells a widget updated in place
 * from one built again. Two plain tests at the start check the label helpers without a window.
 */
#include <algorithm>
#include <cmath>
#include <list>

#include <gtkmm/scale.h>
#include <gtkmm/settings.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include "core/data/services/cover_art_service.hpp"
#include "core/providers/analytics_providers.hpp"
#include "features/covers/presentation/batch_cover_fetch_notifier.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/library/presentation/score_library_list.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "support/recording_analytics_service.hpp"

#include "core/theme/theme_css.hpp"
#include "core/theme/theme_providers.hpp"
#include "engine/engine_view.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/fake_timer_source.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "support/settings_test_fixture.hpp"
#include "support/x_input.hpp"
#include "features/settings_screens/presentation/views/settings_appearance_view.hpp"
#include "features/settings_screens/presentation/views/settings_customization_view.hpp"
#include "features/settings_screens/presentation/widgets/color_palette_sheet.hpp"

namespace bramet::settings_test {
namespace {

// The "settings_changed" events recorded, as "key=value".
std::vector<std::string> settingChanges(const test::RecordingAnalyticsService& analytics) {
    std::vector<std::string> out;
    for (const auto& e : analytics.events) {
        // Other kinds of event are skipped here, so callers can compare the result with an exact
        // list of setting changes.
        if (e.event != AnalyticsEvent::settingsChanged) continue;
        std::string text;
        // Property keys are dropped and the values joined in the order recorded, with "=" put in
        // once the text has something in it. An event carrying the values "theme" and "dark" comes
        // out as "theme=dark".
        for (const auto& [key, value] : e.properties) text += (text.empty() ? "" : "=") + value;
        out.push_back(text);
    }
    return out;
}

// Neither helper needs a window: the subtitle depends on the language, palette and contrast passed
// in, and the grid on the accent colour and the number of choices.
TEST(AppearanceTextsTest, ColorsSubtitleAndPaletteGrid) {
    AppLocalizationsEn en;
    AppLocalizationsEs es;
    AppLocalizationsIt it;
    struct Case {
        const AppLocalizations* l10n;
        AppColorPalette palette;
        AppContrastMode contrast;
        const char* subtitle;
    };
    // System contrast adds nothing to the palette's name, so sage gives just "Sage". The other
    // three modes append " · " and a translated phrase, as in "Corallo · contrasto alto". The
    // system palette has a translated name of its own.
    const Case cases[] = {
        {&en, AppColorPalette::sage, AppContrastMode::system, "Sage"},
        {&en, AppColorPalette::mono, AppContrastMode::highContrast, "Black & white · high contrast"},
        {&en, AppColorPalette::bramet, AppContrastMode::standard, "Bramet · standard contrast"},
        {&es, AppColorPalette::bramet, AppContrastMode::medium, "Bramet · contraste medio"},
        {&it, AppColorPalette::system, AppContrastMode::system, "Colori del sistema"},
        {&it, AppColorPalette::coral, AppContrastMode::highContrast, "Corallo · contrasto alto"},
    };
    for (const auto& c : cases) EXPECT_EQ(colorsRowSubtitle(*c.l10n, c.palette, c.contrast), c.subtitle);

    // With no accent colour from the desktop there is no system choice, which leaves 8 palettes:
    // two full rows of 4.
    EXPECT_EQ(paletteChoices(std::nullopt).size(), 8u);
    EXPECT_EQ(paletteColumns(8), 4);
    const auto withAccent = paletteChoices(0xFF336699);
    ASSERT_EQ(withAccent.size(), 9u);
    // The system choice goes in second place, not at the end, and carries the accent as it was
    // passed. That makes 9 palettes, and 5 columns lay them out as rows of 5 and 4.
    EXPECT_EQ(withAccent[1].first, AppColorPalette::system);
    EXPECT_EQ(withAccent[1].second, 0xFF336699u);
    EXPECT_EQ(paletteColumns(9), 5);
}

TEST(CustomizationTextsTest, NotationSizeAndInstrumentLabels) {
    AppLocalizationsEn en;
    AppLocalizationsIt it;
    EXPECT_EQ(notationLabel(en, ChordNotation::angloSaxon), "English");
    EXPECT_EQ(notationLabel(it, ChordNotation::latin), "Italiana");
    EXPECT_EQ(notationLabel(en, ChordNotation::nashville), "Nashville numbers");
    EXPECT_EQ(instrumentLabel(it, InstrumentMode::guitar), "Chitarra");
    // The stored size, the desktop's text scale, and the whole number shown for them.
    struct Size {
        double size, scale;
        int shown;
    };
    // The number shown is size times scale as a whole number. 16 x 1.5 gives 24 exactly, while 10
    // x 1.25 is 12.5 and shows as 13, so the fraction is not simply cut off.
    for (const Size& s : {Size{16, 1.5, 24}, Size{16, 1.0, 16}, Size{10, 1.25, 13}, Size{48, 1.0, 48}}) {
        EXPECT_EQ(shownFontSize(s.size, s.scale), s.shown) << s.size << " x " << s.scale;
    }
}

TEST_F(SettingsScreensTest, GeneralThemeColorsFontAndSwitches) {
    // The test keeps its own shared pointer to the recorder it hands to the provider, so it can
    // read and clear the events while the screens run.
    auto analytics = std::make_shared<test::RecordingAnalyticsService>();
    start({analyticsServiceProvider.overrideWithValue(analytics)});
    // The theme is fixed before the screen opens, so the light pixel check and the later switch to
    // Dark start from a known state.
    settings().updateThemeMode(AppThemeMode::light);
    openHubFromHome();
    tapRow("settings-general");
    ASSERT_TRUE(has("settings_appearance_view"));
    EXPECT_EQ(title(), "General");
    shoot("appearance_light_narrow");
    // The page's margin beside the rows, as the window draws it.
    Gtk::Widget* page = &named("settings_appearance_view");
    EXPECT_GT(luminance(colourAt(*page, 0.01, 0.5)), 0.8) << "light";
    // Clearing here makes the exact list compared near the end start from this point, whatever
    // opening the screens has recorded.
    analytics->events.clear();

    // A picker closed without a choice writes nothing.
    tapRow("settings_theme");
    // The sheet has to be open first, or the Escape below would have nothing to close and the
    // unchanged theme would prove nothing.
    ASSERT_TRUE(scope().get(sheetHostProvider).hasOpenSheet());
    scope().get(sheetHostProvider).handleEscape();
    settle();
    EXPECT_EQ(settings().state().get().value()->themeMode, AppThemeMode::light);

    tapRow("settings_theme");
    ASSERT_TRUE(pickOption("Dark"));
    EXPECT_EQ(settings().state().get().value()->themeMode, AppThemeMode::dark);
    // The theme data follows the settings value and may arrive later than it, so it is waited for.
    // The pixel below is read once the sheet is gone too, which keeps the sheet out of the sample.
    ASSERT_TRUE(waitFor([&] { return scope().get(themeDataProvider).get()->isDark(); }));
    ASSERT_TRUE(waitFor([&] { return !scope().get(sheetHostProvider).hasOpenSheet(); }));
    EXPECT_LT(luminance(colourAt(*page, 0.01, 0.5)), 0.2) << "the window turned dark";
    // The same address means the same widget: the new theme was applied to the page that was
    // already standing.
    EXPECT_EQ(&named("settings_appearance_view"), page) << "re-themed, not built again";
    EXPECT_EQ(rowText("settings_theme", "tile_subtitle"), "Dark");

    tapRow("settings_colors");
    ASSERT_TRUE(has("color_palette_sheet"));
    auto* sheet = findType<ColorPaletteSheet>(root());
    ASSERT_NE(sheet, nullptr);
    // The accent is forced to none first, because the desktop running the test may report one of
    // its own. Setting it afterwards shows that an open sheet takes up the change, going from 8
    // palettes to 9.
    scope().get(systemAccentColorProvider).color().set(std::nullopt);
    settle();
    EXPECT_EQ(sheet->shownPalettes().size(), 8u);
    scope().get(systemAccentColorProvider).color().set(0xFF8E24AA);
    settle();
    EXPECT_EQ(sheet->shownPalettes().size(), 9u);
    pressNamed("palette_sage");
    settle();
    EXPECT_EQ(settings().state().get().value()->colorPalette, AppColorPalette::sage);
    pressNamed("contrast_high");
    settle();
    EXPECT_EQ(settings().state().get().value()->contrastMode, AppContrastMode::highContrast);
    // High contrast must have reached the theme before the sheet is compared below, otherwise its
    // address would be checked before the re-theming it is meant to survive.
    ASSERT_TRUE(waitFor([&] { return scope().get(themeDataProvider).get()->highContrast; }));
    pressNamed("palette_sage");  // the chosen one again: the sheet stays
    settle();
    EXPECT_TRUE(has("color_palette_sheet"));
    EXPECT_EQ(findType<ColorPaletteSheet>(root()), sheet) << "the sheet re-themed in place";
    EXPECT_EQ(&named("settings_appearance_view"), page);
    shoot("palette_sheet_dark_narrow");
    scope().get(sheetHostProvider).handleEscape();
    settle();
    EXPECT_EQ(rowText("settings_colors", "tile_subtitle"), "Sage · high contrast");

    tapRow("settings_font");
    ASSERT_TRUE(pickOption("OpenDyslexic"));
    EXPECT_EQ(settings().state().get().value()->fontFamily, AppFontFamily::openDyslexic);
    ASSERT_TRUE(waitFor([&] {
        return scope().get(themeDataProvider).get()->textTheme.fontFamily == std::optional<std::string>("OpenDyslexic");
    }));
    shoot("appearance_dark_narrow");

    // The switch writes its value; the rest of the row writes the negation.
    flipSwitch("settings_usage_tracking_switch", false);
    settle();
    EXPECT_FALSE(settings().state().get().value()->usageTrackingEnabled);
    // The row is looked up by its type, and then the event box named "tile" inside it, which is
    // the part that takes clicks outside the switch.
    auto& row = named<GroupedTile>("settings_usage_tracking");
    auto* surface = findNamed<Gtk::EventBox>(row, "tile");
    ASSERT_NE(surface, nullptr);
    // On the row's text, away from its switch.
    bringIntoView(*surface);
    ASSERT_TRUE(test::clickAt(*surface, 24, surface->get_allocated_height() / 2.0));
    settle();
    // The switch has just set tracking to false, so a click on the text has to write true. A row
    // that wrote a fixed value, or passed the click to the switch as well, could not be relied on
    // to end here.
    EXPECT_TRUE(settings().state().get().value()->usageTrackingEnabled);
    // The palette is listed twice because tapping the chosen one again writes again. The dismissed
    // theme picker left no entry, and neither did the contrast, font and usage tracking changes.
    EXPECT_EQ(settingChanges(*analytics),
              (std::vector<std::string>{"theme=dark", "palette=sage", "palette=sage"}));

    // Covers off hides both cover rows at once.
    EXPECT_TRUE(has("settings_auto_covers"));
    EXPECT_TRUE(has("settings_find_covers"));
    flipSwitch("settings_covers_switch", false);
    settle();
    EXPECT_FALSE(has("settings_auto_covers"));
    EXPECT_FALSE(has("settings_find_covers"));
}

// Combines the black and white palette with high contrast, where surfaces differ least, and checks
// the Italian texts in the wide layout on the way.
TEST_F(SettingsScreensTest, AppearanceInInkItalianWide) {
    start();
    wide();
    settings().updateThemeMode(AppThemeMode::dark);
    settings().updateLocaleCode("it");
    settings().updateColorPalette(AppColorPalette::mono);
    settings().updateContrastMode(AppContrastMode::highContrast);
    openHubFromHome();
    tapRow("settings-general");
    EXPECT_EQ(title(), "Generale");
    EXPECT_EQ(rowText("settings_colors", "tile_subtitle"), "Bianco e nero · contrasto alto");
    shoot("appearance_ink_it_wide");
    tapRow("settings_colors");
    shoot("palette_sheet_ink_it_wide");
    // Containers are the surface in ink: the chosen segment must still stand out.
    const auto chosen = colourAt(named("contrast_high"), 0.2, 0.5);
    // Both segments are sampled at the same relative point, a fifth of the way across and half way
    // down, so the two colours compare like with like.
    const auto other = colourAt(named("contrast_medium"), 0.2, 0.5);
    // The absolute difference is used because it does not matter which segment is the lighter one.
    // The colours are printed in hex when the check fails.
    EXPECT_GT(std::abs(luminance(chosen) - luminance(other)), 0.3) << std::hex << chosen << " vs " << other;
}

TEST_F(SettingsScreensTest, AppearanceAndPaletteInSpanishDarkNarrow) {
    start();
    settings().updateLocaleCode("es");
    settings().updateThemeMode(AppThemeMode::dark);
    settings().updateColorPalette(AppColorPalette::coral);
    settings().updateContrastMode(AppContrastMode::medium);
    openHubFromHome();
    tapRow("settings-general");
    // The title is spelt the same in Spanish and English, so it says little about the language.
    // The subtitles below, such as "Oscuro", are what show that the locale was taken up.
    EXPECT_EQ(title(), "General");
    EXPECT_EQ(rowText("settings_theme", "tile_subtitle"), "Oscuro");
    EXPECT_EQ(rowText("settings_colors", "tile_subtitle"), "Coral · contraste medio");
    // No font has been chosen in this test, so this is the name of the one the settings start
    // with.
    EXPECT_EQ(rowText("settings_font", "tile_subtitle"), "Atkinson Hyperlegible");
    shoot("appearance_dark_es_narrow");
    tapRow("settings_colors");
    ASSERT_TRUE(has("color_palette_sheet"));
    EXPECT_EQ(named<Gtk::ToggleButton>("contrast_medium").get_label(), "Medio");
    // The contrast segments are toggle buttons, and the one matching the stored mode has to be
    // pressed in when the sheet opens.
    EXPECT_TRUE(named<Gtk::ToggleButton>("contrast_medium").get_active());
    shoot("palette_sheet_dark_es_narrow");
}

TEST_F(SettingsScreensTest, CustomizationAndPaletteInInkItalianAndLight) {
    start();
    wide();
    settings().updateLocaleCode("it");
    settings().updateThemeMode(AppThemeMode::light);
    settings().updateColorPalette(AppColorPalette::mono);
    settings().updateContrastMode(AppContrastMode::highContrast);
    openHubFromHome();
    tapRow("settings-customization");
    EXPECT_EQ(title(), "Personalizzazione");
    EXPECT_EQ(rowText("settings_notation", "tile_subtitle"), "Anglosassone");
    shoot("customization_ink_it_wide");
    router().back();
    settle();
    // The palette and contrast change while the hub is showing, so the General screen opened next
    // is built in amber from the start.
    settings().updateColorPalette(AppColorPalette::amber);
    settings().updateContrastMode(AppContrastMode::system);
    tapRow("settings-general");
    tapRow("settings_colors");
    shoot("palette_sheet_light_it_wide");
}

TEST_F(SettingsScreensTest, CustomizationSizeBoundsAndDisplayRows) {
    start();
    settings().updateThemeMode(AppThemeMode::light);
    openHubFromHome();
    tapRow("settings-customization");
    ASSERT_TRUE(has("settings_customization_view"));
    auto* view = findType<SettingsCustomizationView>(root());
    ASSERT_NE(view, nullptr);
    // The preview's settings are a pointer that has to exist before the comparison below, since
    // null would also differ from the viewer's holder.
    ASSERT_NE(view->previewSettings(), nullptr);
    EXPECT_NE(view->previewSettings(), &scope().get(viewerSettingsProvider)) << "the preview has a holder of its own";
    shoot("customization_light_narrow");

    // A size and which of the three buttons beside the slider can be pressed at that size.
    struct Bound {
        double size;
        bool minus, reset, plus;
    };
    // 10 is the lowest size, so minus is off; 48 is the highest, so plus is off; 16 is the
    // default, so there is nothing to reset. Between the bounds and away from the default all
    // three would be on.
    for (const Bound& b : {Bound{10, false, true, true}, Bound{16, true, false, true}, Bound{48, true, true, false}}) {
        // The size is written through the settings and not through the slider, which shows that
        // the buttons and the number follow a change made elsewhere.
        settings().updateDefaultFontSize(b.size);
        settle();
        EXPECT_EQ(named<Gtk::Button>("font_size_minus").get_sensitive(), b.minus) << b.size;
        EXPECT_EQ(named<Gtk::Button>("font_size_reset").get_sensitive(), b.reset) << b.size;
        EXPECT_EQ(named<Gtk::Button>("font_size_plus").get_sensitive(), b.plus) << b.size;
        // The number equals the stored size here because the text scale is taken to be 1; with a
        // larger scale the two differ.
        EXPECT_EQ(named<Gtk::Label>("font_size_value").get_text(), std::to_string(static_cast<int>(b.size)));
    }
    // The slider writes, and the preview follows at once; the slider is not rebuilt under the pointer.
    auto* slider = &named<Gtk::Scale>("font_size_slider");
    slider->set_value(24);
    settle();
    EXPECT_EQ(settings().state().get().value()->defaultFontSize, 24);
    EXPECT_EQ(view->previewSettings()->value().fontSize, 24);
    EXPECT_EQ(&named<Gtk::Scale>("font_size_slider"), slider);
    // One press adds 1 to the stored size, 24 to 25, and the slider has to follow the stored value
    // in turn.
    pressNamed("font_size_plus");
    settle();
    EXPECT_EQ(settings().state().get().value()->defaultFontSize, 25);
    EXPECT_EQ(slider->get_value(), 25);

    // Chords off hides the diagrams row; back on, it returns with its stored value.
    settings().updateDefaultShowChordDiagrams(false);
    settle();
    flipSwitch("settings_show_chords_switch", false);
    settle();
    EXPECT_FALSE(has("settings_chord_diagrams"));
    // The preview drops its chords along with the row, since it reads the same default that the
    // switch wrote.
    EXPECT_FALSE(view->previewSettings()->value().showChords);
    flipSwitch("settings_show_chords_switch", true);
    settle();
    ASSERT_TRUE(has("settings_chord_diagrams"));
    EXPECT_FALSE(named<Gtk::Switch>("settings_chord_diagrams_switch").get_active());
}

TEST_F(SettingsScreensTest, CustomizationNotationAndPickers) {
    auto analytics = std::make_shared<test::RecordingAnalyticsService>();
    start({analyticsServiceProvider.overrideWithValue(analytics)});
    openHubFromHome();
    tapRow("settings-customization");
    // One pick from the notation list: the option's text, the letter notation and degree notation
    // expected afterwards, and the row's subtitle. The list sets two separate values, letters and
    // optional degrees.
    struct Step {
        const char* option;
        ChordNotation letters;
        std::optional<ChordNotation> degrees;
        const char* subtitle;
    };
    // The order matters, because each pick builds on the one before. A degree option leaves the
    // letters alone, so Nashville after German still has German letters. A letter option clears
    // the degrees, so English at the end leaves none.
    const Step steps[] = {
        {"Roman numerals", ChordNotation::angloSaxon, ChordNotation::roman, "Roman numerals"},
        {"Latin", ChordNotation::latin, std::nullopt, "Latin"},
        {"German", ChordNotation::german, std::nullopt, "German"},
        {"Nashville numbers", ChordNotation::german, ChordNotation::nashville, "Nashville numbers"},
        {"English", ChordNotation::angloSaxon, std::nullopt, "English"},
    };
    for (const auto& step : steps) {
        tapRow("settings_notation");
        ASSERT_TRUE(pickOption(step.option)) << step.option;
        const auto& s = *settings().state().get().value();
        EXPECT_EQ(s.defaultChordNotation, step.letters) << step.option;
        EXPECT_EQ(s.defaultDegrees, step.degrees) << step.option;
        EXPECT_EQ(rowText("settings_notation", "tile_subtitle"), step.subtitle);
    }
    // Each pick reports one event naming the option picked, so Nashville is reported as
    // "nashville" although the letters stay German. Nothing was cleared beforehand, so opening the
    // screens must not have reported a setting either.
    EXPECT_EQ(settingChanges(*analytics), (std::vector<std::string>{"notation=roman", "notation=latin", "notation=german",
                                                                    "notation=nashville", "notation=anglo_saxon"}));
    tapRow("settings_instrument");
    scope().get(sheetHostProvider).handleEscape();  // closed without a choice
    settle();
    // The first opening of the picker is dismissed, so the instrument is still the keyboard it
    // started with; the second opening makes the real choice.
    EXPECT_EQ(settings().state().get().value()->defaultInstrumentMode, InstrumentMode::keyboard);
    tapRow("settings_instrument");
    ASSERT_TRUE(pickOption("Guitar"));
    EXPECT_EQ(settings().state().get().value()->defaultInstrumentMode, InstrumentMode::guitar);
    EXPECT_EQ(settingChanges(*analytics).back(), "instrument=guitar");
    tapRow("settings_pdf_reading");
    ASSERT_TRUE(pickOption("Continuous scrolling"));
    EXPECT_TRUE(settings().state().get().value()->defaultPdfContinuous);
    pressNamed("accidentals_flat");
    settle();
    EXPECT_EQ(settings().state().get().value()->defaultAccidentals, PreferredAccidentals::flat);

    auto* view = findType<SettingsCustomizationView>(root());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->previewSettings()->value().capo, 2) << "the sample's capo, for its badge with a guitar";
    ASSERT_NE(view->layout(), nullptr);
    // A fraction outside the range is moved to the nearer bound and not ignored: 0.95 ends at the
    // maximum, and 0.05 below ends at the minimum.
    view->layout()->setFraction(0.95);
    EXPECT_DOUBLE_EQ(view->layout()->fraction(), DraggableSheetLayout::kMax);
    view->layout()->setFraction(0.05);
    EXPECT_DOUBLE_EQ(view->layout()->fraction(), DraggableSheetLayout::kMin);
    // The sheet goes back to half height before the pictures, as the bound checks left it at its
    // smallest.
    view->layout()->setFraction(0.5);
    settings().updateThemeMode(AppThemeMode::dark);
    settings().updateLocaleCode("es");
    settle();
    shoot("customization_dark_es_narrow");
    wide();
    shoot("customization_dark_es_wide");
}

}  // namespace
}  // namespace bramet::settings_test

namespace bramet::settings_test {
namespace {

TEST_F(SettingsScreensTest, LeavingTheScreenStoresWhatItChanged) {
    // Time in this source moves when a test calls advance(), so a delayed save cannot fire by
    // itself during the test.
    auto timers = std::make_shared<test::FakeTimerSource>();
    start({timerSourceProvider.overrideWithValue(timers)});
    openHubFromHome();
    tapRow("settings-customization");
    pressNamed("font_size_plus");
    settle();
    router().back();
    settle();
    // No timer ran: the stored row has the new size only if leaving stored it.
    std::optional<double> stored;
    // The answer comes through a callback that may run later and writes into a local variable, so
    // the wait below has to finish before the value is read. An empty answer leaves the variable
    // unset and the wait then fails.
    scope().get(appSettingsRepositoryProvider).get([&stored](std::optional<AppSettings> s, std::exception_ptr) {
        if (s) stored = s->defaultFontSize;
    });
    ASSERT_TRUE(waitFor([&] { return stored.has_value(); }));
    // One press of plus from the default 16 gives 17.
    EXPECT_EQ(*stored, 17);
}

}  // namespace
}  // namespace bramet::settings_test

namespace bramet::settings_test {
namespace {

// Cover lookups that wait until the test lets them go.
class HeldCoverService final : public CoverArtService {
public:
    Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string>, std::string, std::string) override {
        // Each lookup gets a completer of its own, added at the end, and the caller receives its
        // unfinished task. The batch then waits on that task until releaseAll() completes it.
        held.emplace_back();
        return held.back().task();
    }
    Task<std::optional<int>> fetchDurationSec(std::optional<std::string>, std::string) override {
        // The other calls answer at once with nothing, so the cover fetch is the one place where a
        // batch can be held up.
        return readyTask(std::optional<int>());
    }
    Task<std::vector<CoverArtCandidate>> searchCoverCandidates(std::optional<std::string>, std::string) override {
        return readyTask(std::vector<CoverArtCandidate>());
    }
    Task<std::optional<CoverArtResult>> downloadCoverArt(std::string, std::string) override {
        return readyTask(std::optional<CoverArtResult>());
    }
    void deleteCoverArt(const std::string&) override {}
    void releaseAll() {
        // No result means that no cover was found. Nothing is taken out of the list, so lookups
        // started by a batch cancelled in the meantime are completed here as well.
        for (auto& lookup : held) lookup.complete(std::nullopt);
    }

    // A list keeps its elements in place when one is added, so completers and iterators stay
    // valid. A lookup started while releaseAll() is walking lands at the end and is reached by the
    // same walk.
    std::list<Completer<std::optional<CoverArtResult>>> held;
};

// A key through the display to the window: to its focused widget, then up its parents.
void pressKey(Gtk::Window& window, guint keyval, guint state = 0) {
    // The window needs the display's focus before the key is sent, since the key goes to whichever
    // window has it.
    test::focusWindowOf(window);
    test::pressKey(keyval, state);
}

TEST_F(SettingsScreensTest, MissingCoversRowFollowsTheBatchAndTheCoversSwitch) {
    // Held lookups keep the batch running for as long as the checks need. With immediate answers
    // it could be over before the running state was seen.
    auto covers = std::make_shared<HeldCoverService>();
    start({coverArtServiceProvider.overrideWithValue(covers)});
    bool saved = false;
    for (const char* id : {"v1", "v2", "v3"}) {
        scope().get(scoreRepositoryProvider).saveScore(
            Score({.uuid = id, .title = std::string("Song ") + id, .artist = std::string("Dock Band"),
                   .content = TextContent{"[C]la"}}),
            [&saved](Outcome<std::monostate>) { saved = true; });
    }
    ASSERT_TRUE(waitFor([&] { return saved; }));
    settings().updateThemeMode(AppThemeMode::light);
    openHubFromHome();
    tapRow("settings-general");
    // The batch is read through its own notifier and not through the row, so its state can still
    // be checked while the row is hidden.
    auto& fetch = scope().get(batchCoverFetchProvider);
    const std::string idle = "Only for songs that don't have one";
    EXPECT_EQ(rowText("settings_find_covers", "tile_subtitle"), idle);

    tapRow("settings_find_covers");
    ASSERT_TRUE(waitFor([&] { return fetch.value().status == BatchFetchStatus::running && has("settings_find_covers_stop"); }));
    // The idle explanation gives way while a batch runs and comes back after the batch is
    // cancelled.
    EXPECT_EQ(rowText("settings_find_covers", "tile_subtitle"), "");
    if (auto* list = findType<Gtk::ScrolledWindow>(named("appearance_list"))) {
        auto adjustment = list->get_vadjustment();
        // The greatest value an adjustment can take is its upper end less one page, so this
        // scrolls to the bottom and brings the cover rows into the picture.
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    }
    shoot("appearance_covers_running_light_narrow");

    // Covers off hides both rows at once; the fetch goes on, and shows again.
    flipSwitch("settings_covers_switch", false);
    settle();
    EXPECT_FALSE(has("settings_auto_covers"));
    EXPECT_FALSE(has("settings_find_covers"));
    // The fetch does not belong to the row: hiding the row neither stops nor restarts it, and the
    // stop button is there again when the row returns.
    EXPECT_EQ(fetch.value().status, BatchFetchStatus::running);
    flipSwitch("settings_covers_switch", true);
    settle();
    ASSERT_TRUE(has("settings_find_covers_stop"));

    pressNamed("settings_find_covers_stop");
    settle();
    EXPECT_EQ(fetch.value().status, BatchFetchStatus::cancelled);
    EXPECT_FALSE(has("settings_find_covers_stop"));
    EXPECT_EQ(rowText("settings_find_covers", "tile_subtitle"), idle);

    // A second tap starts a new batch over the same songs.
    tapRow("settings_find_covers");
    ASSERT_TRUE(waitFor([&] { return fetch.value().status == BatchFetchStatus::running; }));
    ASSERT_TRUE(has("settings_find_covers_stop"));
    covers->releaseAll();
    // Which end state the batch reaches is left open, since the lookups found nothing; what counts
    // is that it stops running and that the stop button goes with it.
    ASSERT_TRUE(waitFor([&] { return fetch.value().status != BatchFetchStatus::running; }));
    EXPECT_FALSE(has("settings_find_covers_stop"));
}

TEST_F(SettingsScreensTest, ReTappingTheChosenPaletteWritesAgainAndKeepsTheSheet) {
    auto analytics = std::make_shared<test::RecordingAnalyticsService>();
    start({analyticsServiceProvider.overrideWithValue(analytics)});
    openHubFromHome();
    tapRow("settings-general");
    tapRow("settings_colors");
    // Counts the setting events that carry the value "lagoon", whatever other properties they
    // have, so events from opening the screens do not disturb the number.
    auto changes = [&] {
        return std::count_if(analytics->events.begin(), analytics->events.end(), [](const test::RecordedEvent& e) {
            return e.event == AnalyticsEvent::settingsChanged &&
                   std::find(e.properties.begin(), e.properties.end(),
                             std::pair<AnalyticsKey, std::string>{AnalyticsKey::val, "lagoon"}) != e.properties.end();
        });
    };
    pressNamed("palette_lagoon");
    settle();
    pressNamed("palette_lagoon");
    settle();
    // Both presses count, the second one too, although it changes nothing in the settings.
    EXPECT_EQ(changes(), 2);
    EXPECT_TRUE(scope().get(sheetHostProvider).hasOpenSheet());
    EXPECT_EQ(settings().state().get().value()->colorPalette, AppColorPalette::lagoon);
}

// Space on a switch row flips it; the screen is built again, and the focus
// and the scrolled place stay where the person was.
TEST_F(SettingsScreensTest, KeyboardTogglesKeepTheFocusAndThePlace) {
    start();
    settings().updateThemeMode(AppThemeMode::dark);
    openHubFromHome();
    tapRow("settings-general");
    auto* list = findType<Gtk::ScrolledWindow>(named("appearance_list"));
    ASSERT_NE(list, nullptr);
    auto& row = named<GroupedTile>("settings_usage_tracking");
    // Tracking has to start switched on, because the loop below expects the first Space to give
    // false and the second to give true.
    ASSERT_TRUE(settings().state().get().value()->usageTrackingEnabled);
    auto* surface = findNamed<Gtk::EventBox>(row, "tile");
    ASSERT_NE(surface, nullptr);
    surface->grab_focus();
    // The content has to be taller than the view. Otherwise the bottom would be the same as the
    // top, and keeping the place would prove nothing.
    ASSERT_TRUE(waitFor([&] { return list->get_vadjustment()->get_upper() > list->get_vadjustment()->get_page_size(); }));
    const double bottom = list->get_vadjustment()->get_upper() - list->get_vadjustment()->get_page_size();
    // The place is set after the focus was taken, because GTK may scroll a list to show the widget
    // that gains the focus.
    list->get_vadjustment()->set_value(bottom);

    for (bool expected : {false, true}) {
        ASSERT_NE(window->get_focus(), nullptr);
        pressKey(*window, GDK_KEY_space);
        settle();
        EXPECT_EQ(settings().state().get().value()->usageTrackingEnabled, expected);
        Gtk::Widget* focused = window->get_focus();
        ASSERT_NE(focused, nullptr) << "the focus fell out of the window";
        // The row is looked up by name again on each turn, since the one found earlier may have
        // been replaced. The focus has to be somewhere inside the row that stands there now.
        EXPECT_TRUE(focused->is_ancestor(named<GroupedTile>("settings_usage_tracking"))) << focused->get_name();
        // The list is found again for the same reason, and its size is waited for before its
        // position is read.
        auto* now = findType<Gtk::ScrolledWindow>(named("appearance_list"));
        ASSERT_TRUE(waitFor([&] { return now->get_vadjustment()->get_upper() > now->get_vadjustment()->get_page_size(); }));
        EXPECT_NEAR(now->get_vadjustment()->get_value(), bottom, 1.0) << "the list jumped";
    }
}

// The rows under the size are built again on every change; the sheet's list
// stays where it was scrolled to, by mouse or by keys.
TEST_F(SettingsScreensTest, ChangingARowKeepsTheSheetListWhereItWas) {
    start();
    openHubFromHome();
    tapRow("settings-customization");
    auto* list = findNamed<Gtk::ScrolledWindow>(root(), "customization_list");
    ASSERT_NE(list, nullptr);
    auto adjustment = list->get_vadjustment();
    // At least 100 pixels of travel are asked for, so that a jump would be clearly larger than the
    // 1 pixel allowed below.
    ASSERT_TRUE(waitFor([&] { return adjustment->get_upper() > adjustment->get_page_size() + 100; }));
    const double bottom = adjustment->get_upper() - adjustment->get_page_size();
    adjustment->set_value(bottom);
    // Each row is scrolled into sight first, as a person reaches it.
    struct Change {
        const char* row;
        std::function<void()> act;
    };
    // The three changes go through different controls: a segment button, a switch, and a picker
    // that opens a sheet of its own over the list.
    const Change changes[] = {
        {"accidentals_sharp", [&] { pressNamed("accidentals_sharp"); }},
        {"settings_chorus_bar_switch", [&] { flipSwitch("settings_chorus_bar_switch", false); }},
        {"settings_pdf_reading",
         [&] {
             tapRow("settings_pdf_reading");
             // A failed ASSERT leaves just this lambda and not the test. It compiles here because
             // the lambda returns nothing.
             ASSERT_TRUE(pickOption("Continuous scrolling"));
         }},
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        const auto& change = changes[i];
        bringIntoView(named(change.row));
        // The place is noted after the row was brought into view, so the scrolling needed to reach
        // the row is not mistaken for a jump.
        const double place = adjustment->get_value();
        change.act();
        settle();
        // The list itself has to survive the change. That also keeps the adjustment taken from it
        // at the start the right one to watch.
        EXPECT_EQ(findNamed<Gtk::ScrolledWindow>(root(), "customization_list"), list) << "the sheet was built anew";
        // The place is put back once the rebuilt rows have their sizes: wait
        // for that rather than for a number of turns of the loop.
        EXPECT_TRUE(waitFor([&] {
            return adjustment->get_upper() > adjustment->get_page_size() + 100 &&
                   std::abs(adjustment->get_value() - place) <= 1.0;
        })) << "the list jumped, change " << i << ": at " << adjustment->get_value() << ", was " << place;
    }
    EXPECT_EQ(settings().state().get().value()->defaultAccidentals, PreferredAccidentals::sharp);
    EXPECT_FALSE(settings().state().get().value()->defaultShowChorusBar);
    EXPECT_TRUE(settings().state().get().value()->defaultPdfContinuous);
}

// Works through the delayed save with a hand-driven clock: a value is stored after it has rested
// for a while, or at once when the slider is let go. The second half covers the keys for the
// slider and for the sheet.
TEST_F(SettingsScreensTest, SizeSliderStoresAfterRestOrOnReleaseAndTheSheetMovesByKeys) {
    auto timers = std::make_shared<test::FakeTimerSource>();
    start({timerSourceProvider.overrideWithValue(timers)});
    openHubFromHome();
    tapRow("settings-customization");
    // Reads the size from the repository and not from the settings state, which changes at once.
    // -1 stands for a missing row or no answer, and matches none of the sizes expected below.
    auto stored = [&] {
        std::optional<double> size;
        scope().get(appSettingsRepositoryProvider).get([&size](std::optional<AppSettings> s, std::exception_ptr) {
            size = s ? s->defaultFontSize : -1;
        });
        // EXPECT is used because this lambda returns a value, and ASSERT can be used just where
        // nothing is returned.
        EXPECT_TRUE(waitFor([&] { return size.has_value(); }));
        return size.value_or(-1);
    };
    auto& slider = named<Gtk::Scale>("font_size_slider");
    auto* view = findType<SettingsCustomizationView>(root());
    ASSERT_NE(view, nullptr);
    // Three quick moves with no time passing between them. The preview takes each one, while the
    // stored row is to receive just the last.
    for (double size : {20.0, 22.0, 24.0}) {
        slider.set_value(size);
        settle();
        EXPECT_EQ(view->previewSettings()->value().fontSize, size) << "the preview follows at once";
    }
    timers->advance(std::chrono::milliseconds(200));
    settle();
    // 200 ms after the last move the row still holds the default 16. Another 300 ms makes 500 in
    // all, by which time 24 has been stored.
    EXPECT_EQ(stored(), 16) << "not while the value moves";
    timers->advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_EQ(stored(), 24);

    slider.set_value(30);
    // Setting the value from code produces no button release, so one is made by hand. The
    // remaining fields are zeroed, and the type and button number are filled in.
    GdkEventButton release{};
    release.type = GDK_BUTTON_RELEASE;
    release.button = 1;
    // A GdkEvent is a union that has the button event as one of its members, so the pointer can be
    // passed on as the general type.
    slider.event(reinterpret_cast<GdkEvent*>(&release));
    settle();
    // The clock has not been moved since the value was set, so the release must have stored the
    // 30.
    EXPECT_EQ(stored(), 30) << "letting go stores at once";

    // A switch changes the preview at once and the stored row after the rest.
    auto storedChords = [&] {
        std::optional<bool> chords;
        scope().get(appSettingsRepositoryProvider).get([&chords](std::optional<AppSettings> s, std::exception_ptr) {
            chords = s && s->defaultShowChords;
        });
        EXPECT_TRUE(waitFor([&] { return chords.has_value(); }));
        // No answer reads as true and a missing row as false. Each is the opposite of what one of
        // the two checks below expects, as long as the wait succeeds first.
        return chords.value_or(true);
    };
    flipSwitch("settings_show_chords_switch", false);
    settle();
    EXPECT_FALSE(view->previewSettings()->value().showChords);
    timers->advance(std::chrono::milliseconds(200));
    settle();
    // The chords switch is still stored as on after 200 ms. The 100 ms added below make 300, and
    // then the change is stored, so the rest lies above 200 and within 300 ms.
    EXPECT_TRUE(storedChords());
    timers->advance(std::chrono::milliseconds(100));
    settle();
    EXPECT_FALSE(storedChords());

    // On the slider the arrows step by 1, Page Up and Down by 5.
    slider.set_value(20);
    slider.grab_focus();
    struct Press {
        guint key;
        double size;
    };
    // Each press starts from where the last one ended: 20, 21, 22, then a page up to 27, a page
    // down to 22, and back through 21 to 20.
    for (const Press& p : {Press{GDK_KEY_Right, 21}, Press{GDK_KEY_Up, 22}, Press{GDK_KEY_Page_Up, 27},
                           Press{GDK_KEY_Page_Down, 22}, Press{GDK_KEY_Left, 21}, Press{GDK_KEY_Down, 20}}) {
        pressKey(*window, p.key);
        settle();
        EXPECT_EQ(settings().state().get().value()->defaultFontSize, p.size) << gdk_keyval_name(p.key);
    }
    EXPECT_TRUE(slider.is_focus()) << "the slider is not built again under the keys";

    // Alt+Up/Down grow and shrink the sheet within its bounds.
    DraggableSheetLayout& layout = *view->layout();
    // The focus moves to a button in the sheet, away from the slider, where the plain arrows
    // change the size.
    named<Gtk::Button>("font_size_plus").grab_focus();
    struct Step {
        guint key;
        double fraction;
    };
    // Each press moves the sheet by a tenth of the height. The fourth Up stays at 0.8, the upper
    // bound, and Down then gives 0.7 at once, so a press beyond the bound is not saved up.
    for (const Step& step : {Step{GDK_KEY_Up, 0.6}, Step{GDK_KEY_Up, 0.7}, Step{GDK_KEY_Up, 0.8}, Step{GDK_KEY_Up, 0.8},
                             Step{GDK_KEY_Down, 0.7}}) {
        pressKey(*window, step.key, GDK_MOD1_MASK);
        // Repeated steps of 0.1 are not exact in floating point, so a tiny difference is accepted.
        EXPECT_NEAR(layout.fraction(), step.fraction, 1e-9);
    }
}

}  // namespace
}  // namespace bramet::settings_test

namespace bramet::settings_test {
namespace {

// A song open in the wide form keeps its own reading settings while the
// sample song takes the new defaults: the preview never loads into, applies
// to or stores through the song's holder. (The song's holder itself follows
// changed defaults, as every holder does.)
TEST_F(SettingsScreensTest, AnOpenSongKeepsItsOwnSettings) {
    start();
    settings().updateThemeMode(AppThemeMode::dark);
    wide();
    // Counts the saves still on their way. The song and its reading settings are stored
    // separately, and both have to be there before the song is opened.
    int pending = 2;
    const auto t = std::chrono::system_clock::time_point{};
    scope().get(scoreRepositoryProvider).saveScore(
        Score({.uuid = "v1", .title = "Rise Up", .artist = std::string("The Tides"), .musicalKey = std::string("G"),
               .content = TextContent{"{title: Rise Up}\n[G]Rise up, [C]rise up\n"}, .createdAt = t, .updatedAt = t}),
        [&](auto) { --pending; });
    // These differ from the defaults on purpose: size 30, two semitone steps of transposition and
    // capo 1, so any value leaking in from the preview would show.
    scope().get(scoreSettingsRepositoryProvider).save(
        ScoreSettings{.scoreId = "v1", .fontSize = 30.0, .transposeOffset = 2, .showChords = true, .capo = 1},
        [&](auto) { --pending; });
    ASSERT_TRUE(waitFor([&] { return pending == 0; }));
    router().go("/score/v1");
    auto& song = scope().get(viewerSettingsProvider);
    // The song's stored settings load after the screen opens. Going on before they arrive could
    // let the later checks pass or fail on the starting values.
    ASSERT_TRUE(waitFor([&] { return song.value().fontSize == 30 && song.value().transposeOffset == 2; }));

    // Pushed on top and not gone to, so the song stays open underneath and back() returns to it.
    router().push("/settings/customization");
    ASSERT_TRUE(waitFor([&] { return findType<SettingsCustomizationView>(root()) != nullptr; }));
    auto* view = findType<SettingsCustomizationView>(root());
    named<Gtk::Scale>("font_size_slider").set_value(24);
    flipSwitch("settings_show_chords_switch", false);
    settle();
    EXPECT_EQ(view->previewSettings()->value().fontSize, 24);
    EXPECT_FALSE(view->previewSettings()->value().showChords);
    // Transposition and capo are not defaults changed on this screen, so in the song's holder they
    // have to keep the values loaded for the song.
    EXPECT_EQ(song.value().transposeOffset, 2);
    EXPECT_EQ(song.value().capo, 1) << "the sample's capo 2 reached the song";
    // Changed defaults that are still waiting for their delay are written now, before the song's
    // own row is read.
    settings().flushPendingSave();

    std::optional<ScoreSettings> stored;
    bool read = false;
    scope().get(scoreSettingsRepositoryProvider).getByScoreId("v1", [&](auto outcome) {
        // A failed read leaves the value empty but still ends the wait, so the failure shows at
        // the check below and not as a timeout.
        if (outcome.ok()) stored = outcome.value();
        read = true;
    });
    ASSERT_TRUE(waitFor([&] { return read; }));
    ASSERT_TRUE(stored.has_value());
    // The song keeps 30 in its stored row although the default has become 24, and its chords stay
    // on although the default has been switched off.
    EXPECT_EQ(stored->fontSize, 30.0);
    EXPECT_EQ(stored->transposeOffset, 2);
    EXPECT_EQ(stored->showChords, true);
    shoot("customization_over_open_song_dark_wide");

    // Leaving the screen lets go of the preview's holder; the song's stays.
    const auto preview = view->previewSettingsHolder();
    // This handle watches the holder without keeping it alive. It has to be valid now, or finding
    // it expired after leaving would say nothing.
    ASSERT_FALSE(preview.expired());
    router().back();
    EXPECT_TRUE(waitFor([&] { return preview.expired(); })) << "the preview's holder outlived its screen";
    EXPECT_EQ(&scope().get(viewerSettingsProvider), &song);
    EXPECT_EQ(song.value().transposeOffset, 2);
}

// The settings row holding the keyboard focus, or "" when the focus is in none.
std::string focusedRow(Gtk::Window& window) {
    // The search goes up from the focused widget, which is usually a part inside the row, and
    // stops at the nearest row around it.
    for (Gtk::Widget* w = window.get_focus(); w; w = w->get_parent())
        if (dynamic_cast<GroupedTile*>(w)) return w->get_name();
    return "";
}

// The rows of the screen on top, in the order they stand.
std::vector<std::string> rowsOf(Gtk::Widget& screen) {
    std::vector<std::string> rows;
    // Held in a std::function because the lambda calls itself for the children.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        // A widget that is not mapped is skipped with everything below it, which leaves out hidden
        // rows and pages that are not showing.
        if (!w.get_mapped()) return;
        if (dynamic_cast<GroupedTile*>(&w)) {
            rows.push_back(w.get_name());
            // The walk does not go into a row, so nothing nested in one is listed as a row of its
            // own.
            return;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (auto* child : c->get_children()) walk(*child);
    };
    walk(screen);
    return rows;
}

// Tab walks every row of a settings screen once, top to bottom (a switch
// row is one stop: Space on it flips the switch), and Enter opens the
// focused row's screen or picker.
TEST_F(SettingsScreensTest, TabWalksTheRowsAndSpaceOrEnterActsOnTheFocusedOne) {
    start();
    window->resize(420, 2400);  // every row in view: the walk is about order, not scrolling
    openHubFromHome();
    const auto walkRows = [&](const std::string& screenName) {
        auto& screen = named(screenName);
        const auto expected = rowsOf(screen);
        // An empty or very short list would match an equally short walk, so a minimum number of
        // rows is required first.
        EXPECT_GE(expected.size(), 5u) << screenName;
        std::vector<std::string> visited;  // a screen may open with its first row focused
        if (const std::string first = focusedRow(*window); !first.empty()) visited.push_back(first);
        // The limit of 60 presses ends the loop if the focus gets stuck. The list of visited rows
        // is then too short and the comparison fails.
        for (int i = 0; i < 60 && visited.size() < expected.size(); ++i) {
            pressKey(*window, GDK_KEY_Tab);
            settle();
            const std::string row = focusedRow(*window);
            if (row.empty()) continue;  // the back button and other controls
            // Stops that follow each other within one row count once. Coming back to an earlier
            // row adds it again, which breaks the comparison of the order.
            if (visited.empty() || visited.back() != row) visited.push_back(row);
        }
        EXPECT_EQ(visited, expected) << screenName;
    };

    // As the program shows it: inside the engine's view, in an active window
    // (Xvfb has no window manager to make it active: the display says so).
    Gtk::Widget& app = root();
    // A window holds a single child, so the root is taken out before the engine's view goes in
    // with the root as its content.
    window->remove();
    auto* host = engine::EngineView::create(std::make_shared<engine::EngineProject>(""));
    host->setContent(app);
    window->add(*host);
    window->show_all();
    test::focusWindowOf(*window);
    host->grab_focus();
    walkRows("settings_view");
    // Back to the General row, and Enter opens it.
    for (int i = 0; i < 60 && focusedRow(*window) != "settings-general"; ++i) {
        // GDK delivers Shift+Tab under this key value and not as a plain Tab, so the backwards
        // walk sends it together with the Shift mask.
        pressKey(*window, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
        settle();
    }
    ASSERT_EQ(focusedRow(*window), "settings-general");
    pressKey(*window, GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/appearance"; })) << router().location();
    ASSERT_TRUE(has("settings_appearance_view"));

    walkRows("settings_appearance_view");
    // The same switch row gets both keys, so Space and Enter are each shown to flip it.
    const struct {
        const char* row;
        guint key;
    } presses[] = {{"settings_greeting", GDK_KEY_space}, {"settings_greeting", GDK_KEY_Return}};
    for (const auto& press : presses) {
        for (int i = 0; i < 60 && focusedRow(*window) != press.row; ++i) {
            pressKey(*window, GDK_KEY_Tab);
            settle();
        }
        // The value is read just before the key, so each press is checked for turning it over,
        // whichever way it stood.
        const bool before = settings().state().get().value()->showHomeGreeting;
        pressKey(*window, press.key);
        settle();
        EXPECT_EQ(settings().state().get().value()->showHomeGreeting, !before) << gdk_keyval_name(press.key);
        EXPECT_EQ(focusedRow(*window), press.row) << "the focus stays on the row it flipped";
    }
    for (int i = 0; i < 60 && focusedRow(*window) != "settings_theme"; ++i) {
        pressKey(*window, GDK_KEY_Tab);
        settle();
    }
    pressKey(*window, GDK_KEY_Return);
    settle();
    EXPECT_TRUE(scope().get(sheetHostProvider).hasOpenSheet()) << "Enter opens the theme picker";
}

}  // namespace
}  // namespace bramet::settings_test

namespace bramet::settings_test {
namespace {

// Every picker of both screens, closed without a choice, writes nothing and
// reports nothing.
TEST_F(SettingsScreensTest, AClosedPickerWritesNothing) {
    auto analytics = std::make_shared<test::RecordingAnalyticsService>();
    start({analyticsServiceProvider.overrideWithValue(analytics)});
    openHubFromHome();
    // A hub row to open and, on the screen behind it, the row that opens the picker.
    struct Picker {
        const char* screen;
        const char* row;
    };
    const Picker pickers[] = {{"settings-general", "settings_theme"},         {"settings-general", "settings_font"},
                              {"settings-customization", "settings_instrument"}, {"settings-customization", "settings_notation"},
                              {"settings-customization", "settings_pdf_reading"}};
    for (const Picker& p : pickers) {
        // Each turn has to start from the hub. The first one already does, and later ones arrive
        // there through the back() at the end of the turn before.
        if (router().location() != "/settings") {
            router().back();
            settle();
        }
        tapRow(p.screen);
        // This is a copy, not a reference, so it still holds the old values when the whole
        // settings object is compared afterwards.
        const AppSettings before = *settings().state().get().value();
        // Cleared after the screen is open, so just what the picker itself causes can be left in
        // the list.
        analytics->events.clear();
        tapRow(p.row);
        ASSERT_TRUE(scope().get(sheetHostProvider).hasOpenSheet()) << p.row;
        pressKey(*window, GDK_KEY_Escape);
        ASSERT_TRUE(waitFor([&] { return !scope().get(sheetHostProvider).hasOpenSheet(); })) << p.row;
        EXPECT_NE(router().location(), "/settings") << "Esc closed the picker, not the screen: " << p.row;
        EXPECT_EQ(*settings().state().get().value(), before) << p.row;
        EXPECT_TRUE(settingChanges(*analytics).empty()) << p.row;
        router().back();
        settle();
    }
}

// Esc closes the open sheet first, then the screen.
TEST_F(SettingsScreensTest, EscapeClosesTheSheetThenTheScreen) {
    start();
    openHubFromHome();
    tapRow("settings-general");
    tapRow("settings_colors");
    ASSERT_TRUE(has("color_palette_sheet"));
    pressKey(*window, GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return !scope().get(sheetHostProvider).hasOpenSheet(); }));
    // The first Esc is used up by the sheet and leaves the route alone; the second one finds no
    // sheet and goes back to the hub.
    EXPECT_EQ(router().location(), "/settings/appearance");
    pressKey(*window, GDK_KEY_Escape);
    EXPECT_TRUE(waitFor([&] { return router().location() == "/settings"; })) << router().location();
}

// With the desktop's text scaled by 1.5 the number beside the title is the
// size as read (24), while the slider keeps the stored size (16).
TEST_F(SettingsScreensTest, TheSizeNumberFollowsTheTextScaleAndTheSliderDoesNot) {
    auto gtk = Gtk::Settings::get_default();
    const int dpi = gtk->property_gtk_xft_dpi();
    // Puts the old text resolution back when the test ends, also when an ASSERT leaves it early.
    // The setting belongs to the whole process, so later tests would otherwise run with enlarged
    // text.
    struct Restore {
        Glib::RefPtr<Gtk::Settings> gtk;
        int dpi;
        ~Restore() { gtk->property_gtk_xft_dpi() = dpi; }
    } restore{gtk, dpi};
    // GTK keeps this value in 1024ths of a dot per inch, with 96 as the normal resolution, so 1.5
    // x 96 x 1024 = 147456 means a text scale of 1.5. It is set before start(), so the screens are
    // built with it.
    gtk->property_gtk_xft_dpi() = static_cast<int>(1.5 * 96 * 1024);
    start();
    openHubFromHome();
    tapRow("settings-customization");
    auto& slider = named<Gtk::Scale>("font_size_slider");
    EXPECT_EQ(named<Gtk::Label>("font_size_value").get_text(), "24");
    EXPECT_EQ(slider.get_value(), 16);
    ASSERT_TRUE(slider.get_draw_value());
    // GTK has no layout for a scale that draws no value, so both are checked before the text is
    // read from it.
    ASSERT_TRUE(slider.get_layout());
    EXPECT_EQ(slider.get_layout()->get_text(), "16");
}

// As a new user: Dark and Lavender re-colour the app at once; size 22 and
// the Latin notation are what a song opened afterwards reads in.
TEST_F(SettingsScreensTest, ANewUsersChoicesColourTheAppAndReachASongOpenedAfterwards) {
    start();
    bool saved = false;
    const auto t = std::chrono::system_clock::time_point{};
    scope().get(scoreRepositoryProvider).saveScore(
        Score({.uuid = "n1", .title = "Open Road", .artist = std::string("The Tides"), .musicalKey = std::string("C"),
               .content = TextContent{"{title: Open Road}\n{key: C}\n[C]Open road, [G]open [Am]sky\n[F]Take me [C]home\n"},
               .createdAt = t, .updatedAt = t}),
        [&](auto) { saved = true; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    openHubFromHome();
    tapRow("settings-general");
    Gtk::Widget& page = named("settings_appearance_view");
    // Looks up the named colour "primary" through the page's style, which gives the colour its
    // widgets would be drawn with and not the one the settings ask for.
    auto primary = [&] {
        Gdk::RGBA colour;
        EXPECT_TRUE(page.get_style_context()->lookup_color("primary", colour));
        return colour.to_string();
    };
    const std::string bramet = primary();

    tapRow("settings_theme");
    ASSERT_TRUE(pickOption("Dark"));
    ASSERT_TRUE(waitFor([&] { return !scope().get(sheetHostProvider).hasOpenSheet(); }));
    EXPECT_LT(luminance(colourAt(page, 0.01, 0.5)), 0.2) << "dark at once";
    const std::string darkBramet = primary();
    tapRow("settings_colors");
    pressNamed("palette_lavender");
    settle();
    const std::string lavender = primary();
    // Compared with the dark colour and not the first one, because switching to Dark already
    // changes the primary colour. What differs here comes from the palette alone.
    EXPECT_NE(lavender, darkBramet) << "the window's colours changed at once";
    EXPECT_NE(darkBramet, bramet);
    // The theme's colour is turned into CSS text and parsed again, so both sides have gone through
    // the same conversion before they are compared.
    EXPECT_EQ(lavender, Gdk::RGBA(ThemeCss::cssColor(scope().get(themeDataProvider).get()->colorScheme[color::ColorRole::primary])).to_string());
    shoot("new_user_lavender_dark_narrow");
    scope().get(sheetHostProvider).handleEscape();
    settle();
    router().back();
    settle();

    tapRow("settings-customization");
    auto& slider = named<Gtk::Scale>("font_size_slider");
    slider.set_value(22);
    GdkEventButton release{};
    release.type = GDK_BUTTON_RELEASE;
    release.button = 1;
    // Sends the release that a person letting go of the slider would cause, since setting the
    // value from code does not produce one.
    slider.event(reinterpret_cast<GdkEvent*>(&release));
    tapRow("settings_notation");
    ASSERT_TRUE(pickOption("Latin"));
    EXPECT_EQ(rowText("settings_notation", "tile_subtitle"), "Latin");
    router().back();
    settle();
    router().back();
    settle();

    // The song was saved without reading settings of its own, so it opens with the defaults chosen
    // above.
    router().go("/score/n1");
    auto& song = scope().get(viewerSettingsProvider);
    ASSERT_TRUE(waitFor([&] { return song.value().fontSize == 22; })) << song.value().fontSize;
    EXPECT_EQ(song.value().chordNotation, ChordNotation::latin);
    // Latin is a letter notation, so no degree notation may come along with it.
    EXPECT_FALSE(song.value().degrees.has_value());
    shoot("new_user_song_latin_22_dark_narrow");
}

}  // namespace
}  // namespace bramet::settings_test

namespace bramet::settings_test {
namespace {

// The pixels of `widget` drawn alone.
std::vector<unsigned char> pixelsOf(Gtk::Widget& widget) {
    // The size is kept to at least 1 by 1, for a widget that has not been given any space yet.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, widget.get_allocated_width()),
                                               std::max(1, widget.get_allocated_height()));
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
    // Cairo may hold back drawing, so the surface has to be flushed before its bytes are read
    // directly.
    surface->flush();
    const unsigned char* data = surface->get_data();
    // The stride is the length of a row in bytes, including any padding. The bytes are copied,
    // since the surface and its data are gone once the function returns.
    return {data, data + surface->get_stride() * surface->get_height()};
}

// OpenDyslexic chosen in General is the font the library's rows are drawn in
// when the person is back on the first window.
TEST_F(SettingsScreensTest, TheChosenFontReachesTheLibraryRows) {
    start();
    settings().updateThemeMode(AppThemeMode::light);
    bool saved = false;
    scope().get(scoreRepositoryProvider).saveScore(
        Score({.uuid = "f1", .title = "Harvest Moon", .artist = std::string("Field Notes"), .content = TextContent{"[G]la"}}),
        [&saved](auto) { saved = true; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    // The list is built once the library's first rows arrive, some frames after the save.
    ScoreLibraryList* library = nullptr;
    // One row has to be there before the first picture is taken. An empty list drawn now would
    // differ later just because the song had arrived.
    ASSERT_TRUE(waitFor([&] {
        library = findType<ScoreLibraryList>(root());
        return library != nullptr && library->view().rowCount() == 1;
    }));
    auto& rows = named("library_songs");
    const auto before = pixelsOf(rows);

    openHubFromHome();
    tapRow("settings-general");
    tapRow("settings_font");
    ASSERT_TRUE(pickOption("OpenDyslexic"));
    router().back();
    settle();
    router().back();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/"; })) << router().location();
    // The same list has to come back, as the rows found before leaving belong to it and are about
    // to be drawn again.
    ASSERT_EQ(findType<ScoreLibraryList>(root()), library);
    // The new font may be drawn some frames after the screen returns, so the pixels are taken
    // again until they differ from the first set.
    EXPECT_TRUE(waitFor([&] { return pixelsOf(rows) != before; })) << "the rows kept the old font";
    shoot("library_rows_open_dyslexic_light_narrow");
}

}  // namespace
}  // namespace bramet::settings_test

namespace bramet::settings_test {
namespace {

// A new palette re-colours the screen without building its rows again (only
// the row's subtitle changes); the hub under it is not built again while it
// is covered, and shows the change once it is uncovered.
TEST_F(SettingsScreensTest, APaletteChangeKeepsTheRowsAndCoveredPagesWaitUntilShown) {
    start();
    openHubFromHome();
    // The addresses of this row and of two on the next screen are kept, to compare with the
    // widgets found by the same names after the change.
    auto* hubRow = &named<GroupedTile>("settings-general");
    tapRow("settings-general");
    auto* colors = &named<GroupedTile>("settings_colors");
    auto* font = &named<GroupedTile>("settings_font");
    tapRow("settings_colors");
    pressNamed("palette_amber");
    pressNamed("contrast_medium");
    settle();
    scope().get(sheetHostProvider).handleEscape();
    settle();
    EXPECT_EQ(&named<GroupedTile>("settings_colors"), colors) << "the row was built again";
    EXPECT_EQ(&named<GroupedTile>("settings_font"), font);
    EXPECT_EQ(rowText("settings_colors", "tile_subtitle"), "Amber · medium contrast");
    // The covered hub is still in the widget tree, so its row can be found by name although
    // another page lies over it.
    EXPECT_EQ(&named<GroupedTile>("settings-general"), hubRow) << "the covered hub was built again";

    // Unlike the palette, the language changes the texts themselves. The page on top takes it up
    // at once, while the hub has to wait until it is uncovered.
    settings().updateLocaleCode("it");
    settle();
    EXPECT_EQ(title(), "Generale");
    router().back();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/settings"; }));
    // Reaching the route is not enough: the hub takes up the new language once it is showing, so
    // pending work has to run before its texts are read.
    settle();
    EXPECT_EQ(title(), "Impostazioni");
    EXPECT_EQ(rowText("settings-general", "tile_title"), "Generale") << "uncovered, the hub shows the change";
}

}  // namespace
}  // namespace bramet::settings_test
