#pragma once

// Cutting and mending strokes, and the eraser's hit rule. Pure; any thread.

#include <vector>

#include "features/annotations/domain/annotation_stroke.hpp"

namespace bramet {

struct ZoneRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return !(left < right) || !(top < bottom); }
};

struct Zone {
    int key = 0;
    ZoneRect rect;
};

struct ZonePiece {
    int key = 0;
    std::vector<double> points;
};

// Cuts a stroke (x, y pairs in the zones' space) into one piece per zone it
// crosses. Each piece after the first starts with the last point of the
// piece before, so the painter can join them without a cap. Zones are read
// in the given order; the first that holds a point wins.
std::vector<ZonePiece> splitStrokeByZone(const std::vector<Zone>& zones, const std::vector<double>& points);

// Joins strokes that were stored cut into one piece per text line back into
// one stroke on the first line. Returns a new list; other strokes pass
// through as the same objects, in place.
StrokeList joinTextLinePieces(const StrokeList& strokes);

// Whether the point (x, y) lies within radius + half the stroke's width of
// the stroke. Every y is multiplied by yScale first (page height / page
// width on a PDF page, so distances are in page widths).
bool strokeHit(const AnnotationStroke& stroke, double x, double y, double radius, double yScale = 1);

}  // namespace bramet
