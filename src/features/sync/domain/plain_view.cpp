#include "features/sync/domain/plain_view.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

const JsonValue& nullValue() {
    static const JsonValue value;
    return value;
}

const JsonValue& valueOf(const SyncRow& row, std::string_view field) {
    const Reg* reg = row.field(field);
    return reg ? reg->value() : nullValue();
}

// The schema's references with their target kinds looked up once per call.
struct KindRules {
    const KindSchema* schema = nullptr;
    struct Ref {
        const std::string* field;
        int target;  // -1: a kind outside the schema (never satisfied)
    };
    struct Conditional {
        const std::string* field;
        const ConditionalRef* ref;
        int target;
    };
    std::vector<Ref> refs;
    std::vector<Conditional> conditionals;
};

struct Visible {
    const RowId* id;
    const SyncRow* row;
    int kind;
};

// A child of a list field: its uuid and its register of the parent field.
struct Child {
    const std::string* uuid;
    const Reg* reg;
};
using ChildrenIndex = std::unordered_map<std::string_view, std::vector<Child>>;

class ViewBuilder {
public:
    ViewBuilder(const SyncState& state, const SyncSchema& schema, const RowIdSet& hidden) : _schema(schema) {
        const auto& kinds = schema.kinds();
        _rules.resize(kinds.size());
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            KindRules& rules = _rules[k];
            rules.schema = &kinds[k].second;
            for (const auto& [field, target] : rules.schema->requiredRefs()) {
                rules.refs.push_back({&field, schema.indexOf(target)});
            }
            for (const auto& [field, ref] : rules.schema->conditionalRefs()) {
                rules.conditionals.push_back({&field, &ref, schema.indexOf(ref.targetKind())});
            }
        }
        _byKind.resize(kinds.size());
        _rows.reserve(state.size());
        // Rows of one kind come in runs: remember the last kind name seen.
        const std::string* lastKind = nullptr;
        int lastIndex = -1;
        for (const auto& [id, row] : state.rows()) {
            int kind = lastIndex;
            if (lastKind == nullptr || id.kind() != *lastKind) {
                kind = schema.indexOf(id.kind());
                lastKind = &id.kind();
                lastIndex = kind;
            }
            if (kind < 0 || (!hidden.empty() && hidden.count(id) > 0) || !isAlive(*row)) continue;
            _byKind[static_cast<std::size_t>(kind)].emplace(id.uuid(), static_cast<std::uint32_t>(_rows.size()));
            _rows.push_back({&id, row.get(), kind});
        }
        _removed.assign(_rows.size(), 0);
    }

    LibrarySnapshot build() {
        removeUnwritable();
        PlainRowMap out;
        out.reserve(_remaining.size());
        for (std::uint32_t at : _remaining) out.appendNew(*_rows[at].id, plainRow(_rows[at]));
        return LibrarySnapshot(std::move(out));
    }

