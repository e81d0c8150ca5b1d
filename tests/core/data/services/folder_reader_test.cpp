/*
 * Tests how FolderReader turns a zip, a directory or a chosen folder into a PickedFolder: a name
 * and a sorted list of relative paths with their texts. Zips are built with libzip and directories
 * on disk, so real archives, links, pipes and permissions are at work. A file may be listed
 * without a text when it is too large, cannot be read or comes after the total is spent, while
 * hidden, foreign and escaping paths do not appear at all. The tests keep these two outcomes
 * apart, along with the errors that end the whole read.
 */
#include "core/data/services/folder_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <list>

#include <gtest/gtest.h>

#include "core/logging/app_logger.hpp"
#include "support/test_paths.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// Builds a real zip file with libzip and gives its bytes.
class ZipMaker {
public:
    // Gives itself back so that calls can be chained, also on a temporary, which lives until the
    // end of the full expression and so until bytes() has returned.
    ZipMaker& file(std::string name, std::string content) {
        _entries.push_back({std::move(name), std::move(content), false});
        return *this;
    }
    ZipMaker& folder(std::string name) {
        _entries.push_back({std::move(name), {}, true});
        return *this;
    }
    // libzip works on a file, so the archive is made in the temporary folder and read back.
    // Entries come out in the order they were added.
    std::string bytes() {
        auto path = _dir.path() / "made.zip";
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(archive, nullptr);
        for (const auto& e : _entries) {
            if (e.isFolder) {
                // The raw flag stores the name as given, which lets tests use names that a
                // well-behaved zip would not contain.
                zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_RAW);
                continue;
            }
            // The last argument, 0, leaves the buffer with the caller: libzip neither copies nor
            // frees it, so the content must stay alive until the close.
            zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
            EXPECT_GE(zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_RAW), 0) << e.name;
        }
        // The contents are read and the file is written only here, so reading it any earlier would
        // find no archive.
        EXPECT_EQ(zip_close(archive), 0);
        return readAll(path);
    }
    // The file lies in this object's temporary folder, so the path is good only while the ZipMaker
    // lives.
    fs::path write(const std::string& fileName) {
        auto data = bytes();
        auto path = _dir.path() / fileName;
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
    static std::string readAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    struct Entry {
        std::string name;
        std::string content;
        bool isFolder;
    };
    std::list<Entry> _entries;  // stable addresses: libzip reads them at close
    test::TempDir _dir;
};

std::vector<std::string> pathsOf(const PickedFolder& folder) {
    std::vector<std::string> out;
    for (const auto& f : folder.files) out.push_back(f.relativePath);
    return out;
}

void writeFolderFile(const fs::path& path, std::string_view content) {
    // Makes the missing parents, so a test can name a nested path directly; existing folders are
    // no error.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TEST(FolderReaderZip, CommonTopFolderIsStripped) {
    auto zip = ZipMaker()
                   .folder("Songs/")
                   .file("Songs/b.cho", "{title: B}")
                   .file("Songs/Rock/a.cho", "{title: A}")
                   .file("Songs/notes.txt", "skip")
                   .bytes();
    auto read = FolderReader::readZip(zip, "fallback.zip");
    ASSERT_TRUE(read);
    // The shared top folder gives the name and the argument "fallback.zip" goes unused. The text
    // file is left out for its extension.
    EXPECT_EQ(read->name, "Songs");
    EXPECT_EQ(pathsOf(*read), (std::vector<std::string>{"b.cho", "Rock/a.cho"}));
    EXPECT_EQ(read->files[0].text, "{title: B}");
}

TEST(FolderReaderZip, NoStrippingWithARootEntryOrTwoTopFolders) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"root entry", {"Songs/a.cho", "Songs/Rock/b.cho", "c.cho"}, {"c.cho", "Songs/a.cho", "Songs/Rock/b.cho"}},
        {"two top folders", {"One/a.cho", "Two/b.cho"}, {"One/a.cho", "Two/b.cho"}},
    };
    for (const auto& c : cases) {
        ZipMaker maker;
        for (const auto& e : c.entries) maker.file(e, "x");
        auto read = FolderReader::readZip(maker.bytes(), "fallback");
        ASSERT_TRUE(read) << c.name;
        // Nothing was cut off, so the name comes from the argument. In the first case "c.cho" at
        // the root is what prevents the cut.
        EXPECT_EQ(read->name, "fallback") << c.name;
        EXPECT_EQ(pathsOf(*read), c.paths) << c.name;
    }
}

