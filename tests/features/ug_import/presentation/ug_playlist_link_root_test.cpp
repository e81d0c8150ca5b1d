// Playlist links on the real app, pressed as a person presses: each of the
// site's three link forms pasted into the search field or taken by the
// clipboard button opens the playlist; the hint card speaks as a desktop app;
// after a run the setlist card says what was done and the home screen offers
// no imported song to pick up from. Pictures go to
// <build>/screenshots/ug_playlist_link_*.png.

#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <nlohmann/json.hpp>

#include "core/data/database/app_database.hpp"
#include "core/providers/app_providers.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_controller.hpp"
#include "features/ug_import/presentation/views/ug_playlist_import_view.hpp"
#include "web_import_pressed_root_test.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The tests store one playlist of two songs under three links, open it from the web import screen
// by paste or by button, then compare what the screen, the page counts and the database say. Since
// the links share one page, the count kept per link tells which of them the app read. A round has
// a fixed order: waitForPlaylist holds until route and controller are both ready, and backToSearch
// must finish before the next link is tried. The import test keeps one database through its two
// runs, so the second meets the songs of the first.
const std::string kPlaylistTabs = "https://tabs.ultimate-guitar.com/tab/";
const std::string kPlaylistAppLink = "https://www.ultimate-guitar.com/playlist/shared/domenica";
const std::string kPlaylistSiteLink = "https://www.ultimate-guitar.com/user/playlist/shared?h=domenica";
const std::string kPlaylistPageLink = "https://www.ultimate-guitar.com/playlist/v2/domenica";

// Wraps the data as store.page.data and dumps it to text, the one envelope that the playlist page
// and the song pages here share.
std::string playlistPageData(json data) { return json{{"store", {{"page", {{"data", std::move(data)}}}}}}.dump(); }

// One entry of songbookTabs. Its tab_url is built from the same prefix and path as the keys SetUp
// stores the song pages under; if the two differ, the import asks for a page that was never
// stored.
json playlistSong(const std::string& song, const std::string& path) {
    return {{"tab",
             {{"song_name", song}, {"artist_name", "Coldplay"}, {"type", "Chords"}, {"tab_url", kPlaylistTabs + path}}}};
}

std::string linkPlaylistSongPage(const std::string& song) {
    return playlistPageData({{"tab", {{"type", "Chords"}, {"song_name", song}, {"artist_name", "Coldplay"}}},
                             {"tab_view", {{"wiki_tab", {{"content", "[ch]G[/ch]\nLook at the stars\n"}}}}}});
}

class UgPlaylistLinkRootTest : public test::WebImportPressedRootTest {
protected:
    std::string shotPrefix() const override { return "ug_playlist_link"; }

