// Chord text shared to the app (dropped on the window, or `bramet --share`)
// on the real app: the editor opens named by the text's directives or its
// first lines, and Save, pressed as a person presses it, stores the song with
// a title alone. Pictures go to <build>/screenshots/share_text_*.png.

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include "core/data/database/app_database.hpp"
#include "app/presentation/share_receiver.hpp"
#include "core/providers/app_providers.hpp"
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"
#include "web_import_pressed_root_test.hpp"

namespace bramet {
namespace {

class ShareTextRootTest : public test::WebImportPressedRootTest {
protected:
    std::string shotPrefix() const override { return "share_text"; }
    void SetUp() override {
        // The editor's first-use sheet would stand over the Save button.
        EditorModesIntroSheet::markShown(*preferences);
        WebImportPressedRootTest::SetUp();
    }
    std::string entryText(const std::string& name) {
        auto* entry = find<Gtk::Entry>(name);
        return entry ? std::string(entry->get_text()) : "<none>";
    }
    struct StoredSong {
        std::string title;
        std::optional<std::string> artist;
    };
    // Leaves out rows with a deletion mark and waits for the database with get(). The order by id
    // matters: the test compares row i with case i, so rows must come back in the order they were
    // saved.
    std::vector<StoredSong> storedSongs() {
        return scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
            std::vector<StoredSong> out;
            for (const auto& row : s.select("SELECT title, artist FROM songs WHERE deleted_at IS NULL ORDER BY id")) {
                out.push_back({row.readText("title"), isNull(row.at("artist"))
                                                          ? std::nullopt
                                                          : std::optional<std::string>(row.readText("artist"))});
            }
            return out;
        }).get();
    }
};

TEST_F(ShareTextRootTest, SharedChordTextIsNamedByItsDirectivesOrFirstLinesAndSavesWithATitleAlone) {
    struct Case {
        const char* name;
        std::string text;
        std::string title;
        std::string artist;
    };
    // The second case loses its "by " on the way to the artist field. In the third a blank line
    // and then chords follow the title, so no line is taken for the artist and the field stays
    // empty.
    const Case cases[] = {
        {"directives", "{title: Harbor Lights}\n{artist: Jo Lane}\nC        G\nHello harbor lights\n", "Harbor Lights",
         "Jo Lane"},
        {"title and artist lines", "Blue Road\nby Jo Lane\n\nC        G\nDown the blue road\n", "Blue Road", "Jo Lane"},
        {"a title line alone", "Quiet Water\n\nAm       F\nCarry me home\n", "Quiet Water", ""},
    };
    ASSERT_TRUE(waitFor([&] { return has("home_welcome_add"); }));
    // One run of the app serves the three cases. Each pass must therefore end back at "/", and the
    // songs pile up in the same database until they are counted after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(scope().get(shareReceiverProvider).dropped({}, c.text));
        ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new" && showing("editor_title"); }));
        settle();
        EXPECT_EQ(entryText("editor_title"), c.title);
        EXPECT_EQ(entryText("editor_artist"), c.artist);
        shoot(std::string("editor_") + (c.artist.empty() ? "title_only" : "named") + "_en_light_narrow");
        press("editor_save");
        ASSERT_TRUE(waitFor([&] { return router().location() != "/score/new"; })) << "Save did nothing";
        router().pop();
        ASSERT_TRUE(waitFor([&] { return router().location() == "/"; })) << router().location();
    }
    const auto songs = storedSongs();
    // A wrong count stops the test here, before songs[i] could lead past the end of cases.
    ASSERT_EQ(songs.size(), 3u);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(songs[i].title, cases[i].title);
        // value_or("") makes a NULL artist equal to the empty one of the third case.
        EXPECT_EQ(songs[i].artist.value_or(""), cases[i].artist);
    }
}

}  // namespace
}  // namespace bramet
