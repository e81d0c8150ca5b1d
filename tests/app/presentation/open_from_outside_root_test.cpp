// Files handed to the app from outside, on the real app from its first
// window: a backup dragged from another window and dropped on Bramet's
// (a real drag through the X server) opens its restore, which brings back
// what was deleted after it; a backup named on the command line of the
// first start does the same; files named on a later command line go where
// the add-song sheet takes them. Pictures go to
// <build>/screenshots/settings_open_*.png.

#include "support/settings_test_fixture.hpp"

#include <glibmm/convert.h>
#include <gtkmm/selectiondata.h>

#include <fstream>

#include "app/presentation/opened_files.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/theme/theme_selection.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/domain/models/score_draft.hpp"
#include "sbp_backup_writer.hpp"
#include "support/score_pdf.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kShareChannel = "app.bramet/share";

// Runs the app with the runner's side of the platform channels played by the test: calls going out
// are answered in startApp, and handlers the app registers are kept in incoming, where commandLine
// can call them as the runner would.
class OpenFromOutsideRootTest : public SettingsScreensTest {
protected:
    // `pendingAtStart`: what the runner kept from the first start's command line.
    void startApp(std::optional<nlohmann::json> pendingAtStart = std::nullopt) {
        auto folder = dir.path();
        // The app asks takePending for files kept from its first start, and an empty array means
        // there were none. Other calls get notImplemented. pendingAtStart is captured by value
        // because the channel outlives this function's parameter.
        channels = std::make_shared<PlatformChannels>(
            [pendingAtStart](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
                if (channel == kShareChannel && call.method == "takePending") {
                    reply(engine::MethodResponse::success(pendingAtStart.value_or(nlohmann::json::array())));
                    return;
                }
                reply(engine::MethodResponse::notImplemented());
            },
            [this](const std::string& channel, engine::MethodHandler handler) {
                // An empty handler means the app stops listening, so its entry is removed and
                // commandLine's contains check stays truthful.
                if (handler) incoming[channel] = std::move(handler);
                else incoming.erase(channel);
            });
        // The backup service works on the running app's own database, with its folders under the
        // test's directory.
        start({backupServiceProvider.overrideWith([folder](ProviderScope& scope) {
                   return std::make_shared<ZipBackupService>(
                       scope.get(appDatabaseProvider),
                       ZipBackupServiceOptions{.appDataFolder = folder, .temporaryFolder = folder / "tmp"});
               }),
               platformChannelsProvider.overrideWithValue(channels)});
    }
    // The runner hands over the files of a later command line.
    void commandLine(const std::vector<std::string>& files) {
        // Checked before the lookup below, since operator[] would insert an empty handler for a
        // missing channel. A failed ASSERT leaves this helper alone; the calling test goes on.
        ASSERT_TRUE(incoming.contains(kShareChannel));
        std::optional<engine::MethodResponse> answer;
        incoming[kShareChannel](engine::MethodCall{"open", {{"files", files}}},
                                [&](engine::MethodResponse response) { answer = response; });
        // There is no wait here, so the handler has to reply before it returns; a later reply
        // would also write to a local that is gone.
        ASSERT_TRUE(answer && answer->isSuccess());
        settle();
    }
    void addSong(const std::string& title) {
        Score song = Score::create(TextContent{"[C]La"}, title);
        scope().get(appDatabaseProvider).run([song](DatabaseSession& s) {
            // get() waits for the write, so the song is stored before the next step reads the
            // library.
            SqliteScoreRepository::saveIn(s, song, &DateTime::nowLocal);
        }).get();
    }
    std::int64_t liveSongs() {
        return scope()
            .get(appDatabaseProvider)
            .run([](DatabaseSession& s) {
                return s.select("SELECT COUNT(*) AS n FROM scores WHERE deleted_at IS NULL").front().readInt("n");
            })
            .get();
    }
    // A backup of one song, downloaded outside the app's folders; the song
    // is then deleted here.
    fs::path downloadedBackup() {
        // The order matters: the backup is exported while Autumn is live and the deletion comes
        // after, so the archive holds a song that the library marks as deleted. The rows
        // themselves stay, with deleted_at set.
        addSong("Autumn");
        const fs::path made = scope().get(backupServiceProvider).exportBackup({}).path;
        const fs::path downloads = dir.path() / "Downloads";
        fs::create_directories(downloads);
        const fs::path archive = downloads / "gig night.bramet";
        fs::rename(made, archive);
        scope().get(appDatabaseProvider).run([](DatabaseSession& s) {
            s.execute("UPDATE scores SET deleted_at = '2026-01-01T00:00:00.000Z'");
            s.execute("UPDATE songs SET deleted_at = '2026-01-01T00:00:00.000Z'");
        }).get();
        // With no live song left, the count of 1 at the end of restoreThroughTheSheet has to come
        // from the restore.
        EXPECT_EQ(liveSongs(), 0);
        return archive;
    }
    void press(const std::string& name) {
        // The click goes to a place on the screen, so the button must be mapped and laid out
        // first. GTK reports a width of 1 before the first allocation, hence the test for more
        // than 1.
        ASSERT_TRUE(waitFor([&] {
            auto* button = findNamed<Gtk::Button>(root(), name);
            return button && button->get_mapped() && button->get_allocated_width() > 1 && button->is_sensitive();
        })) << name;
        settle();
        ASSERT_TRUE(test::clickAt(named<Gtk::Button>(name)));
        test::flushInput();
        settle();
    }
    // The restore sheet of `archive`, pressed through to its end.
    void restoreThroughTheSheet(const std::string& picture) {
        ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; })) << router().location();
        ASSERT_TRUE(waitFor([&] { return has("restore_start"); }));
        shoot(picture);
        press("restore_start");
        ASSERT_TRUE(waitFor([&] { return has("restore_continue"); }));
        // Autumn counts as new although its row still exists here, because that row is marked
        // deleted.
        EXPECT_EQ(named<Gtk::Label>("restore_value_new").get_text(), "1");
        press("restore_continue");
        ASSERT_TRUE(waitFor([&] { return snack() == "Data has been restored successfully."; })) << snack();
        EXPECT_EQ(liveSongs(), 1);
    }
    std::optional<ScoreDraft> draftOnTop() {
        const auto top = router().topState();
        if (!top) return std::nullopt;
        // The pointer form of any_cast gives null when the location carries something else, where
        // the reference form would throw. The draft is returned as a copy.
        if (const auto* draft = std::any_cast<ScoreDraft>(&top->extra)) return *draft;
        return std::nullopt;
    }
    void look(AppThemeMode mode, const char* locale) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        // A null locale leaves the language as it is.
        if (locale) scope().get(appMessagesProvider).setLocale(locale);
        settle();
    }

    std::shared_ptr<PlatformChannels> channels;
    std::map<std::string, engine::MethodHandler> incoming;
};

