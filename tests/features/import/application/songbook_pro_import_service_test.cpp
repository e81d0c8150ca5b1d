/*
 * Checks that a SongBook Pro library, already mapped to a bundle, is merged into an existing
 * library completely or not at all. The fixture builds the bundle from JSON, runs the service on a
 * worker thread and waits for the outcome, while a sync hold covers the run. Tests then compare
 * rows, PDF files and setlist names before and after. Songs already present are reused, whereas
 * setlists that clash are added again under a new name. The last test calls the renaming step
 * directly, without a database.
 */
#include <gtest/gtest.h>

#include "core/utils/serial_worker.hpp"
#include "features/backup/data/backup_library_fixture.hpp"
#include "features/import/application/songbook_pro_import_service.hpp"
#include "features/import/data/songbook_pro_library_mapper.hpp"
#include "features/songs/data/score_reads.hpp"
#include "sbp_backup_writer.hpp"

namespace bramet {
namespace {

using nlohmann::json;

// The tables an import can write to, counted together to show that a stopped run left no row in
// any of them.
const char* const kTables[] = {"songs", "scores", "tags", "song_tags", "setlists", "setlist_items", "score_settings"};

// The service uses lib, holds and worker, so it is declared after them and destroyed first.
class SongbookProImportServiceTest : public ::testing::Test {
protected:
    test::BackupLibrary lib;
    SyncHolds holds;
    std::shared_ptr<ThreadSerialWorker> worker = std::make_shared<ThreadSerialWorker>();
    // No importer is needed because the tests start from a bundle that is already mapped. The
    // backup service belongs to lib, so the shared pointer has an empty deleter and does not
    // destroy it.
    SongbookProImportService service{{
        .importer = nullptr,
        .backups = std::shared_ptr<BackupService>(&lib.service, [](BackupService*) {}),
        .database = lib.db.get(),
        .holds = &holds,
        .post = [this](std::function<void()> job) { worker->post(std::move(job)); },
    }};
    const std::string pdf = sbp::tinyPdf("Score");

    // Gives the first alternative name for a clashing setlist. If that is taken too, the service
    // adds a number: "Sunday (SongBook Pro)", then "Sunday (SongBook Pro) 2".
    static std::string duplicate(std::string_view name) { return std::string(name) + " (SongBook Pro)"; }

    // Three songs (one a PDF) and two setlists.
    SongbookProImportBundle bundle() const {
        // Sunday lists song 2 before song 1 and Pdfs holds song 3, so one import makes 3 setlist
        // items. Beta's KeyShift of 2 should arrive as a transpose offset of 2.
        json data{
            {"songs", json::array({
                          json{{"Id", 1}, {"name", "Alpha"}, {"type", 1}, {"content", "[C]alpha"}, {"_tags", {"Rock"}}},
                          json{{"Id", 2}, {"name", "Beta"}, {"type", 1}, {"content", "[D]beta"}, {"KeyShift", 2}},
                          json{{"Id", 3}, {"name", "Gamma"}, {"type", 2}, {"content", "g.pdf"}},
                      })},
            {"sets", json::array({
                         json{{"details", {{"Id", 1}, {"name", "Sunday"}}},
                              {"contents", json::array({json{{"SongId", 2}}, json{{"SongId", 1}}})}},
                         json{{"details", {{"Id", 2}, {"name", "Pdfs"}}}, {"contents", json::array({json{{"SongId", 3}}})}},
                     })},
        };
        // The key "g.pdf" has to equal the content of song 3, which is how the PDF bytes find
        // their song. The clock comes from lib, so that both use the same time.
        return SongbookProLibraryMapper::map(data, "1.0", {{"g.pdf", std::make_shared<const std::string>(pdf)}},
                                            [this] { return lib.now; });
    }
    // Collects the uuids of the bundle's setlists or, with false, of its scores, for comparison
    // with what the service finds.
    std::set<std::string> all(const SongbookProImportBundle& b, bool setlists) const {
        std::set<std::string> out;
        if (setlists) {
            for (const auto& s : b.manifest.setlists) out.insert(s.uuid);
        } else {
            for (const auto& s : b.manifest.scores) out.insert(s.uuid);
        }
        return out;
    }

