/*
 * Implements the JSON value as a type tag beside either an inline scalar or a pointer to a
 * reference-counted node for texts, lists and maps, so that a copy shares its whole subtree. The
 * factories clean texts, merge duplicate keys and record whether all numbers inside are finite
 * before a node is handed to its value; the accessors here then only read it. Freezing and
 * canonical encoding consult that record first and refuse non-finite numbers with an error that
 * carries the diagnostic text. Equality and hashing walk the same tree and must stay in step:
 * values that compare equal have to hash alike.
 */
#include "features/sync/domain/json_value.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>

#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace jsondetail {

// No virtual destructor: a node is freed by its value's type, so a text's
// node is its header and its bytes in one block.
struct Node {
    // Starts at 1 for the value that adopts the new node, which is why adopt does not retain. A
    // further count is added for each copy and taken back when a value is destroyed or
    // overwritten.
    std::atomic<std::uint32_t> refs{1};
    // Computed by list() and map() before the node is adopted and only read afterwards, so threads
    // sharing the node need no lock. A text's node keeps the default.
    bool finite = true;

    static Node* of(const JsonValue& v) { return v._scalar.node; }
    // Relaxed order is enough here: the caller already holds a counted reference, so the node
    // cannot disappear while another one is added.
    static void retain(Node* n) { n->refs.fetch_add(1, std::memory_order_relaxed); }
    static void release(JsonValue::Type type, Node* n);
    // Takes over the creator's reference and overwrites the value's fields without releasing
    // anything, so the value must not own a node yet. The type has to match the node's real
    // struct, because release picks the destructor by it.
    static void adopt(JsonValue& v, JsonValue::Type type, Node* n) {
        v._type = type;
        v._scalar.node = n;
    }
};

// The text's bytes start right behind this header in the same block. They have no terminating
// zero, so the size is the only mark of their end, and zero bytes inside a text are kept.
struct StringNode final : Node {
    std::size_t size = 0;
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    std::string_view text() const { return {bytes(), size}; }

    static StringNode* make(std::string_view text) {
        // The block is larger than the struct, so it is obtained raw and the header is built in
        // place. For a text of 5 bytes it takes sizeof(StringNode) + 5.
        void* block = ::operator new(sizeof(StringNode) + text.size());
        auto* node = new (block) StringNode();
        node->size = text.size();
        if (!text.empty()) std::memcpy(node->bytes(), text.data(), text.size());
        return node;
    }
    // Mirrors make: the destructor is run by hand and the raw block goes back to the matching
    // operator delete. A plain delete expression would assume a block of the struct's own size.
    static void destroy(StringNode* node) {
        node->~StringNode();
        ::operator delete(static_cast<void*>(node));
    }
};

struct ListNode final : Node {
    std::vector<JsonValue> items;
};

// Maps of synced data are small (a row's fields); lookups in larger ones,
// which only outside files bring, go through an index so that no file can
// make a lookup quadratic.
constexpr std::size_t kIndexedMapSize = 16;

// The index is null for maps built from at most kIndexedMapSize members. Its keys are views into
// the strings in `members`, so that vector must neither grow nor move its elements once the index
// has entries.
struct MapNode final : Node {
    std::vector<JsonMember> members;
    std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index;
};

void Node::release(JsonValue::Type type, Node* n) {
    // Only the caller that takes the count from 1 to 0 goes on to free the node. Acquire-release
    // order makes all earlier use by other threads happen before the destruction.
    if (n->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    switch (type) {
        case JsonValue::Type::string: StringNode::destroy(static_cast<StringNode*>(n)); return;
        // Destroying the items releases their own nodes in turn, so freeing a list or map recurses
        // as deep as the values are nested.
        case JsonValue::Type::list: delete static_cast<ListNode*>(n); return;
        case JsonValue::Type::map: delete static_cast<MapNode*>(n); return;
        default: return;
    }
}

}  // namespace jsondetail

using jsondetail::ListNode;
using jsondetail::MapNode;
using jsondetail::Node;
using jsondetail::StringNode;

namespace {

// Empty results for asList and asMap on a value of another type when assertions are off. Both
// return references, so they need an object that outlives the call.
const std::vector<JsonValue> kNoItems;
const std::vector<JsonMember> kNoMembers;

bool finiteMember(const JsonValue& v) { return v.isFinite(); }

}  // namespace

JsonValue::JsonValue(std::string text) {
    Node::adopt(*this, Type::string, StringNode::make(synctext::sanitize(std::move(text))));
}

