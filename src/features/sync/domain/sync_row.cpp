/*
 * Builds, compares, hashes and prints the immutable rows of the sync state. The public
 * constructors and the with-methods first remove repeats, then store the parts; the trusted path
 * skips that work and relies on its caller. Equality and hashing both build on the absence of
 * repeats and both ignore the order of fields, heads and absorbed revs, so they must change
 * together. Small collections are searched directly and larger ones through hash tables, with the
 * same result.
 */
#include "features/sync/domain/sync_row.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

// The result depends on the order of its arguments, so it suits sequences with a fixed order. Sets
// are hashed by adding up their members' hashes instead.
std::size_t combineHash(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// One list shared by all heads without ancestors: they allocate nothing for it, and comparing two
// of them ends at the pointer test.
const std::shared_ptr<const std::vector<std::string>>& noAncestors() {
    static const auto none = std::make_shared<const std::vector<std::string>>();
    return none;
}

// Removes repeats and keeps first-seen order; small sets compare directly,
// large ones (only an outside file makes them) through a hash set.
template <typename T, typename Hash>
void keepFirstSeen(std::vector<T>& items, Hash hash) {
    if (items.size() < 2) return;
    if (items.size() <= 16) {
        std::vector<T> out;
        out.reserve(items.size());
        for (T& item : items) {
            // The search looks at the kept items only, never at the source vector, whose earlier
            // elements have been moved from.
            if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(std::move(item));
        }
        items = std::move(out);
        return;
    }
    std::unordered_set<std::size_t> seenHashes;
    std::vector<T> out;
    out.reserve(items.size());
    for (T& item : items) {
        const std::size_t h = hash(item);
        // A hash not met before proves the item is new, so the slow search runs only when a hash
        // repeats. With hashes 5, 7, 5 the third item is compared with the kept ones: an equal one
        // is dropped, a mere hash collision is kept.
        if (seenHashes.insert(h).second || std::find(out.begin(), out.end(), item) == out.end()) {
            out.push_back(std::move(item));
        }
    }
    items = std::move(out);
}

template <typename T, typename Hash>
bool sameMembers(const std::vector<T>& a, const std::vector<T>& b, Hash hash) {
    if (a.size() != b.size()) return false;
    if (a.size() <= 16) {
        for (std::size_t k = 0; k < a.size(); ++k) {
            // Members at the same place are tried first, so lists in the same order cost one pass.
            // Neither list may hold repeats: [x, x] against [x, y] would pass as equal.
            if (a[k] == b[k]) continue;
            if (std::find(b.begin(), b.end(), a[k]) == b.end()) return false;
        }
        return true;
    }
    // Both hold no repeats, so equal sizes and every member of a in b suffice.
    std::unordered_multimap<std::size_t, const T*> byHash;
    // The table points into b and hashes can collide, so a match is decided by comparing the
    // members themselves.
    byHash.reserve(b.size());
    for (const T& item : b) byHash.emplace(hash(item), &item);
    for (const T& item : a) {
        auto [from, to] = byHash.equal_range(hash(item));
        bool found = false;
        for (auto it = from; it != to && !found; ++it) found = *it->second == item;
        if (!found) return false;
    }
    return true;
}

}  // namespace

Reg::Reg(JsonValue value, Hlc hlc) : _value(freezeJson(std::move(value))), _hlc(std::move(hlc)) {}

// To agree with ==, this needs jsonHash to give one number for values that jsonEquals calls equal,
// 3 and 3.0 among them.
std::size_t Reg::hash() const { return combineHash(_hlc.hash(), jsonHash(_value)); }

std::string Reg::toString() const { return "Reg(" + canonicalJsonEncode(_value) + " @ " + _hlc.toString() + ")"; }

