#pragma once

// The rows of a state that its plain view shows, and what each shows, without
// building the view: the plain view makes its snapshot from it, and the
// stamping of local changes compares the library with it directly, which
// spares a copy of every value of a large library. Lives for one call over a
// state that outlives it. Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

using RowIdSet = std::unordered_set<RowId>;

namespace visible_detail {

// A kind's rules with every field turned into its position in the kind's
// fields and every target kind into its position in the schema.
struct KindRules {
    const KindSchema* schema = nullptr;
    struct Ref {
        std::size_t field;
        int target;  // -1: a kind outside the schema (never satisfied)
    };
    struct Conditional {
        std::size_t field;
        std::size_t whenField;
        const ConditionalRef* ref;
        int target;
    };
    std::vector<std::size_t> required;
    std::vector<Ref> refs;
    std::vector<Conditional> conditionals;
    std::vector<int> listOf;  // per field: its list spec's position in `lists`, or -1
};

struct Row {
    const RowId* id;
    const SyncRow* row;
    int kind;
    std::uint32_t slots;  // its first register in the slots, one per field of the kind
};

// A child of a list field: its uuid and its register of the parent field.
struct Child {
    const std::string* uuid;
    const Reg* reg;
};
using ChildrenIndex = std::unordered_map<std::string_view, std::vector<Child>>;

// Rows by (kind, uuid) over one open-addressing array.
class RowIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    void reserve(std::size_t rows);
    void insert(int kind, std::string_view uuid, std::uint32_t row);
    std::uint32_t find(int kind, std::string_view uuid) const;

private:
    struct Slot {
        std::string_view uuid;
        int kind = -1;
        std::uint32_t row = kNone;
    };
    std::vector<Slot> _slots;
};

}  // namespace visible_detail

class VisibleRows {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Rows of the schema's kinds, not hidden, alive, and whose required values
    // and references hold among the others (to a fixpoint).
    VisibleRows(const SyncState& state, const SyncSchema& schema, const RowIdSet& hidden);

    // In the state's order.
    std::size_t size() const { return _remaining.size(); }
    const RowId& id(std::size_t k) const { return *row(k).id; }
    const KindSchema& kindOf(std::size_t k) const { return *_rules[static_cast<std::size_t>(row(k).kind)].schema; }
    // The position of a visible row, or npos.
    std::size_t find(const RowId& id) const;

    // What the view shows in the field at `position` of the row's kind: the
    // register's value (null without one), or for a list field the list in
    // its effective order, made in `scratch`.
    const JsonValue& value(std::size_t k, std::size_t position, JsonValue& scratch);
    // The primary head's content (kinds with content), or nullptr.
    const std::string* content(std::size_t k) const;
    PlainRow plainRow(std::size_t k);

private:
    const visible_detail::Row& row(std::size_t k) const { return _rows[_remaining[k]]; }
    const JsonValue& registerValue(const visible_detail::Row& r, std::size_t position) const;
    bool isRemaining(int kind, const JsonValue& uuid) const;
    bool writable(const visible_detail::Row& r) const;
    void removeUnwritable();
    const visible_detail::ChildrenIndex& childrenOf(const ListFieldSpec& spec);
    JsonValue listValue(const visible_detail::Row& r, const ListFieldSpec& spec, std::size_t position);

    const SyncSchema& _schema;
    std::vector<visible_detail::KindRules> _rules;
    visible_detail::RowIndex _index;
    std::vector<visible_detail::Row> _rows;
    std::vector<const Reg*> _slots;
    std::vector<char> _removed;
    std::vector<std::uint32_t> _remaining;
    std::vector<std::uint32_t> _positionOf;  // row -> position in _remaining
    std::vector<std::pair<const ListFieldSpec*, std::unique_ptr<visible_detail::ChildrenIndex>>> _children;
};

}  // namespace bramet
