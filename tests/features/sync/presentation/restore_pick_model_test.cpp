// The song picker of a partial restore: the switch starts on and shows only
// songs that differ (missing ones always do), a ticked song the switch hides
// is not taken, the take button's words follow the count, and the row
// subtitles name the artist and what is different.

#include "features/sync/presentation/restore_pick_model.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// The songs cover all four pairs of missingNow and differs. Duna is the odd one, missing but not
// marked as different, so the tests catch a filter that reads only differs. The tests use the
// positions: index 1 is Blu, 2 is Cielo, 3 is Duna.
std::shared_ptr<const std::vector<RestoreSongChoice>> pickChoices() {
    return std::make_shared<const std::vector<RestoreSongChoice>>(std::vector<RestoreSongChoice>{
        {.uuid = "a", .title = "Alba", .artist = "Mina", .missingNow = false, .differs = false},
        {.uuid = "b", .title = "Blu", .missingNow = true, .differs = true},
        {.uuid = "c", .title = "Cielo", .artist = "Dalla", .missingNow = false, .differs = true},
        {.uuid = "d", .title = "Duna", .missingNow = true, .differs = false},
    });
}

TEST(RestorePickModelTest, TheSwitchDecidesWhatIsVisibleAndWhatIsTaken) {
    RestorePickModel model(pickChoices());
    EXPECT_TRUE(model.onlyDifferent());
    EXPECT_EQ(model.visible(), (std::vector<std::size_t>{1, 2, 3})) << "a missing song always differs";
    EXPECT_EQ(model.takenCount(), 0u);

    model.setOnlyDifferent(false);
    model.toggle("a");
    model.toggle("c");
    EXPECT_EQ(model.taken(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(model.takenCount(), 2u);

    model.setOnlyDifferent(true);
    EXPECT_EQ(model.taken(), std::vector<std::string>{"c"}) << "a ticked song the switch hides is not taken";
    EXPECT_EQ(model.takenCount(), 1u);
    EXPECT_TRUE(model.isTicked("a")) << "but stays ticked";
    model.setOnlyDifferent(false);
    EXPECT_EQ(model.takenCount(), 2u);

    // A second toggle unticks the song. Alba's tick from before has outlived both turns of the
    // switch, so it alone is left.
    model.toggle("c");
    EXPECT_EQ(model.taken(), std::vector<std::string>{"a"});
    // With the switch off all four songs are shown, so Duna's row and its index in the list are
    // both 3.
    EXPECT_EQ(model.rowOf("d"), std::optional<std::size_t>(3));
    model.setOnlyDifferent(true);
    EXPECT_EQ(model.rowOf("a"), std::nullopt);
    // Alba is ticked but hidden, and Cielo is shown but no longer ticked, so nothing counts.
    EXPECT_EQ(model.takenCount(), 0u);
}

TEST(RestorePickModelTest, AnEmptyListShowsNothing) {
    // A null list must act as an empty one: the model may not dereference it.
    RestorePickModel model(nullptr);
    EXPECT_TRUE(model.visible().empty());
    EXPECT_TRUE(model.taken().empty());
}

TEST(RestorePickModelTest, TextsInTheThreeLanguages) {
    const auto choices = pickChoices();
    struct Case {
        const char* language;
        std::string take0, take1, take3, missingWithArtist, differentOff, differentOn;
    };
    // German expects the English words: a language without texts of its own falls back to English.
    const std::vector<Case> cases{
        {"en", "Choose at least one song", "Take 1 song", "Take 3 songs", "Not in the library any more",
         "Dalla · Different from now", "Dalla"},
        {"es", "Elige al menos una canción", "Coger 1 canción", "Coger 3 canciones", "Ya no está en la biblioteca",
         "Dalla · Distinta de ahora", "Dalla"},
        {"it", "Scegli almeno un brano", "Prendi 1 brano", "Prendi 3 brani", "Non c'è più adesso",
         "Dalla · Diversa da adesso", "Dalla"},
        {"de", "Choose at least one song", "Take 1 song", "Take 3 songs", "Not in the library any more",
         "Dalla · Different from now", "Dalla"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(restorePickTakeLabel(c.language, 0), c.take0);
        EXPECT_EQ(restorePickTakeLabel(c.language, 1), c.take1);
        EXPECT_EQ(restorePickTakeLabel(c.language, 3), c.take3);
        // The last argument is the state of the switch. A missing song keeps its remark with the
        // switch on, while a song that merely differs loses it there, since the switch already
        // says so.
        EXPECT_EQ(restorePickSubtitle(c.language, (*choices)[1], true), c.missingWithArtist);
        EXPECT_EQ(restorePickSubtitle(c.language, (*choices)[2], false), c.differentOff);
        EXPECT_EQ(restorePickSubtitle(c.language, (*choices)[2], true), c.differentOn);
        // Duna is missing, so this expects the missing text even though its differs is false.
        EXPECT_EQ(restorePickSubtitle(c.language, (*choices)[3], false), (*choices)[3].missingNow ? c.missingWithArtist : "");
        EXPECT_EQ(restorePickSubtitle(c.language, (*choices)[0], false), "Mina");
    }
}

}  // namespace
}  // namespace bramet
