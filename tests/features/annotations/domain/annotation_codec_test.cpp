// The stored form of a version's ink, byte for byte, and what a foreign,
// newer or cut blob gives.

#include "features/annotations/domain/annotation_codec.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace bramet {
namespace {

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // Two hex digits and the terminator that snprintf writes.
    char two[3];
    for (auto b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

std::vector<std::uint8_t> bytes(const std::string& hexText) {
    std::vector<std::uint8_t> out;
    // Testing i + 1 stops before a lone last digit, and also avoids the unsigned wrap that size()
    // - 1 would give on an empty string.
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hexText.substr(i, 2), nullptr, 16)));
    }
    return out;
}

TEST(AnnotationCodecTest, EncodesByteForByte) {
    const struct {
        const char* name;
        StrokeList strokes;
        const char* hex;
    } cases[] = {
        {"empty list", {}, "42524e0100000000"},
        {"one-point pen stroke on page 0",
         {makeStroke(AnnotationTool::pen, 0xFFE53935, 0.004, PdfPageAnchor{0}, {0.5f, 0.25f})},
         "42524e0101000000"
         "00" "3539e5ff" "6f12833b" "00" "00000000" "01000000"
         "0000003f" "0000803e"},
        {"highlighter on line 3, char 5 (kind 2, value 0x50003)",
         {makeStroke(AnnotationTool::highlighter, 0x66E53935, 0.1, TextLineAnchor{3, 5}, {1.0f, -1.0f})},
         "42524e0101000000"
         "01" "3539e566" "cdcccc3d" "02" "03000500" "01000000"
         "0000803f" "000080bf"},
        {"line without char (kind 1)",
         {makeStroke(AnnotationTool::pen, 0xFF000000, 0, TextLineAnchor{3, std::nullopt}, {0, 0})},
         "42524e0101000000" "00" "000000ff" "00000000" "01" "03000000" "01000000" "00000000" "00000000"},
        {"a line past 16 bits keeps its whole line, without the char",
         {makeStroke(AnnotationTool::pen, 0xFF000000, 0, TextLineAnchor{70000, 2}, {0, 0})},
         "42524e0101000000" "00" "000000ff" "00000000" "01" "70110100" "01000000" "00000000" "00000000"},
        {"an odd float count drops the last float",
         {makeStroke(AnnotationTool::pen, 0xFF000000, 0, PdfPageAnchor{2}, {1.0f, 1.0f, 0.5f}),
          makeStroke(AnnotationTool::pen, 0xFF000000, 0, PdfPageAnchor{3}, {})},
         "42524e0102000000"
         "00" "000000ff" "00000000" "00" "02000000" "01000000" "0000803f" "0000803f"
         "00" "000000ff" "00000000" "00" "03000000" "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(AnnotationCodec::encode(c.strokes)), c.hex);
    }
}

TEST(AnnotationCodecTest, DecodesWhatItEncodes) {
    // Covers both tools, a page anchor, and line anchors on either side of the 16-bit limit of
    // 65535, with and without a char.
    const StrokeList strokes = {
        makeStroke(AnnotationTool::highlighter, 0x66E53935, 0.1, TextLineAnchor{3, 5}, {1.5f, 2.5f, 3.5f, 4.5f}),
        makeStroke(AnnotationTool::pen, 0xFF1E88E5, 0.004, PdfPageAnchor{7}, {0.1f, 0.2f}),
        makeStroke(AnnotationTool::pen, 0xFF000000, 0.2, TextLineAnchor{70000, std::nullopt}, {0, 0}),
        makeStroke(AnnotationTool::pen, 0xFF000000, 0.2, TextLineAnchor{70000, 1}, {0, 0}),
    };
    const StrokeList back = AnnotationCodec::decode(AnnotationCodec::encode(strokes));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0]->tool, AnnotationTool::highlighter);
    EXPECT_EQ(back[0]->color, 0x66E53935u);
    // The width is stored as a 32-bit float, so 0.1 comes back as 0.1f widened to double, which is
    // not equal to the double 0.1.
    EXPECT_EQ(back[0]->width, static_cast<double>(0.1f));
    EXPECT_EQ(back[0]->anchor, AnnotationAnchor(TextLineAnchor{3, 5}));
    EXPECT_EQ(back[0]->points, (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));
    EXPECT_EQ(back[1]->anchor, AnnotationAnchor(PdfPageAnchor{7}));
    EXPECT_EQ(back[1]->color, 0xFF1E88E5u);
    EXPECT_EQ(back[2]->anchor, AnnotationAnchor(TextLineAnchor{70000, std::nullopt}));
    // Kind 1 keeps the line whole rather than a wrong one: 70000 & 0xFFFF is 4464.
    EXPECT_EQ(back[3]->anchor, AnnotationAnchor(TextLineAnchor{70000, std::nullopt}));
}