    Outcome<std::monostate> run(const SongbookProImportBundle& b, std::function<bool()> cancelled = {},
                                std::function<void(int, int)> progress = {}) {
        std::optional<Outcome<std::monostate>> result;
        service.execute(b, &duplicate, std::move(cancelled), std::move(progress), "From SongbookPro",
                        [&](Outcome<std::monostate> o) { result = std::move(o); });
        // The hold must already be taken when execute returns, before the work is finished;
        // otherwise a sync could start in between. It must be gone once the outcome has been
        // delivered, after a failure as well as a success.
        EXPECT_TRUE(holds.held());
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return result.has_value(); }));
        EXPECT_FALSE(holds.held()) << "the sync hold outlived the run";
        return std::move(*result);
    }
    // Asks which of the bundle's scores the library already has. The answer uses the bundle's
    // uuids, so it must be compared with the same bundle.
    std::set<std::string> inLibrary(const SongbookProImportBundle& b) {
        std::optional<Outcome<std::set<std::string>>> result;
        service.scoresInLibrary(b, [&](Outcome<std::set<std::string>> o) { result = std::move(o); });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return result.has_value(); }));
        return result->value();
    }
    std::vector<std::int64_t> rowCounts() {
        std::vector<std::int64_t> out;
        for (const char* t : kTables) out.push_back(lib.count(std::string("SELECT COUNT(*) FROM ") + t));
        return out;
    }
    std::set<std::string> pdfFiles() {
        std::set<std::string> out;
        std::error_code ec;
        // With the error code, a folder that does not exist yet gives an empty set instead of an
        // exception.
        for (const auto& e : std::filesystem::directory_iterator(lib.dir.path() / "data" / "pdfs", ec)) {
            out.insert(e.path().filename().string());
        }
        return out;
    }
    std::vector<std::string> setlistNames() {
        std::vector<std::string> out;
        for (const auto& s : lib.run([](DatabaseSession& s) { return SqliteSetlistRepository::readSetlists(s); })) {
            out.push_back(s.name);
        }
        // Sorted so that the expectations do not depend on the order in which the setlists are
        // read.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SongbookProImportServiceTest, ImportsSongsPdfsTagsAndSetlists) {
    const auto b = bundle();
    EXPECT_TRUE(run(b).ok());
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores WHERE deleted_at IS NULL"), 3);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM tags WHERE name = 'Rock'"), 1);
    EXPECT_EQ(setlistNames(), (std::vector<std::string>{"Pdfs", "Sunday"}));
    ASSERT_EQ(pdfFiles().size(), 1u);
    auto gamma = lib.run([](DatabaseSession& s) { return score_reads::readLiveVersions(s); });
    // The version is found by title and its path is then checked on disk: a row that points to a
    // missing file would still pass the counts above.
    auto pdfVersion = std::find_if(gamma.begin(), gamma.end(), [](const Score& s) { return s.title() == "Gamma"; });
    ASSERT_NE(pdfVersion, gamma.end());
    const auto* content = std::get_if<PdfContent>(&pdfVersion->content());
    ASSERT_TRUE(content && content->localFilePath);
    EXPECT_TRUE(std::filesystem::exists(*content->localFilePath));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM score_settings WHERE transpose_offset = 2"), 1);
}

TEST_F(SongbookProImportServiceTest, ImportedAgainAddsNoSongAndRenamesTheSetlists) {
    const auto b = bundle();
    ASSERT_TRUE(run(b).ok());
    const auto afterFirst = lib.count("SELECT COUNT(*) FROM scores");
    EXPECT_EQ(inLibrary(b), all(b, false));
    // Two more runs, because the second copy needs just the suffix while the third meets that name
    // as well and gets the number.
    ASSERT_TRUE(run(b).ok());
    ASSERT_TRUE(run(b).ok());
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores"), afterFirst);
    EXPECT_EQ(pdfFiles().size(), 1u);
    EXPECT_EQ(setlistNames(), (std::vector<std::string>{"Pdfs", "Pdfs (SongBook Pro)", "Pdfs (SongBook Pro) 2",
                                                        "Sunday", "Sunday (SongBook Pro)", "Sunday (SongBook Pro) 2"}));
    // The copies' items point to the versions already there.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM setlist_items WHERE score_id NOT IN (SELECT id FROM scores)"), 0);
    // Three runs of 3 items each. The query above shows that each item points to an existing
    // version.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM setlist_items"), 9);
}

TEST_F(SongbookProImportServiceTest, ASetlistWhoseSongsAreThereAddsNoVersion) {
    // The same titles and texts as in the bundle, so both count as present before anything is
    // imported. Gamma is absent, which makes 2 of 3.
    lib.addText("Alpha", "[C]alpha");
    lib.addText("Beta", "[D]beta");
    const auto b = bundle();
    const auto there = inLibrary(b);
    EXPECT_EQ(there.size(), 2u);
    const auto versions = lib.count("SELECT COUNT(*) FROM scores");
    // Imports the Sunday setlist alone, together with the scores it refers to. These are matched
    // to the versions in the library, so its 2 items resolve without a new version.
    const auto outcome = run(b.only(there, {b.manifest.setlists[0].uuid}));
    ASSERT_TRUE(outcome.ok()) << outcome.errorMessage();
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores"), versions);
    EXPECT_EQ(setlistNames(), (std::vector<std::string>{"Sunday"}));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM setlist_items i JOIN scores s ON s.id = i.score_id"), 2);
}

