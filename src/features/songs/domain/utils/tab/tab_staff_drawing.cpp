/*
 * Computes the lines, curves, polylines and texts that make up one system of a tab staff, and
 * returns them as a list together with the drawing's size. drawTabSystem creates a SystemPainter
 * for a single draw() call. Its layout() has to run first, because the other steps read the row
 * positions and note widths it stores before they append their shapes. tabSystems chooses the
 * column ranges to draw and tabStretches how far each may be widened; neither uses the painter.
 */
#include "features/songs/domain/utils/tab/tab_staff_drawing.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

// All lengths derive from the font size (fs) and the column width (cw), so a
// system scales as a whole: the viewer and printing only pick those two.

namespace bramet {

namespace {

constexpr double kStaffMargin = 0.6;         // fs, above and below the strings
constexpr double kNoteSize = 1.25;      // fs
constexpr double kSmallSize = 0.72;     // fs, every text but fret numbers
constexpr double kClearance = 0.12;     // fs, around notes and marks
constexpr double kDiamondExtra = 0.645; // fs, clearance plus the harmonic diamond
constexpr double kMinPiece = 0.45;      // fs, shorter string remnants are noise

// Text that is not entirely a number, or is too large for int, counts as 0. links() uses this only
// to compare the two ends of a slide.
int fretValue(const std::string& text) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return 0;
    return value;
}

// Used both for measuring and for drawing, so the gap left in a string fits the text placed in it.
std::string displayText(const TabNote& note) {
    if (note.kind == TabNoteKind::muted) return "X";
    return note.text;  // a ghost note's text already holds only the digits
}

// "full" for a whole tone, else halves: 1 "½", 3 "1½", 4 "2".
std::string bendLabel(int amount) {
    if (amount == 2) return "full";
    std::string out;
    if (amount / 2 > 0) out = std::to_string(amount / 2);
    if (amount % 2 != 0) out += "\u00BD";
    return out;
}

// Meant for one draw() per object: layout() appends to the half widths and draw() moves the shapes
// out. Staff and measure are held by reference and must outlive it.
class SystemPainter {
public:
    SystemPainter(const TabStaff& staff, int start, int end, const TabStaffMetrics& metrics, const TabMeasure& measure,
                  bool showLabels, double labelWidth)
        : _staff(staff),
          _start(start),
          _end(end),
          _m(metrics),
          _measure(measure),
          _showLabels(showLabels),
          _labelWidth(labelWidth),
          _fs(metrics.fontSize),
          _cw(metrics.columnWidth),
          _thin(std::max(_fs / 12, 0.5)),
          _medium(std::max(_fs / 10, 0.6)),
          _diamond(std::max(_fs / 14, 1.0)),
          _window(staff.window(start, end)) {}

    TabSystemDrawing draw() {
        // About a text and a string piece per note, a line or two per bar:
        // one allocation for a system of thousands of shapes.
        _shapes.reserve(2 * (_window.notes.size() + _window.bars.size() + _window.marks.size() + _window.links.size()) +
                        _window.counts.size() + 4 * static_cast<std::size_t>(_staff.stringCount()) + 8);
        layout();
        strings();
        labels();
        bars();
        openEdges();
        notes();
        marks();
        links();
        decorations();
        counts();
        // The third value is the height midway between the outer strings: with 6 strings, 2.5 gaps
        // below the first.
        return TabSystemDrawing{_width, _height, _top + (_staff.stringCount() - 1) * _m.stringGap() / 2,
                                std::move(_shapes)};
    }

private:
    const TabStaff& _staff;
    int _start;
    int _end;
    TabStaffMetrics _m;
    const TabMeasure& _measure;
    bool _showLabels;
    double _labelWidth;
    // Must stay declared before the three stroke widths, whose initialisers read it.
    double _fs;
    double _cw;
    double _thin;
    double _medium;
    double _diamond;
    // Only what lies in this system's columns is looked at.
    TabStaff::Window _window;

    bool _letterRow = false;
    bool _bendRow = false;
    bool _countRow = false;
    // Heights grow downwards: _top is the first string and _bottom the last.
    double _top = 0;
    double _bottom = 0;
    double _width = 0;
    double _height = 0;
    double _left = 0;
    double _right = 0;
    // Middle of the row shared by H, P and T letters and vibrato waves; _tip below is the height
    // that bend arrows reach.
    double _letterMiddle = 0;
    double _tip = 0;
    std::vector<double> _halfWidths;  // per note of the window, in its order
    std::vector<TabShape> _shapes;