TEST(OpenedFilesKindTest, EachFileGoesToTheRoadItsNameAsksFor) {
    struct Case {
        std::vector<std::string> paths;
        OpenedFilesKind kind;
    };
    // The ending decides whatever its case, so GIG.BRAMET is a backup, while a file merely named
    // bramet has no ending and goes to the song files.
    const Case cases[] = {
        {{"/home/me/Gig.bramet"}, OpenedFilesKind::backup},
        {{"/home/me/GIG.BRAMET"}, OpenedFilesKind::backup},
        {{"/home/me/all.sbpbackup"}, OpenedFilesKind::songbookPro},
        {{"/home/me/Score.PDF"}, OpenedFilesKind::pdf},
        {{"/home/me/song.cho"}, OpenedFilesKind::songFiles},
        {{"/home/me/songs.zip"}, OpenedFilesKind::songFiles},
        {{"/home/me/photo.png"}, OpenedFilesKind::songFiles},
        {{"/home/me/bramet"}, OpenedFilesKind::songFiles},
        // Several files are the file import's, whatever they are.
        {{"/home/me/a.bramet", "/home/me/b.cho"}, OpenedFilesKind::songFiles},
        {{"/home/me/a.pdf", "/home/me/b.pdf"}, OpenedFilesKind::songFiles},
    };
    for (const auto& c : cases) EXPECT_EQ(openedFilesKindOf(c.paths), c.kind) << c.paths.front();
}

