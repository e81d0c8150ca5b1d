#pragma once

// What syncs: the kinds of rows, the fields each kind carries, which of them
// must be set, which point at rows of another kind (always, or only in some
// cases), which hold the ordered list of a row's children, and whether rows
// of the kind have content heads. The plain view decides from it which rows
// are shown; the stamping of local changes which fields it compares. A
// schema is checked when built: a schema that points nowhere is a
// programming error (SyncArgumentError). Immutable; any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/sync/domain/json_value.hpp"

namespace bramet {

// A list field of a parent kind: `field` holds the ordered uuids of the rows
// of `childKind` whose `parentField` names the parent.
struct ListFieldSpec {
    std::string field;
    std::string childKind;
    std::string parentField;

    friend bool operator==(const ListFieldSpec&, const ListFieldSpec&) = default;
    std::size_t hash() const;
    // "ListFieldSpec(items -> setlist_item.setlist)"
    std::string toString() const;
};

// A reference that is required only in some cases: when the field holds a
// value it must name a visible row of `targetKind`; when it holds none, the
// row is shown only if its `whenField` value is not among `whenIn`.
class ConditionalRef {
public:
    ConditionalRef(std::string targetKind, std::string whenField, std::vector<JsonValue> whenIn);

    const std::string& targetKind() const { return _targetKind; }
    const std::string& whenField() const { return _whenField; }
    // A set: repeats (by jsonEquals) collapse, first seen kept.
    const std::vector<JsonValue>& whenIn() const { return _whenIn; }
    bool isWhen(const JsonValue& value) const;

    // The value sets compare as sets.
    friend bool operator==(const ConditionalRef& a, const ConditionalRef& b);
    std::size_t hash() const;
    // "ConditionalRef(score when kind in {null, "song"})"
    std::string toString() const;

private:
    std::string _targetKind;
    std::string _whenField;
    std::vector<JsonValue> _whenIn;
};

class KindSchema {
public:
    struct Options {
        bool hasContent = false;
        std::vector<std::string> requiredFields = {};
        // field -> target kind
        std::vector<std::pair<std::string, std::string>> requiredRefs = {};
        std::vector<ListFieldSpec> lists = {};
        std::vector<std::pair<std::string, ConditionalRef>> conditionalRefs = {};
    };

    // Sets and maps keep their first-seen order and collapse repeats (a later
    // entry of a map key replaces the earlier one in its place).
    explicit KindSchema(std::vector<std::string> fields, Options options);
    explicit KindSchema(std::vector<std::string> fields) : KindSchema(std::move(fields), Options{}) {}

    // In declaration order; never "deleted", which every row has implicitly.
    const std::vector<std::string>& fields() const { return _fields; }
    // `fields` in UTF-16 order: the order in which local changes are stamped.
    const std::vector<std::string>& sortedFields() const { return _sortedFields; }
    // For each of `sortedFields`, its position in `fields`.
    const std::vector<std::size_t>& sortedPositions() const { return _sortedPositions; }
    // The position of a field in `fields`, or -1.
    int indexOf(std::string_view name) const;
    bool hasContent() const { return _hasContent; }
    const std::vector<std::string>& requiredFields() const { return _requiredFields; }
    const std::vector<std::pair<std::string, std::string>>& requiredRefs() const { return _requiredRefs; }
    const std::vector<ListFieldSpec>& lists() const { return _lists; }
    const std::vector<std::pair<std::string, ConditionalRef>>& conditionalRefs() const { return _conditionalRefs; }
    bool hasField(std::string_view name) const;

    // Fields, required fields and the maps as sets; lists in order.
    friend bool operator==(const KindSchema& a, const KindSchema& b);
    std::size_t hash() const;
    std::string toString() const;

private:
    std::vector<std::string> _fields;
    std::vector<std::string> _sortedFields;
    std::vector<std::size_t> _sortedPositions;
    bool _hasContent;
    std::vector<std::string> _requiredFields;
    std::vector<std::pair<std::string, std::string>> _requiredRefs;
    std::vector<ListFieldSpec> _lists;
    std::vector<std::pair<std::string, ConditionalRef>> _conditionalRefs;
};

class SyncSchema {
public:
    using Kind = std::pair<std::string, KindSchema>;

    // Checks that every reference and list names a kind of the schema (and a
    // field of the child kind). A later kind of a name met before replaces
    // the earlier one in its place.
    explicit SyncSchema(std::vector<Kind> kinds);

    // In the order given.
    const std::vector<Kind>& kinds() const { return _kinds; }
    // The schema of a kind, or nullptr.
    const KindSchema* find(std::string_view kind) const;
    // The position of a kind in `kinds`, or -1.
    int indexOf(std::string_view kind) const;

    friend bool operator==(const SyncSchema& a, const SyncSchema& b);
    std::size_t hash() const;
    // "SyncSchema(collection, media_link, …)": kind names sorted.
    std::string toString() const;

private:
    std::vector<Kind> _kinds;
};

// The app's schema: the ten synced kinds of the library. Built once.
const SyncSchema& brametSyncSchema();

}  // namespace bramet
