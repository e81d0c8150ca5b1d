/*
 * Checks the logic behind the version tabs without opening a window. Summaries built by a small
 * helper go through the functions that choose a name, an icon and the suggested labels in each
 * language. The indicator tests feed tab rectangles to TabIndicatorMotion, which answers whether
 * the bar should slide; the caller then has to drive progress from an animator. Time is passed in
 * by hand, so positions in the middle of a slide are exact.
 */
#include "features/viewer/presentation/versions/version_display.hpp"

#include <gtest/gtest.h>

#include "core/layout/animator.hpp"
#include "features/viewer/presentation/versions/tab_indicator.hpp"
#include "features/viewer/presentation/versions/version_label_sheet.hpp"
#include "features/viewer/presentation/versions/version_tabs.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {
namespace {

ScoreVersionSummary summary(std::optional<std::string> label, ScoreContentKind kind = ScoreContentKind::text,
                            std::optional<std::string> instrument = std::nullopt, bool hasTab = false) {
    return {.uuid = "v", .versionLabel = std::move(label), .contentKind = kind, .instrument = std::move(instrument),
            .hasTab = hasTab};
}

TEST(VersionDisplay, NamesByLanguage) {
    struct Case {
        ScoreVersionSummary version;
        const char* en;
        const char* es;
        const char* it;
    };
    // An empty label counts as none and falls through to the next rule. Without label or
    // instrument the content decides: PDF first, then the tablature flag, and chords as the last
    // resort.
    const Case cases[] = {
        {summary("Live"), "Live", "Live", "Live"},
        {summary(std::nullopt, ScoreContentKind::text, "bass"), "Bass", "Bajo", "Basso"},
        {summary(std::nullopt, ScoreContentKind::text, "ukulele"), "Ukulele", "Ukelele", "Ukulele"},
        {summary(std::nullopt, ScoreContentKind::pdf), "PDF", "PDF", "PDF"},
        {summary(std::nullopt, ScoreContentKind::text, std::nullopt, true), "Tabs", "Tabs", "Tab"},
        {summary(std::nullopt), "Chords", "Acordes", "Accordi"},
        {summary(""), "Chords", "Acordes", "Accordi"},
        // The stored instrument names it, whatever the content.
        {summary(std::nullopt, ScoreContentKind::pdf, "bass"), "Bass", "Bajo", "Basso"},
    };
    for (const char* locale : {"en", "es", "it"}) {
        AppMessages messages(locale);
        for (const auto& c : cases) {
            const std::string expected = std::string(locale) == "es" ? c.es : std::string(locale) == "it" ? c.it : c.en;
            EXPECT_EQ(versionDisplayName(messages.current(), c.version), expected) << locale << " " << expected;
        }
    }
}

TEST(VersionDisplay, Icons) {
    struct Case {
        const char* name;
        ScoreVersionSummary version;
        VersionIcon icon;
    };
    // Instruments are recognised from a free label as well, so Uke and Vocals get icons with no
    // stored instrument. Content kind matters only when neither gives an answer.
    const Case cases[] = {
        {"chords", summary(std::nullopt, ScoreContentKind::text, "chords"), VersionIcon::named("piano")},
        {"guitar glyph", summary(std::nullopt, ScoreContentKind::text, "guitar"), VersionIcon::bramet(0xE800)},
        {"bass glyph", summary(std::nullopt, ScoreContentKind::text, "bass"), VersionIcon::bramet(0xE803)},
        {"ukulele from the label", summary("Uke"), VersionIcon::named("beach_access")},
        {"voice from the label", summary("Vocals"), VersionIcon::named("mic")},
        {"pdf", summary(std::nullopt, ScoreContentKind::pdf), VersionIcon::named("picture_as_pdf")},
        {"text", summary(std::nullopt), VersionIcon::named("music_note")},
        {"unloaded", summary(std::nullopt, ScoreContentKind::unloaded), VersionIcon::named("music_note")},
        {"the stored instrument wins over the label", summary("Bass", ScoreContentKind::text, "ukulele"),
         VersionIcon::named("beach_access")},
    };
    for (const auto& c : cases) EXPECT_EQ(versionIcon(c.version), c.icon) << c.name;
}

TEST(VersionDisplay, LabelSuggestions) {
    AppMessages en("en");
    // The built-in names come first in a fixed order, then used labels in the order given.
    // Comparison ignores case, so bass and PIANO add nothing, the second acoustic yields to the
    // first spelling, and the empty label is dropped.
    EXPECT_EQ(versionLabelSuggestions(en.current(), {"bass", "Acoustic", "PIANO", "Live", "acoustic", ""}),
              (std::vector<std::string>{"Bass", "Piano", "Guitar", "Ukulele", "Vocals", "Acoustic", "Live"}));
    AppMessages es("es");
    // Used labels are compared with the names of the current language only: voz matches Voz, but
    // Bass is not Bajo and is added at the end.
    EXPECT_EQ(versionLabelSuggestions(es.current(), {"Bass", "voz"}),
              (std::vector<std::string>{"Bajo", "Piano", "Guitarra", "Ukelele", "Voz", "Bass"}));
    AppMessages it("it");
    EXPECT_EQ(versionLabelSuggestions(it.current(), {}),
              (std::vector<std::string>{"Basso", "Piano", "Chitarra", "Ukulele", "Voce"}));
}

TEST(TabIndicator, PlacedAtOnceThenSliding) {
    // The bar is inset by 12 on both sides of the tab: 40 + 12 = 52 and 100 - 24 = 76.
    EXPECT_EQ(indicatorFor({40, 100}), (IndicatorSpan{52, 76}));

    TabIndicatorMotion motion;
    EXPECT_FALSE(motion.current().has_value());
    EXPECT_FALSE(motion.measured({0, 100})) << "the first measurement is shown in place";
    EXPECT_EQ(*motion.current(), (IndicatorSpan{12, 76}));
    // Until the first placement has been on screen a frame, changes do not slide either.
    EXPECT_FALSE(motion.measured({0, 120}));
    EXPECT_EQ(*motion.current(), (IndicatorSpan{12, 96}));
    motion.firstShown();
    EXPECT_FALSE(motion.measured({0, 120})) << "the same rectangle changes nothing";

    // A fake frame clock steps the 250 ms ease-out slide.
    Animator animator(std::chrono::milliseconds(250), curves::easeOutCubic);
    ASSERT_TRUE(motion.measured({200, 80}));
    animator.startManual([&](double t) { motion.progress(t); });
    // The first tick after a manual start is time zero, so the bar still stands at its old place.
    animator.tickAt(1'000'000);
    EXPECT_EQ(*motion.current(), (IndicatorSpan{12, 96}));
    animator.tickAt(1'125'000);  // half the time: ease-out cubic has covered 7/8
    // The target for the tab {200, 80} is {212, 56}, so at 7/8 the bar is at x 187 and 61 wide.
    EXPECT_NEAR(motion.current()->x, 12 + (212 - 12) * 0.875, 0.5);
    EXPECT_NEAR(motion.current()->width, 96 + (56 - 96) * 0.875, 0.5);
    // A new selection mid-slide starts from where the bar stands.
    const IndicatorSpan mid = *motion.current();
    ASSERT_TRUE(motion.measured({0, 100}));
    // Asking for a slide does not move the bar; only progress does. A jump here would show as a
    // flicker.
    EXPECT_EQ(*motion.current(), mid);
    animator.startManual([&](double t) { motion.progress(t); });
    animator.tickAt(2'000'000);
    animator.tickAt(2'250'000);
    EXPECT_EQ(*motion.current(), (IndicatorSpan{12, 76}));
}

TEST(TabIndicator, FadeStops) {
    struct Case {
        double width;
        double stop;
    };
    // The fade takes the last 24 pixels: 1 - 24 / 240 = 0.9. At 24 or less the result stops at 0,
    // and a width of zero or below gives 1, which avoids the division.
    const Case cases[] = {{240, 0.9}, {24, 0}, {10, 0}, {0, 1}, {-5, 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(fadeStop(c.width), c.stop) << c.width;
}

}  // namespace
}  // namespace bramet