    bool inside(int column) const { return column >= _start && column <= _end; }
    // Centre of a column: with _start 10, column 12 lies 2.5 column widths behind the label area.
    double x(double column) const { return (column - _start + 0.5) * _cw + _labelWidth; }
    double y(int stringIndex) const { return _top + stringIndex * _m.stringGap(); }
    // Centre over all columns of the note: a "12" at column 4 with width 2 is centred on 4.5,
    // between its digits.
    double centre(const TabNote& note) const { return x(note.column + (note.width - 1) / 2.0); }
    // Takes an index into the staff's notes, not a position in the window. The binary search
    // relies on ascending window indices, and the note must be in the window.
    double halfWidth(std::size_t noteIndex) const {
        const auto it = std::lower_bound(_window.notes.begin(), _window.notes.end(), noteIndex);
        return _halfWidths[static_cast<std::size_t>(it - _window.notes.begin())];
    }
    double clearance() const { return kClearance * _fs; }
    // Asked only for the system's own ends, which lie in the window.
    bool barAt(int column) const {
        return std::any_of(_window.bars.begin(), _window.bars.end(),
                           [&](std::size_t b) { return _staff.bars()[b].column == column; });
    }

    void line(double x1, double y1, double x2, double y2, double stroke, TabInk ink) {
        _shapes.emplace_back(TabLineShape{ink, x1, y1, x2, y2, stroke});
    }
    void curve(double x1, double y1, double cx, double cy, double x2, double y2) {
        _shapes.emplace_back(TabCurveShape{TabInk::mark, x1, y1, cx, cy, x2, y2, _medium});
    }
    void text(double tx, double ty, std::string value, TabTextKind kind, double size, TabInk ink) {
        _shapes.emplace_back(TabTextShape{ink, tx, ty, std::move(value), kind, size});
    }
    // (ax, ay) is the point of the arrow. For an upward arrow the wings lie below it, which means
    // a larger y.
    void arrowHead(double ax, double ay, bool up) {
        const double d = 0.22 * _fs;
        const double e = up ? d : -d;
        _shapes.emplace_back(TabPolylineShape{TabInk::mark, {{ax - 0.8 * d, ay + e}, {ax, ay}, {ax + 0.8 * d, ay + e}},
                                              _medium, false});
    }
    void dashed(double dx) {
        // A dash of 0.3 fs starts every 0.6 fs, and the last one is clipped at the bottom string.
        for (int k = 0;; ++k) {
            const double from = _top + k * kStaffMargin * _fs;
            if (from >= _bottom) break;
            line(dx, from, dx, std::min(from + 0.3 * _fs, _bottom), _thin, TabInk::string);
        }
    }

    void layout() {
        const auto& notes = _staff.notes();
        for (std::size_t i : _window.notes) {
            const auto& note = notes[i];
            // A row is reserved only if something in this system uses it, so plain systems stay
            // low.
            if (note.tapped || note.vibratoEnd) _letterRow = true;
            if (note.bend) _bendRow = true;
        }
        for (std::size_t i : _window.links) {
            const auto& link = _staff.links()[i];
            if (link.kind == TabLinkKind::hammerOn || link.kind == TabLinkKind::pullOff) _letterRow = true;
        }
        _countRow = !_window.counts.empty();
        const double margin = kStaffMargin * _fs;
        _top = margin + (_letterRow ? _m.letterRow() : 0) + (_bendRow ? _m.bendRow() : 0);
        _bottom = y(_staff.stringCount() - 1);
        _height = _bottom + margin + (_countRow ? _m.countRow() : 0);
        _width = (_end - _start + 1) * _cw + _labelWidth;
        _left = x(_start);
        // Strings stop on a closing bar; without one they run on to the edge of the last column.
        _right = barAt(_end) ? x(_end) : std::min(x(_end) + _cw / 2, _width);
        _letterMiddle = _top - margin - _m.letterRow() / 2;
        // From the top come the bend row, the letter row, a margin and the strings. With bends
        // present the other terms cancel out, and the tip lies 1.1 small text sizes below the
        // upper edge, which leaves room for the amount above it.
        _tip = _top - margin - (_letterRow ? _m.letterRow() : 0) - _m.bendRow() + 1.1 * kSmallSize * _fs;

        _halfWidths.reserve(_window.notes.size());
        for (std::size_t i : _window.notes) {
            const auto& note = notes[i];
            double w = _measure(displayText(note), TabTextKind::note, kNoteSize * _fs);
            // Added before halving, so the gap in the string and the diamond's position both allow
            // for it.
            if (note.kind == TabNoteKind::harmonic) w += kDiamondExtra * _fs;
            _halfWidths.push_back(w / 2);
        }
    }