// Skips sanitizing, so the caller must pass a valid sync text. The bytes are copied into the node,
// and the view need not outlive the call.
JsonValue JsonValue::trustedText(std::string_view text) {
    JsonValue v;
    Node::adopt(v, Type::string, StringNode::make(text));
    return v;
}

JsonValue JsonValue::list(std::vector<JsonValue> items) {
    JsonValue v;
    auto* node = new ListNode();
    // Each item already knows the answer for everything below it, so one level is enough. This has
    // to run before the items are moved away on the next step.
    for (const JsonValue& item : items) node->finite = node->finite && finiteMember(item);
    node->items = std::move(items);
    Node::adopt(v, Type::list, node);
    return v;
}

JsonValue JsonValue::map(std::vector<JsonMember> members) {
    JsonValue v;
    auto* node = new MapNode();
    // Room for every member is taken up front because the index holds views of the keys. A short
    // string keeps its characters inside the string object, so a reallocation would leave those
    // views dangling.
    node->members.reserve(members.size());
    // Decided by the number of members passed in, duplicates included: 17 members that share one
    // key still build an index, although a single member remains.
    const bool indexed = members.size() > jsondetail::kIndexedMapSize;
    if (indexed) {
        node->index = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
        node->index->reserve(members.size());
    }
    for (JsonMember& m : members) {
        // Keys are cleaned before they are compared, so two keys that become the same text through
        // sanitizing count as duplicates.
        m.first = synctext::sanitize(std::move(m.first));
        // Assumes a new key, whose place would be the end. A match moves `at` to the earlier
        // member, and the test below tells the cases apart: a:1, b:2, a:3 gives a:3, b:2.
        std::size_t at = node->members.size();
        if (indexed) {
            auto found = node->index->find(m.first);
            if (found != node->index->end()) at = found->second;
        } else {
            for (std::size_t k = 0; k < node->members.size(); ++k) {
                if (node->members[k].first == m.first) {
                    at = k;
                    break;
                }
            }
        }
        if (at < node->members.size()) {
            node->members[at].second = std::move(m.second);
        } else {
            node->members.push_back(std::move(m));
            // The member's key lives in the vector, which no longer moves:
            // capacity was reserved for every member.
            if (indexed) node->index->emplace(node->members.back().first, at);
        }
    }
    // Runs after duplicates are merged, so a value that was replaced no longer counts: a:Infinity
    // followed by a:1 is a finite map.
    for (const JsonMember& m : node->members) node->finite = node->finite && finiteMember(m.second);
    Node::adopt(v, Type::map, node);
    return v;
}

JsonValue::JsonValue(const JsonValue& other) noexcept : _type(other._type), _scalar(other._scalar) {
    if (hasNode()) Node::retain(_scalar.node);
}

// The source becomes null and its reference passes over as it is, so the count does not change and
// the source's destructor has nothing to release.
JsonValue::JsonValue(JsonValue&& other) noexcept : _type(other._type), _scalar(other._scalar) {
    other._type = Type::null;
    other._scalar.i = 0;
}

JsonValue& JsonValue::operator=(const JsonValue& other) noexcept {
    if (this == &other) return *this;
    if (other.hasNode()) Node::retain(other._scalar.node);
    if (hasNode()) Node::release(_type, _scalar.node);
    _type = other._type;
    _scalar = other._scalar;
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    // Without this exit, moving a value onto itself would release its node and leave null behind.
    if (this == &other) return *this;
    if (hasNode()) Node::release(_type, _scalar.node);
    _type = other._type;
    _scalar = other._scalar;
    other._type = Type::null;
    other._scalar.i = 0;
    return *this;
}

JsonValue::~JsonValue() {
    if (hasNode()) Node::release(_type, _scalar.node);
}

std::string_view JsonValue::asString() const {
    assert(_type == Type::string);
    return _type == Type::string ? static_cast<const StringNode*>(_scalar.node)->text() : std::string_view();
}

const std::vector<JsonValue>& JsonValue::asList() const {
    assert(_type == Type::list);
    return _type == Type::list ? static_cast<const ListNode*>(_scalar.node)->items : kNoItems;
}

const std::vector<JsonMember>& JsonValue::asMap() const {
    assert(_type == Type::map);
    return _type == Type::map ? static_cast<const MapNode*>(_scalar.node)->members : kNoMembers;
}

