/*
 * Builds the block above the song and the small note that names a source. headerInputOf decides
 * what is shown, from the score, the composition and the header style; layoutSheetHeader turns
 * that decision into boxes. Titles and notes go through wrappedText, short facts through badge,
 * and a local placeRow sets pieces in wrapping rows. Next to the drawn box the layout gives out
 * named regions in that box's coordinates, so a shift of a drawn piece has to be made in its
 * region too.
 */
#include "features/viewer/presentation/layout/sheet_header.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

namespace {

const SheetWords kCapo{"Capo", "Cejilla", "Capotasto"};

constexpr double kCoverSize = 80;
constexpr double kCoverGap = 16;

// Line heights are written as height over font size: 36.0 / 28 stands for 36 at size 28. The ".0"
// keeps the division from being done in integers.
SheetTextStyle headlineStyle() { return {.size = 28, .weight = 700, .lineHeight = 36.0 / 28}; }
SheetTextStyle titleLargeStyle() { return {.size = 22, .weight = 700, .lineHeight = 28.0 / 22}; }
SheetTextStyle titleMediumStyle() { return {.size = 16, .weight = 500, .lineHeight = 1.5}; }
SheetTextStyle titleSmallStyle() { return {.size = 14, .weight = 500, .lineHeight = 20.0 / 14}; }
SheetTextStyle badgeStyle() { return {.size = 12, .weight = 700, .lineHeight = 16.0 / 12}; }
SheetTextStyle separatorStyle() { return {.size = 16, .lineHeight = 1.5}; }
SheetTextStyle noteStyle() { return {.size = 12, .italic = true, .lineHeight = 16.0 / 12}; }

struct BadgeColors {
    Ink fill;
    Ink text;
};

// A badge: its text with 6 across and 2 down, filled and edged, or outlined
// in black and white in the ink style.
LayoutBox badge(const std::string& text, BadgeColors colors, double radius, bool ink, TextMeasurer& measurer) {
    auto style = badgeStyle();
    double w = measurer.width(text, style) + 12;
    double h = style.lineBox() + 4;
    LayoutBox box = spacer(w, h);
    if (ink) {
        // Inset by half the stroke width on each side, so that a stroke centred on the edge stays
        // inside the box; the filled form below does the same with 0.5 for its stroke of 1.
        box.add(RectPrim{.rect = {0.75, 0.75, w - 1.5, h - 1.5},
                         .corners = Corners::all(radius),
                         .stroke = Ink{ColorRole::onSurface},
                         .strokeWidth = 1.5});
        box.add(TextPrim{6, 2, text, style, Ink{ColorRole::onSurface}});
        return box;
    }
    // The edge is the text colour at low opacity, so each colour pair brings its own matching
    // border.
    Ink edge = colors.text;
    edge.opacity = 0.15;
    box.add(RectPrim{.rect = {0.5, 0.5, w - 1, h - 1},
                     .corners = Corners::all(radius),
                     .fill = colors.fill,
                     .stroke = edge,
                     .strokeWidth = 1});
    box.add(TextPrim{6, 2, text, style, colors.text});
    return box;
}

void addRegion(std::vector<SheetRegion>& regions, std::string name, const Rect& rect, std::string text) {
    regions.push_back(SheetRegion{std::move(name), rect, std::move(text)});
}

}  // namespace

