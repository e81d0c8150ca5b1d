/*
 * Turns stroke lists into blobs and back. Encoding first adds up the exact size, then fills the
 * buffer in a second pass, so both passes must count points alike. Decoding checks the header,
 * then walks the strokes with a running offset and checks each length before reading. Damaged
 * framing fails the whole blob, while an unknown anchor kind costs only its own stroke.
 */
#include "features/annotations/domain/annotation_codec.hpp"

#include <bit>
#include <cstring>
#include <string>

namespace bramet {

namespace {

constexpr std::uint8_t kMagic[3] = {0x42, 0x52, 0x4E};  // "BRN"
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeader = 8;
// Tool 1, colour 4, width 4, anchor kind 1, anchor value 4 and point count 4 bytes. The offsets in
// encode and decode follow this order and must change together.
constexpr std::size_t kStrokeHead = 18;
constexpr std::uint32_t kLow16 = 0xFFFF;

// Writing byte by byte gives the same blob on any host byte order and needs no alignment, which
// matters because the fields after the tool byte start at odd offsets.
void putU32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
}

void putF32(std::uint8_t* at, float v) { putU32(at, std::bit_cast<std::uint32_t>(v)); }

std::uint32_t getU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

float getF32(const std::uint8_t* at) { return std::bit_cast<float>(getU32(at)); }

struct StoredAnchor {
    std::uint8_t kind;
    std::uint32_t value;
};

StoredAnchor storedAnchor(const AnnotationAnchor& anchor) {
    if (const auto* page = std::get_if<PdfPageAnchor>(&anchor)) {
        return {0, static_cast<std::uint32_t>(page->page)};
    }
    const auto& line = std::get<TextLineAnchor>(anchor);
    const auto lineValue = static_cast<std::uint32_t>(line.line);
    // Kind 2 keeps 16 bits of each: a line or character past that would
    // come back as another one, so such a stroke keeps its whole line instead.
    if (line.character && lineValue <= kLow16 && static_cast<std::uint32_t>(*line.character) <= kLow16) {
        return {2, (static_cast<std::uint32_t>(*line.character) << 16) | lineValue};
    }
    return {1, lineValue};
}

}  // namespace

std::vector<std::uint8_t> AnnotationCodec::encode(const StrokeList& strokes) {
    std::size_t size = kHeader;
    // Halving before multiplying ignores a leftover float: 5 floats count as 2 points, so the
    // stroke takes 18 + 16 = 34 bytes.
    for (const auto& stroke : strokes) size += kStrokeHead + 8 * (stroke->points.size() / 2);
    std::vector<std::uint8_t> out(size);
    std::uint8_t* at = out.data();
    std::memcpy(at, kMagic, 3);
    at[3] = kVersion;
    putU32(at + 4, static_cast<std::uint32_t>(strokes.size()));
    at += kHeader;
    for (const auto& stroke : strokes) {
        // An odd float count drops the last one, so the strokes after stay aligned.
        const std::size_t n = stroke->points.size() / 2;
        const StoredAnchor anchor = storedAnchor(stroke->anchor);
        at[0] = static_cast<std::uint8_t>(stroke->tool);
        putU32(at + 1, stroke->color);
        // The width is narrowed to 32 bits, so a double such as 0.1 comes back slightly changed.
        putF32(at + 5, static_cast<float>(stroke->width));
        at[9] = anchor.kind;
        putU32(at + 10, anchor.value);
        putU32(at + 14, static_cast<std::uint32_t>(n));
        at += kStrokeHead;
        for (std::size_t i = 0; i < 2 * n; ++i, at += 4) putF32(at, stroke->points[i]);
    }
    return out;
}

StrokeList AnnotationCodec::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 3) != 0) {
        throw AnnotationFormatError("Non è un blocco di annotazioni");
    }
    if (bytes[3] != kVersion) throw AnnotationFormatError("Versione delle annotazioni " + std::to_string(bytes[3]));
    const std::uint64_t count = getU32(bytes.data() + 4);
    const std::uint64_t end = bytes.size();
    StrokeList out;
    std::uint64_t p = kHeader;
    for (std::uint64_t s = 0; s < count; ++s) {
        // 64-bit sums: a forged count or length cannot wrap past the end,
        // and nothing is allocated before the bytes are known to be there.
        if (p + kStrokeHead > end) throw AnnotationFormatError("Blocco di annotazioni troncato");
        const std::uint8_t* head = bytes.data() + p;
        const std::uint64_t n = getU32(head + 14);
        // A point is two 4-byte floats, hence 8 * n. With n = 2, at least 34 bytes must remain
        // from the start of this stroke; bytes left over after the last stroke are not an error.
        if (p + kStrokeHead + 8 * n > end) throw AnnotationFormatError("Blocco di annotazioni troncato");
        // Any code other than 1 is read as the pen, so an unknown tool does not lose the stroke.
        const AnnotationTool tool = head[0] == 1 ? AnnotationTool::highlighter : AnnotationTool::pen;
        const std::uint32_t color = getU32(head + 1);
        const float width = getF32(head + 5);
        const std::uint8_t kind = head[9];
        const std::uint32_t value = getU32(head + 10);
        const std::uint8_t* pts = head + kStrokeHead;
        // Moved on before the anchor is looked at, so that skipping a stroke below still leaves
        // the offset at the next one.
        p += kStrokeHead + 8 * n;
        AnnotationAnchor anchor;
        if (kind == 0) {
            anchor = PdfPageAnchor{static_cast<int>(value)};
        } else if (kind == 1) {
            anchor = TextLineAnchor{static_cast<int>(value), std::nullopt};
        } else if (kind == 2) {
            anchor = TextLineAnchor{static_cast<int>(value & kLow16), static_cast<int>((value >> 16) & kLow16)};
        } else {
            continue;  // an anchor of no known kind: the stroke is skipped
        }
        std::vector<float> points(2 * n);
        for (std::uint64_t i = 0; i < 2 * n; ++i) points[i] = getF32(pts + 4 * i);
        out.push_back(makeStroke(tool, color, static_cast<double>(width), std::move(anchor), std::move(points)));
    }
    return out;
}

}  // namespace bramet