// Small maps are scanned and larger ones looked up in the index. The pointer leads into the shared
// node, so it is valid while any value holding this map lives.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (_type != Type::map) return nullptr;
    const auto* node = static_cast<const MapNode*>(_scalar.node);
    if (node->index) {
        auto found = node->index->find(key);
        return found == node->index->end() ? nullptr : &node->members[found->second].second;
    }
    for (const JsonMember& m : node->members) {
        if (m.first == key) return &m.second;
    }
    return nullptr;
}

std::size_t JsonValue::size() const {
    if (_type == Type::list) return asList().size();
    if (_type == Type::map) return asMap().size();
    return 0;
}

bool JsonValue::isFinite() const {
    if (_type == Type::number) return std::isfinite(_scalar.d);
    if (_type == Type::list || _type == Type::map) return _scalar.node->finite;
    return true;
}

bool JsonValue::sameObject(const JsonValue& other) const {
    if (_type != other._type) return false;
    if (hasNode()) return _scalar.node == other._scalar.node;
    switch (_type) {
        case Type::null: return true;
        case Type::boolean: return _scalar.b == other._scalar.b;
        case Type::integer: return _scalar.i == other._scalar.i;
        // Doubles are compared by their bits: a NaN is the same object as an identical NaN, while
        // 0.0 and -0.0 differ here and are found equal only later, by numbersEqual.
        default: return std::memcmp(&_scalar.d, &other._scalar.d, sizeof(double)) == 0;
    }
}

bool operator==(const JsonValue& a, const JsonValue& b) { return jsonEquals(a, b); }

JsonValue freezeJson(JsonValue value) {
    if (!value.isFinite()) {
        throw SyncArgumentError("value", "numero non finito", jsonDiagnosticText(value));
    }
    return value;
}

// ---- canonical text ----

namespace {

constexpr double kTwoTo53 = 9007199254740992.0;
// Exactly representable as a double, unlike INT64_MAX, which would round up to this value. Range
// checks therefore use a strict "less than" against it.
constexpr double kTwoTo63 = 9223372036854775808.0;

void refuseNonFinite(double d) {
    throw SyncArgumentError("value", "numero non finito", jsonDiagnosticText(JsonValue(d)));
}

// The shortest round-trip digits of `to_chars`, laid out as ECMAScript's
// Number::toString lays them out, with ".0" on integral plain values.
void appendDouble(std::string& out, double d) {
    if (!std::isfinite(d)) refuseNonFinite(d);
    // Also catches -0.0, so both zeros and the integer 0 share the text "0".
    if (d == 0) {
        out.push_back('0');
        return;
    }
    // The cast is exact in this range, and 3.0 is written "3" like the integer. From 2^53 on a
    // double keeps a mark of its own: 9007199254740992.0, where the integer has no ".0".
    if (d == std::trunc(d) && std::fabs(d) < kTwoTo53) {
        char buf[24];
        auto end = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(d)).ptr;
        out.append(buf, end);
        return;
    }
    char buf[40];
    auto end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific).ptr;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    bool negative = false;
    if (sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a "+" is stepped over: "e+15" is read from
    // "15", "e-07" from "-07".
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // the decimal point's place after the first digit
    if (negative) out.push_back('-');
    // An integral value with few digits is padded with zeros: 1e16 has digits "1" and n = 17, so
    // 16 zeros follow and the text is "10000000000000000.0".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 123.456 has digits "123456" and n = 3.
        out.append(digits, 0, static_cast<std::size_t>(n));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(n), std::string::npos);
    } else if (-6 < n && n <= 0) {
        // Small fractions get -n zeros after the point: 0.000001 has n = -5, so five zeros precede
        // the "1".
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        // Everything else takes exponent form with an explicit sign: 1e21 has n = 22 and becomes
        // "1e+21", and 1.5e-7 has n = -6 and becomes "1.5e-7".
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        out += std::to_string(n - 1 < 0 ? -(n - 1) : n - 1);
    }
}

constexpr char kHexDigits[] = "0123456789abcdef";

void appendUnitEscape(std::string& out, unsigned unit) {
    out += "\\u";
    out.push_back(kHexDigits[(unit >> 12) & 0xF]);
    out.push_back(kHexDigits[(unit >> 8) & 0xF]);
    out.push_back(kHexDigits[(unit >> 4) & 0xF]);
    out.push_back(kHexDigits[unit & 0xF]);
}

void encodeInto(std::string& out, const JsonValue& v);

