#pragma once

// One ink stroke and what it is drawn on. Ink never holds screen pixels: on
// a PDF page the points are fractions of the page (so zoom and window size
// leave the ink in place), on a ChordPro line they are em from one character
// of the line. Strokes are immutable and shared: lists of them are replaced,
// never changed in place, and undo snapshots hold the same stroke objects.
// Any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace bramet {

// The tool a stroke was drawn with; the index is the stored code.
enum class AnnotationTool : std::uint8_t { pen = 0, highlighter = 1 };

// The tool chosen in the tool bar; never stored (the eraser makes no strokes).
enum class AnnotationInk { pen, highlighter, eraser };

struct PdfPageAnchor {
    int page = 0;  // counted from 0
    bool operator==(const PdfPageAnchor&) const = default;
};

struct TextLineAnchor {
    int line = 0;
    // A character of the line's lyric text; none: the line alone.
    std::optional<int> character;
    bool operator==(const TextLineAnchor&) const = default;
};

// There is no third kind; a page never equals a line.
using AnnotationAnchor = std::variant<PdfPageAnchor, TextLineAnchor>;

struct AnnotationStroke {
    AnnotationTool tool = AnnotationTool::pen;
    std::uint32_t color = 0;  // ARGB
    double width = 0;         // page widths on a page, em on a line
    AnnotationAnchor anchor;
    std::vector<float> points;  // x0, y0, x1, y1, ...

    // Two strokes are the same only when they are the same object.
    bool operator==(const AnnotationStroke&) const = delete;
};

using StrokePtr = std::shared_ptr<const AnnotationStroke>;
using StrokeList = std::vector<StrokePtr>;

inline StrokePtr makeStroke(AnnotationTool tool, std::uint32_t color, double width, AnnotationAnchor anchor,
                            std::vector<float> points) {
    return std::make_shared<const AnnotationStroke>(
        AnnotationStroke{tool, color, width, std::move(anchor), std::move(points)});
}

// A piece of a finished stroke before tool, colour and width are given to it.
struct StrokePiece {
    AnnotationAnchor anchor;
    std::vector<float> points;
};

}  // namespace bramet