TEST_F(SongbookProImportServiceTest, AStoppedOrFailedRunLeavesNothing) {
    lib.addText("Gamma", "[C]other gamma");  // the PDF becomes a new version of it
    // The snapshot is taken after Gamma was added, so the comparison also shows that a rollback
    // keeps what was there before.
    const auto rowsBefore = rowCounts();
    const auto filesBefore = pdfFiles();
    int reports = 0;
    // Cancelling waits for three progress reports, so the run is stopped after work has begun,
    // when there may be something to undo.
    auto outcome = run(bundle(), [&] { return reports >= 3; }, [&](int, int) { ++reports; });
    ASSERT_FALSE(outcome.ok());
    EXPECT_THROW(std::rethrow_exception(outcome.error()), SongbookProImportCancelled);
    EXPECT_EQ(rowCounts(), rowsBefore);
    EXPECT_EQ(pdfFiles(), filesBefore);

    outcome = run(bundle(), {}, [](int done, int) {
        // An exception from the progress callback stands for a failure in the middle of the run.
        // It has to reach the caller as the outcome's error, with its text kept, and leave as
        // little behind as a cancelled run.
        if (done == 2) throw std::runtime_error("disk full");
    });
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.errorMessage(), "disk full");
    EXPECT_EQ(rowCounts(), rowsBefore);
    EXPECT_EQ(pdfFiles(), filesBefore);
}

TEST_F(SongbookProImportServiceTest, APdfMatchingASongByTitleBecomesAVersionWithItsFile) {
    lib.addText("Gamma", "[C]other gamma");
    ASSERT_TRUE(run(bundle()).ok());
    // The title matches but the content differs, so Gamma stays one song and gets a second
    // version.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores JOIN songs ON songs.id = scores.song_id WHERE songs.title = 'Gamma'"),
              2);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM songs WHERE title = 'Gamma'"), 1);
    const auto paths = lib.run([](DatabaseSession& s) {
        std::vector<std::string> out;
        for (const auto& v : score_reads::readLiveVersions(s)) {
            if (const auto* pdf = std::get_if<PdfContent>(&v.content()); pdf && pdf->localFilePath) {
                out.push_back(*pdf->localFilePath);
            }
        }
        return out;
    });
    // The text version has no file, so one path is expected, and it must lead to the copied PDF.
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(paths[0])) << paths[0];
}

TEST(SongbookProSetlistNamesTest, ClashingSetlistsGetANewUuidAndName) {
    // The setlist "gone" clashes by uuid alone, and u4 by a name used earlier in the bundle. None
    // of them has the uuid of an existing setlist, "x" or "y".
    SongbookProImportBundle b;
    b.manifest.setlists = {{.uuid = "u1", .name = "sunday"}, {.uuid = "u2", .name = "Fresh"},
                           {.uuid = "gone", .name = "Other"}, {.uuid = "u4", .name = "Fresh"}};
    b.manifest.setlistItems = {{.setlistUuid = "u1", .scoreUuid = "s"}, {.setlistUuid = "u2", .scoreUuid = "s"}};
    Setlist sunday;
    sunday.uuid = "x";
    // The spaces and the capital are deliberate: names are compared without outer spaces and
    // without regard to case, so this one clashes with "sunday".
    sunday.name = " Sunday ";
    Setlist taken;
    taken.uuid = "y";
    taken.name = "Sunday (SongBook Pro)";
    const auto out = SongbookProImportService::renameConflictingSetlists(
        b, {sunday, taken}, {"gone"}, [](std::string_view n) { return std::string(n) + " (SongBook Pro)"; });
    const auto& s = out.manifest.setlists;
    // "sunday" is taken by the first setlist and "sunday (SongBook Pro)" by the second, so the
    // number 2 is added. The new name keeps the lower case of the bundle.
    EXPECT_EQ(s[0].name, "sunday (SongBook Pro) 2");
    EXPECT_NE(s[0].uuid, "u1");
    EXPECT_EQ(s[1].name, "Fresh");
    EXPECT_EQ(s[1].uuid, "u2");
    EXPECT_EQ(s[2].name, "Other (SongBook Pro)");  // a deleted setlist's uuid is taken too
    EXPECT_NE(s[2].uuid, "gone");
    EXPECT_EQ(s[3].name, "Fresh (SongBook Pro)");  // a name taken earlier in the same backup
    // Items refer to setlists by uuid, so they have to follow the change. Items of a setlist that
    // kept its uuid stay as they were.
    EXPECT_EQ(out.manifest.setlistItems[0].setlistUuid, s[0].uuid);
    EXPECT_EQ(out.manifest.setlistItems[1].setlistUuid, "u2");
}

}  // namespace
}  // namespace bramet
