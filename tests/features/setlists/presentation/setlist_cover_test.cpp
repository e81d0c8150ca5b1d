// The cover square of a setlist row over a real store: which songs it shows
// (breaks and notes skipped, repeats kept), the single cover of a short
// setlist, the setlist's own picture, and what switching covers off leaves.

#include <gtest/gtest.h>
#include <gtkmm/grid.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/setlists/presentation/widgets/setlist_cover.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "setlists_root_fixture.hpp"

namespace bramet::test {
namespace {

// Depth-first search that tests a widget before its children and takes children in container
// order, so the root itself can be the match. Gives null when the tree holds no T.
template <typename T>
T* findFirst(Gtk::Widget& root) {
    if (auto* t = dynamic_cast<T*>(&root)) return t;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findFirst<T>(*child)) return found;
        }
    }
    return nullptr;
}

// What a cover shows: its layout, then the seed (title) of each picture in
// reading order, and the own picture's path when it has one.
struct Shown {
    std::string layout;
    std::vector<std::string> seeds;
    std::optional<std::string> path;
    // Compares layout, seeds and path together, so the order of the pictures and repeated songs
    // count: four times Bravo differs from one.
    bool operator==(const Shown&) const = default;
};

// Lets a failed EXPECT_EQ print both covers readably, for example "single [Charlie;] -", where the
// dash means no own picture.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    out << s.layout << " [";
    for (const auto& seed : s.seeds) out << seed << ";";
    return out << "] " << s.path.value_or("-");
}

// A cover whose child is not a grid comes back with its layout alone, which is what the
// placeholder cases expect: no seeds and no path.
Shown shownBy(SetlistCover& cover) {
    Shown out{.layout = cover.layout()};
    auto* grid = dynamic_cast<Gtk::Grid*>(cover.get_child());
    if (!grid) return out;
    for (int cell = 0; cell < 4; ++cell) {
        // The remainder is the column and the quotient the row: cells 0 to 3 read (0,0), (1,0),
        // (0,1), (1,1), left to right and then down. A cell without a picture adds no seed, so a
        // single cover gives one.
        if (auto* image = dynamic_cast<CoverArtImage*>(grid->get_child_at(cell % 2, cell / 2))) {
            out.seeds.push_back(image->inputs().seed);
            // Only the own layout records its path. The songs' paths stay out of the comparison,
            // so the expected grids need to name just the titles.
            if (out.layout == "own") out.path = image->inputs().coverPath;
        }
    }
    return out;
}

class SetlistCoverTest : public ::testing::Test {
protected:
    // GTK has to be up before the root is made. On a skip the root stays null, and resetting it in
    // TearDown does nothing.
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        app = std::make_unique<SetlistsRoot>();
    }
    void TearDown() override { app.reset(); }

    // The song and its version share one uuid, so the returned value can go straight into
    // addScoresToSetlist. The title doubles as the seed the cases look for.
    std::string song(const std::string& uuid, const std::string& title, bool withCover) {
        auto id = app->lib.addSong(
            {.uuid = uuid, .title = title, .cover = withCover ? std::optional<std::string>("covers/" + uuid + ".jpg") : std::nullopt});
        app->lib.addVersion(id, {.uuid = uuid, .text = "{title: " + title + "}", .durationSec = 200});
        return uuid;
    }
    void pause(const std::string& setlist, SetlistItemKind kind) {
        app->lib.await<SetlistItem>([&](auto done) { app->store().addNonSongToSetlist(setlist, 600, kind, std::nullopt, done); });
    }
    // Looks the row up afresh on each call, so it holds no widget between polls. A row that is not
    // there fails the test even inside a waitFor, so wait for the row count first.
    Shown coverOf(const std::string& uuid) {
        for (auto* row : app->view().rows()) {
            if (row->setlist().uuid == uuid) return shownBy(*findFirst<SetlistCover>(*row));
        }
        ADD_FAILURE() << "no row for " << uuid;
        return {};
    }

    std::unique_ptr<SetlistsRoot> app;
};

