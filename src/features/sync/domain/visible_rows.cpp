/*
 * Works out which rows of a state can be shown and reads their values in place. The constructor
 * resolves the schema's names to positions, collects the candidate rows, lays their registers out
 * in one flat array, and then removes rows until the rules hold for those left. After that,
 * readers take positions in _remaining, which keeps the state's order. Lists of children are
 * gathered at the first read that needs them and kept for later reads. The rows, ids and registers
 * are pointers into the state, and the rules point into the schema, so both must outlive the
 * object.
 */
#include "features/sync/domain/visible_rows.hpp"

#include <algorithm>
#include <functional>

#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

using namespace visible_detail;

namespace {

// One shared null lets registerValue return a reference even where a row has no register.
const JsonValue& visibleNullValue() {
    static const JsonValue value;
    return value;
}

// Mixing in the kind spreads rows of different kinds that share a uuid. A collision costs only
// extra steps, as RowIndex::find compares both parts.
std::size_t indexHash(int kind, std::string_view uuid) {
    return std::hash<std::string_view>{}(uuid) ^ (static_cast<std::size_t>(kind) * 0x9e3779b97f4a7c15ULL);
}

// Puts the row's register of each field of the kind at the field's position.
// Stamping writes fields in `sortedFields` order, so the walk tries the next
// sorted name first and searches only on a miss ("deleted", foreign names).
void registersBySlot(const SyncRow& row, const KindSchema& kind, const Reg** slots) {
    const auto& sorted = kind.sortedFields();
    const auto& positions = kind.sortedPositions();
    std::size_t next = 0;
    for (const auto& [name, reg] : row.fields()) {
        std::size_t at = sorted.size();
        if (next < sorted.size() && sorted[next] == name) {
            at = next;
        } else {
            for (std::size_t k = 0; k < sorted.size(); ++k) {
                if (sorted[k] == name) {
                    at = k;
                    break;
                }
            }
        }
        // A name outside the kind is skipped without moving `next`. With sorted names a, c, d and
        // a row holding a, deleted, c: a matches at 0, deleted is searched for and skipped, and c
        // still matches at once at 1.
        if (at == sorted.size()) continue;
        slots[positions[at]] = &reg;
        next = at + 1;
    }
}

// The stored order first (texts naming a child of this row, once each), then
// the other children by the stamp of their parent field, then uuid.
JsonValue ordered(const std::vector<Child>* children, const JsonValue& stored) {
    // With children A, B, C and a stored list C, X, C, A, the first part gives C, A: X names no
    // child and the second C is already kept. B then follows from `rest`. A stored value that is
    // not a list leaves the whole order to the stamps.
    static const std::vector<Child> none;
    const std::vector<Child>& kids = children ? *children : none;
    std::vector<char> kept(kids.size(), 0);
    std::vector<JsonValue> out;
    out.reserve(kids.size());
    if (stored.isList()) {
        // Lists from peers may be long: look children up by uuid then.
        std::unordered_map<std::string_view, std::size_t> byUuid;
        const bool hashed = kids.size() > 32;
        if (hashed) {
            for (std::size_t k = 0; k < kids.size(); ++k) byUuid.emplace(*kids[k].uuid, k);
        }
        for (const JsonValue& element : stored.asList()) {
            if (!element.isString()) continue;
            // kids.size() stands for "not found" in both kinds of search.
            std::size_t at = kids.size();
            if (hashed) {
                auto found = byUuid.find(element.asString());
                if (found != byUuid.end()) at = found->second;
            } else {
                for (std::size_t k = 0; k < kids.size(); ++k) {
                    if (*kids[k].uuid == element.asString()) {
                        at = k;
                        break;
                    }
                }
            }
            if (at == kids.size() || kept[at] != 0) continue;
            kept[at] = 1;
            out.push_back(element);
        }
        // The stored list is the effective one: share it.
        if (out.size() == kids.size() && out.size() == stored.size()) return stored;
    }
    std::vector<const Child*> rest;
    for (std::size_t k = 0; k < kids.size(); ++k) {
        if (kept[k] == 0) rest.push_back(&kids[k]);
    }
    // The uuid breaks ties between equal stamps, so the result does not depend on the order in
    // which the children were gathered.
    std::sort(rest.begin(), rest.end(), [](const Child* a, const Child* b) {
        const int byStamp = a->reg->hlc().compareTo(b->reg->hlc());
        if (byStamp != 0) return byStamp < 0;
        return synctext::compareUtf16(*a->uuid, *b->uuid) < 0;
    });
    for (const Child* c : rest) out.emplace_back(*c->uuid);
    return JsonValue::list(std::move(out));
}

}  // namespace

