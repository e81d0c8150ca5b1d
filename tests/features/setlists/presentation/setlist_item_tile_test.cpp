// The rows of a setlist's entries: their texts in the three kinds, and what
// a tap does on a row, on a missing song and on the drag handle.

#include <gtest/gtest.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "features/setlists/presentation/widgets/setlist_item_tile.hpp"
#include "l10n/app_localizations.hpp"
#include "setlists_root_fixture.hpp"

namespace bramet::test {
namespace {

// Checks a setlist entry's row, first as text and then as a live widget. The text tests call the
// formatting functions directly, with entries from this helper, which puts the length on the score
// and leaves the entry's own length unset. The fixture's tests place a tile in an offscreen window
// on a running root already at "/setlists", send it clicks and read the router's location
// afterwards. Location and index are read only after idle work has run, since a tap's navigation
// need not be finished when the click returns.
SetlistItem songItem(std::optional<std::string> artist, std::optional<int> seconds, std::optional<int> transposition,
                     std::optional<int> capo) {
    Score::Fields f{.uuid = "v", .title = "Song", .artist = artist, .durationSec = seconds};
    return SetlistItem{.uuid = "i", .setlistUuid = "s", .scoreUuid = "v", .transposition = transposition,
                       .capo = capo, .score = Score(std::move(f))};
}

TEST(SetlistItemTileTextsTest, SongDetailsJoinArtistLengthAndTheEntrysOwnKeyAndCapo) {
    const auto en = lookupAppLocalizations("en");
    struct Case {
        const char* name;
        SetlistItem item;
        std::string details;
    };
    // A middle dot sets off the length (225 s is 3 * 60 + 45, so 3:45), a hyphen the key and capo.
    // Zero reads like null for both overrides: the first row shows neither. A blank artist counts
    // as none and gets the localized fallback.
    const std::vector<Case> cases = {
        {"no overrides", songItem("Ada", 225, 0, 0), "Ada \u00b7 3:45"},
        {"down one, no capo", songItem("Ada", std::nullopt, -1, std::nullopt), "Ada - -1"},
        {"up two with capo", songItem("Ada", std::nullopt, 2, 3), "Ada - +2 - Capo: 3"},
        {"capo alone", songItem("Ada", std::nullopt, std::nullopt, 5), "Ada - Capo: 5"},
        {"blank artist, no length", songItem("  ", std::nullopt, std::nullopt, std::nullopt), "Unknown Artist"},
        {"no artist", songItem(std::nullopt, 60, std::nullopt, std::nullopt), "Unknown Artist \u00b7 1:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(setlistSongDetails(*en, c.item), c.details);
    }
    // The score still says 225 s here; only the entry's 100 s differs, giving 1:40.
    auto own = songItem("Ada", 225, std::nullopt, std::nullopt);
    own.durationSec = 100;
    EXPECT_EQ(setlistSongDetails(*en, own), "Ada \u00b7 1:40") << "the entry's own length wins";
    EXPECT_EQ(setlistSongDetails(*lookupAppLocalizations("it"), songItem(std::nullopt, std::nullopt, 0, 0)),
              "Artista sconosciuto");
}

TEST(SetlistItemTileTextsTest, BreaksAndNotesAreNamedByTheirLabelElseByTheirKind) {
    struct Case {
        SetlistItemKind kind;
        std::optional<std::string> label;
        const char* locale;
        std::string title;
    };
    // A label is trimmed before it is judged, so null, "" and blanks all fall back to the kind's
    // name in the given language.
    const std::vector<Case> cases = {
        {SetlistItemKind::pause, std::nullopt, "en", "Break"},
        {SetlistItemKind::pause, "", "es", "Pausa"},
        {SetlistItemKind::note, "   ", "en", "Stage note"},
        {SetlistItemKind::note, "  Tune the low E ", "en", "Tune the low E"},
        {SetlistItemKind::pause, "Dinner", "it", "Dinner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetlistItem item{.uuid = "n", .setlistUuid = "s", .kind = c.kind, .label = c.label};
        EXPECT_EQ(setlistNonSongTitle(*lookupAppLocalizations(c.locale), item), c.title);
    }
}

class SetlistItemTileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        app = std::make_unique<SetlistsRoot>();
        window = std::make_unique<Gtk::OffscreenWindow>();
        app->show();
        app->scope.get(appRouterProvider).go("/setlists");
        pumpIdle();
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, when the window is still null. The tile was
        // built on the app's scope, so it goes before the app does.
        if (window) window->remove();
        window.reset();
        app.reset();
    }
    // The window owns the managed tile, so the reference holds until TearDown. Clicks need the
    // settled layout, as they aim at points inside the allocated tile.
    SetlistItemTile& place(SetlistItemTile::Parts parts) {
        auto* tile = Gtk::make_managed<SetlistItemTile>(app->scope, std::move(parts));
        window->add(*tile);
        window->set_size_request(420, -1);
        window->show_all();
        bramet::test::settle();
        return *tile;
    }
    std::unique_ptr<SetlistsRoot> app;
    std::unique_ptr<Gtk::OffscreenWindow> window;
};

TEST_F(SetlistItemTileTest, ASongWithoutOwnTapOpensLiveModeAtItsPlaceButNotFromItsHandle) {
    int longPresses = 0;
    // With no tap action given, the tile itself must navigate, taking "s" in the path from the
    // entry's setlistUuid.
    auto& tile = place({.item = songItem("Ada", 200, std::nullopt, std::nullopt),
                        .liveIndex = 3,
                        .onLongPress = [&] { ++longPresses; }});
    EXPECT_EQ(tile.kind(), SetlistItemTile::Kind::song);
    bramet::test::click(*tile.handle(), 10, 10);
    pumpIdle();
    EXPECT_EQ(app->location(), "/setlists") << "the handle is no place to tap";
    bramet::test::click(tile, 100, 20, 3, 400);  // a secondary click is a long press
    EXPECT_EQ(longPresses, 1);
    bramet::test::click(tile, 100, 20, 1, 800);
    app->waitFor([&] { return app->location() == "/setlists/s/live"; });
    auto top = app->scope.get(appRouterProvider).topState();
    ASSERT_TRUE(top.has_value());
    // The index travels as the route's extra and must be stored as exactly an int, or the cast
    // throws.
    EXPECT_EQ(std::any_cast<int>(top->extra), 3);
}

TEST_F(SetlistItemTileTest, AMissingSongSaysSoAndATapDoesNothingWithoutItsListsAction) {
    // An entry of kind song that carries no score is what makes the tile a missing song.
    SetlistItem missing{.uuid = "m", .setlistUuid = "s", .scoreUuid = "", .kind = SetlistItemKind::song};
    auto& tile = place({.item = missing, .liveIndex = 0});
    EXPECT_EQ(tile.kind(), SetlistItemTile::Kind::missingSong);
    EXPECT_EQ(tile.title(), "Song not found");
    EXPECT_EQ(tile.details(), "The original score has been deleted");
    EXPECT_NE(tile.handle(), nullptr) << "it can still be dragged";
    tile.tap();
    // A navigation started by the tap would get its chance to run here, before the location is
    // found unchanged.
    pumpIdle();
    EXPECT_EQ(app->location(), "/setlists");
}

}  // namespace
}  // namespace bramet::test
