/*
 * Reads JSON text through a cursor with one shared position, either building values or only
 * checking the grammar. Both modes run through the same recursive templates, with Build chosen at
 * compile time, so a skipped value meets the same grammar checks as one that is read. A caller can
 * parse a whole document at once, or walk it in pieces by entering objects and arrays and reading
 * or skipping what they hold. Syntax errors leave as a SyncFormatError that carries the current
 * position, so the code keeps that position at the offending spot until it fails.
 */
#include "features/sync/domain/json_reader.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/text/text.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {


// Returns -1 for a character that is no hex digit, so that readUnit can raise the error with its
// own message and position.
int jsonHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Always throws, so code after a call can rely on the checked condition. The reported offset is
// _pos at that moment.
void SyncJsonCursor::fail(const char* message) const {
    throw SyncFormatError(std::string("JSON non valido: ") + message, std::nullopt, _pos);
}

void SyncJsonCursor::failExpect() const {
    fail(_pos >= _text.size() ? "fine inattesa del testo" : "carattere inatteso");
}

void SyncJsonCursor::failMember() const {
    fail(_pos >= _text.size() ? "fine inattesa del testo" : "atteso ',' o la chiusura");
}

// Starts again from the beginning wherever the cursor stood, and on success leaves it at the end
// of the text, so a caller cannot go on to read members without a new start. The root value counts
// as depth 1.
void SyncJsonCursor::validateDocument() {
    _pos = 0;
    skipValue(1);
    skipSpace();
    if (_pos != _text.size()) fail("testo dopo il valore");
}

JsonValue SyncJsonCursor::readValue(int depth) { return value<true>(depth); }

void SyncJsonCursor::skipValue(int depth) { value<false>(depth); }

std::string SyncJsonCursor::readString() {
    if (peek() != '"') fail(_pos >= _text.size() ? "fine inattesa del testo" : "atteso un testo");
    return string<true>();
}

// Avoids a copy when the text has no escapes: the view then points into the input and scratch
// stays untouched. Otherwise the decoded text is stored in scratch and the view points there, so
// it holds only until scratch is changed or destroyed.
std::string_view SyncJsonCursor::readStringView(std::string& scratch) {
    if (peek() != '"') fail(_pos >= _text.size() ? "fine inattesa del testo" : "atteso un testo");
    const std::size_t start = _pos + 1;
    const std::size_t end = synctext::plainJsonRunEnd(_text, start);
    if (end < _text.size() && _text[end] == '"') {
        _pos = end + 1;
        return _text.substr(start, end - start);
    }
    // _pos still stands on the opening quotation mark here, which is where string() expects it.
    scratch = string<true>();
    return scratch;
}

// True means a first member is waiting; false means the object was empty and its closing brace is
// already consumed, so the caller must not look for a separator or a closing brace.
bool SyncJsonCursor::enterObject() {
    expect('{');
    if (peek() == '}') {
        ++_pos;
        return false;
    }
    return true;
}

bool SyncJsonCursor::enterArray() {
    expect('[');
    if (peek() == ']') {
        ++_pos;
        return false;
    }
    return true;
}

template <bool Build>
JsonValue SyncJsonCursor::value(int depth) {
    // Checked before going deeper: no file can exhaust the stack.
    if (depth > kMaxJsonDepth) fail("annidamento oltre 256 livelli");
    // peek leaves _pos on the character it returns; the branches below count their offsets from
    // there.
    const char c = peek();
    switch (c) {
        case '{': {
            ++_pos;
            std::vector<JsonMember> members;
            if (peek() == '}') {
                ++_pos;
            } else {
                do {
                    // This also rejects a comma before the closing brace: after the comma a
                    // quotation mark must follow.
                    if (peek() != '"') fail(_pos >= _text.size() ? "fine inattesa del testo" : "atteso un testo come chiave");
                    std::string key = string<Build>();
                    expect(':');
                    JsonValue v = value<Build>(depth + 1);
                    // Members are collected in file order, and a repeated key is not filtered out
                    // at this point.
                    if constexpr (Build) members.emplace_back(std::move(key), std::move(v));
                } while (nextMember('}'));
            }
            if constexpr (Build) return JsonValue::map(std::move(members));
            return {};
        }
        case '[': {
            ++_pos;
            std::vector<JsonValue> items;
            if (peek() == ']') {
                ++_pos;
            } else {
                do {
                    JsonValue v = value<Build>(depth + 1);
                    if constexpr (Build) items.push_back(std::move(v));
                } while (nextMember(']'));
            }
            if constexpr (Build) return JsonValue::list(std::move(items));
            return {};
        }
        case '"': {
            if constexpr (Build) {
                // A text without escapes goes from the input straight into its value.
                const std::size_t start = _pos + 1;
                const std::size_t end = synctext::plainJsonRunEnd(_text, start);
                if (end < _text.size() && _text[end] == '"') {
                    _pos = end + 1;
                    return JsonValue::trustedText(_text.substr(start, end - start));
                }
                return JsonValue::trustedText(string<true>());
            }
            string<false>();
            return {};
        }
        case 't':
            if (_text.substr(_pos, 4) != "true") fail("valore sconosciuto");
            _pos += 4;
            return JsonValue(true);
        case 'f':
            if (_text.substr(_pos, 5) != "false") fail("valore sconosciuto");
            _pos += 5;
            return JsonValue(false);
        case 'n':
            if (_text.substr(_pos, 4) != "null") fail("valore sconosciuto");
            _pos += 4;
            return JsonValue();
        default:
            // number() takes the sign and the digits itself, so _pos must not move before the
            // call.
            if (c == '-' || (c >= '0' && c <= '9')) return number(Build);
            fail(_pos >= _text.size() ? "fine inattesa del testo" : "carattere inatteso");
    }
}