ContentHead::ContentHead(std::string rev, std::string content, std::vector<std::string> ancestors, Hlc hlc)
    : _rev(std::move(rev)), _content(std::move(content)), _hlc(std::move(hlc)) {
    if (ancestors.empty()) {
        _ancestors = noAncestors();
        return;
    }
    // Sorting comes first because unique drops only neighbouring repeats: [b, a, b] becomes [a, b,
    // b], then [a, b]. The order is also what hasAncestor searches by.
    std::sort(ancestors.begin(), ancestors.end(), synctext::Utf16Less{});
    ancestors.erase(std::unique(ancestors.begin(), ancestors.end()), ancestors.end());
    _ancestors = std::make_shared<const std::vector<std::string>>(std::move(ancestors));
}

bool ContentHead::hasAncestor(std::string_view rev) const {
    // The comparator must be the one the constructor sorts with. UTF-16 order differs from byte
    // order for some characters, and a mismatch would make the binary search miss revs that are
    // present.
    return std::binary_search(_ancestors->begin(), _ancestors->end(), rev, synctext::Utf16Less{});
}

bool operator==(const ContentHead& a, const ContentHead& b) {
    // Copies of a head share their ancestor list, so the pointer test spares them the comparison
    // of every rev.
    return a._rev == b._rev && a._content == b._content && a._hlc == b._hlc &&
           (a._ancestors == b._ancestors || *a._ancestors == *b._ancestors);
}

std::size_t ContentHead::hash() const {
    std::size_t h = std::hash<std::string>{}(_rev);
    h = combineHash(h, std::hash<std::string>{}(_content));
    // An order-dependent fold is right here, because the list is sorted and equal sets therefore
    // come in equal order.
    for (const std::string& a : *_ancestors) h = combineHash(h, std::hash<std::string>{}(a));
    return combineHash(h, _hlc.hash());
}

std::string ContentHead::toString() const {
    std::string out = "ContentHead(" + _rev + " [" + _content + "] <- [";
    for (std::size_t k = 0; k < _ancestors->size(); ++k) {
        if (k > 0) out += ", ";
        out += (*_ancestors)[k];
    }
    return out + "] @ " + _hlc.toString() + ")";
}

SyncRow::SyncRow(std::vector<Field> fields, std::vector<ContentHead> heads, std::vector<std::string> absorbed) {
    _fields.reserve(fields.size());
    if (fields.size() > 16) {
        std::unordered_map<std::string_view, std::size_t> index;
        for (Field& f : fields) {
            auto [at, added] = index.emplace(f.first.view(), _fields.size());
            if (added) {
                _fields.push_back(std::move(f));
            } else {
                _fields[at->second].second = std::move(f.second);
            }
        }
    } else {
        for (Field& f : fields) {
            auto found =
                std::find_if(_fields.begin(), _fields.end(), [&](const Field& g) { return g.first == f.first; });
            if (found != _fields.end()) {
                // The last value wins but keeps the first place: (a, 1), (b, 2), (a, 3) becomes
                // (a, 3), (b, 2). The branch for more than 16 fields follows the same rule.
                found->second = std::move(f.second);
            } else {
                _fields.push_back(std::move(f));
            }
        }
    }
    keepFirstSeen(heads, [](const ContentHead& h) { return h.hash(); });
    keepFirstSeen(absorbed, [](const std::string& s) { return std::hash<std::string>{}(s); });
    _heads = std::move(heads);
    _absorbed = std::move(absorbed);
}

// Nothing is checked here. A repeated field name would leave the later register out of reach of
// field(), and repeated heads or revs would break the comparison of sets.
SyncRow::SyncRow(Trusted, std::vector<Field> fields, std::vector<ContentHead> heads, std::vector<std::string> absorbed)
    : _fields(std::move(fields)), _heads(std::move(heads)), _absorbed(std::move(absorbed)) {}

SyncRow makeTrustedRow(std::vector<SyncRow::Field> fields, std::vector<ContentHead> heads,
                       std::vector<std::string> absorbed) {
    return SyncRow(SyncRow::Trusted{}, std::move(fields), std::move(heads), std::move(absorbed));
}

