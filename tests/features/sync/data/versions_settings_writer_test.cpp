// Versions and their synced settings as the snapshot write stores them:
// content columns from the blob, content type changes, the five settings,
// and the device's own columns left alone.

#include <gtest/gtest.h>

#include <fstream>

#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

// Applies built targets through the snapshot writer, then reads the scores and score_settings
// tables back as joined text. A typical test applies one target to fill the library and a second
// one to make the change, and may plant values with SQL in between. A planted value that survives
// shows that the writer left the column alone; one that changes shows that it was written.
class VersionsSettingsWriterTest : public SnapshotWriterFixture {
protected:
    // Joins the content columns as pdf|text|search|tab. The coalesce matters: in SQL, joining NULL
    // to a text gives NULL, so a single empty column would wipe out the whole result. A dash
    // stands for NULL instead.
    std::string contentRow(const std::string& uuid) {
        return text("SELECT coalesce(pdf_local_path, '-') || '|' || coalesce(text_raw_chord_pro, '-') || '|' || "
                    "coalesce(search_text, '-') || '|' || has_tab FROM scores WHERE uuid = ?",
                    {uuid});
    }
    // The temporary stream is closed at the end of its statement, so the file is complete before
    // it is hashed. The content includes the name: the same name gives the same key again, another
    // name a different one.
    std::string pdfKey(const std::string& name) {
        auto path = pdfs.path() / name;
        std::ofstream(path) << "%PDF " << name;
        return *fileBlobs.hashOfFile(path);
    }
    TempDir pdfs;
};

TEST_F(VersionsSettingsWriterTest, ANewTextVersionGetsItsTextSearchTextAndTabFlag) {
    TargetBuilder t;
    t.song("s-1", "A");
    t.textVersion("v-tab", "s-1", blobs.addText("[G]Hello {sot}\ne|---|\n{eot}"));
    t.textVersion("v-plain", "s-1", blobs.addText("[G]Héllo   World"));
    apply(t.build());
    // The raw text is stored as it is, while the search text loses the chord, the accent, the
    // capitals and the repeated spaces.
    EXPECT_EQ(contentRow("v-plain"), "-|[G]Héllo   World|hello world|0");
    EXPECT_EQ(text("SELECT has_tab FROM scores WHERE uuid = 'v-tab'"), "1");
}

struct ContentChangeCase {
    const char* name;
    std::string fromType;
    std::string toType;
    std::string expected;  // pdf|text|search|tab, "<pdf>" for the PDF's path
};

class ContentChangeTest : public VersionsSettingsWriterTest, public ::testing::WithParamInterface<ContentChangeCase> {};

TEST_P(ContentChangeTest, TheContentColumnsFollowTheType) {
    // Makes the blob for a type on demand and returns its key. An unloaded version has no key at
    // all.
    auto contentOf = [&](const std::string& type) -> std::optional<std::string> {
        if (type == "pdf") return pdfKey("a.pdf");
        if (type == "text") return blobs.addText("{title: T}\n[C]la la");
        return std::nullopt;
    };
    TargetBuilder t;
    t.song("s-1", "A").version("v-1", "s-1", GetParam().fromType, contentOf(GetParam().fromType));
    apply(t.build());
    TargetBuilder next;
    next.song("s-1", "A").version("v-1", "s-1", GetParam().toType, contentOf(GetParam().toType));
    // The second target has the same uuid with another type. The writer must fill the new type's
    // columns and also clear the old ones, or a version turned from text to PDF would still be
    // found by its former words.
    auto report = apply(next.build());
    EXPECT_EQ(report.changed, 1);
    std::string expected = GetParam().expected;
    // The path is known only at run time, so the five characters of <pdf> are replaced with it.
    // The column is expected to hold the path of the hashed file itself.
    if (auto at = expected.find("<pdf>"); at != std::string::npos) expected.replace(at, 5, (pdfs.path() / "a.pdf").string());
    EXPECT_EQ(contentRow("v-1"), expected);
}