    // The pages are stored before the base SetUp runs, so they are in place whatever the base
    // starts.
    void SetUp() override {
        // nlohmann json turns a brace list into an object only when its elements are pairs that
        // begin with a string. The two songs are objects themselves, so songbookTabs stays an
        // array, in playlist order.
        const std::string playlist = playlistPageData(
            {{"songbook", {{"name", "Concerto di domenica"}}},
             {"songbookTabs",
              {playlistSong("Yellow", "coldplay/yellow-chords-101"), playlistSong("Fix You", "coldplay/fix-you-chords-102")}}});
        for (const auto& link : {kPlaylistAppLink, kPlaylistSiteLink, kPlaylistPageLink}) pages->pages[link] = playlist;
        pages->pages[kPlaylistTabs + "coldplay/yellow-chords-101"] = linkPlaylistSongPage("Yellow");
        pages->pages[kPlaylistTabs + "coldplay/fix-you-chords-102"] = linkPlaylistSongPage("Fix You");
        WebImportPressedRootTest::SetUp();
    }
    // Looks the view up afresh on each call and gives null while the playlist screen is not there.
    // A test that dereferences the result must have passed waitForPlaylist first.
    UgPlaylistImportController* controller() {
        auto* view = find<UGPlaylistImportView>("ug_playlist_import_view");
        return view ? &view->controller() : nullptr;
    }
    // A missing view counts as loading, so a wait on the phase keeps polling while the screen is
    // still being opened instead of reading through a null pointer.
    UgPlaylistImportPhase phase() { return controller() ? controller()->current().phase : UgPlaylistImportPhase::loading; }
    void waitForPlaylist() {
        ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import/playlist"; })) << router().location();
        ASSERT_TRUE(waitFor([&] { return phase() == UgPlaylistImportPhase::ready; }));
        EXPECT_EQ(text("ug_playlist_title"), "Concerto di domenica");
    }
    // Waits for the route and the idle body together, because the next round clicks into the
    // search screen and needs it back in its starting state, not merely on its way.
    void backToSearch() {
        press("ug_playlist_back");
        ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import" && showing("ug_idle"); }));
        settle();
    }
    // Counts the scores that carry an access time. COUNT(*) gives one row even for an empty table,
    // so front() has something to read, and get() blocks until the database has answered.
    int openedVersions() {
        return scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
            return static_cast<int>(
                s.select("SELECT COUNT(*) AS n FROM scores WHERE last_accessed_at IS NOT NULL").front().readInt("n"));
        }).get();
    }
    int versions() {
        return scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
            return static_cast<int>(s.select("SELECT COUNT(*) AS n FROM scores").front().readInt("n"));
        }).get();
    }
};

// Pairs the text a person shares with the link whose page count must rise, since the two need not
// be equal.
struct LinkForm {
    const char* name;
    std::string shared;  // what the person copied
    std::string opened;  // the canonical link the playlist screen reads
};

// Only the middle row has to be cleaned up: "our set: " in front and "&utm=share" behind must both
// go, leaving kPlaylistSiteLink, the key its page is stored under.
const LinkForm kLinkForms[] = {
    {"app form", kPlaylistAppLink, kPlaylistAppLink},
    {"site form in a sentence", "our set: " + kPlaylistSiteLink + "&utm=share", kPlaylistSiteLink},
    {"playlist page", kPlaylistPageLink, kPlaylistPageLink},
};

TEST_F(UgPlaylistLinkRootTest, APlaylistLinkPastedIntoTheSearchFieldOpensThePlaylist) {
    openWebImport();
    for (const auto& form : kLinkForms) {
        SCOPED_TRACE(form.name);
        // Taken before the paste, so asked + 1 below means that this paste read the canonical link
        // exactly once; a second fetch would fail as surely as none.
        const int asked = pages->countFor(form.opened);
        // Ctrl+V in the entry reads the GTK clipboard, so the text goes there and not into the
        // fixture's clipboard member that the button test sets.
        Gtk::Clipboard::get()->set_text(form.shared);
        // The key press goes to whatever holds the focus, so the window is focused and the entry
        // clicked before Ctrl+V is sent.
        test::focusWindowOf(searchEntry());
        ASSERT_TRUE(test::clickAt(searchEntry()));
        test::pressKey(GDK_KEY_v, GDK_CONTROL_MASK);
        test::flushInput();
        waitForPlaylist();
        EXPECT_EQ(pages->countFor(form.opened), asked + 1);
        backToSearch();
        EXPECT_EQ(searchEntry().get_text(), "") << "a link never stays in the field";
    }
}

TEST_F(UgPlaylistLinkRootTest, TheClipboardButtonOpensEveryFormOfPlaylistLink) {
    openWebImport();
    for (const auto& form : kLinkForms) {
        SCOPED_TRACE(form.name);
        clipboard = form.shared;
        press("ug_playlist_hint_paste");
        waitForPlaylist();
        EXPECT_GE(pages->countFor(form.opened), 1);
        backToSearch();
    }
    // Read after the last round: none of the three links may leave a notice behind on the card.
    EXPECT_FALSE(find<UgPlaylistHintCard>("ug_playlist_hint")->notice().has_value());
}