// Fills each row with words until the next one would pass the width. A word wider than the width
// is not split and sticks out of its row. An empty text still gives one empty row, so the box
// keeps the height of a line.
LayoutBox wrappedText(const std::string& text, const SheetTextStyle& style, Ink ink, double width,
                      TextMeasurer& measurer, RunAlign align) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The bound includes size(), so an empty text, or one that ends in a space, still adds a last
    // empty word.
    while (start <= text.size()) {
        auto space = text.find(' ', start);
        words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    std::vector<std::string> rows;
    std::string row;
    for (const auto& word : words) {
        // Double spaces inside a row survive: "a  b" splits into "a", "" and "b" and is joined
        // back as it was. Spaces at the start are lost, because an empty row takes the next word
        // bare.
        std::string candidate = row.empty() ? word : row + " " + word;
        if (!row.empty() && measurer.width(candidate, style) > width) {
            rows.push_back(row);
            row = word;
        } else {
            row = candidate;
        }
    }
    rows.push_back(row);
    LayoutBox box;
    double y = 0;
    for (const auto& r : rows) {
        double w = measurer.width(r, style);
        // A row wider than the width starts at 0 instead of left of the box.
        double x = align == RunAlign::center ? std::max(0.0, (width - w) / 2) : 0;
        box.add(TextPrim{x, y, r, style, ink});
        // Centred rows are offset within the full width, so the box claims all of it. Otherwise it
        // is only as wide as its widest row, which lets badges follow a short title in the compact
        // row.
        box.width = std::max(box.width, align == RunAlign::center ? width : w);
        y += style.lineBox();
    }
    box.height = y;
    return box;
}

SheetHeaderInput headerInputOf(const Score& score, const SheetComposition& sheet, std::vector<HeaderTag> tags,
                               ViewerHeaderStyle style, bool compactDensity, bool covers, double top,
                               SectionLanguage language) {
    SheetHeaderInput in;
    // Compact density only turns the full style into the compact one; the others stay. Later tests
    // must use in.style, not the parameter, to see this.
    in.style = style == ViewerHeaderStyle::full && compactDensity ? ViewerHeaderStyle::compact : style;
    in.title = score.title();
    in.artist = score.knownArtist();
    in.top = top;
    // Decides the gap below the full header: 16 when the chord strip follows, 32 when not.
    in.strip = !sheet.stripChords.empty();
    in.cover = covers && in.style == ViewerHeaderStyle::full;
    const auto& base = sheet.base;
    // capoInEffect is filled for each instrument, so the instrument has to be tested as well.
    bool capo = sheet.capoInstrument && sheet.capoInEffect > 0;
    bool metadata = sheet.storedKey || score.bpm() || score.timeSignature() || score.durationSec() || capo;
    if (base.showMetadata) {
        in.keyBadge = keyBadgeText(sheet);
        if (in.keyBadge) {
            // Degree labels ("1 = G") start with no note: their colour comes from their text.
            auto pitch = ChordTransposer::getPitchClass(*in.keyBadge);
            // The remainder lies in 0..11, and the same label gets the same colour throughout a
            // run.
            in.keySwatch = pitch ? *pitch : static_cast<int>(std::hash<std::string>{}(*in.keyBadge) % 12);
        }
        std::vector<std::string> parts;
        if (score.bpm()) parts.push_back(std::to_string(*score.bpm()) + " BPM");
        if (score.timeSignature() && !text::isBlank(*score.timeSignature())) parts.push_back(*score.timeSignature());
        if (score.durationSec()) parts.push_back(formatDuration(*score.durationSec()));
        if (!parts.empty()) {
            std::string joined;
            // The dot goes in front of each part but the first: "120 BPM" and "4/4" become "120
            // BPM · 4/4".
            for (const auto& p : parts) joined += (joined.empty() ? "" : " · ") + p;
            in.tempoBadge = joined;
        }
        if (capo) in.capoBadge = std::string(kCapo.in(language)) + ": " + std::to_string(sheet.capoInEffect);
        // Has to be worked out before tags is moved from below.
        in.separator = metadata && !tags.empty();
    }
    // Only the full style carries tags, tempo and separator. The comma makes both resets part of
    // the else, so neither touches the full style.
    if (in.style == ViewerHeaderStyle::full) in.tags = std::move(tags);
    else in.tempoBadge.reset(), in.separator = false;
    return in;
}