// For the text case the search text is "la la": neither the title directive nor the chord gets
// into it. The names become part of the test names, so they must be plain letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ContentChangeTest,
                         ::testing::Values(ContentChangeCase{"PdfToText", "pdf", "text", "-|{title: T}\n[C]la la|la la|0"},
                                           ContentChangeCase{"TextToPdf", "text", "pdf", "<pdf>|-|-|0"},
                                           ContentChangeCase{"TextToUnloaded", "text", "unloaded", "-|-|-|0"},
                                           ContentChangeCase{"PdfToUnloaded", "pdf", "unloaded", "-|-|-|0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionsSettingsWriterTest, AnUnchangedContentKeyIsNotWrittenWhenOtherColumnsChange) {
    TargetBuilder t;
    t.song("s-1", "A").textVersion("v-1", "s-1", blobs.addText("[C]x"));
    apply(t.build());
    // The word kept could not come from the content [C]x, so it survives only if the content
    // columns aren't written again.
    execute(*db, "UPDATE scores SET search_text = 'kept', last_accessed_at = '2024-01-01T00:00:00.000Z'");
    // With the texts emptied, the writer can't fetch the content again. The next target computes
    // the key with hashOfText, which doesn't put the text back.
    blobs.texts.clear();
    auto cur = t.build();
    TargetBuilder next;
    next.song("s-1", "A").textVersion("v-1", "s-1", hashOfText("[C]x"), {{"musicalKey", "D"}});
    auto report = apply(next.build(), cur);
    EXPECT_TRUE(report.applied());
    EXPECT_EQ(text("SELECT search_text FROM scores"), "kept");
    EXPECT_EQ(text("SELECT musical_key FROM scores"), "D");
    EXPECT_EQ(text("SELECT last_accessed_at FROM scores"), "2024-01-01T00:00:00.000Z");
}

TEST_F(VersionsSettingsWriterTest, ATranspositionAloneChangesTheSettingsRowAndTheVersionsChangeTime) {
    TargetBuilder t;
    t.song("s-1", "A").textVersion("v-1", "s-1", blobs.addText("[C]x"), {{"transposeOffset", 1}, {"capo", 2}});
    apply(t.build());
    // Font size, chord display and instrument mode belong to the device and share the row with the
    // synced settings. They get distinctive values here, and both change times are set far back,
    // so that any write to them can be seen.
    execute(*db, "UPDATE score_settings SET font_size = 21.5, show_chords = 0, instrument_mode = 'guitar', "
                 "updated_at = '2020-01-01T00:00:00.000Z'");
    execute(*db, "UPDATE scores SET updated_at = '2020-01-01T00:00:00.000Z'");
    writeTime = DateTime::fromMillisecondsSinceEpoch(1'760'000'000'000, true);
    TargetBuilder next;
    // Only the transposition differs, 1 becoming 3. Both change times must then equal writeTime,
    // while capo and the device's columns stay.
    next.song("s-1", "A").textVersion("v-1", "s-1", hashOfText("[C]x"), {{"transposeOffset", 3}, {"capo", 2}});
    auto report = apply(next.build());
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~2 -0)");
    EXPECT_EQ(text("SELECT transpose_offset || '|' || capo || '|' || font_size || '|' || show_chords || '|' || "
                   "instrument_mode FROM score_settings"),
              "3|2|21.5|0|guitar");
    EXPECT_EQ(text("SELECT updated_at FROM score_settings"), "2025-10-09T08:53:20.000Z");
    EXPECT_EQ(text("SELECT updated_at FROM scores"), "2025-10-09T08:53:20.000Z");
}

// A version without settings gets no settings row. Once made, a row outlives its synced values:
// clearing them sets the columns to NULL, since deleting the row would also lose the device's own
// columns.
TEST_F(VersionsSettingsWriterTest, SettingsRowsAreMadeOnlyForValuesAndKeptWhenCleared) {
    TargetBuilder t;
    t.song("s-1", "A").version("v-none", "s-1", "unloaded", std::nullopt);
    t.version("v-some", "s-1", "unloaded", std::nullopt, {{"chordNotation", "latin"}, {"playBpm", 96}});
    apply(t.build());
    EXPECT_EQ(number("SELECT COUNT(*) FROM score_settings"), 1);
    TargetBuilder next;
    next.song("s-1", "A").version("v-none", "s-1", "unloaded", std::nullopt);
    next.version("v-some", "s-1", "unloaded", std::nullopt);
    apply(next.build());
    EXPECT_EQ(number("SELECT COUNT(*) FROM score_settings"), 1);
    EXPECT_EQ(text("SELECT coalesce(chord_notation, '-') || coalesce(bpm, '-') FROM score_settings"), "--");
}

// A version missing from the target is marked as deleted at the write time, not erased. Its text
// and its settings row stay, so the content is still there if the version returns.
TEST_F(VersionsSettingsWriterTest, AVersionTheTargetDropsKeepsItsContentAndSettings) {
    TargetBuilder t;
    t.song("s-1", "A").textVersion("v-1", "s-1", blobs.addText("[C]keep"), {{"capo", 4}});
    apply(t.build());
    TargetBuilder next;
    next.song("s-1", "A");
    auto report = apply(next.build());
    EXPECT_EQ(report.removed, 1);
    EXPECT_EQ(text("SELECT deleted_at FROM scores"), writeTimeText);
    EXPECT_EQ(text("SELECT updated_at FROM scores"), writeTimeText);
    EXPECT_EQ(text("SELECT text_raw_chord_pro FROM scores"), "[C]keep");
    EXPECT_EQ(text("SELECT capo FROM score_settings"), "4");
}

}  // namespace
}  // namespace bramet::test
