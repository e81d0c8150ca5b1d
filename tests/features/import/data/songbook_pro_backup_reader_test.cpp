/*
 * Checks how a SongBook Pro backup is read, from bytes in memory and from files on disk. Small
 * helpers build the JSON and the zip around it, and errorOf turns a refused read into an error
 * type that a table of cases can compare. Two tests write a small file that holds a huge amount of
 * data and read it in a child process, so that its peak memory can be measured apart from the
 * test's own. The others pin the size limit to the byte and the way a PDF song finds its file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../../backup/data/backup_test_archives.hpp"
#include "features/import/data/songbook_pro_backup_reader.hpp"
#include "features/import/data/songbook_pro_library_mapper.hpp"
#include "sbp_backup_writer.hpp"
#include "support/resident_memory.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using Error = SongbookProImportErrorType;
using nlohmann::json;

// A fixed clock, so that no result depends on when the tests run.
const DateTime kNow = DateTime::utc(DateTime::Microseconds(std::chrono::sys_days{std::chrono::year{2026} / 5 / 1}));

SongbookProImportBundle readBytes(const std::string& bytes) {
    return SongbookProBackupReader([] { return kNow; }).readBytes(bytes);
}

// An empty result means the read went through. Only the import's own exception is caught: anything
// else leaves this function and fails the test, so a stray library error cannot pass for a
// refusal.
std::optional<Error> errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const SongbookProImportException& e) {
        return e.type();
    }
    return std::nullopt;
}

std::string withData(const json& data, std::vector<sbp::ZipEntry> others = {}) {
    return sbp::backup(sbp::dataFileText(data), true, others);
}

json song(int id, std::string name, std::string content, json extra = json::object()) {
    json s{{"Id", id}, {"name", name}, {"type", 1}, {"content", content}};
    // Keys in extra replace the ones set above, so a caller can also change a default such as the
    // type.
    s.update(extra);
    return s;
}

TEST(SongbookProBackupReaderTest, RefusesBrokenBackupsWithTheirType) {
    const std::string data = sbp::dataFileText(json{{"songs", json::array()}});
    const std::string pdf = sbp::tinyPdf("A");
    struct Case {
        const char* name;
        std::string bytes;
        // Empty where the backup must be read without an error.
        std::optional<Error> error;
    };
    // Entries with a third value claim that size while holding other bytes, so the caps are tested
    // without large data. 52,428,801 is one byte past 50 MiB. For the total, the three PDFs claim
    // 52,428,800 + 52,428,800 + 1 = 104,857,601 bytes, though none of them claims more than 50 MiB
    // by itself.
    const Case cases[] = {
        {"not a zip", "PK but nothing else", Error::invalidArchive},
        {"no data file", sbp::zipStored({{"other.txt", data}}), Error::missingData},
        {"data file only inside a folder", sbp::zipStored({{"x/dataFile.txt", data}}), Error::missingData},
        {"hash of other bytes", sbp::zipStored({{"dataFile.txt", data}, {"dataFile.hash", sbp::md5Hex("x")}}),
         Error::corruptedData},
        {"hash in upper case with blanks",
         sbp::zipStored({{"dataFile.txt", data}, {"dataFile.hash", "  " + [&] {
                                                      auto h = sbp::md5Hex(data);
                                                      for (auto& c : h) c = static_cast<char>(std::toupper(c));
                                                      return h;
                                                  }() + "\n"}}),
         std::nullopt},
        {"hash not UTF-8", sbp::zipStored({{"dataFile.txt", data}, {"dataFile.hash", "\xff\xfe"}}),
         Error::invalidData},
        {"version 2.0", sbp::backup("2.0\n{}", true), Error::unsupportedVersion},
        {"version line ending in CR", sbp::backup("1.0\r\n{}", true), std::nullopt},
        {"no line break", sbp::backup("1.0", true), Error::invalidData},
        {"data not UTF-8", sbp::backup("1.0\n{\"songs\": [\"\xc3\x28\"]}", false), Error::invalidData},
        {"data not JSON", sbp::backup("1.0\n{songs", false), Error::invalidData},
        {"JSON not an object", sbp::backup("1.0\n[]", true), Error::invalidData},
        {"songs as an object", withData(json{{"songs", json::object()}}), Error::invalidData},
        {"a song that is no object", withData(json{{"songs", json::array({1})}}), Error::invalidData},
        {"two PDFs of one name", withData(json::object(), {{"pdf/a.pdf", pdf}, {"pdf/a.pdf", pdf}}),
         Error::invalidData},
        {"PDFs in a subfolder and of other kinds are ignored",
         withData(json::object(), {{"pdf/x/a.pdf", pdf}, {"pdf/x/a.pdf", pdf}, {"pdf/a.txt", "t"}, {"pdf/a.txt", "t"}}),
         std::nullopt},
        {"a PDF claimed past its cap", withData(json::object(), {{"pdf/big.pdf", "x", 52'428'801}}),
         Error::fileTooLarge},
        {"PDFs claimed past their total",
         withData(json::object(), {{"pdf/a.pdf", "x", 52'428'800}, {"pdf/b.pdf", "x", 52'428'800}, {"pdf/c.pdf", "x", 1}}),
         Error::fileTooLarge},
        {"a data file claimed past its cap", sbp::zipStored({{"dataFile.txt", data, 52'428'801}}),
         Error::fileTooLarge},
        // The zip's own check of a PDF fails: damage, told as the import's error.
        {"a PDF whose bytes fail their CRC",
         [&] {
             std::string zip = withData(json::object(), {{"pdf/a.pdf", pdf}});
             // Flips one bit in the middle of the PDF. The search needs the PDF to stand in the
             // zip uncompressed, and the length stays the same, so the zip's structure still holds
             // and only the content is wrong.
             zip[zip.find(pdf) + pdf.size() / 2] ^= 0x20;
             return zip;
         }(),
         Error::corruptedData},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { readBytes(c.bytes); }), c.error) << c.name;
    }
}

// A 51 KB backup whose data file inflates to 17 million empty objects (the
// tree of which took 4.2 GB) is damaged data, told as such within the memory
// of a small library.
TEST(SongbookProBackupReaderTest, AJsonBombIsDamagedDataAndCostsLittle) {
    test::TempDir dir;
    const auto path = dir.path() / "bomb.sbpbackup";
    {
        // The text lives in this block only, so its memory is given back before the measured read
        // starts.
        std::string data = "1.0\n{\"songs\":[";
        constexpr std::size_t kObjects = 17'000'000;
        // Three bytes for each "{}," make about 51,000,000 bytes, which stays under the 52,428,800
        // the data file may have. The refusal must therefore come from the content and not from
        // the size cap; raising the count much further would test the wrong limit.
        data.reserve(data.size() + 3 * kObjects + 2);
        for (std::size_t i = 0; i < kObjects; ++i) data += "{},";
        // The comma after the last object becomes the bracket that closes the array, which keeps
        // the JSON well formed.
        data.back() = ']';
        data += '}';
        test::writeZip(path, {{"dataFile.txt", std::move(data)}});
    }
    ASSERT_LT(std::filesystem::file_size(path), 200'000u) << "the bomb is small";
    // The child can report only a number, so the comparison happens inside it: 0 for the expected
    // error, 1 for anything else. An empty result means that the child did not get to its end.
    const auto run = test::runInChild(
        [&] {
            return errorOf([&] { SongbookProBackupReader([] { return kNow; }).read(path); }) == Error::invalidData
                       ? 0
                       : 1;
        },
        1ull << 30);
    ASSERT_TRUE(run.result) << "the read died (out of its memory?)";
    EXPECT_EQ(*run.result, 0) << "refused as damaged data";
    // 200 MiB, checked only in builds where the child's peak says something about this code.
    if (test::kChildPeakMeasuresTheCode) EXPECT_LT(run.peakKilobytes, 200 * 1024);
}

// 200,000 songs in a 1 MB backup were all imported (53 s, 830 MB); the
// read now takes the import's number of them and counts the rest.
TEST(SongbookProBackupReaderTest, AFloodOfSongsIsCutAtTheImportsNumber) {
    test::TempDir dir;
    const auto path = dir.path() / "flood.sbpbackup";
    {
        json songs = json::array();
        // Ids and names all differ, so no song can drop out as a repeated one and the count past
        // the limit is exact.
        for (int i = 1; i <= 200'000; ++i) songs.push_back(song(i, "S" + std::to_string(i), "[C]la"));
        test::writeZip(path, {{"dataFile.txt", sbp::dataFileText(json{{"songs", std::move(songs)}})}});
    }
    const auto run = test::runInChild(
        [&] {
            const auto bundle = SongbookProBackupReader([] { return kNow; }).read(path);
            // Both numbers together must account for all 200,000 songs; a song lost without being
            // counted fails here.
            return bundle.manifest.scores.size() == SongbookProLibraryMapper::kMaxSongs &&
                           bundle.songsPastLimit == 200'000 - SongbookProLibraryMapper::kMaxSongs
                       ? 0
                       : 1;
        },
        1ull << 30);
    ASSERT_TRUE(run.result) << "the read died (out of its memory?)";
    EXPECT_EQ(*run.result, 0);
    if (test::kChildPeakMeasuresTheCode) EXPECT_LT(run.peakKilobytes, 200 * 1024);
}

TEST(SongbookProBackupReaderTest, CapsTheFileAtExactly100MiB) {
    test::TempDir dir;
    const std::string dataFile = sbp::dataFileText(json{{"songs", json::array({song(1, "A", "[C]la")})}});
    const std::vector<sbp::ZipEntry> entries{{"dataFile.txt", dataFile}, {"dataFile.hash", sbp::md5Hex(dataFile)}};
    // The size of the zip without a gap. The gap is the wanted total minus this, so the total must
    // not be smaller, or the unsigned subtraction wraps around.
    const std::size_t base = sbp::zipStored(entries).size();
    // Unused bytes before the zip's directory bring the file to the size wanted.
    auto padded = [&](std::size_t total) {
        auto path = dir.path() / "b.sbpbackup";
        sbp::writeZipWithGap(path, entries, total - base);
        // Makes sure the file really has the size under test; without it a wrong gap could move
        // both checks off the limit unnoticed.
        EXPECT_EQ(std::filesystem::file_size(path), total);
        return path;
    };
    SongbookProBackupReader reader([] { return kNow; });
    // 100 * 1024 * 1024 bytes is still read, and one byte more is refused. Both calls write to the
    // same path, so each file is read before the next one replaces it.
    EXPECT_EQ(reader.read(padded(104'857'600)).manifest.scores.size(), 1u);
    EXPECT_EQ(errorOf([&] { reader.read(padded(104'857'601)); }), Error::fileTooLarge);
    EXPECT_EQ(errorOf([&] { reader.read(dir.path() / "gone.sbpbackup"); }), Error::fileNotFound);
}

TEST(SongbookProBackupReaderTest, ReadsPdfSongsAndChecksTheirHash) {
    const std::string pdf = sbp::tinyPdf("Score");
    // The PDF in the zip stays the same while the song changes, so each later result comes from
    // the song's fields alone.
    auto backupWith = [&](json pdfSong) {
        return withData(json{{"songs", json::array({pdfSong})}}, {{"pdf/Score.PDF", pdf}});
    };
    json pdfSong{{"Id", 4}, {"name", "Score"}, {"type", 2}, {"content", "Score.PDF"}, {"hash", sbp::md5Hex(pdf)}};
    const auto bundle = readBytes(backupWith(pdfSong));
    ASSERT_EQ(bundle.manifest.scores.size(), 1u);
    const auto& score = bundle.manifest.scores[0];
    EXPECT_EQ(score.contentType, "pdf");
    EXPECT_EQ(score.pdfLocalPath, "Score.PDF");
    ASSERT_EQ(bundle.pdfs.size(), 1u);
    // The bytes travel beside the manifest and are tied to their score by its uuid.
    EXPECT_EQ(bundle.pdfs[0].scoreUuid, score.uuid);
    EXPECT_EQ(*bundle.pdfs[0].bytes, pdf);

    // A wrong hash refuses the whole backup instead of leaving out the one song.
    pdfSong["hash"] = sbp::md5Hex("other bytes");
    EXPECT_EQ(errorOf([&] { readBytes(backupWith(pdfSong)); }), Error::corruptedData);
    // The hash is still wrong here, yet the read succeeds: a song whose PDF is not found is left
    // out before its hash could matter.
    pdfSong["content"] = "score.pdf";  // names are compared exactly
    EXPECT_TRUE(readBytes(backupWith(pdfSong)).manifest.scores.empty());
}

}  // namespace
}  // namespace bramet