TEST_F(SetlistCoverTest, TheSongsAndPicturesACoverShowsWithCoversOnAndOff) {
    const auto a = song("a", "Alpha", true);
    const auto b = song("b", "Bravo", true);
    const auto c = song("c", "Charlie", false);
    const auto d = song("d", "Delta", true);
    const auto e = song("e", "Echo", true);
    app->show();

    struct Case {
        std::string name;
        std::function<void(const std::string&)> fill;
        std::optional<std::string> ownCover;
        Shown on;
        Shown off;
    };
    auto songs = [&](std::vector<std::string> ids) {
        // The ids are captured by value because the returned function is kept in the case table
        // and runs after this call has ended.
        return [this, ids](const std::string& uuid) { app->run([&](auto done) { app->store().addScoresToSetlist(uuid, ids, done); }); };
    };
    const Shown placeholder{.layout = "placeholder"};
    const std::vector<Case> cases = {
        {"a break, then five songs",
         [&](const std::string& uuid) {
             pause(uuid, SetlistItemKind::pause);
             // Two calls make five songs after the break. The grid takes the first four, Alpha to
             // Delta, so Echo must not show and the break must not use up a cell.
             songs({a, b})(uuid);
             songs({c, d, e})(uuid);
         },
         std::nullopt, {.layout = "grid", .seeds = {"Alpha", "Bravo", "Charlie", "Delta"}}, placeholder},
        // The first song has no picture of its own and still stands alone.
        {"three songs", songs({c, a, b}), std::nullopt, {.layout = "single", .seeds = {"Charlie"}}, placeholder},
        {"its own picture", songs({a, b, d, e}), "setlist-covers/own.jpg",
         {.layout = "own", .seeds = {"its own picture"}, .path = "setlist-covers/own.jpg"},
         {.layout = "own", .seeds = {"its own picture"}, .path = "setlist-covers/own.jpg"}},
        {"breaks and notes only",
         [&](const std::string& uuid) {
             pause(uuid, SetlistItemKind::pause);
             pause(uuid, SetlistItemKind::note);
         },
         std::nullopt, placeholder, placeholder},
        {"one song four times", songs({b, b, b, b}), std::nullopt,
         {.layout = "grid", .seeds = {"Bravo", "Bravo", "Bravo", "Bravo"}}, placeholder},
        {"no entries", [](const std::string&) {}, std::nullopt, placeholder, placeholder},
    };
    std::vector<std::string> uuids;
    for (const auto& c : cases) {
        // The case name becomes the setlist's name, and the own picture's seed is that name:
        // renaming that case means changing its expected seeds too.
        auto setlist = app->create(c.name);
        c.fill(setlist.uuid);
        if (c.ownCover) {
            app->run([&](auto done) { app->store().updateSetlist(setlist.copyWith({.coverPath = c.ownCover}), done); });
        }
        // Kept in the order of the cases, so one index finds both a setlist and what its cover
        // should show.
        uuids.push_back(setlist.uuid);
    }

    app->openTab();
    // All rows must exist before coverOf is polled below, as it reports a missing row as a
    // failure.
    app->waitFor([&] { return app->view().rows().size() == cases.size(); });
    // Every cover has its songs once the aggregate holds the last setlist's entries.
    app->waitFor([&] { return coverOf(uuids[0]).layout == "grid"; });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(coverOf(uuids[i]), cases[i].on);
    }
    app->shoot("setlists_covers_en_light_narrow");

    app->scope.get(appSettingsProvider).updateShowCovers(false);
    app->waitFor([&] { return !app->scope.get(appSettingsProvider).showCovers().get(); });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string("covers off: ") + cases[i].name);
        // With covers off only the setlist's own picture stays; grids and single covers fall back
        // to the placeholder.
        EXPECT_EQ(coverOf(uuids[i]), cases[i].off);
    }
}

}  // namespace
}  // namespace bramet::test