namespace visible_detail {

// Must run before insert or find, and drops what was there. The capacity is a power of two, so
// that masking with size - 1 can replace a remainder, and at least twice the rows, so that a probe
// always meets an empty slot: 20 rows get 64 slots.
void RowIndex::reserve(std::size_t rows) {
    std::size_t capacity = 16;
    while (capacity < rows * 2) capacity *= 2;
    _slots.assign(capacity, Slot{});
}

// Neither grows the array nor looks for an equal entry: the caller inserts at most the reserved
// number of rows, each once. Only a view of the uuid is kept.
void RowIndex::insert(int kind, std::string_view uuid, std::uint32_t row) {
    std::size_t at = indexHash(kind, uuid) & (_slots.size() - 1);
    while (_slots[at].row != kNone) at = (at + 1) & (_slots.size() - 1);
    _slots[at] = {uuid, kind, row};
}

std::uint32_t RowIndex::find(int kind, std::string_view uuid) const {
    std::size_t at = indexHash(kind, uuid) & (_slots.size() - 1);
    // An empty slot ends the search, which is right only because entries are never erased. Rows
    // removed later stay here and are marked in _removed instead.
    while (_slots[at].row != kNone) {
        if (_slots[at].kind == kind && _slots[at].uuid == uuid) return _slots[at].row;
        at = (at + 1) & (_slots.size() - 1);
    }
    return kNone;
}

}  // namespace visible_detail

VisibleRows::VisibleRows(const SyncState& state, const SyncSchema& schema, const RowIdSet& hidden) : _schema(schema) {
    const auto& kinds = schema.kinds();
    _rules.resize(kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        KindRules& rules = _rules[k];
        const KindSchema& kind = kinds[k].second;
        rules.schema = &kind;
        // The cast checks nothing, so a field named by a rule must be one of the kind's own.
        auto at = [&](const std::string& field) { return static_cast<std::size_t>(kind.indexOf(field)); };
        for (const std::string& field : kind.requiredFields()) rules.required.push_back(at(field));
        for (const auto& [field, target] : kind.requiredRefs()) rules.refs.push_back({at(field), schema.indexOf(target)});
        for (const auto& [field, ref] : kind.conditionalRefs()) {
            rules.conditionals.push_back({at(field), at(ref.whenField()), &ref, schema.indexOf(ref.targetKind())});
        }
        rules.listOf.assign(kind.fields().size(), -1);
        for (std::size_t l = 0; l < kind.lists().size(); ++l) rules.listOf[at(kind.lists()[l].field)] = static_cast<int>(l);
    }
    _index.reserve(state.size());
    _rows.reserve(state.size());
    // Rows of one kind come in runs: remember the last kind name seen.
    const std::string* lastKind = nullptr;
    // An unknown kind is remembered as -1 too, so a run of its rows costs one lookup.
    int lastIndex = -1;
    std::size_t slotCount = 0;
    for (const auto& [id, row] : state.rows()) {
        int kind = lastIndex;
        if (lastKind == nullptr || id.kind() != *lastKind) {
            kind = schema.indexOf(id.kind());
            lastKind = &id.kind();
            lastIndex = kind;
        }
        // Rows skipped here never enter the index, so a reference to one of them fails just like a
        // reference to a row that does not exist.
        if (kind < 0 || (!hidden.empty() && hidden.count(id) > 0) || !isAlive(*row)) continue;
        _index.insert(kind, id.uuid(), static_cast<std::uint32_t>(_rows.size()));
        // `slots` is the running total of field counts: rows whose kinds have 5, 3 and 4 fields
        // start at 0, 5 and 8, and 12 slots are made in all.
        _rows.push_back({&id, row.get(), kind, static_cast<std::uint32_t>(slotCount)});
        slotCount += kinds[static_cast<std::size_t>(kind)].second.fields().size();
    }
    // Sized once the total is known; a slot left null means the row has no register for that
    // field.
    _slots.assign(slotCount, nullptr);
    for (const Row& r : _rows) registersBySlot(*r.row, *_rules[static_cast<std::size_t>(r.kind)].schema, &_slots[r.slots]);
    _removed.assign(_rows.size(), 0);
    // Needs the index, the slots and the cleared marks, and fills _remaining, from which the
    // positions below are made.
    removeUnwritable();
    _positionOf.assign(_rows.size(), static_cast<std::uint32_t>(npos));
    for (std::size_t k = 0; k < _remaining.size(); ++k) _positionOf[_remaining[k]] = static_cast<std::uint32_t>(k);
}

const JsonValue& VisibleRows::registerValue(const Row& r, std::size_t position) const {
    const Reg* reg = _slots[r.slots + position];
    return reg ? reg->value() : visibleNullValue();
}

// A null or non-string value, or a target kind of -1, counts as a broken reference.
bool VisibleRows::isRemaining(int kind, const JsonValue& uuid) const {
    if (kind < 0 || !uuid.isString()) return false;
    const std::uint32_t at = _index.find(kind, uuid.asString());
    return at != RowIndex::kNone && _removed[at] == 0;
}

bool VisibleRows::writable(const Row& r) const {
    const KindRules& rules = _rules[static_cast<std::size_t>(r.kind)];
    for (std::size_t field : rules.required) {
        if (registerValue(r, field).isNull()) return false;
    }
    for (const KindRules::Ref& ref : rules.refs) {
        if (!isRemaining(ref.target, registerValue(r, ref.field))) return false;
    }
    for (const KindRules::Conditional& c : rules.conditionals) {
        const JsonValue& target = registerValue(r, c.field);
        // An empty reference is accepted only while its condition does not hold. One that is set
        // must point to a remaining row even then.
        if (target.isNull() && !c.ref->isWhen(registerValue(r, c.whenField))) continue;
        if (!isRemaining(c.target, target)) return false;
    }
    return true;
}

