#pragma once

// Paints strokes on cairo, for every ink layer (PDF pages now, ChordPro
// lines later). Points are multiplied by `scale` when given (em to pixels),
// else by the paint size (page fractions to pixels). A stroke whose first
// point lies outside the painted area continues a piece of a neighbouring
// page: it is drawn without the round cap there, so the joint shows no
// blob. Any thread that owns the cairo context.

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/annotations/domain/annotation_stroke.hpp"

namespace bramet {

struct LiveStroke {
    std::uint32_t color = 0;
    std::vector<double> points;  // already in paint coordinates
    double width = 0;
};

struct AnnotationStrokesPainter {
    StrokeList strokes;
    std::optional<LiveStroke> live;
    // What the layer changes when its strokes change (the controller's list).
    const void* repaintKey = nullptr;
    std::optional<double> scale;

    void paint(cairo_t* cr, double width, double height) const;
    // Stroke contents and live points are not compared: the layer puts what
    // changes into the key.
    bool shouldRepaint(const AnnotationStrokesPainter& old) const;
};

// One stroke: a dot for one point, a round-capped line for more.
void paintAnnotationStroke(cairo_t* cr, const std::vector<double>& points, std::uint32_t argb, double lineWidth,
                           bool joint);

}  // namespace bramet
