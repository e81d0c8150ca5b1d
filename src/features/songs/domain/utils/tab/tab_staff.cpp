/*
 * Turns the lines of a tablature block into staves of notes, links, marks, bars, counts and gaps,
 * and cuts a finished staff into systems that fit a width. parseBlock splits the block into groups
 * and parseSystem sorts each group into string and count lines. A StringReader then walks each
 * string body from left to right and adds to the one StaffBuilder its strings share. Links name
 * notes by their index in that builder, so the notes must keep their order of insertion up to the
 * finished staff. A single group that fails makes the whole block fail.
 */
#include "features/songs/domain/utils/tab/tab_staff.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text/text.hpp"

// Reading ASCII tablature. The parser is strict about the shape of a staff
// (3 to 8 string lines, count lines only before or after them) and tolerant
// inside a string line: every character of a body is either notation or a
// mark, and the share of unrecognised characters decides whether the staff
// is tablature at all. A block that is not falls back to plain text.

namespace bramet {

const text::Regex& tabStringLinePattern() {
    static const text::Regex k(R"(^\s*([A-Ga-g][#b]?)?\s*\|)");
    return k;
}

// The two lookaheads ask for a digit and for "&" or "+" anywhere in the line before the character
// class checks the rest. "1 2 3 4" is therefore not a count line.
const text::Regex& tabCountLinePattern() {
    static const text::Regex k(R"(^(?=.*\d)(?=.*[&+])[\s\d&+.]+$)");
    return k;
}

namespace {

using text::toUtf8;

constexpr char16_t kHalf = u'\u00BD';  // "½"

bool isDigit16(char16_t c) { return c >= u'0' && c <= u'9'; }

// The half sign counts as a letter so that the "½" after a bend reaches readWord.
bool isWordLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == kHalf; }

// Fillers add to neither tally of the staff, so long empty stretches do not make doubtful text
// look more like tablature.
bool isFiller(char16_t c) { return c == u'-' || c == u'_' || c == u' ' || c == u'|'; }

// Digit runs from user text: an out-of-range number reads as none.
std::optional<long long> numberOf(std::u16string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::string ascii;
    ascii.reserve(digits.size());
    for (char16_t c : digits) {
        if (!isDigit16(c)) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    long long value = 0;
    auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || ptr != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

// The label of a string line (none for other lines and for unlabelled strings).
std::optional<std::u16string> labelOf(std::u16string_view line) {
    auto m = tabStringLinePattern().matchAt(line, 0);
    if (!m) return std::nullopt;
    auto label = m->group(1);
    if (!label) return std::nullopt;
    return std::u16string(*label);
}

bool isCountLine(std::u16string_view line) { return tabCountLinePattern().test(line); }

// Splits a run of digits into the frets it stands for; none when the run
// cannot be read as frets ('123'). Leading open strings ('0') stand alone;
// runs from user text can be very long, so they are peeled in a loop.
std::optional<std::vector<std::pair<int, std::u16string>>> attachedFrets(std::u16string_view run) {
    using Pieces = std::vector<std::pair<int, std::u16string>>;
    // Each piece is an offset within the run and its digits. "0012" gives "0" at 0, "0" at 1 and
    // "12" at 2; "777" gives three separate sevens.
    Pieces out;
    std::size_t at = 0;
    // The loop leaves one digit over, so for a non-empty run the rest is never empty and rest[0]
    // is valid below.
    while (run.size() - at >= 2 && run[at] == u'0') {
        out.emplace_back(static_cast<int>(at), u"0");
        ++at;
    }
    const std::u16string_view rest = run.substr(at);
    const int offset = static_cast<int>(at);
    if (rest.size() == 1) {
        out.emplace_back(offset, std::u16string(rest));
    } else if (rest.size() == 2) {
        const int value = (rest[0] - u'0') * 10 + (rest[1] - u'0');
        // Two digits up to 30 are one fret: "12" stays whole, while "57" becomes 5 and 7 in
        // neighbouring columns.
        if (value <= 30) {
            out.emplace_back(offset, std::u16string(rest));
        } else {
            out.emplace_back(offset, std::u16string(1, rest[0]));
            out.emplace_back(offset + 1, std::u16string(1, rest[1]));
        }
    } else if (std::all_of(rest.begin(), rest.end(), [&](char16_t c) { return c == rest[0]; })) {
        for (std::size_t i = 0; i < rest.size(); ++i) {
            out.emplace_back(offset + static_cast<int>(i), std::u16string(1, rest[i]));
        }
    } else {
        return std::nullopt;
    }
    return out;
}

// A note that is still being read. Bends, releases and vibrato follow the fret in the text, so
// they change the last note after it has been added.
struct NoteBuilder {
    int stringIndex = 0;
    int column = 0;
    // Columns taken up in the text, including bend letters and target frets. technique() uses it
    // to tell whether a sign touches the note.
    int width = 0;
    std::u16string text;
    TabNoteKind kind = TabNoteKind::fret;
    bool tapped = false;
    bool bent = false;
    // Bend size in semitones: the distance between the two frets, or 2 for "full" and 1 for
    // "half". It stays empty when the text gives no usable size.
    std::optional<int> amount;
    bool release = false;
    bool prebend = false;
    std::optional<int> vibratoEnd;

    void extendTo(int endColumn) { width = std::max(width, endColumn - column); }

    TabNote build() const {
        TabNote note;
        note.stringIndex = stringIndex;
        note.column = column;
        note.width = width;
        note.text = toUtf8(text);
        note.kind = kind;
        note.tapped = tapped;
        if (bent) note.bend = TabBend{amount, release, prebend};
        note.vibratoEnd = vibratoEnd;
        return note;
    }
};

struct StaffBuilder {
    std::vector<NoteBuilder> notes;
    std::vector<TabLink> links;
    std::vector<TabMark> marks;
    // Both tallies count UTF-16 units over all strings of the staff. With 9 recognised and 1
    // unrecognised, 10 <= 10 passes; with 8 and 1, 10 <= 9 fails. A staff of fillers alone has 0
    // on both sides and passes.
    int recognised = 0;
    int unrecognised = 0;

    // At least nine recognised characters for every unrecognised one.
    bool confident() const { return 10LL * unrecognised <= static_cast<long long>(recognised) + unrecognised; }

    void readString(int stringIndex, std::u16string_view body);
};

// A technique sign waiting for the note it leads to. Only a slide can lack `from`: it then leads
// into the next note without starting at the previous one.
struct PendingLink {
    TabLinkKind kind;
    std::optional<int> from;
    int column;
};

// The walk over one string body; the state lives for this string only.
class StringReader {
public:
    // Keeps a reference and a view, so the builder and the body must outlive the reader.
    StringReader(StaffBuilder& staff, int stringIndex, std::u16string_view body)
        : _staff(staff), _string(stringIndex), _body(body) {}

    void run() {
        // The loop ends because step() returns a position past the one it was given on every path.
        std::size_t pos = 0;
        while (pos < _body.size()) pos = step(pos);
        // A sign at the very end of the string has no note to wait for and is settled here.
        dropPending();
    }

private:
    StaffBuilder& _staff;
    int _string;
    std::u16string_view _body;
    std::optional<int> _target;       // last note since the last bar line
    std::optional<int> _vibratoNote;  // last note; a bar line does not clear it
    std::optional<PendingLink> _pending;
    // Set by "t" and taken by the next note; fillers and bar lines in between do not clear it.
    bool _tapNext = false;
    // These two flags hold only while the digits follow directly. A filler clears both, so the 9
    // in "7b-9" is a new note.
    bool _expectBend = false;
    bool _expectRelease = false;

    static int col(std::size_t pos) { return static_cast<int>(pos); }

    // Needs _target to be set. The reference points into the note vector, so it must not be kept
    // across addNote, which may reallocate.
    NoteBuilder& target() { return _staff.notes[static_cast<std::size_t>(*_target)]; }

    void mark(std::size_t pos, std::u16string_view text) {
        _staff.marks.push_back(TabMark{_string, col(pos), toUtf8(text)});
    }

    void addNote(std::size_t pos, std::u16string text, TabNoteKind kind) {
        NoteBuilder note;
        note.stringIndex = _string;
        note.column = col(pos);
        // Bracketed notes are wider than their digits; step() corrects their width after this
        // call.
        note.width = static_cast<int>(text.size());
        note.kind = kind;
        note.tapped = _tapNext;
        const int length = static_cast<int>(text.size());
        note.text = std::move(text);
        const int index = static_cast<int>(_staff.notes.size());
        _staff.notes.push_back(std::move(note));
        // The new note is the end the waiting sign was missing. In "|5h7" the "5" is the source,
        // the "h" waits at column 2, and adding the "7" completes the link between the two.
        if (_pending) {
            _staff.links.push_back(TabLink{_string, _pending->kind, _pending->column, _pending->from, index});
            _pending.reset();
        }
        _tapNext = false;
        _target = index;
        _vibratoNote = index;
        _staff.recognised += length;
    }

    void dropPending() {
        if (!_pending) return;
        const PendingLink link = *_pending;
        _pending.reset();
        // A slide that stood apart from its note falls back on the last note of the bar, so
        // "5-/--|" becomes a slide out of the 5 with no end note.
        const std::optional<int> source = link.from ? link.from : _target;
        const bool slide = link.kind == TabLinkKind::slideUp || link.kind == TabLinkKind::slideDown ||
                           link.kind == TabLinkKind::slide;
        if (slide && source) {
            _staff.links.push_back(TabLink{_string, link.kind, link.column, source, std::nullopt});
            return;
        }
        std::u16string_view letter;
        switch (link.kind) {
            case TabLinkKind::hammerOn: letter = u"h"; break;
            case TabLinkKind::pullOff: letter = u"p"; break;
            case TabLinkKind::slideUp: letter = u"/"; break;
            case TabLinkKind::slideDown: letter = u"\\"; break;
            case TabLinkKind::slide: letter = u"s"; break;
        }
        // A sign that joined nothing is kept as a mark at its own column. technique() has already
        // counted it as recognised, so it ends up in both tallies.
        _staff.marks.push_back(TabMark{_string, link.column, toUtf8(letter)});
        _staff.unrecognised += 1;
    }

    // Digits right after a bend or a release are its target fret, not a new note.
    bool consumeTarget(std::size_t pos, std::optional<long long> value, std::size_t end) {
        // Returns true when the digits belonged to the current note and must not become another
        // one. "7b9" is one note with amount 2, and in "7b9r7" the last 7 is taken as well, which
        // leaves a single note five columns wide.
        if (!_target) return false;
        NoteBuilder& note = target();
        const auto fret = numberOf(std::u16string_view(note.text));
        if (_expectBend) {
            // The cap keeps the difference within int, as user text can hold huge numbers. A
            // target that is not higher leaves the amount empty, but its digits are still used up.
            if (fret && value && *value > *fret) note.amount = static_cast<int>(std::min(*value - *fret, 1000LL));
            _expectBend = false;
        } else if (_expectRelease) {
            note.release = true;
            // For a note struck already bent, the written fret is the bent pitch: "9r7" gives 9 -
            // 7 = 2. An amount that is already known is kept.
            if (note.prebend && fret && value && *value < *fret && !note.amount) {
                note.amount = static_cast<int>(std::min(*fret - *value, 1000LL));
            }
            _expectRelease = false;
        } else {
            return false;
        }
        // Covering the target's columns lets a technique written right after it count as touching
        // the note.
        note.extendTo(col(end));
        _staff.recognised += col(end) - col(pos);
        return true;
    }

    // "(5)" or "<12>" at pos: the length of the match (3 or 4), or 0.
    std::size_t bracketedFret(std::size_t pos, char16_t open, char16_t close) const {
        if (_body[pos] != open) return 0;
        std::size_t i = pos + 1;
        while (i < _body.size() && i - pos - 1 < 2 && isDigit16(_body[i])) ++i;
        const std::size_t digits = i - pos - 1;
        // "(123)" fails here because the character after two digits is not the closing bracket;
        // the bracket is then read as a single character.
        if (digits == 0 || i >= _body.size() || _body[i] != close) return 0;
        return digits + 2;
    }

    // A run such as "bbr" is a chain of techniques that has to be read letter by letter and not as
    // a word.
    static bool onlyBendLetters(std::u16string_view word) {
        return std::all_of(word.begin(), word.end(), [](char16_t c) {
            return c == u'h' || c == u'H' || c == u'p' || c == u'P' || c == u'b' || c == u'B' || c == u'r' ||
                   c == u'R';
        });
    }

    // Reads whatever starts at pos and returns where to go on. The bracket forms are tried before
    // the single characters, since character() would otherwise swallow the opening bracket and
    // leave a plain fret behind it.
    std::size_t step(std::size_t pos) {
        const char16_t c = _body[pos];

        if (isFiller(c)) {
            _expectBend = false;
            _expectRelease = false;
            // A sign with a source must meet its next note without a gap: "5h-7" turns the "h"
            // into a mark and "5/-7" slides out of the 5. A slide without a source may wait across
            // fillers for its note.
            if (_pending && _pending->from) dropPending();
            if (c == u'|') {
                // The drop has to come before the target is cleared, because an unfinished slide
                // may still need the bar's last note as its source.
                dropPending();
                _target.reset();
            }
            return pos + 1;
        }

        if (isDigit16(c)) {
            std::size_t end = pos;
            while (end < _body.size() && isDigit16(_body[end])) ++end;
            const auto run = _body.substr(pos, end - pos);
            // Asked before the run is split, since otherwise the target of a bend would be added
            // as a second note.
            if (consumeTarget(pos, numberOf(run), end)) return end;
            auto pieces = attachedFrets(run);
            if (!pieces) {
                // An unreadable run such as "123" stays visible as one mark and counts three
                // characters against the staff.
                mark(pos, run);
                _staff.unrecognised += static_cast<int>(run.size());
            } else {
                for (auto& [offset, piece] : *pieces) addNote(pos + offset, std::move(piece), TabNoteKind::fret);
            }
            return end;
        }

        if (const std::size_t len = bracketedFret(pos, u'(', u')')) {
            const auto digits = _body.substr(pos + 1, len - 2);
            // A target may stand in brackets too: "7b(9)" is the same bend as "7b9".
            if (consumeTarget(pos, numberOf(digits), pos + len)) return pos + len;
            addNote(pos, std::u16string(digits), TabNoteKind::ghost);
            // addNote saw only the digits. "(5)" fills three columns, so the width is set to 3 and
            // the two brackets are added to the tally.
            _staff.notes.back().width = static_cast<int>(len);
            _staff.recognised += 2;
            return pos + len;
        }

        if (const std::size_t len = bracketedFret(pos, u'<', u'>')) {
            addNote(pos, std::u16string(_body.substr(pos + 1, len - 2)), TabNoteKind::harmonic);
            _staff.notes.back().width = static_cast<int>(len);
            _staff.recognised += 2;
            return pos + len;
        }

        if (isWordLetter(c)) {
            std::size_t end = pos;
            while (end < _body.size() && isWordLetter(_body[end])) ++end;
            const auto word = _body.substr(pos, end - pos);
            // Shorter runs are read letter by letter so that "h" or "pb" keep their meaning. A
            // lone "½" is let through although it is one character.
            if ((word.size() >= 3 || word == u"\u00BD") && !onlyBendLetters(word)) {
                readWord(pos, word);
                return end;
            }
        }

        return character(pos);
    }

    void readWord(std::size_t pos, std::u16string_view word) {
        const std::u16string lower = text::toLower(word);
        std::optional<int> size;
        if (lower == u"full") size = 2;
        if (lower == u"half" || lower == u"\u00BD") size = 1;
        // A size word counts only after a bend in the same bar: "7b full" sets amount 2 and "7b½"
        // sets 1. It never replaces an amount read from a target fret. Without a bent note the
        // word becomes a mark.
        if (size && _target && target().bent) {
            if (!target().amount) target().amount = size;
            _expectBend = false;
        } else {
            mark(pos, word);
        }
        // Words count as recognised whether or not they have a meaning here, so playing directions
        // do not push a staff below the threshold.
        _staff.recognised += static_cast<int>(word.size());
    }

    void technique(std::size_t pos, TabLinkKind kind) {
        // Only one sign can wait at a time, so an earlier one is settled before this one takes its
        // place.
        dropPending();
        _expectBend = false;
        _expectRelease = false;
        const bool slide = kind == TabLinkKind::slideUp || kind == TabLinkKind::slideDown || kind == TabLinkKind::slide;
        // Touching decides where a slide starts: in "5/7" it runs from the 5 to the 7, in "5-/7"
        // it only leads into the 7.
        const bool adjacent = _target && col(pos) == target().column + target().width;
        // Hammer-ons and pull-offs need an earlier note in the same bar; a slide can do without
        // one.
        if (_target || slide) {
            std::optional<int> from = _target;
            if (slide && !adjacent) from.reset();  // a slide into the next note
            _pending = PendingLink{kind, from, col(pos)};
            _staff.recognised += 1;
        } else {
            mark(pos, _body.substr(pos, 1));
            _staff.unrecognised += 1;
        }
    }

    std::size_t character(std::size_t pos) {
        const char16_t c = _body[pos];
        // At the end of the body `next` is a null character, which matches none of the tests
        // below.
        const char16_t next = pos + 1 < _body.size() ? _body[pos + 1] : u'\0';
        switch (c) {
            case u'x':
            case u'X': addNote(pos, u"x", TabNoteKind::muted); return pos + 1;
            case u'p':
            case u'P':
                // "pb" after a note is a pre-bend. Digits right behind it are read as the release,
                // so "9pb7" is one note with amount 2 and a release. Without a note before it, the
                // "p" goes through technique() alone.
                if ((next == u'b' || next == u'B') && _target) {
                    NoteBuilder& note = target();
                    note.bent = true;
                    note.prebend = true;
                    note.extendTo(col(pos + 2));
                    _expectBend = false;
                    _expectRelease = true;
                    _staff.recognised += 2;
                    return pos + 2;
                }
                technique(pos, TabLinkKind::pullOff);
                return pos + 1;
            case u'h':
            case u'H': technique(pos, TabLinkKind::hammerOn); return pos + 1;
            case u'/': technique(pos, TabLinkKind::slideUp); return pos + 1;
            case u'\\': technique(pos, TabLinkKind::slideDown); return pos + 1;
            case u's':
            case u'S': technique(pos, TabLinkKind::slide); return pos + 1;
            case u'b':
            case u'B':
                if (_target) {
                    NoteBuilder& note = target();
                    // Only the first "b" of a note looks for a target fret.
                    _expectBend = !note.bent;
                    note.bent = true;
                    note.extendTo(col(pos + 1));
                    _staff.recognised += 1;
                } else {
                    mark(pos, _body.substr(pos, 1));
                    _staff.unrecognised += 1;
                }
                return pos + 1;
            case u'r':
            case u'R':
                if (_target) {
                    NoteBuilder& note = target();
                    // A release without an earlier bend means the note was struck bent, as in
                    // "9r7".
                    if (!note.bent) {
                        note.bent = true;
                        note.prebend = true;
                    }
                    note.extendTo(col(pos + 1));
                    note.release = true;
                    _expectBend = false;
                    _expectRelease = true;
                    _staff.recognised += 1;
                } else {
                    mark(pos, _body.substr(pos, 1));
                    _staff.unrecognised += 1;
                }
                return pos + 1;
            case u'~':
                if (_vibratoNote) {
                    // Each further "~" moves the end on: in "|7~~~" it finishes at column 4. The
                    // note may lie before a bar line, as _vibratoNote outlives it.
                    _staff.notes[static_cast<std::size_t>(*_vibratoNote)].vibratoEnd = col(pos);
                    _staff.recognised += 1;
                } else {
                    mark(pos, u"~");
                    _staff.unrecognised += 1;
                }
                return pos + 1;
            case u't':
            case u'T':
                _tapNext = true;
                _staff.recognised += 1;
                return pos + 1;
            case u'(':
            // Brackets that do not enclose one or two digits are accepted but leave nothing in the
            // staff.
            case u')': _staff.recognised += 1; return pos + 1;
            case u'*':
            case u'?':
                mark(pos, _body.substr(pos, 1));
                _staff.recognised += 1;
                return pos + 1;
            default: break;
        }
        // A character outside the BMP is one mark, never half a surrogate pair.
        std::size_t len = 1;
        if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) len = 2;
        mark(pos, _body.substr(pos, len));
        _staff.unrecognised += static_cast<int>(len);
        return pos + len;
    }
};

void StaffBuilder::readString(int stringIndex, std::u16string_view body) {
    StringReader(*this, stringIndex, body).run();
}

// Half of the strings are enough: 3 of 6, or 3 of 5. A string too short to reach the column counts
// as having no bar there.
bool isBar(const std::vector<std::u16string>& bodies, int column) {
    std::size_t count = 0;
    for (const auto& body : bodies) {
        if (static_cast<std::size_t>(column) < body.size() && body[static_cast<std::size_t>(column)] == u'|') ++count;
    }
    return 2 * count >= bodies.size();
}

std::vector<TabBar> barsOf(const std::vector<std::u16string>& bodies, int width) {
    std::vector<TabBar> bars;
    for (int c = 0; c < width; ++c) {
        if (!isBar(bodies, c)) continue;
        // Two bar columns side by side merge into one double bar placed on the second: "||" at
        // columns 8 and 9 gives one bar at 9.
        if (c + 1 < width && isBar(bodies, c + 1)) {
            bars.push_back(TabBar{c + 1, true});
            ++c;
        } else {
            bars.push_back(TabBar{c, false});
        }
    }
    return bars;
}

// Collects the columns that are blank on every string. One string that has already ended is enough
// to prevent a gap.
std::set<int> gapsOf(const std::vector<std::u16string>& bodies, int width) {
    std::set<int> gaps;
    for (int c = 0; c < width; ++c) {
        const bool blank = std::all_of(bodies.begin(), bodies.end(), [c](const std::u16string& body) {
            return static_cast<std::size_t>(c) < body.size() && body[static_cast<std::size_t>(c)] == u' ';
        });
        if (blank) gaps.insert(c);
    }
    return gaps;
}

// Reads one group as a staff: at most one count line, then the string lines, then any number of
// count lines. Any other line or order gives none.
std::optional<TabStaff> parseSystem(const std::vector<std::u16string>& lines) {
    std::vector<std::string> labels;
    std::vector<std::u16string> bodies;
    std::vector<const std::u16string*> countLines;
    int labelColumns = 0;
    bool countAfterStrings = false;
    int countsBeforeStrings = 0;

    for (const auto& line : lines) {
        if (auto m = tabStringLinePattern().matchAt(line, 0)) {
            if (countAfterStrings) return std::nullopt;
            // The match ends with the opening bar. Bodies start at that bar, so column 0 is the
            // same place on every string even when the labels differ in width.
            const std::size_t bar = m->end() - 1;
            // The first string sets the offset by which count lines are moved onto the body's
            // columns.
            if (bodies.empty()) labelColumns = static_cast<int>(bar);
            auto label = m->group(1);
            labels.push_back(label ? toUtf8(*label) : std::string());
            bodies.emplace_back(line.substr(bar));
        } else if (isCountLine(line)) {
            if (!bodies.empty()) {
                countAfterStrings = true;
            } else if (countsBeforeStrings == 0) {
                ++countsBeforeStrings;
            } else {
                return std::nullopt;
            }
            countLines.push_back(&line);
        } else {
            return std::nullopt;
        }
    }
    if (bodies.size() < 3 || bodies.size() > 8) return std::nullopt;

    StaffBuilder builder;
    for (std::size_t i = 0; i < bodies.size(); ++i) builder.readString(static_cast<int>(i), bodies[i]);
    // Judged over all strings together, so one untidy string can be outweighed by the others.
    if (!builder.confident()) return std::nullopt;

    int width = 0;
    for (const auto& body : bodies) width = std::max(width, static_cast<int>(body.size()));

    std::vector<TabCount> counts;
    for (const auto* line : countLines) {
        std::size_t i = 0;
        while (i < line->size()) {
            if (text::isWhiteSpace16((*line)[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < line->size() && !text::isWhiteSpace16((*line)[end])) ++end;
            // With the bar at raw column 1, a count at raw column 4 lands on column 3. Counts to
            // the left of the opening bar have no column and are left out.
            if (static_cast<int>(i) >= labelColumns) {
                counts.push_back(TabCount{static_cast<int>(i) - labelColumns, toUtf8(line->substr(i, end - i))});
            }
            i = end;
        }
    }

    // Copied in builder order because links hold indices into this list. Marks have no links
    // pointing at them here, so they can be sorted.
    std::vector<TabNote> notes;
    notes.reserve(builder.notes.size());
    for (const auto& note : builder.notes) notes.push_back(note.build());
    // A dropped technique becomes a mark only when the walk has passed it;
    // sorting restores reading order.
    std::stable_sort(builder.marks.begin(), builder.marks.end(), [](const TabMark& a, const TabMark& b) {
        return a.stringIndex != b.stringIndex ? a.stringIndex < b.stringIndex : a.column < b.column;
    });

    return TabStaff(std::move(labels), width, labelColumns, std::move(notes), std::move(builder.links),
                    barsOf(bodies, width), std::move(builder.marks), std::move(counts), gapsOf(bodies, width));
}

}  // namespace

// Gives either a staff for every group or none at all. A block of blank lines also gives none.
std::optional<std::vector<TabStaff>> TabStaff::parseBlock(const std::vector<std::string>& rawLines) {
    std::vector<std::u16string> lines;
    lines.reserve(rawLines.size());
    // Trailing blanks are cut so that they neither widen the staff nor form gaps. The UTF-16 text
    // is a temporary that lives until emplace_back has built its own string.
    for (const auto& raw : rawLines) lines.emplace_back(text::trimRight(std::u16string_view(text::toUtf16(raw))));

    std::vector<std::vector<std::u16string>> groups;
    std::vector<std::u16string> group;
    auto close = [&] {
        if (!group.empty()) groups.push_back(std::move(group));
        // A moved-from vector has an unspecified content, so it is cleared before it is filled
        // again.
        group.clear();
    };
    auto hasLabel = [](const std::u16string& line) { return labelOf(line).has_value(); };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const std::u16string* next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        if (text::isBlank(std::u16string_view(line))) {
            close();
            continue;
        }
        if (isCountLine(line)) {
            // A count line between two labelled systems belongs to the second.
            if (std::any_of(group.begin(), group.end(), hasLabel) && next && hasLabel(*next)) close();
        } else if (auto label = labelOf(line)) {
            // Systems written without a blank line between them part where
            // the sequence of labels starts again.
            if (group.size() >= 3 && labelOf(group[0]) == label && next && labelOf(*next) == labelOf(group[1])) {
                // Two labels must match because one alone can repeat within a system. In E B G D A
                // E the last E equals the first, but the line after it is not a B, so the group
                // goes on; at the next system's E and B it parts.
                close();
            }
        }
        // Added after the possible close, so the line that caused a split opens the new group.
        group.push_back(line);
    }
    close();
    if (groups.empty()) return std::nullopt;

    std::vector<TabStaff> staves;
    for (const auto& g : groups) {
        auto staff = parseSystem(g);
        if (!staff) return std::nullopt;
        staves.push_back(std::move(*staff));
    }
    return staves;
}

// Each round cuts at the last bar that fits, or else near an even share of the stretch up to the
// next bar. `lastReserve` is the number of columns to keep free behind the last system.
std::vector<TabSystem> TabStaff::systems(int widthColumns, int lastReserve) const {
    const int last = _width - 1;
    // The minimum of 4 keeps the divisor columns - 1 above zero.
    const int columns = std::max(widthColumns, 4);

    // Marks the columns where a cut would go through a note or a linked pair.
    std::vector<bool> busy(static_cast<std::size_t>(std::max(_width, 0)), false);
    auto markBusy = [&](int from, int to) {
        for (int c = std::max(from, 0); c <= to && c < _width; ++c) busy[static_cast<std::size_t>(c)] = true;
    };
    // A bent note holds one more column, as its bend reaches out to the right.
    for (const auto& note : _notes) markBusy(note.column, note.column + note.width - 1 + (note.bend ? 1 : 0));
    for (const auto& link : _links) {
        // An open slide has no end note to keep on the same system.
        if (!link.to) continue;
        const int from = link.from ? _notes[static_cast<std::size_t>(*link.from)].column : link.column;
        markBusy(from, _notes[static_cast<std::size_t>(*link.to)].column);
    }
    auto isBusy = [&](int c) { return c >= 0 && c < _width && busy[static_cast<std::size_t>(c)]; };

    std::vector<TabSystem> out;
    int start = 0;
    while (true) {
        const int end = start + columns - 1;
        // Everything that is left fits, together with the reserve.
        if (end - lastReserve >= last) break;

        // Bars come in column order: the first one after `start` is found by
        // halving, so a staff of thousands of bars splits in linear time.
        const auto next = std::upper_bound(_bars.begin(), _bars.end(), start,
                                           [](int column, const TabBar& bar) { return column < bar.column; });
        std::optional<int> cut;
        for (auto bar = next; bar != _bars.end() && bar->column <= end; ++bar) {
            // Later bars overwrite earlier ones, so the last one in reach wins. A bar on the
            // staff's last column is skipped, since a cut there would leave nothing for the next
            // system.
            if (bar->column < last) cut = bar->column;
        }
        if (!cut) {
            const int e = next != _bars.end() ? next->column : last;
            const int span = e - start + (e == last ? lastReserve : 0);
            // Neighbours share the cut column, so a system moves on by at most columns - 1. With
            // 40 columns and a span of 100, (100 + 38) / 39 gives 3 pieces and a target 33 columns
            // past the start.
            const int pieces = (span + columns - 2) / (columns - 1);
            const int target = start + static_cast<int>(std::lround(static_cast<double>(span) / pieces));
            // With a reserve the even cut may reach past the staff; the last
            // column stays out of reach so every system keeps a real range.
            const int hi = std::min(end, last - 1);
            // No column is left to cut at, so the remainder becomes the last system.
            if (start + 2 > hi) break;
            // Starting two columns on guarantees progress. The free column nearest to the target
            // wins, and on a tie the left one, because the comparison is strict.
            for (int c = start + 2; c <= hi; ++c) {
                if (isBusy(c)) continue;
                if (!cut || std::abs(c - target) < std::abs(*cut - target)) cut = c;
            }
            // Every candidate is busy, so the system is filled as far as allowed even though this
            // splits something.
            if (!cut) cut = hi;
        }
        out.push_back(TabSystem{start, *cut});
        // The cut column belongs to both systems, so a bar there closes one and opens the next.
        start = *cut;
    }
    out.push_back(TabSystem{start, last});
    return out;
}

}  // namespace bramet