HeaderLayout layoutSheetHeader(const SheetHeaderInput& in, double width, LineContext& ctx) {
    HeaderLayout out;
    auto& m = ctx.measurer;
    bool ink = ctx.scope.ink;
    BadgeColors keyColors{Ink{ColorRole::keyFill, 1, in.keySwatch}, Ink{ColorRole::keyText, 1, in.keySwatch}};
    BadgeColors tempoColors{Ink{ColorRole::surfaceContainerHigh}, Ink{ColorRole::onSurfaceVariant}};
    BadgeColors capoColors{Ink{ColorRole::secondaryContainer}, Ink{ColorRole::onSecondaryContainer}};
    if (in.style == ViewerHeaderStyle::none) {
        // Only the top inset remains, with no regions and no cover.
        out.box = spacer(width, in.top);
        return out;
    }
    // Named pieces, with their rectangles inside the box being built.
    struct Piece {
        // Left empty for a piece that takes up room but gets no region.
        std::string name;
        LayoutBox box;
        std::string text;
    };
    // Returns the row for the caller to place, but records the regions itself. (x0, y0) is where
    // the row will stand in the finished header and has to match that later placing, or the
    // regions drift away from what is drawn.
    auto placeRow = [&](const std::vector<Piece>& pieces, double maxWidth, double spacing, double runSpacing,
                        double x0, double y0) {
        std::vector<LayoutBox> boxes;
        for (const auto& p : pieces) boxes.push_back(p.box);
        LayoutBox row = wrapRow(boxes, maxWidth, spacing, runSpacing, RunAlign::center);
        // The runs wrapRow makes, to name where each piece landed.
        struct Run {
            std::size_t from = 0, to = 0;
            double height = 0;
        };
        std::vector<Run> runs;
        double w = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& b = boxes[i];
            bool open = !runs.empty() && runs.back().to > runs.back().from;
            // This has to break rows just as wrapRow does. With a maxWidth of 100, a spacing of 10
            // and widths 40, 40 and 30, the second piece ends at 90 and stays; the third would end
            // at 130 and opens a new run. The 1e-9 keeps rounding from breaking a row that fits
            // exactly.
            if (runs.empty() || (open && w + spacing + b.width > maxWidth + 1e-9)) {
                runs.push_back({i, i, 0});
                w = 0;
            } else if (open) {
                w += spacing;
            }
            w += b.width;
            runs.back().to = i + 1;
            runs.back().height = std::max(runs.back().height, b.height);
        }
        double y = 0;
        for (const auto& r : runs) {
            double x = 0;
            for (auto i = r.from; i < r.to; ++i) {
                const auto& b = boxes[i];
                if (!pieces[i].name.empty()) {
                    // Lower pieces are centred in the height of their run: a badge 20 high in a
                    // run of 36 starts 8 down.
                    addRegion(out.regions, pieces[i].name, {x0 + x, y0 + y + (r.height - b.height) / 2, b.width, b.height},
                              pieces[i].text);
                }
                x += b.width + spacing;
            }
            y += r.height + runSpacing;
        }
        return row;
    };
    std::vector<Piece> badges;
    if (in.keyBadge) badges.push_back({"key_badge", badge(*in.keyBadge, keyColors, 6, ink, m), *in.keyBadge});
    if (in.style == ViewerHeaderStyle::full && in.tempoBadge) {
        badges.push_back({"tempo_badge", badge(*in.tempoBadge, tempoColors, 6, ink, m), *in.tempoBadge});
    }
    if (in.capoBadge) badges.push_back({"capo_badge", badge(*in.capoBadge, capoColors, 6, ink, m), *in.capoBadge});

    // Title, artist and badges share one wrapping row, so a short title keeps its badges beside it
    // and a long one pushes them to the next run.
    if (in.style == ViewerHeaderStyle::compact) {
        std::vector<Piece> pieces;
        auto title = titleLargeStyle();
        pieces.push_back({"title", wrappedText(in.title, title, Ink{ColorRole::onSurface}, width, m), in.title});
        if (in.artist) {
            auto artist = wrappedText(*in.artist, titleSmallStyle(), Ink{ColorRole::onSurfaceVariant}, width, m);
            pieces.push_back({"artist", artist, *in.artist});
        }
        for (auto& b : badges) pieces.push_back(b);
        LayoutBox row = placeRow(pieces, width, 10, 4, 0, in.top);
        out.box = spacer(width, in.top + row.height + 10);
        out.box.place(row, 0, in.top);
        return out;
    }

    // The cover takes its room from the text: a width of 300 leaves 300 - 80 - 16 = 204. The floor
    // of 0 covers widths below 96.
    double columnWidth = std::max(0.0, in.cover ? width - kCoverSize - kCoverGap : width);
    LayoutBox column;
    double y = 0;
    auto titleBox = wrappedText(in.title, headlineStyle(), Ink{ColorRole::onSurface}, columnWidth, m);
    column.place(titleBox, 0, y);
    // The column is placed at in.top only at the end, so its regions add in.top right away while
    // the boxes inside it use y alone.
    addRegion(out.regions, "title", {0, in.top + y, titleBox.width, titleBox.height}, in.title);
    y += titleBox.height;
    if (in.artist) {
        y += 4;
        auto artistBox = wrappedText(*in.artist, titleMediumStyle(), Ink{ColorRole::onSurfaceVariant}, columnWidth, m);
        column.place(artistBox, 0, y);
        addRegion(out.regions, "artist", {0, in.top + y, artistBox.width, artistBox.height}, *in.artist);
        y += artistBox.height;
    }
    std::vector<Piece> row = badges;
    if (in.separator) {
        auto style = separatorStyle();
        // The 8 is split into 4 on each side, on top of the row's own spacing.
        LayoutBox sep = spacer(m.width("–", style) + 8, style.lineBox());
        sep.add(TextPrim{4, 0, "–", style, Ink{ColorRole::outline}});
        row.push_back({"", sep, ""});
    }
    for (const auto& tag : in.tags) {
        BadgeColors colors{Ink{ColorRole::tagFill, 1, tag.colorIndex}, Ink{ColorRole::tagText, 1, tag.colorIndex}};
        row.push_back({"tag_badge", badge(tag.name, colors, 4, ink, m), tag.name});
    }
    if (!row.empty()) {
        y += 16;
        // The row stands at y in the column, and the column at in.top in the header, so the
        // regions need the sum.
        auto placed = placeRow(row, columnWidth, 6, 6, 0, in.top + y);
        column.place(placed, 0, y);
        y += placed.height;
    }
    // Text shorter than the cover must not cut the header short: 60 of text beside a cover still
    // gives a body of 80.
    double body = std::max(y, in.cover ? kCoverSize : 0.0);
    out.box = spacer(width, in.top + body + (in.strip ? 16 : 32));
    out.box.place(column, 0, in.top);
    // Flush with the right edge. Only the rectangle is given out; nothing is drawn for the cover
    // in the box.
    if (in.cover) out.cover = Rect{width - kCoverSize, in.top, kCoverSize, kCoverSize};
    return out;
}

LayoutBox layoutSourceNote(const std::string& label, double width, LineContext& ctx) {
    double inner = std::max(0.0, width - 24);
    auto text = wrappedText(label, noteStyle(), Ink{ColorRole::onSurfaceVariant}, inner, ctx.measurer, RunAlign::center);
    // From the top: 8 of space, the 1 of the rule and 4 of gap, which is why the text is placed at
    // 13, and 8 again below it.
    LayoutBox box = spacer(width, 8 + 1 + 4 + text.height + 8);
    double mid = width / 2;
    // At 8.5 a stroke of 1 covers exactly 8 to 9. The rule is 32 long, centred on the width.
    box.add(LinePrim{mid - 16, 8.5, mid + 16, 8.5, 1, Ink{ColorRole::outlineVariant}});
    box.place(text, 12, 13);
    return box;
}

}  // namespace bramet
