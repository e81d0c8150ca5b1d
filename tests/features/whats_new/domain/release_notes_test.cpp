/*
 * Checks how a release text is cut into notes and how a version leads to its asset file. Blank
 * lines separate blocks; a single line without closing punctuation is a title, which takes the
 * sentence block after it as its body. The asset path is then built from the locale folder and the
 * release's build number.
 */
#include "features/whats_new/domain/release_notes.hpp"

#include <gtest/gtest.h>

using namespace bramet;

namespace {

ReleaseNote note(std::string body, std::optional<std::string> title = std::nullopt) { return {std::move(body), std::move(title)}; }

}  // namespace

TEST(ReleaseNotes, BlocksBecomeTitlesAndBodies) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<ReleaseNote> notes;
    };
    // In the first case "Live mode" follows the title "Setlists", and a title cannot be a body, so
    // "Setlists" becomes a note with an empty one.
    const Case cases[] = {
        {"two titles, the second over a sentence", "Setlists\n\nLive mode\n\nPages turn by themselves.",
         {note("", "Setlists"), note("Pages turn by themselves.", "Live mode")}},
        {"two lines without a blank one are one body", "Looks like a title\nbut is a body",
         {note("Looks like a title\nbut is a body")}},
        {"an ellipsis and a guillemet close a sentence", "Wait for it…\n\nSee «Live»",
         {note("Wait for it…"), note("See «Live»")}},
        {"CR LF reads like LF", "Title\r\n\r\nBody one.\r\n\r\nBody two!",
         {note("Body one.", "Title"), note("Body two!")}},
        {"a title belongs to its first paragraph only", "Title\n\nFirst.\n\nSecond.",
         {note("First.", "Title"), note("Second.")}},
        {"a trailing title", "Body.\n\nLast title", {note("Body."), note("", "Last title")}},
        {"blank lines of spaces and runs of them", "A.\n   \n\t\n\nB.", {note("A."), note("B.")}},
        {"nothing", "  \n \n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseReleaseNotes(c.text), c.notes) << c.name;
}

TEST(ReleaseNotes, HistoryAndAssetNames) {
    ASSERT_EQ(releaseHistory().size(), 17u);
    EXPECT_EQ(releaseHistory().front().version, "1.0");
    EXPECT_EQ(releaseOf("0.25")->buildNumber, 46);
    // Versions are matched exactly, so a patch number finds no release.
    EXPECT_FALSE(releaseOf("0.25.1"));
    EXPECT_EQ(releaseNotesAsset(releaseNotesLocale("en"), 46), "assets/whats_new/en-GB/changelogs/46.txt");
    EXPECT_EQ(releaseNotesLocale("it"), "it-IT");
    EXPECT_EQ(releaseNotesLocale("es"), "es-ES");
    EXPECT_EQ(releaseNotesLocale("fr"), "en-GB");
}
