#pragma once

// What a layout produces and a painter draws: plain primitives in logical
// pixels with colour roles (the palette gives the colours at paint time, so a
// theme switch needs no new layout), plus what input and page turns ask of
// the sheet: chord hit regions and the page anchors. Immutable once built;
// any thread.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "features/viewer/presentation/layout/text_measurer.hpp"

namespace bramet {

enum class ColorRole {
    primary,
    primaryContainer,
    onPrimaryContainer,
    tertiary,
    tertiaryContainer,
    onTertiaryContainer,
    surface,
    surfaceContainerHighest,
    onSurface,
    onSurfaceVariant,
    outline,
    outlineVariant,
    secondaryContainer,
    onSecondaryContainer,
    surfaceContainerHigh,
    // The twelve-colour palette, chosen by Ink::swatch: keys in the
    // high-contrast style, tags in the pastel one.
    keyFill,
    keyText,
    tagFill,
    tagText,
    // A piano's keys, ivory and black in every theme: a dark theme must not
    // turn the keyboard over.
    pianoWhiteKey,
    pianoBlackKey,
};

inline constexpr std::size_t kSchemeRoleCount = 15;  // the roles before keyFill

struct Ink {
    ColorRole role = ColorRole::onSurface;
    double opacity = 1.0;
    int swatch = 0;  // 0-11, for the palette roles
    bool operator==(const Ink&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// Corner radii, clockwise from the top left.
struct Corners {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static Corners all(double r) { return {r, r, r, r}; }
    bool operator==(const Corners&) const = default;
};

struct RectPrim {
    Rect rect;
    Corners corners;
    std::optional<Ink> fill;
    std::optional<Ink> stroke;
    double strokeWidth = 0;
    bool operator==(const RectPrim&) const = default;
};

struct LinePrim {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 1;
    Ink ink;
    bool roundCaps = false;
    bool operator==(const LinePrim&) const = default;
};

struct CirclePrim {
    double cx = 0, cy = 0, radius = 0;
    std::optional<Ink> fill;
    std::optional<Ink> stroke;
    double strokeWidth = 0;
    bool operator==(const CirclePrim&) const = default;
};

// A path through points (straight segments), or one quadratic curve when
// `control` is set (from the first point over it to the second).
struct PathPrim {
    std::vector<std::pair<double, double>> points;
    std::optional<std::pair<double, double>> control;
    bool closed = false;
    double width = 1;
    Ink ink;
    bool operator==(const PathPrim&) const = default;
};

enum class TextAnchor { topLeft, center, leftCenter, rightCenter };

// A text on one line. topLeft: (x, y) is the top left of its line box;
// the other anchors place the middle of the line box (or, with capMiddle,
// the middle of the capital height) on (x, y).
struct TextPrim {
    double x = 0, y = 0;
    std::string text;
    SheetTextStyle style;
    Ink ink;
    TextAnchor anchor = TextAnchor::topLeft;
    bool capMiddle = false;
    // Lyrics of a song line: ink anchors to its characters.
    bool lyric = false;
    bool operator==(const TextPrim&) const = default;
};

using Primitive = std::variant<RectPrim, LinePrim, CirclePrim, PathPrim, TextPrim>;

// Moves a primitive by (dx, dy).
Primitive translated(const Primitive& p, double dx, double dy);
// The same in place.
void translate(Primitive& p, double dx, double dy);

// A chord label that can be tapped: the chord as written and its shown name.
struct ChordHit {
    Rect rect;
    std::string chord;
    std::string displayName;
    bool operator==(const ChordHit&) const = default;
};

// One sheet line for page turns: where it is, whether it must stay with the
// next one (a heading), and its line in the source text (none for a key change).
struct PageBlock {
    double top = 0;
    double height = 0;
    bool keepWithNext = false;
    std::optional<int> lineIndex;
    bool operator==(const PageBlock&) const = default;
};

// A rectangle the sheet reserves for a control that sits on it (a GTK widget
// the sheet's view places there and moves with the scroll).
enum class SlotKind { cover, proposal, sourceLink, chordStrip };

struct SheetSlot {
    SlotKind kind = SlotKind::cover;
    Rect rect;
    int index = 0;  // which proposal
    bool operator==(const SheetSlot&) const = default;
};

// A named piece of the sheet (header, badges), for tests and accessibility.
struct SheetRegion {
    std::string name;
    Rect rect;
    std::string text;
    bool operator==(const SheetRegion&) const = default;
};

// A run of a song line's lyrics as drawn: its text, its style and the top
// left of its line box in the line's coordinates.
struct AnnotationTextRun {
    std::string text;
    SheetTextStyle style;
    double x = 0, y = 0;
};

// A song line that ink anchors to: its line in the source text, the sheet's
// font size, its rectangle in sheet coordinates and its lyric runs in reading
// order (`runCount` runs of textRuns() from `firstRun`). Only the sheet on
// screen records them, never a measuring pass.
struct AnnotationLineMarker {
    int lineIndex = 0;
    double fontSize = 0;
    Rect rect;
    std::size_t firstRun = 0;
    std::size_t runCount = 0;
};

// The primitives of one laid-out sheet line, in sheet coordinates.
struct DisplayEntry {
    Rect bounds;
    std::vector<Primitive> items;
};

class DisplayList {
public:
    // Entries may arrive in any order; finish() sorts them for clipping.
    void add(DisplayEntry entry);
    void addHit(ChordHit hit) { _hits.push_back(std::move(hit)); }
    void addPageBlock(PageBlock block) { _pageBlocks.push_back(block); }
    void addSlot(SheetSlot slot) { _slots.push_back(slot); }
    void addRegion(SheetRegion region) { _regions.push_back(std::move(region)); }
    void setSize(double width, double height) {
        _width = width;
        _height = height;
    }
    void markTabStaves() { _tabStaves = true; }
    void addTextRun(AnnotationTextRun run) { _textRuns.push_back(std::move(run)); }
    void addLineMarker(AnnotationLineMarker marker) { _lineMarkers.push_back(marker); }
    void finish();

    double width() const { return _width; }
    double height() const { return _height; }
    const std::vector<DisplayEntry>& entries() const { return _entries; }
    const std::vector<ChordHit>& hits() const { return _hits; }
    const std::vector<PageBlock>& pageBlocks() const { return _pageBlocks; }
    const std::vector<SheetSlot>& slots() const { return _slots; }
    const std::vector<SheetRegion>& regions() const { return _regions; }
    const std::vector<AnnotationLineMarker>& lineMarkers() const { return _lineMarkers; }
    const std::vector<AnnotationTextRun>& textRuns() const { return _textRuns; }
    const SheetRegion* region(const std::string& name) const;
    // Adds everything of `other` moved by (dx, dy); the size stays.
    void append(const DisplayList& other, double dx, double dy);
    // The offset of the top of each source line that has one.
    std::optional<double> lineTop(int lineIndex) const;
    // The entries that reach into [top, bottom), found by binary search.
    std::pair<std::size_t, std::size_t> entriesBetween(double top, double bottom) const;
    const ChordHit* hitAt(double x, double y) const;
    // Some line drew tablature as staves.
    bool hasTabStaves() const { return _tabStaves; }

private:
    std::vector<DisplayEntry> _entries;
    std::vector<ChordHit> _hits;
    std::vector<PageBlock> _pageBlocks;
    std::vector<SheetSlot> _slots;
    std::vector<SheetRegion> _regions;
    std::vector<AnnotationLineMarker> _lineMarkers;
    std::vector<AnnotationTextRun> _textRuns;
    double _maxEntryHeight = 0;
    double _width = 0;
    double _height = 0;
    bool _tabStaves = false;
};

}  // namespace bramet
