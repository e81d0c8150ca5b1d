#pragma once

// A synced row: one last-writer-wins register per field ("deleted" among
// them once the row was deleted or undeleted), the content revisions that no
// other revision supersedes (kinds with content only; two or more heads are
// a conflict), and the revs that conflict promotion moved to other rows.
// Immutable and shared as `SyncRowPtr` between states, editors and merges;
// any thread.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/sync/domain/field_name.hpp"
#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/json_value.hpp"

namespace bramet {

// A field register. The value is frozen on the way in.
class Reg {
public:
    Reg(JsonValue value, Hlc hlc);

    const JsonValue& value() const { return _value; }
    const Hlc& hlc() const { return _hlc; }

    // Equal stamps and jsonEquals values (3 and 3.0 are equal).
    friend bool operator==(const Reg& a, const Reg& b) { return a._hlc == b._hlc && jsonEquals(a._value, b._value); }
    std::size_t hash() const;
    // "Reg(<canonical JSON> @ <stamp>)"
    std::string toString() const;

private:
    JsonValue _value;
    Hlc _hlc;
};

// One revision of a row's content.
class ContentHead {
public:
    // `ancestors` is a set: kept sorted in UTF-16 order, without repeats.
    ContentHead(std::string rev, std::string content, std::vector<std::string> ancestors, Hlc hlc);

    const std::string& rev() const { return _rev; }
    // The blob key of the content.
    const std::string& content() const { return _content; }
    // The revs this revision supersedes, sorted in UTF-16 order.
    const std::vector<std::string>& ancestors() const { return *_ancestors; }
    bool hasAncestor(std::string_view rev) const;
    const Hlc& hlc() const { return _hlc; }

    friend bool operator==(const ContentHead& a, const ContentHead& b);
    std::size_t hash() const;
    // "ContentHead(<rev> [<content>] <- [a, b] @ <stamp>)"
    std::string toString() const;

private:
    std::string _rev;
    std::string _content;
    std::shared_ptr<const std::vector<std::string>> _ancestors;
    Hlc _hlc;
};

class SyncRow;
using SyncRowPtr = std::shared_ptr<const SyncRow>;

class SyncRow {
public:
    using Field = std::pair<FieldName, Reg>;

    // The empty row.
    SyncRow() = default;
    // A later field of a name met before replaces that register in its place;
    // heads and absorbed revs keep their first-seen order and collapse repeats.
    explicit SyncRow(std::vector<Field> fields, std::vector<ContentHead> heads = {},
                     std::vector<std::string> absorbed = {});

    // The shared empty row.
    static const SyncRowPtr& empty();
    // Fields already free of repeated names (a decoded map's); heads and
    // absorbed revs still collapse repeats.
    static SyncRow withUniqueFields(std::vector<Field> fields, std::vector<ContentHead> heads,
                                    std::vector<std::string> absorbed);

    const std::vector<Field>& fields() const { return _fields; }
    // The register of a field, or nullptr.
    const Reg* field(std::string_view name) const;
    const std::vector<ContentHead>& heads() const { return _heads; }
    const std::vector<std::string>& absorbed() const { return _absorbed; }
    bool isAbsorbed(std::string_view rev) const;

    // A new name goes last; an existing one keeps its place.
    SyncRow withField(FieldName name, Reg reg) const;
    SyncRow withHeads(std::vector<ContentHead> heads) const;

    // Fields by name (in any order), heads and absorbed as sets.
    friend bool operator==(const SyncRow& a, const SyncRow& b);
    // Agrees with ==; independent of order.
    std::size_t hash() const;
    // "SyncRow(fields: {…}, heads: {…}, absorbed: {…})"
    std::string toString() const;

private:
    struct Trusted {};
    // Parts already free of repeats (merges build rows this way).
    SyncRow(Trusted, std::vector<Field> fields, std::vector<ContentHead> heads, std::vector<std::string> absorbed);
    friend SyncRow makeTrustedRow(std::vector<SyncRow::Field>, std::vector<ContentHead>, std::vector<std::string>);

    std::vector<Field> _fields;
    std::vector<ContentHead> _heads;
    std::vector<std::string> _absorbed;
};

// For the model's own builders that already hold unique names, heads and revs.
SyncRow makeTrustedRow(std::vector<SyncRow::Field> fields, std::vector<ContentHead> heads,
                       std::vector<std::string> absorbed);

}  // namespace bramet

template <>
struct std::hash<bramet::ContentHead> {
    std::size_t operator()(const bramet::ContentHead& h) const { return h.hash(); }
};