// Expects _pos on the opening quotation mark and leaves it just after the closing one. Without
// Build the result is empty, but escapes and UTF-8 are still checked.
template <bool Build>
std::string SyncJsonCursor::string() {
    ++_pos;  // the opening quotation mark
    std::string out;
    if constexpr (!Build) {
        // Most texts hold nothing to look at: skip them in one step.
        const std::size_t end = synctext::plainJsonRunEnd(_text, _pos);
        if (end < _text.size() && _text[end] == '"') {
            _pos = end + 1;
            return out;
        }
    }
    while (true) {
        if (_pos >= _text.size()) fail("testo non chiuso");
        const auto c = static_cast<unsigned char>(_text[_pos]);
        if (c == '"') {
            ++_pos;
            return out;
        }
        if (c < 0x20) fail("carattere di controllo in un testo");
        if (c == '\\') {
            if (_pos + 1 >= _text.size()) fail("testo non chiuso");
            const char e = _text[_pos + 1];
            _pos += 2;
            // Stays 0 only for 'u', whose four digits are read further down.
            char plain = 0;
            switch (e) {
                case '"': plain = '"'; break;
                case '\\': plain = '\\'; break;
                case '/': plain = '/'; break;
                case 'b': plain = '\b'; break;
                case 'f': plain = '\f'; break;
                case 'n': plain = '\n'; break;
                case 'r': plain = '\r'; break;
                case 't': plain = '\t'; break;
                case 'u': break;
                // _pos is already past the escape; one step back makes the error point at the
                // unknown letter.
                default: _pos -= 1; fail("sequenza di escape non valida");
            }
            if (e != 'u') {
                if constexpr (Build) out.push_back(plain);
                continue;
            }
            // Reads four hex digits as one UTF-16 unit. _pos moves only after all four are valid,
            // so an error points at the start of the group.
            auto readUnit = [this]() -> unsigned {
                if (_pos + 4 > _text.size()) fail("sequenza \\u incompleta");
                unsigned unit = 0;
                for (int k = 0; k < 4; ++k) {
                    const int h = jsonHexValue(_text[_pos + k]);
                    if (h < 0) fail("sequenza \\u non valida");
                    unit = unit * 16 + static_cast<unsigned>(h);
                }
                _pos += 4;
                return unit;
            };
            const unsigned unit = readUnit();
            if (unit >= 0xD800 && unit <= 0xDBFF && _pos + 1 < _text.size() && _text[_pos] == '\\' &&
                _text[_pos + 1] == 'u') {
                const std::size_t back = _pos;
                _pos += 2;
                const unsigned low = readUnit();
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    if constexpr (Build) {
                        text::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    }
                    continue;
                }
                _pos = back;  // the next escape stands on its own
            }
            if constexpr (Build) {
                if (unit >= 0xD800 && unit <= 0xDFFF) {
                    // Kept, so that text, hash and tie-breaks agree on every device.
                    synctext::appendLoneSurrogate(out, static_cast<char16_t>(unit));
                } else {
                    text::appendUtf8(out, unit);
                }
            }
            continue;
        }
        if (c < 0x80) {
            // A run of plain characters in one append.
            const std::size_t end = synctext::plainJsonRunEnd(_text, _pos + 1);
            if constexpr (Build) out.append(_text.data() + _pos, end - _pos);
            _pos = end;
            continue;
        }
        std::size_t next = _pos;
        const char32_t cp = text::decodeUtf8(_text, next);
        // U+FFFD can also be real text, and then it takes exactly three bytes (EF BF BD). Any
        // other length means the decoder substituted it for broken input.
        if (cp == 0xFFFD && next - _pos != 3) fail("UTF-8 non valido");
        if constexpr (Build) out.append(_text.data() + _pos, next - _pos);
        _pos = next;
    }
}