TEST(FolderReaderZip, HiddenForeignAndEscapingEntriesAreLeftOut) {
    test::LogCapture log;
    auto zip = ZipMaker()
                   .file("__MACOSX/Songs/a.cho", "x")
                   .file("Songs/._a.cho", "x")
                   .file("Songs/a.cho", "ok")
                   .file("Songs/SONG.CHO", "ok")
                   .file("Songs/list.lst", "ok")
                   .file("Songs/lst", "no dot")
                   .file("../evil.cho", "x")
                   .file("Songs/../../evil2.cho", "x")
                   .file("/etc/evil3.cho", "x")
                   .file("Songs\\win.pro", "backslash")
                   .bytes();
    auto read = FolderReader::readZip(zip, "f");
    ASSERT_TRUE(read);
    // The entries left out do not count when the common top is sought: "__MACOSX" and the escaping
    // paths would otherwise stop "Songs" from being cut.
    EXPECT_EQ(read->name, "Songs");
    // A backslash counts as a separator, so "Songs\win.pro" becomes "win.pro". The extension
    // matches in capitals too, while "lst" without a dot is no extension.
    EXPECT_EQ(pathsOf(*read), (std::vector<std::string>{"a.cho", "list.lst", "SONG.CHO", "win.pro"}));
}

// Checked as kept: with the shared top folder cut off, "x//a.cho" would
// become the absolute "/a.cho".
TEST(FolderReaderZip, APathThatLeavesTheFolderOnceItsTopIsCutIsRefused) {
    test::LogCapture log;
    auto read = FolderReader::readZip(ZipMaker().file("x//a.cho", "x").file("x/b.cho", "ok").bytes(), "f");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "x");
    EXPECT_EQ(pathsOf(*read), std::vector<std::string>{"b.cho"});
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST(FolderReaderZip, SizeLimitIsOnInflatedBytes) {
    // Runs of one letter compress to almost nothing, so a limit on the packed size would let both
    // through. The limit itself is still allowed; one byte more is listed without text.
    std::string exact(FolderReader::maxTextBytes, 'a');
    std::string over(FolderReader::maxTextBytes + 1, 'a');
    auto zip = ZipMaker().file("exact.cho", exact).file("over.cho", over).bytes();
    auto read = FolderReader::readZip(zip, "f");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->files.size(), 2u);
    EXPECT_EQ(read->files[0].relativePath, "exact.cho");
    EXPECT_EQ(read->files[0].text->size(), FolderReader::maxTextBytes);
    EXPECT_EQ(read->files[1].text, std::nullopt);
}

// Rewrites the uncompressed size of every entry, in the local and central
// headers alike, the way a zip bomb lies about what it holds.
void claimSize(std::string& zip, std::uint32_t size) {
    // 46 is the fixed length of a central header, so the fields touched stay inside the buffer.
    // The uncompressed size lies at offset 22 in a local header, marked PK 3 4, and at 24 in a
    // central one, marked PK 1 2.
    for (std::size_t i = 0; i + 46 <= zip.size(); ++i) {
        if (std::memcmp(zip.data() + i, "PK\x03\x04", 4) == 0) std::memcpy(zip.data() + i + 22, &size, 4);
        if (std::memcmp(zip.data() + i, "PK\x01\x02", 4) == 0) std::memcpy(zip.data() + i + 24, &size, 4);
    }
}

TEST(FolderReaderZip, BombThatUnderstatesItsSizeIsCapped) {
    std::string zeros(64u * 1024u * 1024u, '\0');
    auto zip = ZipMaker().file("bomb.cho", zeros).bytes();
    // Gives back the 64 MiB before the read, as only the packed form is needed from here on.
    zeros.clear();
    zeros.shrink_to_fit();
    ASSERT_LT(zip.size(), 1'000'000u);
    // The headers now promise 10 bytes for an entry that inflates to 67,108,864, so a reader that
    // trusts the size would be misled.
    claimSize(zip, 10);
    test::LogCapture log;
    auto read = FolderReader::readZip(zip, "f");
    // Either the reader notices the lie or it stops at the cap; it never
    // hands back more than the cap.
    if (read) {
        ASSERT_EQ(read->files.size(), 1u);
        EXPECT_EQ(read->files[0].text, std::nullopt);
    }
}

