// A song step in live mode turns which page is in use, nothing else about
// the songs: the pages already built keep their viewers and their laid-out
// sheets, and only their active state follows the step.

#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/widgets/chordpro_sheet_view.hpp"
#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "features/setlists/presentation/widgets/live/live_score_page.hpp"
#include "features/setlists/presentation/views/live_root_fixture.hpp"

namespace bramet::test {
namespace {

using LiveStepRoot = BasicLiveRoot<Gtk::Window>;

// What a built song page holds: a step must leave each of these in place.
struct LiveStepBuilt {
    InteractiveScoreViewer* viewer = nullptr;
    ChordProViewer* sheet = nullptr;
    const SheetComposition* composition = nullptr;
    bool operator==(const LiveStepBuilt&) const = default;
};

void PrintTo(const LiveStepBuilt& built, std::ostream* out) {
    *out << "{viewer " << built.viewer << ", sheet " << built.sheet << ", layout " << built.composition << "}";
}

LiveStepBuilt liveStepBuiltOf(LiveModeScorePage* page) {
    LiveStepBuilt built;
    if (!page || !page->viewer()) return built;
    built.viewer = page->viewer();
    built.sheet = page->viewer()->chordPro();
    if (built.sheet) built.composition = built.sheet->sheet().composition();
    return built;
}

class LiveStepSheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
    }
};

// Three short songs in a row (one page each: Page Down steps the song), the
// middle one transposed and with a stage note.
void liveStepThreeSongs(LiveStepRoot& r) {
    r.preferences->flags[GestureCoachingOverlay::kLiveKey] = true;
    r.setlist = r.lib.await<Setlist>([&](auto done) { r.store().createSetlist("Saturday", {}, done); }).uuid;
    r.addSong("a", "Harbour Lights", "{title: Harbour Lights}\n[C]Lights on the [G]water\n", "C");
    r.addSong("b", "Blue Morning", "{title: Blue Morning}\n[D]Short [A]one\n", "D");
    r.addSong("c", "Last Call", "{title: Last Call}\n{capo: 2}\n[Em]End of the [C]night\n", "Em");
    r.addItem("a");
    auto second = r.addItem("b");
    second.transposition = 3;
    second.notes = "Count in slowly";
    r.update(second);
    r.addItem("c");
}

// The step has ended: the pager rests on `index`, its neighbours are built,
// the page in use holds the app's settings and the others their own.
bool liveStepSettled(LiveModeView& view, int index) {
    const bool settled = pumpMainContextUntil(nullptr, [&] {
        if (view.currentIndex() != index || !view.pager() || view.pager()->page() != index ||
            view.pager()->animating() || !view.pager()->neighboursBuilt()) {
            return false;
        }
        for (const auto& [at, widget] : view.pager()->pages()) {
            auto* page = dynamic_cast<LiveModeScorePage*>(widget);
            if (!page || !page->viewer() || !page->viewer()->chordPro() || page->applying()) return false;
            if (at != index && !page->ownSettings()) return false;
        }
        return true;
    }, 5);
    pumpIdle();
    return settled;
}

TEST_F(LiveStepSheetsTest, AStepBetweenSongsBuildsNoSheetAgain) {
    LiveStepRoot r;
    liveStepThreeSongs(r);
    r.show(480, 860);
    auto& view = r.openLive(0);
    // The next page gets its layout in the turn that builds it, before any
    // frame: the frame of the step onto it only moves it into view.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.pager()->neighboursBuilt(); }, 5));
    auto* next = view.scorePage(1);
    ASSERT_TRUE(next && next->viewer() && next->viewer()->chordPro());
    EXPECT_GT(next->viewer()->chordPro()->sheet().canvas().viewportWidth(), 0);
    ASSERT_TRUE(liveStepSettled(view, 0));
    ASSERT_EQ(view.pager()->pages().size(), 2u);

    // Forward onto the middle song, then back: each page that was there
    // before a step is the same page with the same sheet after it.
    const struct {
        guint key;
        int from, to;
    } steps[] = {{GDK_KEY_Page_Down, 0, 1}, {GDK_KEY_Page_Up, 1, 0}, {GDK_KEY_Page_Down, 0, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.from) + " -> " + std::to_string(step.to));
        std::map<int, LiveStepBuilt> before;
        for (const auto& [index, widget] : view.pager()->pages()) {
            before[index] = liveStepBuiltOf(dynamic_cast<LiveModeScorePage*>(widget));
            ASSERT_NE(before[index].composition, nullptr) << index;
        }
        r.key(step.key);
        ASSERT_TRUE(liveStepSettled(view, step.to));
        for (const auto& [index, built] : before) {
            // A page two away from the one in view is let go.
            if (index < step.to - 1 || index > step.to + 1) continue;
            auto* page = view.scorePage(index);
            ASSERT_NE(page, nullptr) << index;
            EXPECT_EQ(liveStepBuiltOf(page), built) << "page " << index << " was built again";
            // Only the active state follows the step.
            EXPECT_EQ(page->inputs().isActive, index == step.to) << index;
            EXPECT_EQ(page->viewer()->inputs().active, index == step.to) << index;
            EXPECT_EQ(page->viewer()->inputs().settingsOverride.has_value(), index != step.to) << index;
            // A setlist entry's strip can be closed only on the page in use.
            EXPECT_EQ(findNamedWidget<Gtk::Button>(*page, "chord_strip_close") != nullptr, index == step.to) << index;
        }
    }
    // The middle song shows as it did: transposed three up, its note over the sheet.
    auto* middle = view.scorePage(1);
    EXPECT_EQ(middle->viewer()->inputs().transposeDelta, 3);
    ASSERT_NE(middle->banner(), nullptr);
    EXPECT_EQ(middle->viewer()->chordPro()->sheet().header(), middle->banner());
    r.shoot("step_kept_sheet_480x860_light");
}

}  // namespace
}  // namespace bramet::test
