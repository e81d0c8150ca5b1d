// A setlist write the disk refuses, on the real root through the X server:
// the snack bar says what happened and what to do in the user's language,
// never SQLite's own words with the statement.

#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>

#include <sqlite3.h>

#include <string>

#include "core/data/database/sqlite_handles.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"
#include "features/setlists/presentation/views/setlist_detail_view.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "setlists_root_fixture.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

// The library's setlist store, whose adding of songs meets a failing disk
// as SQLite reports it.
class DiskFailingSetlistStore : public SqliteSetlistRepository {
public:
    using SqliteSetlistRepository::SqliteSetlistRepository;
    // Only the adding of songs is replaced, so creating and reading setlists still go to the real
    // database. The failure is delivered from an idle callback, after this call has returned, so
    // the caller meets it as a late answer and not from inside its own call. The exception holds
    // both the message with the statement and the short one, which gives the test something that
    // must not reach the screen.
    void addScoresToSetlist(std::string, std::vector<std::string>, Done done) override {
        Glib::signal_idle().connect_once([done = std::move(done)] {
            done(Outcome<std::monostate>(std::make_exception_ptr(
                SqliteError(SQLITE_IOERR_WRITE,
                            "disk I/O error (code 778): INSERT INTO \"setlist_items\" (uuid, setlist_id) VALUES (?, ?)",
                            "disk I/O error"))));
        });
    }
};

// Runs the whole root with one provider overridden. The factory passes the root's own database to
// the failing store, so the test can still read the setlist's real contents after the refused
// write.
class SetlistErrorSentenceRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
        // The override goes in at construction, so whatever reads the provider gets the failing
        // store. The lambda keeps `this`, which is valid because TearDown destroys the root while
        // the fixture still exists.
        root = std::make_unique<ShownSetlistsRoot>(ProviderScope::Overrides{
            setlistRepositoryProvider.overrideWith([this](ProviderScope& scope) {
                store = std::make_shared<DiskFailingSetlistStore>(scope.get(appDatabaseProvider));
                return store;
            })});
        app().addSong("a", "Alpha", 180);
        app().addSong("b", "Bravo", 200);
    }
    void TearDown() override { root.reset(); }
    ShownSetlistsRoot& app() { return *root; }

    // The add-songs sheet of the open setlist: every song ticked, then Add.
    std::string addEverySongAndReadTheSnack(SetlistDetailView& view) {
        auto* add = findNamedWidget<Gtk::Widget>(view, "setlist_detail_add_songs");
        // EXPECT and not ASSERT here: a fatal assertion returns without a value, which a function
        // returning a string cannot do.
        EXPECT_TRUE(add && clickAt(*add));
        auto& sheet = app().waitForSheet<SetlistAddSongsSheet>("setlist_add_songs_sheet");
        // The sheet can be found before its picker exists, so both the pointer and the mapped row
        // are waited for before the click.
        app().waitFor([&] { return sheet.picker() != nullptr && sheet.picker()->selectAllRow().get_mapped(); });
        EXPECT_TRUE(clickAt(sheet.picker()->selectAllRow()));
        app().waitFor([&] { return sheet.picker()->confirmButton().is_sensitive(); });
        EXPECT_TRUE(clickAt(sheet.picker()->confirmButton()));
        // Any snack bar ends this wait, so one left from an earlier call has to be closed first,
        // or its old text would be returned.
        app().waitFor([&] { return app().snackBars().current() != nullptr; });
        return app().snackBars().currentText();
    }

    std::shared_ptr<DiskFailingSetlistStore> store;
    std::unique_ptr<ShownSetlistsRoot> root;
};

TEST_F(SetlistErrorSentenceRootTest, AWriteTheDiskRefusesIsSaidInTheUsersLanguage) {
    const auto setlist = app().create("Friday");
    app().show(480, 860);
    auto* tab = findNamedWidget<Gtk::Widget>(app().window, "nav_setlists");
    ASSERT_TRUE(tab && clickAt(*tab));
    SetlistListItem* row = nullptr;
    app().waitFor([&] {
        // Looked up again on each turn, as the row appears only once the list has been filled; the
        // last turn leaves the pointer used for the click below.
        row = findNamedWidget<SetlistListItem>(app().window, "setlist_row_" + setlist.uuid);
        return row && row->get_mapped();
    });
    ASSERT_TRUE(clickAt(*row));
    SetlistDetailView* view = nullptr;
    app().waitFor([&] {
        view = findNamedWidget<SetlistDetailView>(app().window, "setlist_detail_view");
        return view && view->get_mapped() && view->bodyState() != "loading";
    });

    EXPECT_EQ(addEverySongAndReadTheSnack(*view),
              "Error: The disk could not read or write the library: check the drive, then try again");
    app().shoot("setlist_write_disk_error_480x860_light");
    // The sheet stays open with the choice, so the person can try again.
    EXPECT_TRUE(app().sheets().hasOpenSheet());
    EXPECT_TRUE(app().items(setlist.uuid).empty());

    pressKey(GDK_KEY_Escape);
    app().waitForNoSheet();
    // Closes the English message so that the second pass reads a new one.
    app().snackBars().current()->close();
    app().setLook("es", true);
    const std::string spanish = addEverySongAndReadTheSnack(*view);
    EXPECT_EQ(spanish,
              "Error: El disco no pudo leer ni escribir la biblioteca: revisa la unidad y vuelve a intentarlo");
    // The equality above fixes the whole sentence; this line states the rule by itself, so a later
    // change of wording cannot lose it.
    EXPECT_EQ(spanish.find("INSERT"), std::string::npos);
    app().shoot("setlist_write_disk_error_480x860_dark_es");
}

}  // namespace
}  // namespace bramet::test
