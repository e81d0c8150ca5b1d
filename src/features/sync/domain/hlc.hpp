#pragma once

// Hybrid logical clock stamps: wall-clock milliseconds, a counter for stamps
// within one millisecond, and the id of the device that issued it. All the
// devices' stamps form one total order, on which every last-writer-wins
// decision of sync rests. Stamps are immutable (any thread); a clock belongs
// to the one operation that made it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bramet {

// A device id shared by the many stamps that carry it.
using HlcNode = std::shared_ptr<const std::string>;

class Hlc {
public:
    static constexpr int kMaxCounter = 99999;

    // millis 0, counter 0, empty node
    Hlc();
    Hlc(std::int64_t millis, int counter, std::string_view node);
    Hlc(std::int64_t millis, int counter, HlcNode node);

    // "^(\d{13})-(\d{5})-([\s\S]*)$"; anything else is a SyncFormatError
    // "Hlc non valido" whose source is the text.
    static Hlc parse(std::string_view text);
    // Like parse, with the node shared from `nodes` when it holds the same text
    // (a decoder interns the few device ids of a file).
    static Hlc parse(std::string_view text, const std::function<HlcNode(std::string_view)>& internNode);
    template <typename Intern>
    static Hlc parseWith(std::string_view text, Intern& internNode) {
        if (!hasTextForm(text)) failParse(text);
        return Hlc(digitsOf(text.substr(0, 13)), static_cast<int>(digitsOf(text.substr(14, 5))), internNode(text.substr(20)));
    }

    std::int64_t millis() const { return _millis; }
    int counter() const { return _counter; }
    const std::string& node() const { return *_node; }
    const HlcNode& sharedNode() const { return _node; }

    // 13-digit millis, "-", 5-digit counter, "-", node; longer numbers are
    // written whole (and then do not parse back).
    std::string toString() const;
    void appendTo(std::string& out) const;
    // The text form without the node: "<millis>-<counter>-".
    void appendClockTo(std::string& out) const;

    // By millis, then counter, then node in UTF-16 order.
    int compareTo(const Hlc& other) const;
    friend bool operator==(const Hlc& a, const Hlc& b) {
        return a._millis == b._millis && a._counter == b._counter &&
               (a._node == b._node || *a._node == *b._node);
    }
    friend bool operator<(const Hlc& a, const Hlc& b) { return a.compareTo(b) < 0; }
    friend bool operator>(const Hlc& a, const Hlc& b) { return a.compareTo(b) > 0; }
    friend bool operator<=(const Hlc& a, const Hlc& b) { return a.compareTo(b) <= 0; }
    friend bool operator>=(const Hlc& a, const Hlc& b) { return a.compareTo(b) >= 0; }
    std::size_t hash() const;

    // The stamp right after this one, issued by `node`.
    Hlc successor(std::string_view node) const;
    Hlc successor(HlcNode node) const;
    // b when b > a, else a (equal stamps give a).
    static const Hlc& max(const Hlc& a, const Hlc& b) { return b > a ? b : a; }

private:
    static bool hasTextForm(std::string_view text) {
        if (text.size() < 20 || text[13] != '-' || text[19] != '-') return false;
        for (std::size_t k = 0; k < 19; ++k) {
            if (k != 13 && (text[k] < '0' || text[k] > '9')) return false;
        }
        return true;
    }
    static std::int64_t digitsOf(std::string_view digits) {
        std::int64_t v = 0;
        for (char c : digits) v = v * 10 + (c - '0');
        return v;
    }
    [[noreturn]] static void failParse(std::string_view text);

    std::int64_t _millis;
    int _counter;
    HlcNode _node;
};

// This device's clock. `last` only grows. One operation at a time.
class HlcClock {
public:
    // Milliseconds since the epoch.
    using WallClock = std::function<std::int64_t()>;

    // More than this ahead of the wall clock, a seen stamp is not adopted.
    static constexpr std::int64_t kMaxAheadMillis = 86'400'000;

    // Without `last`, the clock starts at (0, 0, node).
    HlcClock(std::string node, std::optional<Hlc> last, WallClock wallClock);

    const std::string& node() const { return *_node; }
    const HlcNode& sharedNode() const { return _node; }
    const Hlc& last() const { return _last; }

    Hlc tick();
    // A new stamp that is also greater than `previous`; when the successor of
    // `previous` is the greater, it is returned but `last` stays the tick.
    Hlc tickAfter(const std::optional<Hlc>& previous);
    Hlc tickAfter(const Hlc* previous);
    // Adopts a seen stamp's millis and counter when they are ahead of `last`,
    // unless it lies more than a day ahead of the wall clock.
    void observe(const Hlc& remote);

private:
    HlcNode _node;
    Hlc _last;
    WallClock _wallClock;
};

}  // namespace bramet

template <>
struct std::hash<bramet::Hlc> {
    std::size_t operator()(const bramet::Hlc& h) const { return h.hash(); }
};