TEST(AnnotationCodecTest, ReadsForeignCodesAndDropsUnknownAnchors) {
    // Tool 7 reads as a pen; a stroke of anchor kind 3 is skipped, its points
    // consumed, and the next stroke still read; kind 2 splits its value.
    const auto blob = bytes(
        "42524e0103000000"
        "07" "000000ff" "00000000" "00" "01000000" "01000000" "0000803f" "0000803f"
        "00" "000000ff" "00000000" "03" "01000000" "02000000" "0000803f" "0000803f" "0000803f" "0000803f"
        "01" "3539e566" "00000000" "02" "70110500" "00000000"
        "ffff");  // trailing bytes are ignored
    const StrokeList strokes = AnnotationCodec::decode(blob);
    // Three strokes are announced and the one with the unknown anchor is dropped, so the
    // highlighter moves up to index 1.
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0]->tool, AnnotationTool::pen);
    EXPECT_EQ(strokes[0]->anchor, AnnotationAnchor(PdfPageAnchor{1}));
    EXPECT_EQ(strokes[1]->tool, AnnotationTool::highlighter);
    EXPECT_EQ(strokes[1]->anchor, AnnotationAnchor(TextLineAnchor{4464, 5}));
    // A stroke with a point count of zero is kept, with an empty list.
    EXPECT_TRUE(strokes[1]->points.empty());
}

TEST(AnnotationCodecTest, RefusesBlobsThatAreNotWholeAndOurs) {
    // Blobs broken in one way each, in the order of the format: the 8-byte head, the version, then
    // the strokes. The wrapping count is 0x20000000 pairs of 8 bytes, which is 2^32 bytes and
    // becomes 0 in 32-bit arithmetic, so the size has to be worked out wider or checked by
    // division. In "points cut short", two pairs need 16 bytes and only 4 are there.
    const struct {
        const char* name;
        const char* hex;
        const char* message;
    } cases[] = {
        {"7 bytes", "42524e01000000", "Non è un blocco di annotazioni"},
        {"another magic", "42524f0100000000", "Non è un blocco di annotazioni"},
        {"version 2", "42524e0200000000", "Versione delle annotazioni 2"},
        {"a count of 1 without strokes", "42524e0101000000", "Blocco di annotazioni troncato"},
        {"a head cut short", "42524e0101000000" "00000000ff00000000", "Blocco di annotazioni troncato"},
        {"points cut short", "42524e0101000000" "00" "000000ff" "00000000" "00" "00000000" "02000000" "0000803f",
         "Blocco di annotazioni troncato"},
        // A forged point count whose byte length wraps 32 bits must not pass the check.
        {"a point count that wraps", "42524e0101000000" "00" "000000ff" "00000000" "00" "00000000" "00000020",
         "Blocco di annotazioni troncato"},
        {"a huge stroke count", "42524e01ffffffff", "Blocco di annotazioni troncato"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AnnotationCodec::decode(bytes(c.hex));
            // Reached only when decode returns without throwing. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "decoded";
        } catch (const AnnotationFormatError& error) {
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace bramet