    double markWidth(const TabMark& mark) const { return _measure(mark.text, TabTextKind::italic, kSmallSize * _fs); }

    // Draws each string as the pieces left over between the notes, marks and gaps on it.
    void strings() {
        const auto& notes = _staff.notes();
        const double p = clearance();
        for (int s = 0; s < _staff.stringCount(); ++s) {
            std::vector<std::pair<double, double>> spans;
            for (std::size_t k = 0; k < _window.notes.size(); ++k) {
                const auto& note = notes[_window.notes[k]];
                if (note.stringIndex != s) continue;
                const double c = centre(note);
                spans.emplace_back(c - _halfWidths[k] - p, c + _halfWidths[k] + p);
            }
            for (std::size_t i : _window.marks) {
                const auto& mark = _staff.marks()[i];
                if (mark.stringIndex != s) continue;
                const double half = markWidth(mark) / 2;
                spans.emplace_back(x(mark.column) - half - p, x(mark.column) + half + p);
            }
            const auto& gaps = _staff.gaps();
            // A column that is blank on every string interrupts the lines for its full width.
            for (auto g = gaps.lower_bound(_start); g != gaps.end() && *g <= _end; ++g) {
                spans.emplace_back(x(*g) - _cw / 2, x(*g) + _cw / 2);
            }
            std::stable_sort(spans.begin(), spans.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            const double sy = y(s);
            double t = _left;
            // t is the right end of what is covered so far, which needs the spans sorted by their
            // left edge. On a string from 0 to 10 with spans 2 to 5 and 3 to 4, the pieces are 0
            // to 2 and 5 to 10: the inner span does not move t back.
            for (const auto& [a, b] : spans) {
                const double w = std::min(a, _right);
                // The first piece is drawn however short; later remnants are noise.
                if (w > t && (t == _left || w - t >= kMinPiece * _fs)) line(t, sy, w, sy, _thin, TabInk::string);
                t = std::max(t, b);
            }
            if (t < _right) line(t, sy, _right, sy, _thin, TabInk::string);
        }
    }

    void labels() {
        if (!_showLabels || _labelWidth <= 0) return;
        const double size = kSmallSize * _fs;
        const auto& labels = _staff.labels();
        for (int s = 0; s < _staff.stringCount(); ++s) {
            const auto& label = labels[static_cast<std::size_t>(s)];
            if (label.empty()) continue;
            const double w = _measure(label, TabTextKind::small, size);
            // Labels end 0.35 of a column before the strings begin; one that is too wide starts at
            // the drawing's edge instead.
            const double x0 = std::max(_left - w - 0.35 * _cw, 0.0);
            text(x0 + w / 2, y(s), label, TabTextKind::small, size, TabInk::mark);
        }
    }

    void bars() {
        for (std::size_t i : _window.bars) {
            const auto& bar = _staff.bars()[i];
            const double bx = x(bar.column);
            line(bx, _top, bx, _bottom, _thin, TabInk::bar);
            // The bar's column is the second of its pair. When the system starts on it, the first
            // line would fall outside and is left out.
            if (bar.isDouble && bar.column - 1 >= _start) {
                line(bx - 0.45 * _cw, _top, bx - 0.45 * _cw, _bottom, _thin, TabInk::bar);
            }
        }
    }

    void openEdges() {
        // An edge without a bar is dashed to show that the system was cut inside a measure.
        if (!barAt(_start)) dashed(_left);
        if (!barAt(_end)) dashed(_right);
    }

    void notes() {
        const auto& notes = _staff.notes();
        for (std::size_t i : _window.notes) {
            const auto& note = notes[i];
            const double c = centre(note);
            const double ny = y(note.stringIndex);
            const bool harmonic = note.kind == TabNoteKind::harmonic;
            // A harmonic's number moves right by half the extra width, so that diamond and number
            // together are centred on the note.
            text(c + (harmonic ? kDiamondExtra / 2 * _fs : 0), ny, displayText(note), TabTextKind::note,
                 kNoteSize * _fs, note.kind == TabNoteKind::ghost ? TabInk::mark : TabInk::note);
            if (harmonic) {
                const double h = 0.2625 * _fs;
                // Puts the left point of the diamond exactly at the note's left edge, c -
                // halfWidth.
                const double mx = c - halfWidth(i) + h;
                _shapes.emplace_back(TabPolylineShape{
                    TabInk::note, {{mx, ny - h}, {mx + h, ny}, {mx, ny + h}, {mx - h, ny}}, _diamond, true});
            }
        }
    }

    void marks() {
        for (std::size_t i : _window.marks) {
            const auto& mark = _staff.marks()[i];
            text(x(mark.column), y(mark.stringIndex), mark.text, TabTextKind::italic, kSmallSize * _fs, TabInk::mark);
        }
    }

    void links() {
        const auto& notes = _staff.notes();
        const double p = clearance();
        // A link is drawn only with an end note inside: those are in the window.
        for (std::size_t li : _window.linkEnds) {
            const auto& link = _staff.links()[li];
            std::optional<std::size_t> from;
            std::optional<std::size_t> to;
            if (link.from) from = static_cast<std::size_t>(*link.from);
            if (link.to) to = static_cast<std::size_t>(*link.to);
            // A muted note at either end takes away the target: a hammer-on or pull-off is then
            // skipped below, and a slide becomes a short stroke out of its first note.
            if (from && to && (notes[*from].kind == TabNoteKind::muted || notes[*to].kind == TabNoteKind::muted)) {
                to.reset();
            }
            // These tests must come before halfWidth(), which can only look up notes of this
            // window. A link with an end in another system is not drawn here.
            if (from && !inside(notes[*from].column)) continue;
            if (to && !inside(notes[*to].column)) continue;
            if (!from && !to) continue;
            const double ly = y(link.stringIndex);

            if (link.kind == TabLinkKind::hammerOn || link.kind == TabLinkKind::pullOff) {
                if (!from || !to) continue;
                const double c1 = centre(notes[*from]);
                const double c2 = centre(notes[*to]);
                const double yc = ly - 0.525 * _fs;
                curve(c1, yc, (c1 + c2) / 2, yc - 0.65 * _fs, c2, yc);
                text((c1 + c2) / 2, _letterMiddle, link.kind == TabLinkKind::hammerOn ? "H" : "P", TabTextKind::small,
                     kSmallSize * _fs, TabInk::mark);
                continue;
            }

            bool up = link.kind == TabLinkKind::slideUp;
            if (link.kind == TabLinkKind::slide) {
                // An "s" takes its direction from the frets: 5 to 7 rises, and equal frets count
                // as rising. With only one end known it falls.
                up = from && to && fretValue(notes[*to].text) >= fretValue(notes[*from].text);
            }
            double x1 = 0;
            double x2 = 0;
            if (from && to) {
                x1 = centre(notes[*from]) + halfWidth(*from) + p;
                x2 = centre(notes[*to]) - halfWidth(*to) - p;
            } else if (from) {
                x1 = centre(notes[*from]) + halfWidth(*from) + p;
                // A slide out is 1.4 columns long and shortened at the right edge, but keeps at
                // least 0.6 of a column. The branch below mirrors this for a slide in.
                x2 = std::max(std::min(x1 + 1.4 * _cw, _right - p), x1 + 0.6 * _cw);
            } else {
                x2 = centre(notes[*to]) - halfWidth(*to) - p;
                x1 = std::min(std::max(x2 - 1.4 * _cw, _left + p), x2 - 0.6 * _cw);
            }
            // Two notes so close that no space is left between them get no stroke.
            if (x2 <= x1) continue;
            const double dy = 0.12 * _fs;
            // As y grows downwards, a rising slide starts at the larger y.
            _shapes.emplace_back(TabLineShape{TabInk::mark, x1, up ? ly + dy : ly - dy, x2, up ? ly - dy : ly + dy,
                                              _medium});
        }
    }

    void decorations() {
        const auto& notes = _staff.notes();
        const double small = kSmallSize * _fs;
        for (std::size_t i : _window.notes) {
            const auto& note = notes[i];
            const double c = centre(note);
            const double hw = halfWidth(i);
            if (note.tapped) text(c, _letterMiddle, "T", TabTextKind::small, small, TabInk::mark);
            if (note.vibratoEnd) {
                // A wave running past the system is cut at its right edge.
                const double waveEnd = x(std::min(*note.vibratoEnd, _end)) + _cw / 2;
                const double half = 0.35 * _fs;
                bool above = true;
                // Only whole half-waves are drawn, alternately above and below the middle of the
                // letter row, so the wave may stop slightly short of its end.
                for (double s = c + hw; s + half <= waveEnd; s += half) {
                    const double r = _letterMiddle;
                    curve(s, r, s + half / 2, above ? r - 0.22 * _fs : r + 0.22 * _fs, s + half, r);
                    above = !above;
                }
            }
            if (note.bend) {
                const TabBend& bend = *note.bend;
                const double reach = 1.3 * _cw;
                const double ny = y(note.stringIndex);
                const double sy = ny - 0.15 * _fs;
                double ax = 0;
                // A pre-bend is a straight line rising from above the number, since the string is
                // bent before it sounds; an ordinary bend curves away from the number's right
                // side.
                if (bend.prebend) {
                    line(c, ny - 0.5625 * _fs, c, _tip, _medium, TabInk::mark);
                    ax = c;
                } else {
                    const double bx = c + hw + 0.06 * _fs;
                    curve(bx, sy, bx + reach, sy, bx + reach, _tip);
                    ax = bx + reach;
                }
                arrowHead(ax, _tip, true);
                // With no known size the arrow stands without a label.
                if (bend.amount && *bend.amount >= 1) {
                    text(ax, _tip - 0.54 * _fs, bendLabel(*bend.amount), TabTextKind::small, small, TabInk::mark);
                }
                // The release starts just below the tip, comes down to the string one reach
                // further right and ends in a downward arrow.
                if (bend.release) {
                    curve(ax, _tip + 0.2 * _fs, ax + reach, _tip + 0.2 * _fs, ax + reach, sy);
                    arrowHead(ax + reach, sy, false);
                }
            }
        }
    }

    void counts() {
        if (!_countRow) return;
        // Middle of the count row, which layout() added to the height below the bottom margin.
        const double cy = _bottom + kStaffMargin * _fs + _m.countRow() / 2;
        for (std::size_t i : _window.counts) {
            const auto& count = _staff.counts()[i];
            text(x(count.column), cy, count.text, TabTextKind::small, kSmallSize * _fs, TabInk::mark);
        }
    }
};

}  // namespace

TabSystemDrawing drawTabSystem(const TabStaff& staff, int start, int end, const TabStaffMetrics& metrics,
                               const TabMeasure& measure, bool showLabels, double labelWidth) {
    // The painter is a temporary, so the references it holds need to last only for this call.
    return SystemPainter(staff, start, end, metrics, measure, showLabels, labelWidth).draw();
}

std::vector<TabSystem> tabSystems(const TabStaff& staff, int widthColumns, int reserve) {
    // The split without a reserve sets the number of systems that the reserved one must not
    // exceed.
    auto plain = staff.systems(widthColumns);
    if (reserve >= 1) {
        auto kept = staff.systems(widthColumns, reserve);
        // The reserve never costs an extra system: without room the repeat
        // note goes under the last system instead.
        if (kept.size() == plain.size()) return kept;
    }
    return plain;
}

std::vector<double> tabStretches(const std::vector<TabSystem>& systems, double columnWidth, double fullWidth,
                                 double lastWidth) {
    // A single system keeps its natural width; an empty list also yields one factor.
    if (systems.size() < 2) return {1.0};
    auto factor = [columnWidth](const TabSystem& s, double width) {
        const double natural = (s.end - s.start + 1) * columnWidth;
        if (natural <= 0) return 1.0;
        // Systems are widened but never narrowed: 40 columns of 10 in a width of 500 give 1.25,
        // and in 300 they give 1.
        return std::max(width / natural, 1.0);
    };
    std::vector<double> out;
    double sum = 0;
    for (std::size_t i = 0; i + 1 < systems.size(); ++i) {
        out.push_back(factor(systems[i], fullWidth));
        sum += out.back();
    }
    const double average = sum / static_cast<double>(out.size());
    // The last system is often short, so the average of the others limits it. With 10 columns of
    // 10 and a width of 500 its own factor would be 5, but beside systems at 1.25 it also gets
    // 1.25.
    out.push_back(std::min(factor(systems.back(), lastWidth), average));
    return out;
}

}  // namespace bramet
