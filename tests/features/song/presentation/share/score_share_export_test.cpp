/*
 * Checks what leaves the app when a song is shared: the export file name, the ChordPro text with
 * the reader's settings applied, the copied lyrics and the private file on disk. Each test passes
 * literal input to one free function and compares the result; textVersion builds the score for the
 * export test. The last test writes real files in a folder that it clears before and after.
 */
#include "features/song/presentation/share/score_share_export.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace bramet::test {
namespace {

Score textVersion(std::string text, std::optional<std::string> key = std::nullopt) {
    auto t = std::chrono::system_clock::time_point{};
    return Score({.uuid = "v1", .title = "Song A", .musicalKey = std::move(key), .content = TextContent{std::move(text)},
                  .createdAt = t, .updatedAt = t});
}

TEST(ScoreShareExportTest, FileNameFromTitleAndTrimmedArtist) {
    struct Case {
        const char* title;
        std::optional<std::string> artist;
        const char* name;
    };
    // A blank artist counts as none, so no dangling " - " is left behind. A title of dots alone
    // falls back to "score", and "/" and ":" each turn into "_".
    const Case cases[] = {
        {"Song A", "  Group B ", "Song A - Group B.cho"},
        {"Song A", "   ", "Song A.cho"},
        {"Song A", std::nullopt, "Song A.cho"},
        {"...", std::nullopt, "score.cho"},
        {"AC/DC: Live", std::nullopt, "AC_DC_ Live.cho"},
    };
    for (const auto& c : cases) EXPECT_EQ(chordProExportFileName(c.title, c.artist), c.name) << c.title;
}

TEST(ScoreShareExportTest, ExportCarriesTheStoredTranspositionAndCapo) {
    // Offset 2 moves C to D and G to A, in the chords and in the key. The stored capo 3 is
    // expected although the text itself says 1.
    const Score score = textVersion("{capo: 1}\n[C]Hello [G]there\n", "C");
    ScoreSettings stored{.scoreId = "v1", .transposeOffset = 2, .capo = 3};
    const std::string moved = chordProExportText(score, stored);
    EXPECT_NE(moved.find("[D]Hello [A]there"), std::string::npos) << moved;
    EXPECT_NE(moved.find("{key: D}"), std::string::npos) << moved;
    EXPECT_NE(moved.find("{capo: 3}"), std::string::npos) << moved;

    const std::string plain = chordProExportText(score, std::nullopt);
    EXPECT_NE(plain.find("[C]Hello [G]there"), std::string::npos) << plain;
    EXPECT_NE(plain.find("{capo: 1}"), std::string::npos) << plain;

    auto t = std::chrono::system_clock::time_point{};
    Score pdf({.uuid = "p", .title = "P", .content = PdfContent{}, .createdAt = t, .updatedAt = t});
    // A PDF version holds no ChordPro text, so the export is empty even with stored settings.
    EXPECT_EQ(chordProExportText(pdf, stored), "");
}

TEST(ScoreShareExportTest, CopiedLyricsHaveLabelsInTheReadersLanguage) {
    // Chords, the chord-only line and the tab block must all drop out, and the two spaces before
    // [D] shrink to one. Translated labels keep their number.
    const char* song = "{c: Verse 1}\n[G]Sing  [D]along\n\n{c: Chorus}\n[C]Oh oh\n[G] [D]\n{sot}\ne|--0--|\n{eot}\n";
    struct Case {
        SectionLanguage language;
        const char* text;
    };
    const Case cases[] = {
        {SectionLanguage::english, "Verse 1\nSing along\n\nChorus\nOh oh"},
        {SectionLanguage::italian, "Strofa 1\nSing along\n\nRitornello\nOh oh"},
        {SectionLanguage::spanish, "Estrofa 1\nSing along\n\nEstribillo\nOh oh"},
    };
    for (const auto& c : cases) EXPECT_EQ(copiedLyricsText(song, c.language), c.text);
    // Labels only at the end label nothing.
    EXPECT_EQ(copiedLyricsText("la la\n{c: Chorus}\n", SectionLanguage::english), "la la");
}

TEST(ScoreShareExportTest, PrivateFileReplacesAnEarlierOneAndRefusesPaths) {
    // The process id keeps test runs that overlap out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("bramet-export-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    auto path = writePrivateFile(folder, "Song A.cho", "first");
    writePrivateFile(folder, "Song A.cho", "second");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "second");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask leaves the permission bits alone; 0700 lets nobody but the owner list or enter the
    // folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_THROW(writePrivateFile(folder, "../escape.cho", "x"), std::invalid_argument);
    EXPECT_THROW(writePrivateFile(folder, "", "x"), std::invalid_argument);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace bramet::test
