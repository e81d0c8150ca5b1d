// The setlist's share sheet from the first window: the detail screen's Share
// button, the cards' states for what the setlist holds, the zip reaching the
// save-as (read back with libzip), the lyrics on the clipboard, the print
// view, the transfer file, and a failed export. Pictures go to
// <build>/screenshots/setlists/.

#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "core/data/services/file_chooser.hpp"
#include "core/providers/analytics_providers.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/application/chordpro_export_service_provider.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/data/services/zip_chordpro_export_service.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/print/presentation/views/setlist_print_view.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "features/setlists/presentation/views/setlist_detail_view.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "features/setlists/presentation/widgets/setlist_share_bottom_sheet.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/test_paths.hpp"
#include "../setlists_root_fixture.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

// Runs the setlist share sheet on a shown root, with the real zip and backup services writing into
// a temporary folder. Provider overrides swap in a save-as that answers at once and notes the
// proposed names, an analytics recorder, and an exporter that can be held or made to fail. A test
// stores songs and setlists, shows the window, reaches the sheet through open() and share(), then
// presses cards and checks files, clipboard, snack text or location. The fixture and the app share
// the same fakes, so a test can steer an export under way; a held one must be released before the
// root goes.
struct FakeSaveAs : FileChooser {
    fs::path target;
    std::vector<std::string> proposed;
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        // The pickers answer at once as if nothing had been chosen, so no caller is left waiting.
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    // Notes the proposed name and answers in the same call with a path in `target`. It writes
    // nothing itself, so a file found there proves that the code under test saved it.
    void saveFile(const std::string& name, std::function<void(std::optional<std::string>)> done) override {
        proposed.push_back(name);
        done((target / name).string());
    }
};

// The real export behind a gate the test opens, so the busy sheet can be
// seen; or a failure instead of the export.
struct GatedExporter : ChordProExportService {
    // Empty until the provider override builds it, since the real service needs the scope's
    // database.
    std::shared_ptr<ChordProExportService> real;
    // Guards `open`, which the test's thread sets while the export waits on another one.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    // Set or cleared by a test only while no export is running, as it is written without the lock.
    std::optional<BackupError> failure;

    // Has to run off the main thread: the test goes on checking the sheet while this waits. The
    // lock is held until the export returns, so a setOpen() call made meanwhile blocks until then.
    ChordProExportResult exportSetlist(const std::string& uuid, const VersionNames& names) override {
        std::unique_lock lock(mutex);
        // The predicate lets an already open gate through without waiting and sends a spurious
        // wake-up back to sleep.
        changed.wait(lock, [&] { return open; });
        // Throws a copy and leaves `failure` set, so later exports fail too until the test resets
        // it.
        if (failure) throw *failure;
        return real->exportSetlist(uuid, names);
    }
    // Goes straight to the real service; neither the gate nor `failure` applies to a library
    // export.
    ChordProExportResult exportLibrary(const std::optional<std::map<std::string, std::string>>& folders,
                                       const std::optional<std::string>& collection, const std::string& unknownArtist,
                                       const VersionNames& names) override {
        return real->exportLibrary(folders, collection, unknownArtist, names);
    }
    void setOpen(bool value) {
        {
            // The inner scope releases the mutex before the notification, so the woken export can
            // take it at once.
            std::lock_guard lock(mutex);
            open = value;
        }
        changed.notify_all();
    }
};

// Walks the tree depth first, a widget before its children and children in container order, so a
// card's title comes out before its description. Widgets that are neither labels nor containers
// add nothing.
void collectLabels(Gtk::Widget& widget, std::vector<std::string>& out) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out.push_back(label->get_text());
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) collectLabels(*child, out);
    }
}

// Has a comment directive, chords and words, so the lyrics test can see the first translated, the
// second dropped and the third kept.
const char* kAlpha = "{title: Alpha}\n{c: Chorus}\n[C]Hello [G]world\n";
// A text song without a single sung word: it counts as text, yet adds nothing to copied lyrics.
const char* kChordsOnly = "{title: Bravo}\n[C] [G]\n";
const char* kCharlie = "{title: Charlie}\nLast [Am]line\n";

class SetlistShareSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        saveAs->target = out.path() / "saved";
        // Made before anything is exported, because the fake save-as hands out paths in this
        // folder without creating it.
        fs::create_directories(saveAs->target);
        auto temp = out.path() / "tmp";
        app = std::make_unique<ShownSetlistsRoot>(ProviderScope::Overrides{
            shareFileChooserProvider.overrideWithValue(saveAs),
            analyticsServiceProvider.overrideWithValue(analytics),
            chordProExportServiceProvider.overrideWith([this, temp](ProviderScope& scope) {
                // Built inside the override to get the root's own database, then put behind the
                // gate; the app receives the gate, cast to the service type it asks for.
                exporter->real = std::make_shared<ZipChordProExportService>(
                    scope.get(appDatabaseProvider), ZipChordProExportServiceOptions{.temporaryFolder = temp});
                return std::static_pointer_cast<ChordProExportService>(exporter);
            }),
            backupServiceProvider.overrideWith([temp](ProviderScope& scope) {
                // Both folders lie in the test's temporary directory, so a backup stays out of the
                // user's own data folder.
                return std::make_shared<ZipBackupService>(scope.get(appDatabaseProvider),
                                                          ZipBackupServiceOptions{.appDataFolder = temp / "data",
                                                                                  .temporaryFolder = temp});
            }),
        });
    }
    void TearDown() override {
        // Opened before the root goes: an export still waiting at the gate would otherwise never
        // end, and the teardown could wait on it.
        if (exporter) exporter->setOpen(true);
        app.reset();
    }

    // The version takes the song's id, whatever the spec held, so the returned string serves both
    // as song and as version in add().
    std::string song(const std::string& uuid, const std::string& title, VersionSpec version) {
        auto s = app->lib.addSong({.uuid = uuid, .title = title});
        version.uuid = uuid;
        app->lib.addVersion(s, version);
        return uuid;
    }
    // Appends in the given order and keeps repeats; calls with a break between them build a mixed
    // setlist.
    void add(const std::string& setlist, std::vector<std::string> versions) {
        app->run([&](auto done) { app->store().addScoresToSetlist(setlist, versions, done); });
    }
    // A pause carries no score, so it gives the setlist an item without giving it a song.
    void addBreak(const std::string& setlist) {
        app->lib.await<SetlistItem>([&](auto done) {
            app->store().addNonSongToSetlist(setlist, 900, SetlistItemKind::pause, std::nullopt, done);
        });
    }
    SetlistDetailView& open(const std::string& uuid) {
        app->openTab();
        app->waitFor([&] { return findNamedWidget<SetlistListItem>(app->window, "setlist_row_" + uuid) != nullptr; });
        EXPECT_TRUE(clickAt(*findNamedWidget<SetlistListItem>(app->window, "setlist_row_" + uuid)));
        // The view has to be mapped and past loading, not merely present, so that its Share button
        // can be pressed and shownItems() can be read.
        app->waitFor([&] {
            auto* v = findNamedWidget<SetlistDetailView>(app->window, "setlist_detail_view");
            return v && v->get_mapped() && v->bodyState() == "list";
        });
        return *findNamedWidget<SetlistDetailView>(app->window, "setlist_detail_view");
    }
    // The Share button, pressed as a person would; the sheet it opens.
    SetlistShareBottomSheet& share(SetlistDetailView& screen) {
        auto* button = findNamedWidget<Gtk::Button>(screen, "setlist_detail_share");
        EXPECT_TRUE(button && button->get_mapped());
        // EXPECT does not stop the function, so the pointer is tested again before it is used.
        if (button) app->pressButton(*button);
        return app->waitForSheet<SetlistShareBottomSheet>("setlist_share_sheet");
    }
    // Looks in the topmost sheet only and gives null when the key is not there; labels() therefore
    // needs the share sheet open.
    Gtk::Button* card(const std::string& key) { return app->topSheet<Gtk::Button>(key); }
    std::vector<std::string> labels(const std::string& key) {
        std::vector<std::string> texts;
        collectLabels(*card(key), texts);
        return texts;
    }
    std::string snack() { return app->snackBars().currentText(); }

    // Declared before `app`, so the folder and the fakes outlive the root that uses them.
    TempDir out;
    std::shared_ptr<FakeSaveAs> saveAs = std::make_shared<FakeSaveAs>();
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::shared_ptr<GatedExporter> exporter = std::make_shared<GatedExporter>();
    std::unique_ptr<ShownSetlistsRoot> app;
};

