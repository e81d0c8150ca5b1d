/*
 * Issues, orders and writes hybrid clock stamps. HlcClock keeps the last stamp: tick moves it
 * forward from the wall clock or, when that lags, by the counter, and observe lifts it to a seen
 * remote stamp so that later ticks sort after it. Text output pads both numbers to a fixed width,
 * the form that parsing accepts. Constructors put the shared empty node in place of a null one, so
 * stamps dereference their node without a check.
 */
#include "features/sync/domain/hlc.hpp"

#include <charconv>
#include <limits>
#include <utility>

#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

const HlcNode& emptyNode() {
    static const HlcNode node = std::make_shared<const std::string>();
    return node;
}

HlcNode makeNode(std::string_view node) {
    if (node.empty()) return emptyNode();
    return std::make_shared<const std::string>(node);
}

// 42 at width 5 becomes "00042", and 0 still writes one digit before the padding. The width must
// fit the buffer of 24 characters.
void appendPadded(std::string& out, std::int64_t value, int width) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* begin = end;
    if (value >= 0) {
        // The common case, written backwards without a general conversion.
        std::uint64_t v = static_cast<std::uint64_t>(value);
        do {
            *--begin = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (end - begin < width) *--begin = '0';
        out.append(begin, end);
        return;
    }
    const auto last = std::to_chars(digits, end, value).ptr;
    const auto length = static_cast<int>(last - digits);
    // A negative value is padded before its sign, as a text pad does; it never parses back.
    if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
    out.append(digits, last);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    // Tests the room left before adding, since signed overflow is undefined behaviour.
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
    return a + b;
}

}  // namespace

Hlc::Hlc() : _millis(0), _counter(0), _node(emptyNode()) {}

Hlc::Hlc(std::int64_t millis, int counter, std::string_view node)
    : _millis(millis), _counter(counter), _node(makeNode(node)) {}

Hlc::Hlc(std::int64_t millis, int counter, HlcNode node)
    : _millis(millis), _counter(counter), _node(node ? std::move(node) : emptyNode()) {}

Hlc Hlc::parse(std::string_view text) {
    return parse(text, [](std::string_view node) { return makeNode(node); });
}

Hlc Hlc::parse(std::string_view text, const std::function<HlcNode(std::string_view)>& internNode) {
    return parseWith(text, internNode);
}

void Hlc::failParse(std::string_view text) { throw SyncFormatError("Hlc non valido", std::string(text)); }

std::string Hlc::toString() const {
    std::string out;
    out.reserve(20 + _node->size());
    appendTo(out);
    return out;
}

void Hlc::appendTo(std::string& out) const {
    appendClockTo(out);
    out += *_node;
}

void Hlc::appendClockTo(std::string& out) const {
    appendPadded(out, _millis, 13);
    out.push_back('-');
    appendPadded(out, _counter, 5);
    out.push_back('-');
}

int Hlc::compareTo(const Hlc& other) const {
    if (_millis != other._millis) return _millis < other._millis ? -1 : 1;
    if (_counter != other._counter) return _counter < other._counter ? -1 : 1;
    if (_node == other._node) return 0;
    // Not byte order: U+1F600 sorts before U+FF5E in UTF-16 (D83D < FF5E) but after it in UTF-8
    // bytes (F0 > EF).
    return synctext::compareUtf16(*_node, *other._node);
}

std::size_t Hlc::hash() const {
    std::size_t h = std::hash<std::int64_t>{}(_millis);
    h = h * 31 + static_cast<std::size_t>(_counter);
    return h * 31 + std::hash<std::string>{}(*_node);
}

Hlc Hlc::successor(std::string_view node) const { return successor(makeNode(node)); }

Hlc Hlc::successor(HlcNode node) const {
    if (_counter < kMaxCounter) return Hlc(_millis, _counter + 1, std::move(node));
    // A full counter carries into the millis: (1000, 99999) is followed by (1001, 0).
    return Hlc(_millis + 1, 0, std::move(node));
}

// Without a last stamp, _last is built from _node, so _node must stay declared before it.
HlcClock::HlcClock(std::string node, std::optional<Hlc> last, WallClock wallClock)
    : _node(makeNode(node)),
      _last(last ? std::move(*last) : Hlc(0, 0, _node)),
      _wallClock(std::move(wallClock)) {}

Hlc HlcClock::tick() {
    const std::int64_t wall = _wallClock();
    std::int64_t m = wall > _last.millis() ? wall : _last.millis();
    // With last at (1000, 4), a wall clock of 900 gives (1000, 5) and one of 1001 gives (1001, 0).
    int c = m == _last.millis() ? _last.counter() + 1 : 0;
    if (c > Hlc::kMaxCounter) {
        m = m + 1;
        c = 0;
    }
    _last = Hlc(m, c, _node);
    return _last;
}

Hlc HlcClock::tickAfter(const std::optional<Hlc>& previous) { return tickAfter(previous ? &*previous : nullptr); }

Hlc HlcClock::tickAfter(const Hlc* previous) {
    Hlc t = tick();
    if (previous == nullptr) return t;
    // With previous at (2000, 7) and a tick of (1500, 0), the result is (2000, 8).
    Hlc next = previous->successor(_node);
    return next > t ? next : t;
}

void HlcClock::observe(const Hlc& remote) {
    // One stamp from a device whose clock is far ahead would otherwise drag the later ticks into
    // the future with it.
    if (remote.millis() > saturatingAdd(_wallClock(), kMaxAheadMillis)) return;
    if (remote.millis() > _last.millis() ||
        (remote.millis() == _last.millis() && remote.counter() > _last.counter())) {
        // Kept under this clock's own node; until the wall clock passes these millis, the next
        // tick takes the counter one higher.
        _last = Hlc(remote.millis(), remote.counter(), _node);
    }
}

}  // namespace bramet