TEST_F(OpenFromOutsideRootTest, ABackupDroppedOnTheWindowRestoresWhatWasDeletedAfterIt) {
    startApp();
    const fs::path archive = downloadedBackup();
    Gtk::Widget& target = scope().get(rootOverlayProvider);
    // GTK delivers a drop just to a widget registered as a drag destination, so the drag must not
    // begin before the root has its target list.
    ASSERT_TRUE(waitFor([&] { return gtk_drag_dest_get_target_list(target.gobj()) != nullptr; }));

    // A file manager's window beside Bramet's, with the archive to drag.
    Gtk::Window files;
    files.set_default_size(200, 200);
    files.move(700, 100);
    // A label has no window of its own to receive button presses, so the event box around it
    // serves as the drag source.
    Gtk::EventBox icon;
    Gtk::Label name("gig night.bramet");
    icon.add(name);
    files.add(icon);
    icon.drag_source_set({Gtk::TargetEntry("text/uri-list")}, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
    icon.signal_drag_data_get().connect(
        [&](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& selection, guint, guint) {
            // The URI form escapes the space, so the name travels as gig%20night.bramet and the
            // receiver has to decode it.
            selection.set_uris({Glib::filename_to_uri(archive.string())});
        });
    files.show_all();
    // Bramet's window goes to the corner and the other starts at x 700, which keeps the drop point
    // clear of it.
    window->move(0, 0);
    ASSERT_TRUE(waitFor([&] { return icon.get_mapped() && icon.get_allocated_width() > 1 && root().get_mapped(); }));
    settle();

    test::dragFromTo(test::screenCentreOf(icon), test::screenCentreOf(root()), 24, 20);
    test::flushInput();
    restoreThroughTheSheet("open_dropped_backup_light");
    files.hide();
}

TEST_F(OpenFromOutsideRootTest, ABackupNamedOnTheFirstStartsCommandLineOpensItsRestore) {
    // The backup is made in this library, then the app starts again with
    // `bramet "gig night.bramet"`.
    startApp();
    const fs::path archive = downloadedBackup();
    // The first run is taken down before the second starts: the child leaves the window, then
    // startUp and the window go. dir stays, and the archive with it.
    if (window && window->get_child()) window->remove();
    startUp.reset();
    window.reset();
    // What is pending is an array of calls, each with its own list of files; here it is one call
    // with one file.
    startApp(nlohmann::json::array({nlohmann::json{{"files", {archive.string()}}}}));
    look(AppThemeMode::dark, nullptr);
    restoreThroughTheSheet("open_command_line_backup_dark");
}

TEST_F(OpenFromOutsideRootTest, FilesOfALaterCommandLineGoWhereTheAddSongSheetTakesThem) {
    startApp();
    const fs::path folder = dir.path() / "Downloads";
    fs::create_directories(folder);
    std::ofstream(folder / "harbor.cho") << "{title: Harbor Lights}\n{artist: Jo Lane}\n[C]Harbor [G]lights\n";
    test::writeScorePdf(folder / "Blue Road.pdf", 2);
    {
        using nlohmann::json;
        const json data{{"songs", json::array({json{{"Id", 1}, {"name", "Alpha"}, {"type", 1}, {"content", "[C]a"}}})}};
        std::ofstream(folder / "phone.sbpbackup", std::ios::binary) << sbp::backup(sbp::dataFileText(data), true);
    }
    std::ofstream(folder / "photo.png") << "not a song";

    commandLine({(folder / "harbor.cho").string()});
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new" && draftOnTop(); }));
    EXPECT_EQ(draftOnTop()->score.title(), "Harbor Lights");
    EXPECT_EQ(draftOnTop()->score.artist().value_or(""), "Jo Lane");
    // Going back to "/" is needed because the PDF also ends at "/score/new": without it the next
    // wait would be met at once by the old draft.
    router().go("/");
    settle();

    commandLine({(folder / "Blue Road.pdf").string()});
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new" && draftOnTop(); }));
    // The title matches the file's name without its ending.
    EXPECT_EQ(draftOnTop()->score.title(), "Blue Road");
    EXPECT_TRUE(std::holds_alternative<PdfContent>(draftOnTop()->score.content()));
    router().go("/");
    settle();

    commandLine({(folder / "phone.sbpbackup").string()});
    ASSERT_TRUE(waitFor([&] { return router().location() == "/import/folder"; })) << router().location();
    shoot("open_command_line_songbook_pro_light");
    router().go("/");
    settle();

    // The language is set before the file arrives, so the message is already made in Italian.
    look(AppThemeMode::dark, "it");
    commandLine({(folder / "photo.png").string()});
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    // rfind from position 0 asks whether the message starts with this sentence; more text may
    // follow it.
    EXPECT_EQ(snack().rfind("Questo file non è supportato.", 0), 0u) << snack();
    EXPECT_EQ(router().location(), "/");
    shoot("open_command_line_unknown_dark_it");
}

}  // namespace
}  // namespace bramet::settings_test