void encodeMap(std::string& out, const std::vector<JsonMember>& members) {
    out.push_back('{');
    if (members.size() == 1) {
        canonicalJsonStringInto(out, members[0].first);
        out.push_back(':');
        encodeInto(out, members[0].second);
    } else if (!members.empty()) {
        // Pointers are sorted, so no member is copied and the shared map keeps its insertion
        // order. Keys are unique after map(), so the sorted order is the same however the map was
        // built.
        std::vector<const JsonMember*> sorted;
        sorted.reserve(members.size());
        for (const JsonMember& m : members) sorted.push_back(&m);
        std::sort(sorted.begin(), sorted.end(), [](const JsonMember* a, const JsonMember* b) {
            return synctext::compareUtf16(a->first, b->first) < 0;
        });
        bool first = true;
        for (const JsonMember* m : sorted) {
            if (!first) out.push_back(',');
            first = false;
            canonicalJsonStringInto(out, m->first);
            out.push_back(':');
            encodeInto(out, m->second);
        }
    }
    out.push_back('}');
}

void encodeInto(std::string& out, const JsonValue& v) {
    switch (v.type()) {
        case JsonValue::Type::null: out += "null"; return;
        case JsonValue::Type::boolean: out += v.asBool() ? "true" : "false"; return;
        case JsonValue::Type::integer: {
            // The longest 64-bit integer, -9223372036854775808, takes 20 characters.
            char buf[24];
            auto end = std::to_chars(buf, buf + sizeof buf, v.asInt()).ptr;
            out.append(buf, end);
            return;
        }
        case JsonValue::Type::number: appendDouble(out, v.asDouble()); return;
        case JsonValue::Type::string: canonicalJsonStringInto(out, v.asString()); return;
        case JsonValue::Type::list: {
            out.push_back('[');
            bool first = true;
            for (const JsonValue& item : v.asList()) {
                if (!first) out.push_back(',');
                first = false;
                encodeInto(out, item);
            }
            out.push_back(']');
            return;
        }
        case JsonValue::Type::map: encodeMap(out, v.asMap()); return;
    }
}

}  // namespace

void canonicalJsonStringInto(std::string& out, std::string_view s) {
    out.push_back('"');
    canonicalJsonEscapedInto(out, s);
    out.push_back('"');
}

void canonicalJsonEscapedInto(std::string& out, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80) {
            // Runs of plain ASCII go out in one append.
            const std::size_t j = synctext::plainJsonRunEnd(s, i + 1);
            // The run search started behind this character, so a quote or backslash standing here
            // must be escaped before the run is copied.
            if (c == '"' || c == '\\') {
                out.push_back('\\');
                out.push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            out.append(s.data() + i, j - i);
            i = j;
            continue;
        }
        if (c < 0x20) {
            switch (c) {
                case '\b': out += "\\b"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\f': out += "\\f"; break;
                case '\r': out += "\\r"; break;
                default: appendUnitEscape(out, c); break;
            }
            ++i;
            continue;
        }
        const std::size_t at = i;
        const char32_t cp = synctext::decodeChar(s, i);
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            appendUnitEscape(out, static_cast<unsigned>(cp));
        } else if (cp == 0xFFFD && i - at != 3) {
            out += "\xEF\xBF\xBD";  // a byte that starts no character
        } else {
            out.append(s.data() + at, i - at);
        }
    }
}

void canonicalJsonEncodeInto(std::string& out, const JsonValue& value) {
    // Called only for its exception. Checking the whole value first means that a refused value
    // leaves `out` without a half-written text.
    if (!value.isFinite()) freezeJson(value);
    encodeInto(out, value);
}

std::string canonicalJsonEncode(const JsonValue& value) {
    std::string out;
    canonicalJsonEncodeInto(out, value);
    return out;
}

// ---- equality and hash ----

namespace {

bool numbersEqual(const JsonValue& a, const JsonValue& b) {
    if (a.isInt() && b.isInt()) return a.asInt() == b.asInt();
    if (a.isDouble() && b.isDouble()) return a.asDouble() == b.asDouble();
    // The double is converted to an integer, not the reverse, because large integers lose digits
    // as doubles: 9007199254740993 would round to 9007199254740992.0 and wrongly match it. The
    // range test precedes the cast, which is undefined outside it, and its negated form also
    // rejects NaN.
    const std::int64_t i = a.isInt() ? a.asInt() : b.asInt();
    const double d = a.isInt() ? b.asDouble() : a.asDouble();
    // Exact: an int and a double are equal only when the double is that integer.
    if (!(d >= -kTwoTo63 && d < kTwoTo63) || d != std::trunc(d)) return false;
    return static_cast<std::int64_t>(d) == i;
}

}  // namespace