// No phone's Share sheet on a desktop: the card says where the link goes.
TEST_F(UgPlaylistLinkRootTest, TheHintCardSaysToPasteThePlaylistsLink) {
    struct Case {
        const char* locale;
        std::string text;
    };
    const Case cases[] = {
        {"en", "Open the playlist on Ultimate Guitar, copy the playlist's link and paste it here or in the search "
               "field."},
        {"es", "Abre la playlist en Ultimate Guitar, copia el enlace de la playlist y pégalo aquí o en el campo de "
               "búsqueda."},
        {"it", "Apri la playlist su Ultimate Guitar, copia il link della playlist e incollalo qui o nel campo di "
               "ricerca."},
    };
    openWebImport();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        look(AppThemeMode::light, c.locale, 420);
        // The screen is left and opened again, so the card is read on a fresh visit in the new
        // language. Home is awaited in between, so that the push starts from there.
        router().pop();
        ASSERT_TRUE(waitFor([&] { return router().location() == "/"; }));
        router().push("/web-import");
        ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint_text"); }));
        EXPECT_EQ(text("ug_playlist_hint_text"), c.text);
        shoot(std::string("hint_") + c.locale + "_light_narrow");
    }
}

// The songs of a playlist come in unopened: the home screen offers none of
// them to pick up from, and the setlist card tells what the run made.
TEST_F(UgPlaylistLinkRootTest, AnImportSaysWhatItMadeAndLeavesNothingToResume) {
    struct Case {
        const char* name;
        bool setlist;
        std::string title;
        std::string subtitle;
    };
    // The order counts: the first run brings both songs in, and the second finds them already in
    // the library, yet must still report its own outcome on the card.
    const Case cases[] = {
        {"with a setlist", true, "Setlist “Concerto di domenica” created",
         "With the songs of this import, in the same order as the playlist"},
        {"without a setlist", false, "No setlist created", "The songs are in your library"},
    };
    openWebImport();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard = kPlaylistPageLink;
        press("ug_playlist_hint_paste");
        waitForPlaylist();
        EXPECT_EQ(text("ug_playlist_create_setlist_title"), "Create the setlist “Concerto di domenica”");
        // The switch starts on, as the "Create the setlist" title above shows, so it is pressed
        // only for the run without a setlist; pressing it in both would turn the first case round.
        if (!c.setlist) {
            press("ug_playlist_create_setlist_switch");
            ASSERT_FALSE(controller()->current().createSetlist);
        }
        press("ug_playlist_import");
        ASSERT_TRUE(waitFor([&] { return phase() == UgPlaylistImportPhase::done; }, 500ms));
        EXPECT_EQ(text("ug_playlist_create_setlist_title"), c.title);
        EXPECT_EQ(text("ug_playlist_create_setlist_subtitle"), c.subtitle);
        EXPECT_FALSE(showing("ug_playlist_create_setlist_switch")) << "no choice is left to make";
        // The card's words are checked against the state as well: a setlist id exists exactly when
        // a setlist was asked for.
        EXPECT_EQ(controller()->current().setlistUuid.has_value(), c.setlist);
        shoot(std::string("done_") + (c.setlist ? "setlist" : "no_setlist") + "_en_light_narrow");
        // Only the first run goes back, to paste again. After the second the playlist screen stays
        // on top, which is why two pops follow the loop: playlist to web import, then web import
        // to home.
        if (c.setlist) {
            press("ug_playlist_back");
            ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import"; }));
        }
    }
    // The second run found both songs in the library: two versions, none opened.
    EXPECT_EQ(versions(), 2);
    EXPECT_EQ(openedVersions(), 0) << "an imported song was never opened";
    router().pop();
    router().pop();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/"; })) << router().location();
    // The header must be there and the screen settled before the resume card is looked for, or its
    // absence would prove nothing on a home screen not yet built.
    ASSERT_TRUE(waitFor([&] { return has("home_header"); }));
    settle();
    EXPECT_FALSE(showing("home_resume_card")) << "the home screen offers a song nobody opened";
    shoot("home_after_import_en_light_narrow");
}

}  // namespace
}  // namespace bramet
