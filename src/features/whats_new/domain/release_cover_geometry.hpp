#pragma once

// Where the shapes of the release cover stand at a moment of its entrance
// and breathing: four large shapes gliding in and up to twelve confetti bits
// flying out of the middle. Pure geometry; the widget paints it.

#include <vector>

namespace bramet {

enum class CoverShapeKind { circle, arch, pill, quarter };

struct ConfettiBit {
    double angle = 0;  // radians
    int color = 0;     // palette index 0..3
    CoverShapeKind kind = CoverShapeKind::circle;
    double size = 0;   // px
    double x = 0;      // a fraction of the cover's width
    double y = 0;      // px from the top

    bool operator==(const ConfettiBit&) const = default;
};

// A shape to draw: its top-left corner, size b, rotation about its centre,
// scale, palette colour and opacity.
struct PlacedShape {
    CoverShapeKind kind = CoverShapeKind::circle;
    int color = 0;
    double size = 0;
    double left = 0;
    double top = 0;
    double angle = 0;
    double scale = 1;
    double opacity = 1;
};

// Made once per run from a fixed seed: the same bits on every showing.
const std::vector<ConfettiBit>& confettiBits();
// The same rule over any seed and candidate count (tests).
std::vector<ConfettiBit> makeConfettiBits(unsigned seed, int candidates = 40, int most = 12);

// The standard easings, as the cover's drivers use them.
namespace cover_curves {
double easeInOut(double t);
double easeOutCubic(double t);
double easeOutBack(double t);
}  // namespace cover_curves

// Width and height of a shape of size b before rotation.
double shapeWidth(CoverShapeKind kind, double b);
double shapeHeight(CoverShapeKind kind, double b);

// Everything to draw on a cover `width` wide, at entrance value `entrance`
// (0..1) and breathing value `pulse` (0..1): the four large shapes, then the
// confetti.
std::vector<PlacedShape> releaseCoverShapes(double width, double entrance, double pulse);

}  // namespace bramet
