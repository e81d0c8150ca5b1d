// The app's temp folder lies at a place anyone can guess
// (${TMPDIR}/bramet-<uid>): another local user may make it first, open to
// all, or plant a link there to a folder of theirs. Nothing the app writes
// there (the setlist transfer file, the ChordPro zip, the library copy of a
// backup) may land in such a folder, and nothing of theirs may be removed.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <unistd.h>

#include "backup_library_fixture.hpp"
#include "features/backup/data/services/zip_chordpro_export_service.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

TEST(PlantedTempFolderTest, NothingIsWrittenIntoOrRemovedFromAFolderTheAppDidNotMake) {
    struct Planting {
        const char* what;
        std::function<void(const fs::path& temp, const fs::path& elsewhere)> plant;
        bool applies = true;
        bool foreignOwner = false;
    };
    const Planting plantings[] = {
        {"the temp folder is a link to another folder",
         [](const fs::path& temp, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, temp); }},
        {"the folder of the file is a link",
         [](const fs::path& temp, const fs::path& elsewhere) {
             fs::create_directory(temp);
             for (const char* sub : {"setlist_transfer", "chordpro_export", "backup_snapshot"}) {
                 fs::create_directory_symlink(elsewhere, temp / sub);
             }
         }},
        {"someone else's folder, open to all",
         [](const fs::path& temp, const fs::path&) {
             fs::create_directory(temp);
             fs::permissions(temp, fs::perms::all);
             ASSERT_EQ(::chown(temp.c_str(), 65534, 65534), 0);
         },
         ::geteuid() == 0, true},
    };
    struct Writer {
        const char* what;
        std::function<void(BackupLibrary&, const std::string& setlist)> write;
    };
    const Writer writers[] = {
        {"setlist transfer", [](BackupLibrary& lib, const std::string& setlist) { lib.service.exportSetlist(setlist); }},
        {"ChordPro zip",
         [](BackupLibrary& lib, const std::string& setlist) {
             ZipChordProExportService exporter{*lib.db, {.temporaryFolder = lib.dir.path() / "tmp"}};
             exporter.exportSetlist(setlist, VersionNames{"Bass", "Ukulele", "PDF", "Tabs", "Chords"});
         }},
        {"library copy of a backup", [](BackupLibrary& lib, const std::string&) { lib.service.exportBackup({}); }},
    };
    for (const auto& planting : plantings) {
        if (!planting.applies) continue;
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(planting.what) + ", " + writer.what);
            BackupLibrary lib;
            Score song = lib.addText("Song");
            auto set = lib.addSetlist("Gig");
            lib.append(set.uuid, song.uuid());
            const fs::path elsewhere = lib.dir.path() / "someone-elses";
            fs::create_directories(elsewhere / "chordpro_export");
            std::ofstream(elsewhere / "theirs.txt") << "keep";
            std::ofstream(elsewhere / "chordpro_export" / "theirs.txt") << "keep";
            const fs::path temp = lib.dir.path() / "tmp";
            planting.plant(temp, elsewhere);

            // Refused, or written into a folder of the app's own making
            // (the ChordPro export replaces its folder, a planted link too).
            try {
                writer.write(lib, set.uuid);
            } catch (const std::exception&) {
            }
            std::vector<std::string> left;
            for (const auto& entry : fs::recursive_directory_iterator(elsewhere)) {
                left.push_back(fs::relative(entry.path(), elsewhere).string());
            }
            std::sort(left.begin(), left.end());
            EXPECT_EQ(left, (std::vector<std::string>{"chordpro_export", "chordpro_export/theirs.txt", "theirs.txt"}));
            if (planting.foreignOwner) {
                EXPECT_NE(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all)
                    << "a folder of someone else's is not taken over";
            }
        }
    }
}

}  // namespace
}  // namespace bramet::test