// Passes over the remaining rows until one removes nothing; the rows that
// fail a pass go together after it, so removal cascades along references.
void VisibleRows::removeUnwritable() {
    _remaining.resize(_rows.size());
    for (std::uint32_t k = 0; k < _rows.size(); ++k) _remaining[k] = k;
    std::vector<std::uint32_t> failed;
    // Each pass but the last removes at least one row, so the loop ends. If A refers to B, B to C,
    // and C lacks a required value, the passes remove C, then B, then A, and a fourth finds
    // nothing. Rows that refer to each other in a circle stay if nothing else fails.
    while (true) {
        failed.clear();
        for (std::uint32_t at : _remaining) {
            if (!writable(_rows[at])) failed.push_back(at);
        }
        if (failed.empty()) return;
        // Marked only after the whole pass, so that all its rows are judged against the same set.
        for (std::uint32_t at : failed) _removed[at] = 1;
        std::erase_if(_remaining, [&](std::uint32_t at) { return _removed[at] != 0; });
    }
}

std::size_t VisibleRows::find(const RowId& id) const {
    const int kind = _schema.indexOf(id.kind());
    if (kind < 0) return npos;
    const std::uint32_t at = _index.find(kind, id.uuid());
    // The index still knows removed rows, so the mark must be checked before _positionOf, which
    // holds no real position for them.
    if (at == RowIndex::kNone || _removed[at] != 0) return npos;
    return _positionOf[at];
}

// Built at the first list field that needs it, over the visible rows, and
// shared by every parent of this call.
const ChildrenIndex& VisibleRows::childrenOf(const ListFieldSpec& spec) {
    // Compared by content rather than by address, so two list fields with the same child kind and
    // parent field share one index.
    for (const auto& [key, index] : _children) {
        if (key->childKind == spec.childKind && key->parentField == spec.parentField) return *index;
    }
    auto index = std::make_unique<ChildrenIndex>();
    const int childKind = _schema.indexOf(spec.childKind);
    if (childKind >= 0) {
        const std::size_t parentField =
            static_cast<std::size_t>(_rules[static_cast<std::size_t>(childKind)].schema->indexOf(spec.parentField));
        for (std::uint32_t at : _remaining) {
            const Row& r = _rows[at];
            if (r.kind != childKind) continue;
            const Reg* parent = _slots[r.slots + parentField];
            // A child without a text in its parent field belongs to no list.
            if (parent == nullptr || !parent->value().isString()) continue;
            (*index)[parent->value().asString()].push_back({&r.id->uuid(), parent});
        }
    }
    // An unknown child kind is stored as an empty index. The index sits behind a pointer, so
    // references already returned stay valid when _children grows.
    _children.emplace_back(&spec, std::move(index));
    return *_children.back().second;
}

JsonValue VisibleRows::listValue(const Row& r, const ListFieldSpec& spec, std::size_t position) {
    const ChildrenIndex& index = childrenOf(spec);
    auto found = index.find(r.id->uuid());
    // A row without children still goes through `ordered`, which drops stored entries that name
    // none and yields an empty list.
    return ordered(found == index.end() ? nullptr : &found->second, registerValue(r, position));
}

// The result refers either to a register's value or to `scratch`, so a list lasts only until the
// caller reuses its scratch.
const JsonValue& VisibleRows::value(std::size_t k, std::size_t position, JsonValue& scratch) {
    const Row& r = row(k);
    const KindRules& rules = _rules[static_cast<std::size_t>(r.kind)];
    const int list = rules.listOf[position];
    if (list < 0) return registerValue(r, position);
    scratch = listValue(r, rules.schema->lists()[static_cast<std::size_t>(list)], position);
    return scratch;
}

const std::string* VisibleRows::content(std::size_t k) const {
    const Row& r = row(k);
    if (!_rules[static_cast<std::size_t>(r.kind)].schema->hasContent()) return nullptr;
    const ContentHead* primary = primaryHead(*r.row);
    return primary ? &primary->content() : nullptr;
}

// Every field of the kind gets an entry in schema order, null where the row has no register.
PlainRow VisibleRows::plainRow(std::size_t k) {
    const Row& r = row(k);
    const KindRules& rules = _rules[static_cast<std::size_t>(r.kind)];
    const KindSchema& kind = *rules.schema;
    std::vector<PlainRow::Field> fields;
    fields.reserve(kind.fields().size());
    for (std::size_t f = 0; f < kind.fields().size(); ++f) {
        const int list = rules.listOf[f];
        fields.emplace_back(kind.fields()[f], list < 0 ? registerValue(r, f)
                                                       : listValue(r, kind.lists()[static_cast<std::size_t>(list)], f));
    }
    std::optional<std::string> shown;
    if (const std::string* c = content(k)) shown = *c;
    // Register values are frozen, and a kind's fields are unique names.
    return PlainRow::trusted(std::move(fields), std::move(shown));
}

}  // namespace bramet