TEST_F(SetlistShareSheetTest, TheCardsFollowWhatTheSetlistHolds) {
    const auto pdfFile = out.path() / "sheet.pdf";
    std::ofstream(pdfFile) << "%PDF-1.4\n%%EOF\n";
    const auto text = song("t", "Alpha", {.text = std::string(kAlpha)});
    const auto pdf = song("p", "Sheet", {.type = "pdf", .pdfPath = pdfFile.string()});
    // Has only a web address, under a reserved name that never resolves, and no local file, so
    // there is nothing to print.
    const auto noFile = song("n", "Cloud", {.type = "pdf", .pdfUrl = std::string("https://example.invalid/c.pdf")});
    struct Case {
        const char* name;
        std::vector<std::string> songs;
        bool print, chordPro;
        const char* printText;
        const char* chordProText;
    };
    const char* printable = "A booklet with a contents page and one song per page, in the setlist's key and capo";
    const char* noPrint = "No songs to print in this setlist";
    const char* zip = "One .cho file per song, for other musicians and compatible apps";
    const char* noText = "No text-based songs in this setlist";
    const std::vector<Case> cases{
        {"breaks only", {}, false, false, noPrint, noText},
        {"a PDF without its file", {noFile}, false, false, noPrint, noText},
        {"a PDF on this machine", {pdf}, true, false, printable, noText},
        {"a text and a PDF", {text, pdf}, true, true, printable, zip},
    };
    std::vector<Setlist> setlists;
    for (const auto& c : cases) {
        setlists.push_back(app->create(c.name));
        // Each setlist gets a break, so the first case has a list to show while still holding no
        // song.
        addBreak(setlists.back().uuid);
        if (!c.songs.empty()) add(setlists.back().uuid, c.songs);
    }
    app->show();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        auto& screen = open(setlists[i].uuid);
        auto* shareButton = findNamedWidget<Gtk::Button>(screen, "setlist_detail_share");
        if (c.songs.empty()) {
            EXPECT_FALSE(shareButton->get_visible()) << "nothing to share without a song";
            // The button is hidden in this case, so the sheet is shown directly with the items the
            // screen holds.
            SetlistShareBottomSheet::show(app->scope, screen.shownItems(), setlists[i]);
            app->waitForSheet<SetlistShareBottomSheet>("setlist_share_sheet");
        } else {
            EXPECT_EQ(shareButton->get_tooltip_text(), "Share");
            share(screen);
        }
        EXPECT_EQ(card("setlist_share_print")->is_sensitive(), c.print);
        EXPECT_EQ(card("setlist_share_chordpro")->is_sensitive(), c.chordPro);
        // Lyrics need a text song just as the zip does, hence the same flag; the transfer file
        // below is offered in every case, even for breaks alone.
        EXPECT_EQ(card("setlist_share_lyrics")->is_sensitive(), c.chordPro);
        EXPECT_TRUE(card("setlist_share_bramet")->is_sensitive());
        // The whole vector is compared, so an extra label on the card would fail as well as a
        // wrong text.
        EXPECT_EQ(labels("setlist_share_print"), (std::vector<std::string>{"Print or save as PDF", c.printText}));
        EXPECT_EQ(labels("setlist_share_chordpro"), (std::vector<std::string>{"ChordPro files (.zip)", c.chordProText}));
        if (i == 0) app->shoot("share_breaks_en_light_narrow");
        app->sheets().handleEscape();
        app->waitForNoSheet();
        // Leaves the detail screen, so that the next round's open() starts from outside it.
        app->scope.get(appRouterProvider).back();
    }
}