private:
    bool isRemaining(int kind, const JsonValue& uuid) const {
        if (kind < 0 || !uuid.isString()) return false;
        const auto& index = _byKind[static_cast<std::size_t>(kind)];
        auto found = index.find(uuid.asString());
        return found != index.end() && _removed[found->second] == 0;
    }

    bool writable(const Visible& v) const {
        const KindRules& rules = _rules[static_cast<std::size_t>(v.kind)];
        for (const std::string& field : rules.schema->requiredFields()) {
            if (valueOf(*v.row, field).isNull()) return false;
        }
        for (const KindRules::Ref& ref : rules.refs) {
            if (!isRemaining(ref.target, valueOf(*v.row, *ref.field))) return false;
        }
        for (const KindRules::Conditional& c : rules.conditionals) {
            const JsonValue& value = valueOf(*v.row, *c.field);
            if (value.isNull() && !c.ref->isWhen(valueOf(*v.row, c.ref->whenField()))) continue;
            if (!isRemaining(c.target, value)) return false;
        }
        return true;
    }

    // Passes over the remaining rows until one removes nothing; the rows that
    // fail a pass go together after it, so removal cascades along references.
    void removeUnwritable() {
        _remaining.resize(_rows.size());
        for (std::uint32_t k = 0; k < _rows.size(); ++k) _remaining[k] = k;
        std::vector<std::uint32_t> failed;
        while (true) {
            failed.clear();
            for (std::uint32_t at : _remaining) {
                if (!writable(_rows[at])) failed.push_back(at);
            }
            if (failed.empty()) return;
            for (std::uint32_t at : failed) _removed[at] = 1;
            std::erase_if(_remaining, [&](std::uint32_t at) { return _removed[at] != 0; });
        }
    }

    // Built at the first list field that needs it, over the visible rows, and
    // shared by every parent of this call.
    const ChildrenIndex& childrenOf(const ListFieldSpec& spec) {
        for (const auto& [key, index] : _children) {
            if (key->childKind == spec.childKind && key->parentField == spec.parentField) return index;
        }
        ChildrenIndex index;
        const int childKind = _schema.indexOf(spec.childKind);
        for (std::uint32_t at : _remaining) {
            const Visible& v = _rows[at];
            if (v.kind != childKind) continue;
            const Reg* reg = v.row->field(spec.parentField);
            if (reg == nullptr || !reg->value().isString()) continue;
            index[reg->value().asString()].push_back({&v.id->uuid(), reg});
        }
        _children.emplace_back(&spec, std::move(index));
        return _children.back().second;
    }

    // The stored order first (texts naming a child of this row, once each),
    // then the other children by the stamp of their parent field, then uuid.
    static JsonValue ordered(const std::vector<Child>* children, const JsonValue& stored) {
        static const std::vector<Child> none;
        const std::vector<Child>& kids = children ? *children : none;
        std::vector<char> kept(kids.size(), 0);
        std::vector<JsonValue> out;
        out.reserve(kids.size());
        if (stored.isList()) {
            // Lists from peers may be long: look children up by uuid then.
            std::unordered_map<std::string_view, std::size_t> byUuid;
            const bool hashed = kids.size() > 16;
            if (hashed) {
                for (std::size_t k = 0; k < kids.size(); ++k) byUuid.emplace(*kids[k].uuid, k);
            }
            for (const JsonValue& element : stored.asList()) {
                if (!element.isString()) continue;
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
        std::sort(rest.begin(), rest.end(), [](const Child* a, const Child* b) {
            const int byStamp = a->reg->hlc().compareTo(b->reg->hlc());
            if (byStamp != 0) return byStamp < 0;
            return synctext::compareUtf16(*a->uuid, *b->uuid) < 0;
        });
        for (const Child* c : rest) out.emplace_back(*c->uuid);
        return JsonValue::list(std::move(out));
    }

    PlainRow plainRow(const Visible& v) {
        const KindSchema& kind = *_rules[static_cast<std::size_t>(v.kind)].schema;
        std::vector<PlainRow::Field> fields;
        fields.reserve(kind.fields().size());
        for (const std::string& field : kind.fields()) fields.emplace_back(field, valueOf(*v.row, field));
        for (const ListFieldSpec& spec : kind.lists()) {
            const ChildrenIndex& index = childrenOf(spec);
            auto found = index.find(v.id->uuid());
            JsonValue list = ordered(found == index.end() ? nullptr : &found->second, valueOf(*v.row, spec.field));
            for (auto& [name, value] : fields) {
                if (name == spec.field) value = std::move(list);
            }
        }
        std::optional<std::string> content;
        if (kind.hasContent()) {
            if (const ContentHead* primary = primaryHead(*v.row)) content = primary->content();
        }
        return PlainRow(std::move(fields), std::move(content));
    }

    const SyncSchema& _schema;
    std::vector<KindRules> _rules;
    std::vector<std::unordered_map<std::string_view, std::uint32_t>> _byKind;
    std::vector<Visible> _rows;
    std::vector<char> _removed;
    std::vector<std::uint32_t> _remaining;
    std::vector<std::pair<const ListFieldSpec*, ChildrenIndex>> _children;
};

}  // namespace

LibrarySnapshot plainView(const SyncState& state, const SyncSchema& schema, const RowIdSet& hidden) {
    return ViewBuilder(state, schema, hidden).build();
}

}  // namespace bramet
