// The break and stage-note sheet with its minute stepper, and the set
// header row, on the real root under Xvfb; pictures light and dark, es and it.

#include <gtest/gtest.h>

#include "features/setlists/presentation/widgets/duration_stepper.hpp"
#include "features/setlists/presentation/widgets/setlist_pause_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_set_header_row.hpp"
#include "l10n/app_localizations.hpp"
#include "setlists_root_fixture.hpp"

namespace bramet::test {
namespace {

// Drives the break and note sheet the way a user does and checks the entry it hands back, then the
// text of set header rows. Each test first shows the root in its own size, language and theme,
// then opens the sheet over it, presses its named buttons and waits for the pending result. The
// sheet counts in minutes while the entry keeps seconds, so several checks are about that
// conversion and about when it must not happen.
class SetlistPauseSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        app = std::make_unique<ShownSetlistsRoot>();
    }
    void TearDown() override { app.reset(); }

    // Returns once the sheet can be found by name, so callers may look up its widgets at once. The
    // root must have been shown before.
    Pending<std::optional<SetlistItem>> open(SetlistItem item) {
        auto pending = SetlistPauseSheet::show(app->sheets(), app->scope.get(appMessagesProvider).current(), std::move(item));
        app->waitForSheet<SetlistPauseSheet>("setlist_pause_sheet");
        return pending;
    }
    std::unique_ptr<ShownSetlistsRoot> app;
};

SetlistItem breakOf(std::optional<int> seconds, std::optional<std::string> label = std::nullopt) {
    return SetlistItem{.uuid = "p", .setlistUuid = "s", .kind = SetlistItemKind::pause, .label = label,
                       .durationSec = seconds};
}

TEST_F(SetlistPauseSheetTest, MinutesStepByFivesWithinOneAndHundredTwenty) {
    app->show();
    open(breakOf(30));
    auto& sheet = *app->topSheet<SetlistPauseSheet>("setlist_pause_sheet");
    EXPECT_EQ(sheet.minutes(), 1) << "half a minute rounds up";
    auto* minus = app->topSheet<Gtk::Button>("pause_minus");
    auto* plus = app->topSheet<Gtk::Button>("pause_plus");
    EXPECT_FALSE(minus->is_sensitive());
    const auto press = [&](Gtk::Button& button) {
        app->pressButton(button);
        pumpIdle();
    };
    // The steps land on multiples of five, not five further on: 1 goes to 5, then 10, and back
    // through 5 to 1.
    press(*plus);
    EXPECT_EQ(sheet.minutes(), 5);
    press(*plus);
    EXPECT_EQ(sheet.minutes(), 10);
    press(*minus);
    press(*minus);
    EXPECT_EQ(sheet.minutes(), 1);
    // From 1 it takes 24 presses to reach 120, so 30 rounds are enough; the check skips the
    // presses left over once the button is disabled.
    for (int i = 0; i < 30; ++i) {
        if (plus->is_sensitive()) press(*plus);
    }
    EXPECT_EQ(sheet.minutes(), 120);
    EXPECT_FALSE(plus->is_sensitive());
    app->shoot("pause_sheet_en_light");
    app->pressInSheet("pause_save");
    app->waitForNoSheet();
}

TEST_F(SetlistPauseSheetTest, SavingTheDefaultTitleStoresNoLabel) {
    app->show(480, 860, "es", true);
    // "Pausa" is the Spanish default title, so saving it must give a null label. A null length
    // opens at 15 minutes and is saved as 900 s.
    auto pending = open(breakOf(std::nullopt, std::string("Pausa")));
    EXPECT_EQ(app->topSheet<SetlistPauseSheet>("setlist_pause_sheet")->minutes(), 15);
    // The outer optional tells that the callback has run, the inner one whether it brought an
    // entry.
    std::optional<std::optional<SetlistItem>> result;
    pending.then([&](const std::optional<SetlistItem>& item) { result = item; });
    app->shoot("pause_sheet_es_dark");
    app->pressInSheet("pause_save");
    app->waitFor([&] { return result.has_value(); });
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->label, std::nullopt);
    EXPECT_EQ((*result)->durationSec, 900);
}

TEST_F(SetlistPauseSheetTest, AStageNoteKeepsItsLengthAndShowsNoStepper) {
    app->show(480, 860, "it", false);
    // 42 s is no whole number of minutes, so a save that went through the stepper's minutes would
    // lose it.
    SetlistItem note{.uuid = "n", .setlistUuid = "s", .kind = SetlistItemKind::note, .durationSec = 42};
    auto pending = open(note);
    EXPECT_EQ(app->topSheet<Gtk::Button>("pause_plus"), nullptr);
    app->typeInSheet("pause_label", "  Accordare  ");
    std::optional<std::optional<SetlistItem>> result;
    pending.then([&](const std::optional<SetlistItem>& item) { result = item; });
    app->shoot("stage_note_sheet_it_light");
    app->pressInSheet("pause_save");
    app->waitFor([&] { return result.has_value(); });
    EXPECT_EQ((*result)->label, std::optional<std::string>("Accordare"));
    EXPECT_EQ((*result)->durationSec, 42);
}

TEST_F(SetlistPauseSheetTest, SetHeaderRowsReadTheirLength) {
    app->show();
    const auto& en = app->scope.get(appMessagesProvider).current();
    // The first number names the set and the third is its length in seconds. A nonzero fourth
    // turns the length into "at least"; with a length of zero none is shown, whatever the fourth
    // says.
    EXPECT_EQ(SetlistSetHeaderRow(en, {1, 0, 180, 1}).text(), "Set 1 \u00b7  at least 3:00");
    EXPECT_EQ(SetlistSetHeaderRow(en, {2, 4, 240, 0}).text(), "Set 2 \u00b7  4:00");
    EXPECT_EQ(SetlistSetHeaderRow(en, {3, 9, 0, 2}).text(), "Set 3");
    EXPECT_EQ(SetlistSetHeaderRow(en, {2, 4, 240, 0}).get_name(), "set_header_2");
}

}  // namespace
}  // namespace bramet::test