TEST(FolderReaderZip, NotAZip) {
    test::LogCapture log;
    // Three bytes are shorter than the four-byte zip signature. Like the text without a signature,
    // this is simply no zip and is not logged.
    EXPECT_EQ(FolderReader::readZip("PK\x03", "f"), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(FolderReader::readZip("hello world", "f"), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
    // The signature is right, so the archive is really opened; the failure is then worth a log
    // line.
    EXPECT_EQ(FolderReader::readZip("PK\x03\x04 garbage that is no zip", "f"), std::nullopt);
    EXPECT_TRUE(log.any("[FolderReader] zip read failed: "));
}

TEST(FolderReaderZip, TextsAreDecodedAndSortedWithoutCase) {
    // The first text has a Latin-1 byte that is not valid UTF-8, the second starts with a byte
    // order mark, and the third is empty.
    auto zip = ZipMaker().file("c.cho", "caf\xE9").file("B.cho", "\xEF\xBB\xBFx").file("a.cho", "").bytes();
    auto read = FolderReader::readZip(zip, "f");
    ASSERT_TRUE(read);
    // Sorting by byte value would put "B.cho" first, since capitals come before small letters.
    EXPECT_EQ(pathsOf(*read), (std::vector<std::string>{"a.cho", "B.cho", "c.cho"}));
    // An empty file has an empty text, which is different from having none.
    EXPECT_EQ(read->files[0].text, "");
    EXPECT_EQ(read->files[1].text, "x");
    // The byte E9 was taken as Latin-1 and comes back as the two UTF-8 bytes of the same letter.
    EXPECT_EQ(read->files[2].text, "caf\xC3\xA9");
}

TEST(FolderReaderBackupTest, OnlyRootManifestAndLibraryCount) {
    ZipMaker atRoot;
    atRoot.file("manifest.json", "{}").file("library.json", "{}");
    EXPECT_TRUE(FolderReader::isBrametBackupZip(atRoot.write("a.zip")));
    ZipMaker nested;
    nested.file("backup/manifest.json", "{}").file("backup/library.json", "{}");
    EXPECT_FALSE(FolderReader::isBrametBackupZip(nested.write("b.zip")));
    ZipMaker onlyOne;
    // The capital L is the point: names are matched exactly, so this zip has only one of the two
    // files needed.
    onlyOne.file("manifest.json", "{}").file("Library.json", "{}");
    EXPECT_FALSE(FolderReader::isBrametBackupZip(onlyOne.write("c.zip")));

    test::TempDir dir;
    writeFolderFile(dir.path() / "broken.zip", "PK\x03\x04 nothing");
    // Damaged content answers false, but a file that is not there throws, so callers have to be
    // ready for both.
    EXPECT_FALSE(FolderReader::isBrametBackupZip(dir.path() / "broken.zip"));
    EXPECT_THROW(FolderReader::isBrametBackupZip(dir.path() / "missing.zip"), fs::filesystem_error);
}

TEST(FolderReaderDirectory, ReadsTreeSkipsHiddenAndEndsSymlinkLoops) {
    test::TempDir dir;
    auto root = dir.path() / "Library";
    writeFolderFile(root / "c.cho", "c");
    writeFolderFile(root / "B.cho", "b");
    writeFolderFile(root / "sub" / "a.pro", "a");
    writeFolderFile(root / "sub" / "notes.txt", "no");
    writeFolderFile(root / ".git" / "x.cho", "hidden folder");
    writeFolderFile(root / ".hidden.cho", "hidden file");
    writeFolderFile(root / "lst", "no dot");
    writeFolderFile(root / "big.cho", std::string(FolderReader::maxTextBytes + 1, 'x'));
    writeFolderFile(root / "exact.cho", std::string(FolderReader::maxTextBytes, 'x'));
    fs::create_directory_symlink(root, root / "sub" / "loop");       // back to the root
    // A second loop, from a folder to itself. A walk that did not remember where it has been would
    // list "sub/a.pro" again and again under longer paths.
    fs::create_directory_symlink(root / "sub", root / "sub" / "self");
    fs::create_symlink(root / "missing.cho", root / "dangling.cho");

    auto read = FolderReader::readDirectory(root, FolderReader::readExtensions());
    EXPECT_EQ(read.name, "Library");
    EXPECT_EQ(pathsOf(read), (std::vector<std::string>{"B.cho", "big.cho", "c.cho", "exact.cho", "sub/a.pro"}));
    // Indexes follow the sorted list above: 1 is the file one byte over the limit, 3 the one
    // exactly at it, 4 the one inside "sub", listed once despite both loops.
    EXPECT_EQ(read.files[1].text, std::nullopt);
    EXPECT_EQ(read.files[3].text->size(), FolderReader::maxTextBytes);
    EXPECT_EQ(read.files[4].text, "a");
}

TEST(FolderReaderDirectory, ListingErrorFailsTheRead) {
    // Permission bits do not hold root back, so the error could not be provoked.
    if (::geteuid() == 0) GTEST_SKIP() << "root may list any folder";
    test::TempDir dir;
    writeFolderFile(dir.path() / "locked" / "a.cho", "x");
    fs::permissions(dir.path() / "locked", fs::perms::none);
    // A folder that cannot be listed ends the whole read, unlike a file that cannot be opened,
    // which is only left without text.
    EXPECT_THROW(FolderReader::readDirectory(dir.path(), FolderReader::readExtensions()), fs::filesystem_error);
    // Permissions are put back so that the temporary folder can be emptied; deleting what is
    // inside needs access to it.
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
}

TEST(FolderReaderDirectory, OnlyRegularFilesAreListed) {
    test::TempDir dir;
    writeFolderFile(dir.path() / "ok.cho", "fine");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.cho").c_str(), 0600), 0);  // would block a read
    // A folder whose name looks like a song file must not be listed as one.
    fs::create_directory(dir.path() / "folder.cho");
    auto read = FolderReader::readDirectory(dir.path(), FolderReader::readExtensions());
    EXPECT_EQ(pathsOf(read), (std::vector<std::string>{"ok.cho"}));
}

TEST(FolderReaderDirectory, UnreadableFileIsListedWithoutText) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    test::TempDir dir;
    writeFolderFile(dir.path() / "a.cho", "x");
    writeFolderFile(dir.path() / "b.cho", "fine");
    // No reset is needed afterwards: deleting a file takes rights on its folder, not on the file.
    fs::permissions(dir.path() / "a.cho", fs::perms::none);
    test::LogCapture log;
    auto read = FolderReader::readDirectory(dir.path(), FolderReader::readExtensions());
    ASSERT_EQ(read.files.size(), 2u);
    // The failure stays with its own file and goes to the log, and the next file is read as usual.
    EXPECT_EQ(read.files[0].text, std::nullopt);
    EXPECT_EQ(read.files[1].text, "fine");
    EXPECT_TRUE(log.any("[FolderReader] folder read failed: "));
}

// A link to "/" walked the whole disk; one to /usr/share brought system
// setlists in. Links stay followed while they lead inside the chosen folder.
TEST(FolderReaderDirectory, LinksLeadingOutsideTheChosenFolderAreSkippedAndCounted) {
    test::TempDir dir;
    const auto root = dir.path() / "Songs";
    writeFolderFile(root / "own.cho", "{title: Own}");
    writeFolderFile(root / "Rock" / "a.cho", "a");
    writeFolderFile(dir.path() / "Elsewhere" / "system.lst", "not ours");
    writeFolderFile(dir.path() / "outside.cho", "not ours");
    fs::create_directory_symlink("/", root / "disk");
    fs::create_directory_symlink(dir.path() / "Elsewhere", root / "elsewhere");
    fs::create_symlink(dir.path() / "outside.cho", root / "outside.cho");
    fs::create_symlink(root / "own.cho", root / "Rock" / "own-link.cho");   // inside: followed

    auto read = FolderReader::readDirectory(root, FolderReader::readExtensions());
    // "own.cho" appears twice, under its own path and through the link, as a link to a file inside
    // gives an entry of its own.
    EXPECT_EQ(pathsOf(read), (std::vector<std::string>{"own.cho", "Rock/a.cho", "Rock/own-link.cho"}));
    // One each for "disk", "elsewhere" and "outside.cho"; the link that stays inside is not
    // counted.
    EXPECT_EQ(read.skippedLinks, 3);

    // Chosen through a link of its own, the folder's real place is the border.
    fs::create_directory_symlink(root, dir.path() / "via-link");
    auto viaLink = FolderReader::readDirectory(dir.path() / "via-link", FolderReader::readExtensions());
    // Had the border been the link's own path, the files behind it would lie outside and be
    // skipped.
    EXPECT_EQ(pathsOf(viaLink), pathsOf(read));
    EXPECT_EQ(viaLink.skippedLinks, 3);
}

// Opening a FIFO for reading waits for a writer for ever: the single-file
// import hung on "song.cho". Only regular files are read.
TEST(FolderReaderFiles, OnlyRegularFilesAreOpenedAndNeverBlock) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "song.cho").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder.cho");
    writeFolderFile(dir.path() / "ok.cho", "fine");
    EXPECT_THROW(FolderReader::readCappedText(dir.path() / "song.cho"), FolderReader::NotARegularFile);
    EXPECT_THROW(FolderReader::readRegularFile(dir.path() / "song.cho", 100), FolderReader::NotARegularFile);
    EXPECT_THROW(FolderReader::readCappedText(dir.path() / "folder.cho"), FolderReader::NotARegularFile);
    // A missing file raises a different error from one that is there but is no regular file.
    EXPECT_THROW(FolderReader::readCappedText(dir.path() / "missing.cho"), fs::filesystem_error);
    EXPECT_EQ(FolderReader::readCappedText(dir.path() / "ok.cho"), "fine");
    // "fine" has 4 bytes: a limit of 3 gives no text at all rather than a cut one, and a limit of
    // 4 is still enough.
    EXPECT_EQ(FolderReader::readRegularFile(dir.path() / "ok.cho", 3), std::nullopt) << "over the limit";
    EXPECT_EQ(FolderReader::readRegularFile(dir.path() / "ok.cho", 4), "fine");
}