SyncRow SyncRow::withUniqueFields(std::vector<Field> fields, std::vector<ContentHead> heads,
                                  std::vector<std::string> absorbed) {
    keepFirstSeen(heads, [](const ContentHead& h) { return h.hash(); });
    keepFirstSeen(absorbed, [](const std::string& s) { return std::hash<std::string>{}(s); });
    return SyncRow(Trusted{}, std::move(fields), std::move(heads), std::move(absorbed));
}

const SyncRowPtr& SyncRow::empty() {
    // Initialised once, even when several threads ask at the same time, and then shared by all
    // callers.
    static const SyncRowPtr row = std::make_shared<const SyncRow>();
    return row;
}

const Reg* SyncRow::field(std::string_view name) const {
    // The returned pointer leads into this row's own storage, so it is valid only while the row
    // lives.
    for (const Field& f : _fields) {
        if (f.first == name) return &f.second;
    }
    return nullptr;
}

bool SyncRow::isAbsorbed(std::string_view rev) const {
    return std::find(_absorbed.begin(), _absorbed.end(), rev) != _absorbed.end();
}

SyncRow SyncRow::withField(FieldName name, Reg reg) const {
    std::vector<Field> fields = _fields;
    auto found = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.first == name; });
    if (found != fields.end()) {
        found->second = std::move(reg);
    } else {
        fields.emplace_back(std::move(name), std::move(reg));
    }
    // The trusted constructor is enough: the name was looked up before it was added, and heads and
    // absorbed revs come from a row that already holds no repeats.
    return SyncRow(Trusted{}, std::move(fields), _heads, _absorbed);
}

SyncRow SyncRow::withHeads(std::vector<ContentHead> heads) const {
    keepFirstSeen(heads, [](const ContentHead& h) { return h.hash(); });
    return SyncRow(Trusted{}, _fields, std::move(heads), _absorbed);
}

bool operator==(const SyncRow& a, const SyncRow& b) {
    if (&a == &b) return true;
    if (a._fields.size() != b._fields.size()) return false;
    for (std::size_t k = 0; k < a._fields.size(); ++k) {
        const auto& f = a._fields[k];
        // The same position is tried before the search by name. With equal sizes and unique names,
        // finding each field of a in b proves that b has no others.
        const Reg* other = b._fields[k].first == f.first ? &b._fields[k].second : b.field(f.first);
        if (other == nullptr || !(f.second == *other)) return false;
    }
    return sameMembers(a._heads, b._heads, [](const ContentHead& h) { return h.hash(); }) &&
           sameMembers(a._absorbed, b._absorbed, [](const std::string& s) { return std::hash<std::string>{}(s); });
}

std::size_t SyncRow::hash() const {
    std::size_t h = _fields.size();
    // Addition makes the order of the fields irrelevant, while combining name and register first
    // ties each value to its name, so {a: 1, b: 2} and {a: 2, b: 1} normally differ.
    for (const Field& f : _fields) h += combineHash(std::hash<std::string>{}(f.first.str()), f.second.hash());
    std::size_t heads = 0;
    for (const ContentHead& head : _heads) heads += head.hash();
    std::size_t absorbed = 0;
    for (const std::string& rev : _absorbed) absorbed += std::hash<std::string>{}(rev);
    return combineHash(combineHash(h, heads), absorbed);
}

// Parts are printed in stored order, so two rows that compare equal can give different texts.
std::string SyncRow::toString() const {
    std::string out = "SyncRow(fields: {";
    for (std::size_t k = 0; k < _fields.size(); ++k) {
        if (k > 0) out += ", ";
        out += _fields[k].first + ": " + _fields[k].second.toString();
    }
    out += "}, heads: {";
    for (std::size_t k = 0; k < _heads.size(); ++k) {
        if (k > 0) out += ", ";
        out += _heads[k].toString();
    }
    out += "}, absorbed: {";
    for (std::size_t k = 0; k < _absorbed.size(); ++k) {
        if (k > 0) out += ", ";
        out += _absorbed[k];
    }
    return out + "})";
}

}  // namespace bramet