bool jsonEquals(const JsonValue& a, const JsonValue& b) {
    // Shared nodes are settled without walking them. It also makes a NaN equal to one with the
    // same bits, which the comparison of doubles would deny.
    if (a.sameObject(b)) return true;
    if (a.isNumber() && b.isNumber()) return numbersEqual(a, b);
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case JsonValue::Type::null: return true;
        case JsonValue::Type::boolean: return a.asBool() == b.asBool();
        case JsonValue::Type::string: return a.asString() == b.asString();
        case JsonValue::Type::list: {
            const auto& x = a.asList();
            const auto& y = b.asList();
            if (x.size() != y.size()) return false;
            for (std::size_t k = 0; k < x.size(); ++k) {
                if (!jsonEquals(x[k], y[k])) return false;
            }
            return true;
        }
        case JsonValue::Type::map: {
            const auto& x = a.asMap();
            const auto& y = b.asMap();
            // With equal sizes and unique keys, finding every member of one map in the other is
            // enough; no second pass is needed.
            if (x.size() != y.size()) return false;
            for (std::size_t k = 0; k < x.size(); ++k) {
                // Same order is the common case: no lookup then.
                const JsonValue* other = y[k].first == x[k].first ? &y[k].second : b.find(x[k].first);
                if (other == nullptr || !jsonEquals(x[k].second, *other)) return false;
            }
            return true;
        }
        default: return false;
    }
}

namespace {

std::size_t mixHash(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t jsonHash(const JsonValue& v) {
    switch (v.type()) {
        case JsonValue::Type::null: return 0x6e756c6cULL;
        case JsonValue::Type::boolean: return v.asBool() ? 0x74727565ULL : 0x66616c73ULL;
        case JsonValue::Type::integer: return std::hash<std::int64_t>{}(v.asInt());
        case JsonValue::Type::number: {
            const double d = v.asDouble();
            // The conversion is defined only below 2^63 in magnitude.
            if (std::isfinite(d) && d == std::trunc(d) && d >= -kTwoTo63 && d < kTwoTo63) {
                // Integral doubles hash as the integer they equal, so 1.0 matches 1 and -0.0
                // matches 0. Doubles outside this range equal no 64-bit integer and may hash in
                // their own way.
                return std::hash<std::int64_t>{}(static_cast<std::int64_t>(d));
            }
            return std::hash<double>{}(d);
        }
        case JsonValue::Type::string: return std::hash<std::string_view>{}(v.asString());
        case JsonValue::Type::list: {
            std::size_t h = 0x6c697374ULL;
            for (const JsonValue& item : v.asList()) h = mixHash(h, jsonHash(item));
            return h;
        }
        case JsonValue::Type::map: {
            // Members are added up, so their order does not matter, as in jsonEquals. Each key is
            // first mixed with its own value, which ties the two together.
            std::size_t h = v.asMap().size();
            for (const JsonMember& m : v.asMap()) {
                h += mixHash(std::hash<std::string>{}(m.first), jsonHash(m.second));
            }
            return h;
        }
    }
    return 0;
}

// Walks lists and maps itself because canonicalJsonEncode would throw on a non-finite number
// inside, and this text is needed to report that very error. Members stay in insertion order here.
std::string jsonDiagnosticText(const JsonValue& v) {
    switch (v.type()) {
        case JsonValue::Type::number: {
            const double d = v.asDouble();
            if (std::isnan(d)) return "NaN";
            if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
            return canonicalJsonEncode(v);
        }
        case JsonValue::Type::list: {
            std::string out = "[";
            bool first = true;
            for (const JsonValue& item : v.asList()) {
                if (!first) out += ",";
                first = false;
                out += jsonDiagnosticText(item);
            }
            return out + "]";
        }
        case JsonValue::Type::map: {
            std::string out = "{";
            bool first = true;
            for (const JsonMember& m : v.asMap()) {
                if (!first) out += ",";
                first = false;
                canonicalJsonStringInto(out, m.first);
                out += ":" + jsonDiagnosticText(m.second);
            }
            return out + "}";
        }
        default: return canonicalJsonEncode(v);
    }
}

}  // namespace bramet
