// The automatic backups of the "backups" folder after each new one: the
// newest ten stay, older ones go, backups made by hand and an archive being
// restored always stay.

#include <gtest/gtest.h>

#include <fstream>

#include "features/backup/domain/models/backup_info.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

std::string nameOn(int day) {
    char name[64];
    std::snprintf(name, sizeof name, "Bramet_backup_2026-01-%02d_030000.bramet", day);
    return name;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& info : scanBackupFolder(folder)) out.insert(info.name);
    return out;
}

TEST(BackupPruneTest, OnlyTheNewestAutomaticBackupsStay) {
    const struct {
        const char* name;
        int automatic;                // days 1.. n, one a day
        std::vector<int> byHand;      // days of backups made by hand
        std::optional<int> restoring; // the day of an archive being restored
        std::vector<int> removed;
    } cases[] = {
        {"ten: nothing goes", 10, {}, std::nullopt, {}},
        {"thirteen: the three oldest go", 13, {}, std::nullopt, {1, 2, 3}},
        {"those made by hand stay, however old", 12, {20, 21}, std::nullopt, {1, 2}},
        {"the archive being restored stays", 12, {}, 1, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto folder = dir.path() / "backups";
        fs::create_directories(folder);
        // Made by hand before everything else (their names sort later, their times earlier).
        for (int d : c.byHand) {
            char name[64];
            std::snprintf(name, sizeof name, "Bramet_backup_2025-12-%02d_120000.bramet", d);
            std::ofstream(folder / name) << "x";
        }
        std::set<std::string> expected;
        for (const auto& n : namesIn(folder)) expected.insert(n);
        std::vector<std::string> removed;
        for (int day = 1; day <= c.automatic; ++day) {
            std::ofstream(folder / nameOn(day)) << "x";
            std::optional<std::string> spared;
            if (c.restoring) spared = (folder / nameOn(*c.restoring)).string();
            for (auto& n : pruneAutomaticBackups(folder, nameOn(day), kKeptAutomaticBackups, spared)) removed.push_back(n);
            expected.insert(nameOn(day));
        }
        std::vector<std::string> wanted;
        for (int d : c.removed) {
            wanted.push_back(nameOn(d));
            expected.erase(nameOn(d));
        }
        EXPECT_EQ(removed, wanted);
        EXPECT_EQ(namesIn(folder), expected);
    }
}

}  // namespace
}  // namespace bramet