// A song text of a megabyte is no song: the per-song cap is far below the
// old 1,000,000 bytes, and the whole read stops at a total.
TEST(FolderReaderZip, ManyLargeEntriesAreListedWithoutTextAndNothingPastTheTotalIsRead) {
    ZipMaker big;
    // Each is just under a million bytes, so it would have had its text under the former cap.
    for (int i = 0; i < 20; ++i) big.file("big" + std::to_string(i) + ".cho", std::string(999'000, 'a'));
    big.file("small.cho", "{title: Small}");
    auto read = FolderReader::readZip(big.bytes(), "f");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->files.size(), 21u);
    for (const auto& file : read->files) {
        if (file.relativePath == "small.cho") {
            // Twenty oversized entries were added before this one, and its text must still be
            // read.
            EXPECT_EQ(file.text, "{title: Small}");
        } else {
            EXPECT_EQ(file.text, std::nullopt) << file.relativePath;
        }
    }
    EXPECT_LT(FolderReader::maxTextBytes, 1'000'000u);

    // Entries under the per-song cap until the total is spent.
    const std::size_t each = FolderReader::maxTextBytes;
    // Whole division gives the number of full-size entries that fit in the total; the next one
    // would go over it.
    const int fits = static_cast<int>(FolderReader::maxTotalTextBytes / each);
    ZipMaker many;
    // Counting from 1000 keeps the numbers equally long, so sorting by name keeps the order in
    // which the entries were added.
    for (int i = 0; i < fits + 3; ++i) many.file("s" + std::to_string(1000 + i) + ".cho", std::string(each, 'b'));
    auto total = FolderReader::readZip(many.bytes(), "f");
    ASSERT_TRUE(total);
    const auto withText = std::count_if(total->files.begin(), total->files.end(),
                                        [](const FolderFile& f) { return f.text.has_value(); });
    EXPECT_EQ(withText, fits);
    // The three entries beyond the total are still listed and are counted here, so a caller can
    // tell how many texts were left unread for this reason.
    EXPECT_EQ(total->overTotal, 3);
}

class ScriptedChooser final : public FileChooser {
public:
    // Unset means that the user cancelled; a test sets it to choose a folder.
    std::optional<std::string> folder;
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    // Answers before it returns.
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(folder); }
};

TEST(FolderReaderPick, CancelledGivesNoneChosenFolderIsRead) {
    ScriptedChooser chooser;
    // Starts with a value on purpose: finding it empty afterwards proves that the callback ran
    // with no folder, not that it was never called.
    std::optional<PickedFolder> result{PickedFolder{}};
    FolderReader::pick(chooser, [&](std::optional<PickedFolder> f, std::exception_ptr) { result = std::move(f); });
    EXPECT_EQ(result, std::nullopt);

    test::TempDir dir;
    writeFolderFile(dir.path() / "Set" / "a.lst", "list");
    // The choice arrives as a plain path; its last part, "Set", becomes the folder's name.
    chooser.folder = (dir.path() / "Set").string();
    FolderReader::pick(chooser, [&](std::optional<PickedFolder> f, std::exception_ptr) { result = std::move(f); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, "Set");
    EXPECT_EQ(pathsOf(*result), std::vector<std::string>{"a.lst"});
}

}  // namespace
}  // namespace bramet
