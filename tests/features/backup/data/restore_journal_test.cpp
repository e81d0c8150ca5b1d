// The journal a killed restore leaves: one line per file it was about to
// write. The next start removes those files that no row names, and nothing
// else: not a file a row names, not a file outside the app's folders, not
// the half of a name a crash cut short. A journal of the earlier whole-list
// form is still settled.

#include <gtest/gtest.h>

#include <fstream>

#include "core/data/database/app_database.hpp"
#include "core/data/database_test_support.hpp"
#include "features/backup/data/services/restore_files.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

TEST(RestoreJournalTest, ALeftoverJournalRemovesOnlyTheUnnamedFilesOfTheApp) {
    const struct {
        const char* name;
        bool wholeListForm;
    } cases[] = {{"a line per file", false}, {"the earlier whole-list form", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LibraryFile library;
        auto db = library.openMain();
        const fs::path data = dir.path() / "data";
        auto write = [](const fs::path& p) {
            fs::create_directories(p.parent_path());
            std::ofstream(p) << "bytes";
            return p.string();
        };
        const auto stray = write(data / "pdfs" / "stray.pdf");
        const auto strayAudio = write(data / "audio" / "stray\nname.m4a");
        const auto named = write(data / "pdfs" / "named.pdf");
        const auto outside = write(dir.path() / "elsewhere" / "mine.pdf");
        Score s = Score::create(PdfContent{named, std::nullopt}, "Named");
        db->run([s](DatabaseSession& session) { SqliteScoreRepository::saveIn(session, s, &DateTime::nowLocal); }).get();

        {
            std::ofstream journal(data / RestoreFiles::kJournalName, std::ios::binary);
            if (c.wholeListForm) {
                journal << nlohmann::json{{"written", {stray, strayAudio, named, outside}}}.dump();
            } else {
                for (const auto& p : {stray, strayAudio, named, outside}) journal << nlohmann::json(p).dump() << "\n";
                // The last line a kill cut short.
                journal << "\"" << (data / "pdfs" / "named").string();
            }
        }
        db->run([&](DatabaseSession& session) { RestoreFiles::settleLeftoverJournal(data, session); }).get();

        EXPECT_FALSE(fs::exists(stray));
        EXPECT_FALSE(fs::exists(strayAudio));
        EXPECT_TRUE(fs::exists(named));
        EXPECT_TRUE(fs::exists(outside));
        EXPECT_FALSE(fs::exists(data / RestoreFiles::kJournalName));
    }
}

}  // namespace
}  // namespace bramet::test
