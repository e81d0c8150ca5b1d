/*
 * Builds MobileSheets backups in memory, a SQLite image followed by song records, reads them and
 * checks the ChordPro and setlist files that come out. Database rows supply names, folders,
 * artists and keys, while the records supply the texts, so most tests set up both and compare
 * paths and contents. The damaged backups must end in a particular import error. The reader works
 * in a temporary folder handed to it and has to leave that folder empty whether it succeeds or
 * fails.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "features/import/data/mobilesheets_backup_reader.hpp"
#include "msb_builder.hpp"

namespace bramet {
namespace {

using test::MsbRecord;

class MobileSheetsBackupReaderTest : public ::testing::Test {
protected:
    // The folder name of the result comes from `name` without its extension: Backup.MSB gives
    // Backup.
    MobileSheetsBackup read(const std::string& bytes, const std::string& name = "Backup.MSB") {
        return MobileSheetsBackupReader::read(bytes, name, temp.path());
    }
    // Gives the error of a read that must fail, and checks on the way that the reader has cleaned
    // up after itself.
    MobileSheetsImportError errorOf(const std::string& bytes) {
        try {
            read(bytes);
        } catch (const MobileSheetsImportException& e) {
            EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "temp folder left behind";
            return e.error();
        }
        ADD_FAILURE() << "no error";
        // Just a value to return. The failure recorded above fails the test even where corrupted
        // is the error expected.
        return MobileSheetsImportError::corrupted;
    }
    // The schema goes first, because the inserts of a test need its tables.
    std::string image(std::vector<std::string> extra) {
        auto statements = test::backupSchema();
        statements.insert(statements.end(), extra.begin(), extra.end());
        return test::databaseImage(statements);
    }
    test::TempDir temp;
};

TEST_F(MobileSheetsBackupReaderTest, BuildsChordProFilesInGroupFoldersAndSetlists) {
    // Song 1 has a blank artist next to Band, two keys, and three collections of which two differ
    // in case alone. Of the setlists, one has stray spaces, one holds just a PDF and one has a
    // blank name.
    const auto db = image({
        "INSERT INTO Songs VALUES (1, 'First\\nSong'), (2, 'Second'), (3, 'Pdf'), (12, 'Nameless')",
        "INSERT INTO Files VALUES (1, 1, 'first.cho', 3), (2, 2, 'Second.PRO', 3), (3, 2, 'second.pro', 3),"
        " (4, 3, 'x.pdf', 1), (5, 12, NULL, 3)",
        "INSERT INTO Artists VALUES (1, 'Band'), (2, '  ')",
        "INSERT INTO ArtistsSongs VALUES (1, 1, 2), (2, 1, 1), (3, 2, 1)",
        "INSERT INTO \"Key\" VALUES (1, 'Do major'), (2, 'Am')",
        "INSERT INTO KeySongs VALUES (1, 1, 1), (2, 1, 2)",
        "INSERT INTO Collections VALUES (1, 'Rock'), (2, 'Live/2020'), (3, 'rock')",
        "INSERT INTO CollectionSong VALUES (1, 1, 1), (2, 1, 2), (3, 1, 3)",
        "INSERT INTO Setlists VALUES (1, '  Friday   gig '), (2, 'Only pdf'), (3, '   ')",
        "INSERT INTO SetlistSong VALUES (1, 1, 2), (2, 1, 1), (3, 2, 3), (4, 3, 1)",
    });
    // Records are paired with the Files rows of their song in order, so the two records of song 2
    // take Second.PRO and second.pro. Song 99 has no row at all and is still kept.
    const auto backup = read(test::msbFile(
        db, {{1, "{title: Own Title}\n[C]la"},
             {2, "{subtitle: Sub}\r\nbody"},
             {2, "second text"},
             {3, "anything: the row says PDF"},
             {12, "%PDF-1.4"},
             {99, "no row at all"}}));
    EXPECT_EQ(backup.folder.name, "Backup");
    // One PDF is known by the type in its row, the other by how its content begins, although its
    // row has the type of a text file.
    EXPECT_EQ(backup.skippedPdfCount, 2);
    std::vector<std::string> paths;
    for (const auto& f : backup.folder.files) paths.push_back(f.relativePath);
    // Sorted without regard to case, which the indexes below depend on. Song 1 appears once per
    // collection, with Rock and rock as one folder and the slash in Live/2020 made a dash. Names
    // that differ just in case count as equal, hence the "(2)". The setlists with a blank name or
    // without a text song give no file.
    EXPECT_EQ(paths, (std::vector<std::string>{"Friday gig.lst", "Live-2020/first.cho", "Rock/first.cho",
                                               "second (2).pro", "Second.PRO", "song99.pro"}));
    const auto& first = backup.folder.files[2];
    // The added lines go right after the title line. The blank artist is passed over for Band.
    EXPECT_EQ(first.text, "{title: Own Title}\n{artist: Band}\n{key: Am}\n[C]la");
    EXPECT_EQ(backup.folder.files[4].text, "{subtitle: Sub}\r\nbody");  // has an artist directive already
    // Without a title line, the artist goes to the top.
    EXPECT_EQ(backup.folder.files[3].text, "{artist: Band}\nsecond text");
    // Titles and artists come from the song's text where it has them, so Own Title wins over the
    // database's title and Sub serves as the artist. Second is taken from the database, as its
    // text has no title.
    EXPECT_EQ(backup.folder.files[0].text, "Friday gig\nSecond - Sub\nOwn Title - Band");
    EXPECT_EQ(backup.folder.files[5].text, "no row at all");
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

// The backup's database image went to a guessable folder under /tmp that
// was trusted when it already existed, whatever its owner and mode. Another
// user's folder, or a link, is refused and nothing is written there; the
// user's own folder is made private.
TEST_F(MobileSheetsBackupReaderTest, TheTemporaryFolderMustBeTheUsersOwn) {
    const auto backup = test::msbFile(image({"INSERT INTO Songs VALUES (1, 'A')",
                                             "INSERT INTO Files VALUES (1, 1, 'a.cho', 3)"}),
                                      {{1, "{title: A}"}});
    // The link's target. It has to stay empty, or the reader has followed the link.
    const auto elsewhere = temp.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    struct Case {
        const char* what;
        // Sets up what the reader finds at the path before it starts.
        std::function<void(const std::filesystem::path&)> prepare;
        bool refused;
    };
    const Case cases[] = {
        {"missing: made private", [](const std::filesystem::path&) {}, false},
        {"ours but open to all: made private",
         [](const std::filesystem::path& root) {
             std::filesystem::create_directory(root);
             std::filesystem::permissions(root, std::filesystem::perms::all);
         },
         false},
        {"a link to another folder",
         [&](const std::filesystem::path& root) { std::filesystem::create_directory_symlink(elsewhere, root); }, true},
        {"a file", [](const std::filesystem::path& root) { std::ofstream(root) << "x"; }, true},
        {"someone else's",
         [](const std::filesystem::path& root) {
             std::filesystem::create_directory(root);
             std::filesystem::permissions(root, std::filesystem::perms::all);
             // Just root can give a folder away. For other users it stays their own, so this case
             // then repeats the one open to all and expects success.
             if (::geteuid() == 0) ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
         },
         ::geteuid() == 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name per case, so that none meets what an earlier one left.
        const auto root = temp.path() / ("bramet-" + std::to_string(n++));
        c.prepare(root);
        if (c.refused) {
            EXPECT_ANY_THROW(MobileSheetsBackupReader::read(backup, "b.msb", root)) << c.what;
            EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << c.what;
            // symlink_status does not follow links, so this looks into real folders and passes
            // over the link and the plain file.
            if (std::filesystem::is_directory(std::filesystem::symlink_status(root))) {
                EXPECT_TRUE(std::filesystem::is_empty(root)) << c.what;
            }
            continue;
        }
        EXPECT_EQ(MobileSheetsBackupReader::read(backup, "b.msb", root).folder.files.size(), 1u) << c.what;
        // The folder itself stays, with access for its owner alone, and just its content is
        // removed.
        EXPECT_EQ(std::filesystem::status(root).permissions(), std::filesystem::perms::owner_all) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(root)) << c.what;
    }
}

TEST_F(MobileSheetsBackupReaderTest, NamesFromOddPaths) {
    // A slash becomes a dash, a path of spaces gets the name for nameless files, and an empty one
    // falls back to the song's number.
    const auto db = image({"INSERT INTO Songs VALUES (1, 'A'), (2, 'B'), (12, 'C')",
                           "INSERT INTO Files VALUES (1, 1, '/', 3), (2, 2, '   ', 3), (3, 12, '', 3)"});
    const auto backup = read(test::msbFile(db, {{1, "{title: T}"}, {2, "x"}, {12, "y"}}));
    std::vector<std::string> paths;
    for (const auto& f : backup.folder.files) paths.push_back(f.relativePath);
    EXPECT_EQ(paths, (std::vector<std::string>{"-.pro", "senza nome.pro", "song12.pro"}));
    // The title is the last line without a line break: the break comes first.
    EXPECT_EQ(backup.folder.files[0].text, "{title: T}");
}

// Thousands of records under one name: each gets the next free number, one
// already taken by a real file is passed over, and the cost stays linear.
TEST_F(MobileSheetsBackupReaderTest, EqualNamesGetTheNextFreeNumber) {
    constexpr int kCount = 16000;
    // Row 1 takes the name "A (3).PRO", then rows 2 to 16001 add 16000 files called a.pro.
    const auto db = image({"INSERT INTO Songs VALUES (1, 'A')", "INSERT INTO Files VALUES (1, 1, 'A (3).PRO', 3)",
                           "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 16001) "
                           "INSERT INTO Files SELECT i, 1, 'a.pro', 3 FROM n"});
    std::vector<MsbRecord> records(kCount + 1, MsbRecord{1, "x"});
    // One record more than kCount, to pair with the first row too.
    const auto backup = read(test::msbFile(db, records));
    std::set<std::string> paths;
    for (const auto& f : backup.folder.files) paths.insert(f.relativePath);
    // The set drops equal paths, so the full size shows that no two files share a name.
    ASSERT_EQ(paths.size(), static_cast<std::size_t>(kCount + 1));
    // Row 2 gets a.pro and row 3 "a (2).pro". Row 4 skips the taken 3 and becomes "a (4).pro", and
    // from there the number equals the row, up to 16001.
    for (const char* name : {"A (3).PRO", "a.pro", "a (2).pro", "a (4).pro", "a (16001).pro"}) {
        EXPECT_TRUE(paths.contains(name)) << name;
    }
    // It would differ from "A (3).PRO" in case alone.
    EXPECT_FALSE(paths.contains("a (3).pro"));
}

// Bytes stored as text that are not UTF-8 are read as Latin-1, as the files'
// own texts are: nothing invalid reaches a file name or the library.
TEST_F(MobileSheetsBackupReaderTest, InvalidUtf8FromTheDatabaseIsDecoded) {
    // The cast makes SQLite store the bytes as text without checking them, which a plain string
    // literal could not show as clearly.
    const auto db = image({"INSERT INTO Songs VALUES (1, CAST(x'54E9' AS TEXT))",
                           "INSERT INTO Files VALUES (1, 1, CAST(x'6F6E652E6368BF' AS TEXT), 3)",
                           "INSERT INTO Artists VALUES (1, CAST(x'436166E9' AS TEXT))",
                           "INSERT INTO ArtistsSongs VALUES (1, 1, 1)",
                           "INSERT INTO \"Key\" VALUES (1, CAST(x'4662E9' AS TEXT))",
                           "INSERT INTO KeySongs VALUES (1, 1, 1)",
                           "INSERT INTO Collections VALUES (1, CAST(x'47FC6E' AS TEXT))",
                           "INSERT INTO CollectionSong VALUES (1, 1, 1)",
                           "INSERT INTO Setlists VALUES (1, CAST(x'53657420F1' AS TEXT))",
                           "INSERT INTO SetlistSong VALUES (1, 1, 1)"});
    const auto backup = read(test::msbFile(db, {{1, "body"}}));
    ASSERT_EQ(backup.folder.files.size(), 2u);
    // The extension with the odd byte is not one for ChordPro, so .pro is added after it.
    EXPECT_EQ(backup.folder.files[0].relativePath, "G\xC3\xBCn/one.ch\xC2\xBF.pro");
    EXPECT_EQ(backup.folder.files[0].text, "{artist: Caf\xC3\xA9}\n{key: Fb\xC3\xA9}\nbody");
    EXPECT_EQ(backup.folder.files[1].relativePath, "Set \xC3\xB1.lst");
    // The byte E9 becomes C3 A9 in the title and in the artist alike, so the setlist's line agrees
    // with the song it names.
    EXPECT_EQ(backup.folder.files[1].text, "Set \xC3\xB1\nT\xC3\xA9 - Caf\xC3\xA9");
}

TEST_F(MobileSheetsBackupReaderTest, TitleLineWithoutBreakGetsOneBeforeTheAddedLines) {
    const auto db = image({"INSERT INTO Songs VALUES (1, 'A')", "INSERT INTO Files VALUES (1, 1, 'a.cho', 3)",
                           "INSERT INTO Artists VALUES (1, 'Band')", "INSERT INTO ArtistsSongs VALUES (1, 1, 1)"});
    const auto backup = read(test::msbFile(db, {{1, "x\r\n{title: T}"}}));
    // The break put in and the one after the added line are both \r\n, like the break the text
    // already has.
    EXPECT_EQ(backup.folder.files[0].text, "x\r\n{title: T}\r\n{artist: Band}\r\n");
}

TEST_F(MobileSheetsBackupReaderTest, SizeLimitToTheByte) {
    // Zero bytes of exactly the largest size allowed: the size passes and the content is refused.
    std::string exact(MobileSheetsBackupReader::kMaxBytes, '\0');
    EXPECT_EQ(errorOf(exact), MobileSheetsImportError::notABackup);  // passes the size check
    exact.push_back('\0');
    // The content is still no backup, so the size must be checked before it.
    EXPECT_EQ(errorOf(exact), MobileSheetsImportError::tooLarge);
}

TEST_F(MobileSheetsBackupReaderTest, EveryCutGivesAnErrorAndNoTempFolder) {
    const auto db = image({"INSERT INTO Songs VALUES (1, 'A')", "INSERT INTO Files VALUES (1, 1, 'a.cho', 3)"});
    const std::string whole = test::msbFile(db, {{1, "text"}});
    // Shorter than the four bytes a backup starts with, so it can't be told to be one. From four
    // bytes on, the file is known as a backup and a cut means damage.
    EXPECT_EQ(errorOf(whole.substr(0, 3)), MobileSheetsImportError::notABackup);
    // Goes byte by byte through the first and last 80 bytes, where the lengths and markers are,
    // and in steps of 97 between them to keep the test quick.
    for (std::size_t cut = 4; cut < whole.size(); cut += (cut < 80 || cut > whole.size() - 80) ? 1 : 97) {
        EXPECT_EQ(errorOf(whole.substr(0, cut)), MobileSheetsImportError::corrupted) << cut;
    }
    // Bytes after the end marker are not looked at.
    EXPECT_EQ(read(whole + "garbage").folder.files.size(), 1u);
}

TEST_F(MobileSheetsBackupReaderTest, BadLengthsAndMarkers) {
    const auto db = image({"INSERT INTO Songs VALUES (1, 'A')"});
    // Put together by hand: the opening marker, one entry, and a length of -1 for it in two bytes.
    // The count must be 1, as with none the length would not be read.
    std::string negative16("\x49\x96\x02\xD7", 4);
    test::appendInt(negative16, 1, 4);
    test::appendInt(negative16, -1, 2);
    EXPECT_EQ(errorOf(negative16), MobileSheetsImportError::corrupted);

    // All is well formed up to the record, so the length of -5 in eight bytes is what has to be
    // caught.
    std::string negative64 = test::msbHeader(0);
    test::appendInt(negative64, static_cast<std::int64_t>(db.size()), 4);
    negative64 += db;
    negative64 += std::string("\x11\xDE\xDA\x2C\x51\x61\x65\x9C", 8);
    test::appendInt(negative64, 1, 8);
    test::appendInt(negative64, -5, 8);
    negative64 += std::string(8, '\xFF');
    EXPECT_EQ(errorOf(negative64), MobileSheetsImportError::corrupted);

    // A negative entry count reads no entries.
    std::string noEntries = test::msbHeader(0);
    // The count stands right behind the four marker bytes.
    noEntries.replace(4, 4, std::string("\xFF\xFF\xFF\xFE", 4));
    test::appendInt(noEntries, static_cast<std::int64_t>(db.size()), 4);
    noEntries += db + test::msbRecords({});
    EXPECT_TRUE(read(noEntries).folder.files.empty());

    EXPECT_EQ(errorOf(test::msbFile(db, {{1, "x"}}, false)), MobileSheetsImportError::corrupted);
    // Content that SQLite can't open must come out as the reader's own error.
    EXPECT_EQ(errorOf(test::msbFile("not a database at all", {})), MobileSheetsImportError::corrupted);
}

TEST_F(MobileSheetsBackupReaderTest, MissingRequiredTablesAreCorruptOptionalOnesAreEmpty) {
    // Without the Files table, names and types can't be looked up, so it is required along with
    // Songs.
    EXPECT_EQ(errorOf(test::msbFile(test::databaseImage({"CREATE TABLE Songs (Id INTEGER, Title TEXT)"}), {})),
              MobileSheetsImportError::corrupted);
    const auto minimal = test::databaseImage({"CREATE TABLE Songs (Id INTEGER, Title TEXT)",
                                              "CREATE TABLE Files (Id INTEGER, SongId INTEGER, Path TEXT, Type INTEGER)",
                                              "INSERT INTO Songs VALUES (1, 'Solo')",
                                              "INSERT INTO Files VALUES (1, 1, 'solo.cho', 3)"});
    const auto backup = read(test::msbFile(minimal, {{1, "la"}}));
    ASSERT_EQ(backup.folder.files.size(), 1u);
    // No collections, artists or keys: the file lies at the top of the folder and its text is
    // unchanged.
    EXPECT_EQ(backup.folder.files[0].relativePath, "solo.cho");
    EXPECT_EQ(backup.folder.files[0].text, "la");
}

TEST_F(MobileSheetsBackupReaderTest, ErrorTextNamesTheMember) {
    EXPECT_STREQ(MobileSheetsImportException(MobileSheetsImportError::tooLarge).what(),
                 "MobileSheetsImportException(MobileSheetsImportError.tooLarge)");
}

}  // namespace
}  // namespace bramet