// Walks the JSON grammar first and converts afterwards, because from_chars alone would accept
// forms such as "-inf". A fraction or an exponent makes the value a double even when it is whole:
// 1.0 and 1e3 are not integers.
JsonValue SyncJsonCursor::number(bool build) {
    const std::size_t start = _pos;
    bool integral = true;
    if (_pos < _text.size() && _text[_pos] == '-') ++_pos;
    auto digits = [this]() {
        const std::size_t from = _pos;
        while (_pos < _text.size() && _text[_pos] >= '0' && _text[_pos] <= '9') ++_pos;
        return _pos - from;
    };
    if (_pos >= _text.size() || _text[_pos] < '0' || _text[_pos] > '9') fail("numero non valido");
    // A leading zero stands alone: in 012 the number ends after the 0, and the remaining digits
    // are left for the caller to reject.
    if (_text[_pos] == '0') {
        ++_pos;
    } else {
        digits();
    }
    if (_pos < _text.size() && _text[_pos] == '.') {
        integral = false;
        ++_pos;
        if (digits() == 0) fail("numero non valido");
    }
    if (_pos < _text.size() && (_text[_pos] == 'e' || _text[_pos] == 'E')) {
        integral = false;
        ++_pos;
        if (_pos < _text.size() && (_text[_pos] == '+' || _text[_pos] == '-')) ++_pos;
        if (digits() == 0) fail("numero non valido");
    }
    if (!build) return {};
    const char* first = _text.data() + start;
    const char* last = _text.data() + _pos;
    if (integral) {
        std::int64_t i = 0;
        auto [ptr, ec] = std::from_chars(first, last, i);
        // 9223372036854775808 is one above the int64 maximum, so it misses this return and is
        // converted below.
        if (ec == std::errc() && ptr == last) return JsonValue(i);
        // Beyond 64 bits: a double, as the other devices read it.
    }
    double d = 0;
    auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone then: tell overflow from underflow
        // by the decimal exponent of the first significant digit.
        const std::string_view t(first, static_cast<std::size_t>(last - first));
        const bool negative = t.front() == '-';
        long exponent = 0;
        const std::size_t e = t.find_first_of("eE");
        if (e != std::string_view::npos) {
            std::string_view ex = t.substr(e + 1);
            const bool minus = !ex.empty() && ex.front() == '-';
            if (!ex.empty() && (ex.front() == '+' || ex.front() == '-')) ex.remove_prefix(1);
            for (char c : ex) {
                exponent = exponent * 10 + (c - '0');
                // Stops early so that a very long exponent cannot overflow the long; by then its
                // sign alone decides the outcome.
                if (exponent > 100000) break;
            }
            if (minus) exponent = -exponent;
        }
        // The digits without sign and exponent: "-12.5e400" gives "12.5".
        const std::string_view mantissa = t.substr(negative ? 1 : 0, e == std::string_view::npos ? t.npos : e - (negative ? 1 : 0));
        const std::size_t dot = mantissa.find('.');
        const std::string_view whole = mantissa.substr(0, dot);
        long lead = 0;
        const std::size_t firstNonZero = whole.find_first_not_of('0');
        if (firstNonZero != std::string_view::npos) {
            // Power of ten of the first significant digit: "12" gives 1.
            lead = static_cast<long>(whole.size() - firstNonZero) - 1;
        } else if (dot != std::string_view::npos) {
            const std::string_view frac = mantissa.substr(dot + 1);
            const std::size_t nz = frac.find_first_not_of('0');
            // Zeros after the point push the power down: 0.00123 has two, so lead is -3.
            lead = nz == std::string_view::npos ? -100000 : -static_cast<long>(nz) - 1;
        }
        // Comparing with 0 is enough, since only values far from 1 are out of range for a double:
        // 1e400 gives 400 and becomes infinity, 0.00123e-400 gives -403 and becomes zero. The sign
        // is put back afterwards, so -1e-400 ends as -0.0.
        const double magnitude = exponent + lead > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        d = negative ? -magnitude : magnitude;
    } else if (ec != std::errc() || ptr != last) {
        fail("numero non valido");
    }
    return JsonValue(d);
}

// Parses exactly one value; anything but whitespace after it is an error.
JsonValue parseSyncJson(std::string_view text) {
    SyncJsonCursor cursor(text);
    JsonValue value = cursor.readValue();
    // Called only to move past trailing whitespace, so that the position can be compared with the
    // end of the text.
    cursor.peek();
    if (cursor.position() != text.size()) cursor.fail("testo dopo il valore");
    return value;
}

}  // namespace bramet
