/*
 * Runs the ChordPro import service against a real main database and real files in temporary
 * folders, with the file chooser and the import UI replaced by scripted doubles. A test writes
 * source files, queues them as the chooser's next answer, starts the import and pumps until the
 * service calls back. It then checks the outcome, the rows in songs, the messages shown and the
 * analytics reports. Answers may come after the starting call has returned, so a result can be
 * read once its finished flag is set, not before.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>

#include <sys/stat.h>

#include "core/data/database_test_support.hpp"
#include "features/import/application/chordpro_import_service.hpp"
#include "features/import/data/mobilesheets_backup_reader.hpp"
#include "import_test_support.hpp"
#include "../data/msb_builder.hpp"

namespace bramet {
namespace {

// Builds a zip archive in memory and returns its bytes, so tests can write it under a name they
// choose. Entry names may contain folders, as in "Top/Rock/x.cho", without a separate entry for
// each folder.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive opened below takes over one reference to the buffer and zip_close drops it. This
    // extra reference keeps the buffer alive so that the finished bytes can still be read back.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : entries) {
        // libzip reads entry data when the archive is closed, so each entry needs memory that
        // outlives this loop pass. The extra byte keeps the allocation non-zero for empty content;
        // it is not part of the entry.
        auto* data = static_cast<char*>(malloc(content.size() + 1));
        memcpy(data, content.data(), content.size());
        // The last argument, 1, hands the block to libzip, which releases it with free. That is
        // why it comes from malloc and is not freed here.
        zip_source_t* source = zip_source_buffer(archive, data, content.size(), 1);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    // Closing is what writes the entries and the central directory into the buffer. Reading before
    // this point would find no archive.
    zip_close(archive);
    zip_source_open(buffer);
    // The size is learnt by seeking to the end and asking for the position. The second seek goes
    // back to the start, otherwise the read would begin at the end and return nothing.
    zip_source_seek(buffer, 0, SEEK_END);
    const auto size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

// Each test gets its own library, folders and service. The service receives raw pointers to
// chooser, files and db and is declared after them, so it is destroyed before they are.
class ChordProImportServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = library.openMain();
        // PDFs and other library files resolve under appData, which is kept apart from temp and
        // sources so that a test can check one folder without seeing the others' files.
        files = std::make_unique<LocalFileService>(chooser, [this] { return appData.path(); });
        ChordProImportService::Dependencies d;
        d.chooser = &chooser;
        d.files = files.get();
        d.database = db.get();
        // Extraction and other scratch work goes to a folder of its own, which lets the failure
        // tests check that it is empty again afterwards.
        d.temporaryFolder = [this] { return temp.path(); };
        d.findCovers = [this] { ++coverSearches; };
        // The report callbacks write into plain vectors. Counts and wire names are joined into one
        // string, such as "imported 3 file_chordpro onsong", so a whole sequence of reports can be
        // compared in order.
        d.reports.beginAttribution = [this](ImportAttribution a) { attributions.push_back(a); };
        d.reports.songsImported = [this](std::int64_t n, ImportVia via, ImportOrigin origin) {
            reported.push_back("imported " + std::to_string(n) + " " + std::string(wireName(via)) + " " +
                               std::string(wireName(origin)));
        };
        d.reports.importFailed = [this](ImportVia via, ImportError error) {
            reported.push_back("failed " + std::string(wireName(via)) + " " + std::string(wireName(error)));
        };
        service = std::make_unique<ChordProImportService>(d);
        ui = std::make_shared<test::RecordingUi>();
    }

    // Creates a source file under sources and returns it as the chooser would. The name may hold
    // subfolders, which are created first. Writing the same name again replaces the content, and
    // binary mode keeps zip bytes unchanged.
    ChosenFile write(const std::string& name, const std::string& content) {
        const auto path = sources.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return {name, path.string()};
    }

    // Queues one chooser answer, starts the import and waits for its callback. The result is empty
    // when the service reports no outcome, for example after a failure. A callback that does not
    // come fails the test through the expectation on pumpUntil, since a function with a return
    // value cannot use ASSERT.
    std::optional<ChordProImportOutcome> importChosen(std::vector<ChosenFile> chosen) {
        chooser.files.push_back(std::move(chosen));
        bool finished = false;
        std::optional<ChordProImportOutcome> result;
        // The callback writes to locals by reference, so this function has to wait for it before
        // returning.
        service->importFromFile(ui, [&](std::optional<ChordProImportOutcome> outcome) {
            result = std::move(outcome);
            finished = true;
        });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return finished; }));
        return result;
    }

    std::int64_t songs() { return test::count(*db, "SELECT COUNT(*) FROM songs"); }

    test::LibraryFile library;
    test::TempDir appData, temp, sources;
    test::ScriptedChooser chooser;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<LocalFileService> files;
    std::unique_ptr<ChordProImportService> service;
    std::shared_ptr<test::RecordingUi> ui;
    int coverSearches = 0;
    std::vector<ImportAttribution> attributions;
    std::vector<std::string> reported;
};

TEST_F(ChordProImportServiceTest, ImportsTellUsageAnalyticsWhereSongsCameFromAndWhatFailed) {
    // A single file begins an attribution but gives no "imported" report, because it opens as an
    // unsaved song. The capitals in the extension make no difference.
    importChosen({write("Song.CHOPRO", "{title: One}\nla")});
    EXPECT_EQ(attributions, (std::vector<ImportAttribution>{{ImportVia::fileChordpro, ImportOrigin::onsong}}));

    // Several files are stored straight away, so they are reported with their count. The batch is
    // expected as onsong although just one of the three names ends in .chopro.
    importChosen({write("a.cho", "{title: A}\nla"), write("b.chopro", "{title: B}\nlo"), write("c.crd", "{title: C}\nli")});
    // The file is written and then removed, so the chooser's answer has a path that can no longer
    // be read. The failure is reported as a parse error.
    auto gone = write("gone.cho", "{title: Gone}");
    std::filesystem::remove(*gone.path);
    importChosen({gone});
    EXPECT_EQ(reported, (std::vector<std::string>{"imported 3 file_chordpro onsong", "failed file_chordpro parse"}));
    // The attribution is still the one from the first import: neither the stored batch nor the
    // failed file began another.
    EXPECT_EQ(attributions.size(), 1u);
}

TEST_F(ChordProImportServiceTest, OneChordProFileOpensAsAnUnsavedSongAndOthersAreNamed) {
    // The text file is set aside, which leaves one song. The outcome is therefore the single
    // import, not the batch, even though two files were chosen.
    auto outcome = importChosen({write("song.cho", "{title: One}\n{capo: 3}\n[Do]la"), write("notes.txt", "x")});
    ASSERT_TRUE(outcome);
    auto* single = std::get_if<ChordProSingleImport>(&*outcome);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->score.title(), "One");
    ASSERT_TRUE(single->settings);
    EXPECT_EQ(single->settings->capo, 3);
    // The settings travel beside the unsaved score and refer to it by uuid. With another id, the
    // capo of 3 would not belong to this song.
    EXPECT_EQ(single->settings->scoreId, single->score.uuid());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text,
              "That file is not supported. Choose a .pro, .chordpro, .chopro, .crd, .cho, .chord file.");
    EXPECT_EQ(ui->progressShown, (std::vector<std::string>{"Reading the ChordPro file…"}));
    EXPECT_EQ(ui->open, 0);
    EXPECT_EQ(songs(), 0);  // the editor stores it
}

TEST_F(ChordProImportServiceTest, SeveralFilesAreStoredWithProgressAndASummary) {
    // The last choice has a name but no path. It still counts towards the total of 4, so progress
    // ends at "4 of 4" while 3 songs are stored and 1 is reported as unreadable.
    auto outcome = importChosen({write("a.cho", "{title: A}\nla"), write("b.pro", "{title: B}\nlo"),
                                 write("c.crd", "{title: C}\nli"), ChosenFile{"remote.cho", std::nullopt}});
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<ChordProBatchImport>(*outcome));
    EXPECT_EQ(songs(), 3);
    EXPECT_EQ(ui->progressShown.front(), "Importing songs… 0 of 4");
    EXPECT_EQ(ui->progressShown.back(), "Importing songs… 4 of 4");
    EXPECT_EQ(ui->open, 0);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text,
              "3 songs imported · 1 could not be read");
    EXPECT_EQ(ui->messages[0].action, "Find covers");
    EXPECT_EQ(ui->messages[0].duration, std::chrono::milliseconds(8000));
    // The snackbar action is run as if pressed, which shows that its label is wired to the
    // findCovers dependency.
    ui->lastAction->run();
    EXPECT_EQ(coverSearches, 1);

    ui->messages.clear();
    ui->language = "it";
    // The same titles and texts are chosen again, so all 3 count as already in the library and
    // none is imported. With nothing new there is no "Find covers" action, and the message stays
    // for 4000 ms instead of 8000. Setting the language beforehand makes the summary Italian.
    importChosen({write("a.cho", "{title: A}\nla"), write("b.pro", "{title: B}\nlo"), write("c.crd", "{title: C}\nli")});
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, "Nessun brano importato · 3 erano già in libreria");
    EXPECT_EQ(ui->messages[0].action, std::nullopt);
    EXPECT_EQ(ui->messages[0].duration, std::chrono::milliseconds(4000));
}

// One file of several songs, chosen alone or opened from outside: they are
// all stored (no editor opens on one of them) and the summary counts them.
TEST_F(ChordProImportServiceTest, OneFileOfSeveralSongsStoresEachAndSaysHowMany) {
    // Both spellings of the separator, {new_song} and its short form {ns}, split the text. Two
    // separators give three songs.
    const std::string book = "{title: Sunrise}\nla\n{new_song}\n{title: Sunset}\nlo\n{ns}\n{title: Midnight}\nli\n";
    auto outcome = importChosen({write("book.cho", book)});
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<ChordProBatchImport>(*outcome));
    EXPECT_EQ(songs(), 3);
    // Checking the titles as well as the count shows that each part kept its own title instead of
    // repeating the first one.
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM songs WHERE title IN ('Sunrise', 'Sunset', 'Midnight')"), 3);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, "3 songs imported");

    ui->messages.clear();
    const auto other = write("other.cho", "{title: Dawn}\nla\n{ns}\n{title: Dusk}\nlo\n");
    bool finished = false;
    std::optional<Score> opened;
    // Opening a path skips the chooser and answers with a Score instead of an outcome. An empty
    // answer here is no failure: the 2 songs are stored, which takes the library from 3 to 5.
    service->importFromPath(ui, *other.path, [&](std::optional<Score> score) {
        opened = std::move(score);
        finished = true;
    });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return finished; }));
    EXPECT_FALSE(opened) << "no editor opens on one song of several";
    EXPECT_EQ(songs(), 5);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, "2 songs imported");
}

TEST_F(ChordProImportServiceTest, AZipAndTwoFilesBecomeOneFolder) {
    // The songs share the root folder "Top", which becomes the folder's name and is cut from the
    // paths: "Top/Rock/x.cho" turns into "Rock/x.cho". The readme and the __MACOSX entry are left
    // out, although the latter also ends in .cho.
    auto zip = write("songs.zip", zipOf({{"Top/Rock/x.cho", "{title: X}"}, {"Top/readme.txt", "no"},
                                         {"__MACOSX/Top/._x.cho", "junk"}}));
    auto outcome = importChosen({zip, write("a.cho", "{title: A}"), write("b.cho", "{title: B}")});
    ASSERT_TRUE(outcome);
    auto* folder = std::get_if<ChordProFolderImport>(&*outcome);
    ASSERT_TRUE(folder);
    std::vector<std::string> paths;
    for (const auto& f : folder->folder.files) paths.push_back(f.relativePath);
    // The loose files sit at the root of the folder, beside the zip's own subfolders. Nothing is
    // stored yet; the outcome carries the folder.
    EXPECT_EQ(paths, (std::vector<std::string>{"Rock/x.cho", "a.cho", "b.cho"}));
    EXPECT_EQ(folder->folder.name, "Top");
}

TEST_F(ChordProImportServiceTest, FailedSourcesSayWhyAndChangeNothing) {
    struct Case {
        std::string name;
        std::string content;
        std::string language;
        std::string message;
    };
    // A readable backup whose one song has just a PDF. It passes the checks for a damaged file and
    // fails for another reason, that there is no text song to import.
    const auto pdfOnly = test::msbFile(
        test::databaseImage({"CREATE TABLE Songs (Id INTEGER, Title TEXT)",
                             "CREATE TABLE Files (Id INTEGER, SongId INTEGER, Path TEXT, Type INTEGER)",
                             "INSERT INTO Songs VALUES (1, 'A')", "INSERT INTO Files VALUES (1, 1, 'a.pdf', 1)"}),
        {{1, "%PDF-1.7"}});
    // The broken zip appears twice to check two translations of one error. The empty zip is a
    // valid archive without any song, which must give a different message from a damaged one.
    const Case cases[] = {
        {"broken.zip", "PK\x03\x04 this is no zip", "en", "The zip won't open: it may be damaged"},
        {"broken.zip", "PK\x03\x04 this is no zip", "es", "El zip no se abre: puede estar dañado"},
        {"empty.zip", zipOf({{"readme.txt", "x"}}), "en", "No ChordPro files in this zip"},
        {"backup.msb", "not a backup", "it", "Il file non è un backup di MobileSheets, o è danneggiato"},
        {"backup.msb", pdfOnly, "en", "1 PDF not imported: only text songs come in from here"},
    };
    for (const auto& c : cases) {
        ui->messages.clear();
        ui->language = c.language;
        EXPECT_FALSE(importChosen({write(c.name, c.content)})) << c.name;
        ASSERT_EQ(ui->messages.size(), 1u) << c.name;
        EXPECT_EQ(ui->messages[0].text, c.message);
        // The cases share one database and one temporary folder, so a row or file left by one case
        // would also show in those after it.
        EXPECT_EQ(songs(), 0);
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    }
}

TEST_F(ChordProImportServiceTest, AChosenFolderKeepsItsSubfolders) {
    write("Band/Rock/a.cho", "{title: A}");
    write("Band/Jazz/b.chordpro", "{title: B}");
    // A song inside a folder whose name starts with a dot is left out, so 2 of the 3 files are
    // expected.
    write("Band/.hidden/c.cho", "{title: C}");
    write("Empty/readme.txt", "x");
    std::optional<PickedFolder> picked;
    bool finished = false;
    chooser.folders.push_back((sources.path() / "Band").string());
    service->pickFolder(ui, [&](std::optional<PickedFolder> f) {
        picked = std::move(f);
        finished = true;
    });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return finished; }));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, "Band");
    ASSERT_EQ(picked->files.size(), 2u);
    // Jazz comes before Rock although Rock was written first. The order a directory is listed in
    // is not defined, so the service's result has to be ordered for this to hold.
    EXPECT_EQ(picked->files[0].relativePath, "Jazz/b.chordpro");

    // The flag is reset because the second wait would otherwise end at once, with picked still
    // holding the first folder.
    finished = false;
    chooser.folders.push_back((sources.path() / "Empty").string());
    service->pickFolder(ui, [&](std::optional<PickedFolder> f) {
        picked = std::move(f);
        finished = true;
    });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return finished; }));
    EXPECT_FALSE(picked);
    // The folder's one file is no song: said, not silently dropped.
    EXPECT_EQ(ui->messages.back().text,
              "No ChordPro files in this folder · 1 other file left out: only ChordPro songs and setlists come in "
              "from a folder");
}

// A FIFO named song.cho held the modal "Reading the ChordPro file…" open for
// ever. It is refused at once, and the dialog closes with a plain message.
TEST_F(ChordProImportServiceTest, AFifoNamedLikeASongIsRefusedWithoutWaiting) {
    const auto fifo = sources.path() / "song.cho";
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. The service therefore has to look at the kind of file before it opens it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(importChosen({ChosenFile{"song.cho", fifo.string()}}));
    EXPECT_EQ(ui->open, 0);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, "Error: Could not read the file");
}

TEST_F(ChordProImportServiceTest, EveryLongReadCanBeCancelledAndItsLateAnswerIsDropped) {
    write("Band/a.cho", "{title: A}");
    // Each case starts a different kind of read and reduces its answer to whether a value came, so
    // that one loop can check them all.
    struct Case {
        const char* what;
        std::function<void(std::function<void(bool)>)> start;
    };
    const Case cases[] = {
        {"one ChordPro file",
         [&](auto finished) {
             chooser.files.push_back({write("one.cho", "{title: One}")});
             service->importFromFile(ui, [finished](auto outcome) { finished(outcome.has_value()); });
         }},
        {"a zip",
         [&](auto finished) {
             chooser.files.push_back({write("songs.zip", zipOf({{"a.cho", "{title: A}"}}))});
             service->importFromFile(ui, [finished](auto outcome) { finished(outcome.has_value()); });
         }},
        {"a folder",
         [&](auto finished) {
             chooser.folders.push_back((sources.path() / "Band").string());
             service->pickFolder(ui, [finished](auto folder) { finished(folder.has_value()); });
         }},
    };
    for (const auto& c : cases) {
        std::vector<bool> answers;
        // The chooser answers inside this call, so the progress dialog and its cancel action are
        // in place on return, before any pumping delivers the result of the read.
        c.start([&](bool value) { answers.push_back(value); });
        ASSERT_TRUE(ui->cancel) << c.what << ": the progress dialog offers Cancel";
        ui->pressCancel();
        EXPECT_EQ(answers, std::vector<bool>{false}) << c.what << ": Cancel answers at once";
        // The read finishes on its worker; its answer changes nothing.
        test::pumpPending(nullptr);
        EXPECT_EQ(answers, std::vector<bool>{false}) << c.what;
        // pressCancel has already counted the dialog as closed. A late answer that closed it once
        // more would take the count to -1.
        EXPECT_EQ(ui->open, 0) << c.what;
    }
    EXPECT_EQ(songs(), 0);
}

TEST_F(ChordProImportServiceTest, AFolderWithALinkToTheWholeDiskGivesItsOwnSongsAndSaysOneLinkWasSkipped) {
    write("Band/a.cho", "{title: A}");
    // The link leads to the root of the disk, which also contains this test folder. Following it
    // would walk far outside the choice and come back to the same songs.
    std::filesystem::create_directory_symlink("/", sources.path() / "Band" / "disk");
    struct Case {
        std::string language;
        std::string message;
    };
    const Case cases[] = {
        {"en", "1 link to a place outside the folder was skipped"},
        {"es", "Se omitió 1 enlace a un lugar fuera de la carpeta"},
        {"it", "1 collegamento a un percorso fuori dalla cartella è stato saltato"},
    };
    for (const auto& c : cases) {
        ui->language = c.language;
        ui->messages.clear();
        std::optional<PickedFolder> picked;
        bool finished = false;
        chooser.folders.push_back((sources.path() / "Band").string());
        service->pickFolder(ui, [&](std::optional<PickedFolder> f) {
            picked = std::move(f);
            finished = true;
        });
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return finished; })) << c.language;
        // A skipped link is a notice, not an error: the folder is still returned with its own
        // song, together with a single message.
        ASSERT_TRUE(picked) << c.language;
        ASSERT_EQ(picked->files.size(), 1u);
        EXPECT_EQ(picked->files[0].relativePath, "a.cho");
        ASSERT_EQ(ui->messages.size(), 1u) << c.language;
        EXPECT_EQ(ui->messages[0].text, c.message);
    }
}

}  // namespace
}  // namespace bramet
