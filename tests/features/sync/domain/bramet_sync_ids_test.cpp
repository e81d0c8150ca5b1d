// Link-row uuids pinned as golden texts (each device must derive the same
// ones), and the blob keys a library names.

#include "features/sync/domain/bramet_sync_ids.hpp"

#include <gtest/gtest.h>

#include "features/sync/domain/blob_hashes.hpp"

namespace bramet {
namespace {

// Checks two derivations that depend on nothing but their input: link-row uuids built from their
// parts, and the blob hashes that a row or a snapshot names. The uuid tests compare with fixed
// texts and with each other, so a change of separator, part order or kind name fails here. The
// blob tests build rows through scoreRow from the 64-character keys kA and kB, first singly and
// then as a snapshot whose rows overlap. A row yields a set of file hashes and at most one text
// hash, while a snapshot yields a set of each.
TEST(BrametSyncIds, LinkUuidsArePinned) {
    struct Case {
        const char* what;
        std::string uuid;
        const char* expected;
    };
    // Computed independently as uuid5(0b8d4e72-…, parts joined by U+0000).
    const Case cases[] = {
        {"song tag", BrametSyncIds::songTag("s1", "t1"), "196b7a7e-ff75-598c-b3c8-6f4a1fbb75f1"},
        {"song tag, parts swapped", BrametSyncIds::songTag("t1", "s1"), "3373f550-9b4e-5f63-9912-095f3b093ccd"},
        {"song tag, non-ASCII parts", BrametSyncIds::songTag("canción", "\xF0\x9F\x8E\xB8"),
         "7c76e1e6-868b-58ee-9222-b81d2f1d2a0d"},
        {"setlist folder link", BrametSyncIds::setlistTagLink("L1", "F1"), "9c5b3c2a-f62a-519c-809b-246230b670c0"},
        {"media link", BrametSyncIds::mediaLink("s1", "youtube", "https://www.youtube.com/watch?v=x"),
         "cbe4864f-82cf-58df-ad28-9fa1fbf3c593"},
        {"media link, another URL", BrametSyncIds::mediaLink("s1", "youtube", "https://www.youtube.com/watch?v=y"),
         "03c451e9-498c-50cc-b40b-d3a8bce3d3c3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.uuid, c.expected) << c.what;
}

TEST(BrametSyncIds, PartsStaySeparate) {
    // The separator keeps "ab"+"c" apart from "a"+"bc", and the kind name
    // keeps a song tag apart from a folder link of the same two uuids.
    EXPECT_NE(BrametSyncIds::songTag("ab", "c"), BrametSyncIds::songTag("a", "bc"));
    EXPECT_NE(BrametSyncIds::songTag("s1", "t1"), BrametSyncIds::setlistTagLink("s1", "t1"));
    // The provider is part of the uuid: song and URL are equal here, and youtube against spotify
    // alone must separate the links.
    EXPECT_NE(BrametSyncIds::mediaLink("s1", "youtube", "u"), BrametSyncIds::mediaLink("s1", "spotify", "u"));
    EXPECT_EQ(BrametSyncIds::songTag("s1", "t1"), BrametSyncIds::songTag(std::string("s1"), std::string("t1")));
}

const std::string kA(64, 'a');
const std::string kB(64, 'b');

// The content key is passed apart from the fields because contentType decides what it counts as:
// text puts it in the text hash, pdf in the files, and unloaded in neither.
PlainRow scoreRow(JsonValue contentType, std::optional<std::string> content) {
    return PlainRow({{"contentType", std::move(contentType)}, {"song", "s1"}}, std::move(content));
}

TEST(BlobHashes, OfARow) {
    struct Case {
        const char* what;
        PlainRow row;
        std::set<std::string> files;
        std::optional<std::string> text;
    };
    // A cover counts only when it holds text: the number 3 and the JSON null both give no file and
    // raise no error.
    const Case cases[] = {
        {"text version", scoreRow("text", kA), {}, kA},
        {"PDF version", scoreRow("pdf", kA), {kA}, std::nullopt},
        {"unloaded version", scoreRow("unloaded", kA), {}, std::nullopt},
        {"version without content", scoreRow("text", std::nullopt), {}, std::nullopt},
        {"song with a cover", PlainRow({{"title", "T"}, {"cover", kB}}), {kB}, std::nullopt},
        {"song whose cover is no text", PlainRow({{"title", "T"}, {"cover", 3}}), {}, std::nullopt},
        {"setlist without a cover", PlainRow({{"name", "S"}, {"cover", JsonValue()}}), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const RowBlobHashes h = blobHashesOfRow(c.row);
        EXPECT_EQ(h.files, c.files) << c.what;
        EXPECT_EQ(h.text, c.text) << c.what;
    }
}

TEST(BlobHashes, OfASnapshotUniteTheRows) {
    const std::string kC(64, 'c');
    // v1 and v2 share kA, and kB comes from both the PDF v3 and the setlist's cover, so each is
    // expected once. v4 is unloaded and adds nothing: kC is among the files only because the
    // song's cover names it.
    const LibrarySnapshot snapshot({
        {RowId("score", "v1"), scoreRow("text", kA)},
        {RowId("score", "v2"), scoreRow("text", kA)},
        {RowId("score", "v3"), scoreRow("pdf", kB)},
        {RowId("score", "v4"), scoreRow("unloaded", kC)},
        {RowId("song", "s1"), PlainRow({{"title", "T"}, {"cover", kC}})},
        {RowId("setlist", "l1"), PlainRow({{"name", "S"}, {"cover", kB}})},
    });
    const SnapshotBlobHashes h = blobHashesOf(snapshot);
    EXPECT_EQ(h.files, (std::set<std::string>{kB, kC}));
    EXPECT_EQ(h.texts, (std::set<std::string>{kA}));
    EXPECT_TRUE(blobHashesOf(LibrarySnapshot()).files.empty());
}

}  // namespace
}  // namespace bramet