TEST_F(SetlistShareSheetTest, TheZipWaitsBusyThenReachesTheSaveAs) {
    const auto pdfFile = out.path() / "sheet.pdf";
    std::ofstream(pdfFile) << "%PDF-1.4\n%%EOF\n";
    const auto a = song("a", "Alpha", {.text = std::string(kAlpha)});
    const auto p = song("p", "Sheet", {.type = "pdf", .pdfPath = pdfFile.string()});
    const auto setlist = app->create("Friday");
    // Alpha stands on both sides of the PDF, which tests the archive's order and its handling of a
    // repeated name at once.
    add(setlist.uuid, {a, p, a});
    app->show(480, 860, "en", false);
    auto& sheet = share(open(setlist.uuid));

    // The theme fades a spinner in over frames this test does not run: the picture shows it at once.
    auto opaque = Gtk::CssProvider::create();
    opaque->load_from_data("spinner { opacity: 1; }");
    // Attached to this spinner's own style context, one step above application priority, so the
    // rule wins here and leaves other widgets alone.
    app->topSheet<Gtk::Spinner>("setlist_share_progress")
        ->get_style_context()
        ->add_provider(opaque, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    // Closed before the press; with an open gate the export could be over before the busy state is
    // looked at.
    exporter->setOpen(false);
    app->press(*app->sheets().topSheet(), "setlist_share_chordpro");
    EXPECT_TRUE(sheet.busy());
    for (auto key : {"setlist_share_print", "setlist_share_chordpro", "setlist_share_lyrics", "setlist_share_bramet"}) {
        EXPECT_FALSE(card(key)->is_sensitive()) << key;
    }
    auto* progress = app->topSheet<Gtk::Spinner>("setlist_share_progress");
    EXPECT_TRUE(progress->get_mapped() && progress->property_active().get_value());
    app->shoot("share_busy_en_light_narrow");
    exporter->setOpen(true);

    const auto saved = saveAs->target / "Friday.zip";
    // The save runs after the gate opens and outside this call, so the test waits for the file
    // itself.
    app->waitFor([&] { return fs::exists(saved); });
    EXPECT_FALSE(app->sheets().hasOpenSheet());
    EXPECT_EQ(saveAs->proposed, std::vector<std::string>{"Friday.zip"});
    // Entries follow the setlist: the PDF goes in as it is, and the second Alpha gets " (2)"
    // before its extension instead of replacing the first.
    EXPECT_EQ(BackupArchive::open(saved)->names(),
              (std::vector<std::string>{"Alpha.cho", "Sheet.pdf", "Alpha (2).cho"}));
    const std::string exported(wireName(AppFeature::exportChordpro));
    // Searches all recorded events for a match, so others recorded on the way do not matter.
    EXPECT_TRUE(std::any_of(analytics->events.begin(), analytics->events.end(), [&](const RecordedEvent& e) {
        return e.event == AnalyticsEvent::featureUsed &&
               std::find(e.properties.begin(), e.properties.end(),
                         std::pair<AnalyticsKey, std::string>{AnalyticsKey::feature, exported}) != e.properties.end();
    }));
}

TEST_F(SetlistShareSheetTest, AFailedOrEmptyZipIsTold) {
    const auto a = song("a", "Alpha", {.text = std::string(kAlpha)});
    const auto setlist = app->create("Friday");
    add(setlist.uuid, {a});
    app->show(480, 860, "it", true);
    auto& screen = open(setlist.uuid);

    exporter->failure = BackupError(BackupErrorType::writeError, "ChordPro export failed: disk full");
    auto& sheet = share(screen);
    app->press(*app->sheets().topSheet(), "setlist_share_chordpro");
    // The sheet stays open after a failure, so the test waits for the busy state to end and not
    // for the sheet to close.
    app->waitFor([&] { return !sheet.busy(); });
    EXPECT_TRUE(app->sheets().hasOpenSheet()) << "the sheet stays for another try";
    EXPECT_TRUE(card("setlist_share_chordpro")->is_sensitive());
    EXPECT_FALSE(app->topSheet<Gtk::Spinner>("setlist_share_progress")->property_active().get_value());
    EXPECT_EQ(snack(), "Errore: ChordPro export failed: disk full");
    app->shoot("share_error_it_dark_narrow");
    app->sheets().handleEscape();
    app->waitForNoSheet();
    // The error must be gone before the second half, or its text could still stand where the next
    // message is expected.
    app->timers.advance(std::chrono::milliseconds(4000));
    app->waitFor([&] { return snack().empty(); });

    // The song went after the sheet opened: nothing to offer.
    exporter->failure.reset();
    share(screen);
    // Marks the song deleted behind the open sheet: its card was enabled from the items it was
    // given, and only the export finds that no text song is left.
    app->lib.execute("UPDATE scores SET deleted_at = updated_at WHERE uuid = ?", {a});
    app->press(*app->sheets().topSheet(), "setlist_share_chordpro");
    app->waitFor([&] { return !app->sheets().hasOpenSheet(); });
    app->waitFor([&] { return snack() == "Nessun brano in formato testo in questa scaletta"; });
    // Covers both halves: neither the failed export nor the empty one got as far as asking where
    // to save.
    EXPECT_TRUE(saveAs->proposed.empty());
}

TEST_F(SetlistShareSheetTest, LyricsPrintAndTransferFile) {
    const auto a = song("a", "Alpha", {.text = std::string(kAlpha)});
    const auto b = song("b", "Bravo", {.text = std::string(kChordsOnly)});
    const auto c = song("c", "Charlie", {.text = std::string(kCharlie)});
    const auto setlist = app->create("Friday");
    add(setlist.uuid, {a, b});
    // The break goes in between two add() calls, so the order is Alpha, Bravo, break, Charlie.
    addBreak(setlist.uuid);
    add(setlist.uuid, {c});
    app->show(1280, 860, "es", true);
    auto& screen = open(setlist.uuid);

    share(screen);
    app->shoot("share_es_dark_wide");
    app->press(*app->sheets().topSheet(), "setlist_share_lyrics");
    EXPECT_FALSE(app->sheets().hasOpenSheet());
    // Chords are stripped, so "[C]Hello [G]world" becomes "Hello world", and the comment Chorus
    // appears in Spanish. Bravo has no words and is left out with its title, while the break
    // becomes a line of asterisks between the two remaining songs.
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Alpha\n\nEstribillo\nHello world\n\n* * *\n\nCharlie\n\nLast line");
    EXPECT_EQ(snack(), "Letra copiada");

    share(screen);
    app->press(*app->sheets().topSheet(), "setlist_share_bramet");
    app->waitFor([&] { return !saveAs->proposed.empty(); });
    // Index 0 is the transfer file because copying lyrics never asks for a place to save. Only the
    // start of the name is compared; the rest is not fixed by this test.
    EXPECT_EQ(saveAs->proposed[0].rfind("Bramet_setlist_Friday_", 0), 0u) << saveAs->proposed[0];
    app->waitFor([&] { return fs::exists(saveAs->target / saveAs->proposed[0]); });

    share(screen);
    app->press(*app->sheets().topSheet(), "setlist_share_print");
    // Printing saves nothing: the card leads to the setlist's print location, and the sheet is
    // closed once that is reached.
    app->waitFor([&] { return app->location() == setlistPrintLocation(setlist.uuid); });
    EXPECT_FALSE(app->sheets().hasOpenSheet());
}

}  // namespace
}  // namespace bramet::test
