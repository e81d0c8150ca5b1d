/*
 * Builds and compares plain rows, each a set of named JSON values with an optional content, and
 * snapshots that map ids to such rows. The public row constructor freezes every value, so a
 * non-finite number is refused there, while the trusted path takes its fields as they are. A
 * snapshot puts its rows behind a shared pointer to a const map. Equality ignores the order of
 * fields and rows, and the hashes are sums so that they agree with it.
 */
#include "features/sync/domain/library_snapshot.hpp"

#include <algorithm>
#include <functional>

namespace bramet {

namespace {

std::size_t mixPlain(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// One empty map, created on first use, serves all default-built snapshots, so two of them compare
// equal by pointer alone.
const std::shared_ptr<const PlainRowMap>& noPlainRows() {
    static const auto rows = std::make_shared<const PlainRowMap>();
    return rows;
}

}  // namespace

PlainRow::PlainRow(std::vector<Field> fields, std::optional<std::string> content) : _content(std::move(content)) {
    _fields.reserve(fields.size());
    for (Field& f : fields) {
        JsonValue frozen = freezeJson(std::move(f.second));
        // A repeated name keeps its first place and takes the last value. The search is linear
        // over the fields kept so far.
        auto found = std::find_if(_fields.begin(), _fields.end(), [&](const Field& g) { return g.first == f.first; });
        if (found != _fields.end()) {
            found->second = std::move(frozen);
        } else {
            _fields.emplace_back(std::move(f.first), std::move(frozen));
        }
    }
}

// Neither freezes nor merges, so the caller must pass finite values and distinct names; equality
// by field count relies on the latter.
PlainRow PlainRow::trusted(std::vector<Field> fields, std::optional<std::string> content) {
    PlainRow row;
    row._fields = std::move(fields);
    row._content = std::move(content);
    return row;
}

const JsonValue* PlainRow::field(std::string_view name) const {
    for (const Field& f : _fields) {
        if (f.first == name) return &f.second;
    }
    return nullptr;
}

bool operator==(const PlainRow& a, const PlainRow& b) {
    if (a._content != b._content || a._fields.size() != b._fields.size()) return false;
    for (std::size_t k = 0; k < a._fields.size(); ++k) {
        const auto& [name, value] = a._fields[k];
        // The same position is tried first, and the search by name runs only when the orders
        // differ.
        const JsonValue* other = b._fields[k].first == name ? &b._fields[k].second : b.field(name);
        if (other == nullptr || !jsonEquals(value, *other)) return false;
    }
    return true;
}

std::size_t PlainRow::hash() const {
    std::size_t h = _fields.size();
    for (const auto& [name, value] : _fields) h += mixPlain(std::hash<std::string>{}(name), jsonHash(value));
    // An absent content is mixed in as a fixed constant, in place of a text's hash.
    return mixPlain(h, _content ? std::hash<std::string>{}(*_content) : 0x6e6f6e65ULL);
}

std::string PlainRow::toString() const {
    return "PlainRow(" + canonicalJsonEncode(JsonValue::map(_fields)) + ", content: " + (_content ? *_content : "null") +
           ")";
}

LibrarySnapshot::LibrarySnapshot() : _rows(noPlainRows()) {}

LibrarySnapshot::LibrarySnapshot(std::vector<Entry> rows) {
    PlainRowMap map;
    map.reserve(rows.size());
    for (Entry& e : rows) map.insertOrAssign(std::move(e.first), std::move(e.second));
    _rows = std::make_shared<const PlainRowMap>(std::move(map));
}

LibrarySnapshot::LibrarySnapshot(PlainRowMap rows) : _rows(std::make_shared<const PlainRowMap>(std::move(rows))) {}

bool operator==(const LibrarySnapshot& a, const LibrarySnapshot& b) {
    // Snapshots sharing one map are equal without visiting a row.
    if (a._rows == b._rows) return true;
    if (a.size() != b.size()) return false;
    for (const auto& [id, row] : a.rows()) {
        const PlainRow* other = b.find(id);
        if (other == nullptr || !(*other == row)) return false;
    }
    return true;
}

std::size_t LibrarySnapshot::hash() const {
    std::size_t h = size();
    // Each id is mixed with its row before adding, so the order of iteration has no effect on the
    // sum.
    for (const auto& [id, row] : rows()) h += mixPlain(id.hash(), row.hash());
    return h;
}

std::string LibrarySnapshot::toString() const { return "LibrarySnapshot(" + std::to_string(size()) + " righe)"; }

}  // namespace bramet
