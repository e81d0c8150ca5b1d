// Opening and verifying archives, and their summaries: the typed errors in
// the order the reader checks, hostile and oversized entries, and the
// summary's fall-backs.

#include <gtest/gtest.h>

#include <fstream>

#include "backup_test_archives.hpp"
#include "core/data/database_test_support.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "support/log_capture.hpp"

namespace bramet::test {
namespace {

namespace fs = std::filesystem;

// Archives are built in memory, spoiled in one place, written to disk and read back, and the tests
// check the type and text of the error or the content that comes through. Many edits go by index
// and rely on the order archiveOf produces: the manifest first, library.json second, files after
// them when there are no settings. Reader's members depend on each other in order, since the
// service works on the database opened from file. The writer's test needs no service and checks
// the archive classes directly.
struct Reader {
    TempDir dir;
    LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    ZipBackupService service{*db, {.appDataFolder = dir.path() / "data", .temporaryFolder = dir.path() / "tmp"}};

    // Calls without a name share a.bramet, so the returned path stands for the archive written
    // last.
    fs::path write(const ZipEntries& entries, const char* name = "a.bramet") {
        auto path = dir.path() / name;
        writeZip(path, entries);
        return path;
    }
};

// One text version is enough to have something to sum and count. Its uuid v-1 is also the name of
// the PDF entry in the checksum test.
LibraryManifest oneVersion() {
    LibraryManifest m;
    m.scores.push_back(textVersion("v-1", "Song"));
    return m;
}

// Only BackupError is caught; an exception of another kind escapes and fails the test, so this
// also proves that parser and zip failures are wrapped. type is written on failure alone: a
// successful read returns "(read)" and leaves it as it was.
std::string errorOf(Reader& r, const fs::path& path, BackupErrorType* type = nullptr) {
    try {
        r.service.readBackupZip(path);
    } catch (const BackupError& e) {
        if (type) *type = e.type();
        return e.message();
    }
    return "(read)";
}

TEST(ZipBackupServiceReadTest, ErrorsInTheOrderTheReaderChecks) {
    Reader r;
    auto good = archiveOf(oneVersion());
    // Kept apart so that cases can pair a valid manifest, whose checksum belongs to good[1], with
    // another library.
    const std::string manifest = good[0].second;
    BackupManifest v2;
    // One above the current format, which the expected message gives as 1.
    v2.version = 2;
    v2.exportedAt = DateTime::nowUtc();

    std::string reindented = good[1].second;
    // The JSON means the same with one more blank, but the checksum is over the text and not the
    // parsed values. If there were no line break, npos + 1 would wrap to 0 and the blank would go
    // in front, with the same effect.
    reindented.insert(reindented.find('\n') + 1, " ");

    // Some cases are wrong in two ways, and the error shows which check came first: a broken
    // library without a manifest reports the manifest, and version 2 without library.json reports
    // the version. Messages are compared by prefix, since the rest holds parser text or checksums.
    const struct {
        const char* name;
        ZipEntries entries;
        BackupErrorType type;
        std::string message;  // prefix
    } cases[] = {
        {"no manifest, even with a broken library", {{"library.json", "{"}}, BackupErrorType::invalidZip,
         "Missing manifest.json in backup archive"},
        {"manifest in another case", {{"Manifest.json", manifest}, good[1]}, BackupErrorType::invalidZip,
         "Missing manifest.json in backup archive"},
        {"manifest inside a folder", {{"x/manifest.json", manifest}, good[1]}, BackupErrorType::invalidZip,
         "Missing manifest.json in backup archive"},
        {"newer format before library.json is looked at", {{"manifest.json", manifestText(v2)}},
         BackupErrorType::unsupportedVersion, "Backup version 2 > current 1"},
        {"no library", {{"manifest.json", manifest}}, BackupErrorType::invalidZip,
         "Missing library.json in backup archive"},
        {"manifest that is no JSON", {{"manifest.json", "not json"}, good[1]}, BackupErrorType::invalidZip,
         "Failed to read backup: "},
        {"manifest that is a list", {{"manifest.json", "[]"}, good[1]}, BackupErrorType::invalidZip,
         "Failed to read backup: "},
        {"library with malformed UTF-8", {{"manifest.json", manifest}, {"library.json", "{\"scores\": \"\xff\"}"}},
         BackupErrorType::invalidZip, "Failed to read backup: "},
        {"re-indented library", {{"manifest.json", manifest}, {"library.json", reindented}},
         BackupErrorType::corruptedChecksum, "SHA-256 mismatch: expected "},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a type from the case before cannot pass for this one.
        BackupErrorType type{};
        auto message = errorOf(r, r.write(c.entries), &type);
        EXPECT_EQ(type, c.type) << c.name << ": " << message;
        EXPECT_TRUE(message.starts_with(c.message)) << c.name << ": " << message;
    }

    BackupErrorType type{};
    auto missing = r.dir.path() / "nowhere.bramet";
    EXPECT_EQ(errorOf(r, missing, &type), "File not found: " + missing.string());
    EXPECT_EQ(type, BackupErrorType::fileNotFound);

    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // reader opens the file.
    std::ofstream(r.dir.path() / "text.bramet") << "hello";
    EXPECT_TRUE(errorOf(r, r.dir.path() / "text.bramet", &type).starts_with("Failed to read backup: "));
    EXPECT_EQ(type, BackupErrorType::invalidZip);
}

TEST(ZipBackupServiceReadTest, WhatTheChecksumCoversAndWhatItDoesNot) {
    Reader r;
    const std::string settings = R"({"themeMode": "dark"})";

    // The checksum in upper case is another text.
    auto upper = archiveOf(oneVersion());
    auto manifest = nlohmann::json::parse(upper[0].second);
    std::string sum = manifest["sha256"];
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (auto& ch : sum) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    manifest["sha256"] = sum;
    upper[0].second = manifest.dump();
    BackupErrorType type{};
    errorOf(r, r.write(upper), &type);
    EXPECT_EQ(type, BackupErrorType::corruptedChecksum);

    // No sha256: no test at all.
    auto unsummed = archiveOf(oneVersion());
    manifest = nlohmann::json::parse(unsummed[0].second);
    manifest.erase("sha256");
    unsummed[0].second = manifest.dump();
    // The blank keeps the JSON valid but would break a checksum, so the read succeeds only because
    // none is tested.
    unsummed[1].second += " ";
    EXPECT_NO_THROW(r.service.readBackupZip(r.write(unsummed)));

    // Counts in the manifest and file entries are not covered.
    auto counts = archiveOf(oneVersion(), std::nullopt, {{"pdfs/v-1.pdf", "%PDF"}});
    manifest = nlohmann::json::parse(counts[0].second);
    manifest["totalScores"] = 99;
    counts[0].second = manifest.dump();
    // Index 2 is the PDF, which directly follows library.json because this archive has no
    // settings.
    counts[2].second = "%PDF changed";
    EXPECT_NO_THROW(r.service.readBackupZip(r.write(counts)));

    // Settings announced but missing: the checksum over library.json alone holds.
    auto missingSettings = archiveOf(oneVersion());
    manifest = nlohmann::json::parse(missingSettings[0].second);
    manifest["hasAppSettings"] = true;
    missingSettings[0].second = manifest.dump();
    auto content = r.service.readBackupZip(r.write(missingSettings));
    EXPECT_FALSE(content.appSettings);

    // Settings present and summed: read; unreadable settings leave the sum and fail it.
    auto withSettings = archiveOf(oneVersion(), settings);
    content = r.service.readBackupZip(r.write(withSettings));
    ASSERT_TRUE(content.appSettings);
    EXPECT_EQ(content.appSettings->themeMode, "dark");
    // The font size is text where a number belongs. The sum in the manifest included these
    // settings and the reader's does not, so the failure surfaces as a checksum error and not as a
    // parse error.
    auto badSettings = archiveOf(oneVersion(), std::string(R"({"defaultFontSize": "large"})"));
    errorOf(r, r.write(badSettings), &type);
    EXPECT_EQ(type, BackupErrorType::corruptedChecksum);
}

TEST(ZipBackupServiceReadTest, OversizedEntriesAreRefusedByTheBytesTheyInflateTo) {
    Reader r;
    // Two MiB of blanks deflate to a few KiB: past the manifest's cap of 1 MiB.
    auto bomb = archiveOf(oneVersion());
    // 2u << 20 is 2,097,152 characters. Blanks after the closing brace are valid JSON, so the size
    // is the only thing wrong with this manifest.
    bomb[0].second += std::string(2u << 20, ' ');
    BackupErrorType type{};
    auto message = errorOf(r, r.write(bomb), &type);
    EXPECT_EQ(type, BackupErrorType::invalidZip) << message;
    EXPECT_TRUE(message.starts_with("Failed to read backup: ")) << message;

    // A truncated archive.
    auto path = r.write(archiveOf(oneVersion()));
    auto size = fs::file_size(path);
    // A zip keeps its central directory at the end, so cutting the file in half takes the list of
    // entries away.
    fs::resize_file(path, size / 2);
    errorOf(r, path, &type);
    EXPECT_EQ(type, BackupErrorType::invalidZip);
}

TEST(ZipBackupServiceReadTest, ATransferFileReadsAsASetlistTransfer) {
    Reader r;
    LibraryManifest m = oneVersion();
    SetlistEntry s;
    s.uuid = "set";
    s.name = "Gig";
    m.setlists.push_back(s);
    auto content = r.service.readBackupZip(r.write(archiveOf(m, std::nullopt, {}, "setlist")));
    EXPECT_TRUE(content.manifest.isSetlistTransfer());
    EXPECT_EQ(content.library.scores.size(), 1u);
    // The zip comes back open along with the parsed content, because a restore later takes the
    // file entries from it.
    EXPECT_TRUE(content.zip->indexOf("library.json"));
}

TEST(ZipBackupServiceReadTest, SummaryTrustsTheManifestAndFallsBackToCounting) {
    Reader r;
    LibraryManifest three;
    for (auto id : {"a", "b", "c"}) three.scores.push_back(textVersion(id, id));
    SetlistEntry s;
    s.uuid = "set";
    s.name = "Gig";
    three.setlists.push_back(s);
    auto full = archiveOf(three, std::string("{}"));
    // Works on a copy of the full archive and replaces only the given top-level keys, so the other
    // counts stay valid.
    auto withManifest = [&](nlohmann::json change) {
        auto entries = full;
        auto m = nlohmann::json::parse(entries[0].second);
        m.update(change);
        entries[0].second = m.dump();
        return entries;
    };
    // Without the manifest, library.json moves to index 0, which the next edit relies on.
    ZipEntries noManifest(full.begin() + 1, full.end());
    auto setlistsObject = noManifest;
    // The scores are bare numbers, yet 3 is expected: counting takes the length of the list and
    // does not parse the versions.
    setlistsObject[0].second = R"({"scores": [1, 2, 3], "setlists": {"a": 1}})";
    auto withoutSettings = archiveOf(three);
    auto announced = withoutSettings;
    {
        auto m = nlohmann::json::parse(announced[0].second);
        m["hasAppSettings"] = true;
        announced[0].second = m.dump();
    }

    // The fourth value is given only where the counts come from library.json; with the manifest's
    // counts it stays at its default. One unusable count is enough for the fall-back: "12" as text
    // is not converted, and the result is the 3 that were counted.
    const struct {
        const char* name;
        ZipEntries entries;
        BackupSummaryData expected;
    } cases[] = {
        {"manifest counts", full, {3, 1, true}},
        {"a count as text falls back to library.json", withManifest({{"totalScores", "12"}}), {3, 1, true, 3}},
        {"no manifest: counts and the settings entry", noManifest, {3, 1, true, 3}},
        {"setlists that are no list keep the version count", setlistsObject, {3, 0, true, 3}},
        {"the manifest's settings flag is believed", announced, {3, 1, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(r.service.getZipContentSummary(r.write(c.entries)), c.expected) << c.name;

    // Starts after the table, so the lines counted below come from the two failures alone.
    LogCapture logs;
    // Unlike readBackupZip, the summary does not throw for a missing or unreadable file but
    // returns an empty value.
    EXPECT_EQ(r.service.getZipContentSummary(r.dir.path() / "missing.bramet"), BackupSummaryData{});
    EXPECT_TRUE(logs.linesTagged("BackupService").empty()) << "a missing file is not logged";
    std::ofstream(r.dir.path() / "text.bramet") << "hello";
    auto notZip = r.dir.path() / "text.bramet";
    EXPECT_EQ(r.service.getZipContentSummary(notZip), BackupSummaryData{});
    auto lines = logs.linesTagged("BackupService");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Failed to get zip summary for " + notZip.string())) << lines[0];
}

TEST(BackupArchiveWriterTest, ARepeatedPathReplacesItsEntryInPlaceAndNoPartIsLeft) {
    TempDir dir;
    auto target = dir.path() / "out.bramet";
    {
        BackupArchiveWriter writer(target);
        writer.addBytes("manifest.json", "1");
        writer.addBytes("pdfs/a.pdf", "first");
        writer.addBytes("library.json", "2");
        // The new bytes take the place of the old at index 1, so three names are expected and not
        // four.
        writer.addBytes("pdfs/a.pdf", "second");
        // A missing source file is reported by the return value. It adds no entry and does not
        // keep the archive from being committed.
        EXPECT_FALSE(writer.addFile("covers/x.jpg", dir.path() / "missing.jpg"));
        writer.commit();
    }
    auto archive = BackupArchive::open(target);
    EXPECT_EQ(archive->names(), (std::vector<std::string>{"manifest.json", "pdfs/a.pdf", "library.json"}));
    EXPECT_EQ(archive->read(1, 100), "second");
    EXPECT_FALSE(fs::exists(BackupArchiveWriter::partPathOf(target)));
    // The mask leaves just the read, write and execute bits, so other mode bits cannot disturb the
    // comparison.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "a backup is the user's alone";

    auto abandoned = dir.path() / "abandoned.bramet";
    {
        // Never committed: leaving the scope has to discard the part file and must not create the
        // target.
        BackupArchiveWriter writer(abandoned);
        writer.addBytes("manifest.json", "1");
    }
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(BackupArchiveWriter::partPathOf(abandoned)));
}

}  // namespace
}  // namespace bramet::test
