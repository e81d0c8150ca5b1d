#include "features/sync/domain/stamp_local_changes.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/visible_rows.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_state_editor.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

const JsonValue& stampNullValue() {
    static const JsonValue value;
    return value;
}

// Library rows and views hold their fields in the schema's order: look at
// the field's own position first.
const JsonValue& plainValue(const PlainRow& row, const std::string& field, std::size_t position) {
    const auto& fields = row.fields();
    if (position < fields.size() && fields[position].first == field) return fields[position].second;
    const JsonValue* v = row.field(field);
    return v ? *v : stampNullValue();
}

const JsonValue& registerValue(const SyncRow& row, std::string_view field) {
    const Reg* reg = row.field(field);
    return reg ? reg->value() : stampNullValue();
}

JsonValue stampTextOrNull(const std::optional<std::string>& s) { return s ? JsonValue(*s) : JsonValue(); }

using WaitsByRow = std::unordered_map<RowId, std::vector<const PendingWait*>>;

const PendingWait* waitFor(const std::vector<const PendingWait*>* waits, std::string_view slot) {
    if (waits == nullptr) return nullptr;
    for (const PendingWait* w : *waits) {
        if (w->slot() == slot) return w;
    }
    return nullptr;
}

struct ContentEdit {
    RowId id;
    std::string content;
    const PendingWait* wait;
};

// Adds the heads of content edited while its newer content was awaited:
// each descends from the held revision and stands beside the awaited head,
// so promotion turns the two into two versions.
SyncState addHeadsEditedWhileWaiting(const SyncState& built, const std::vector<ContentEdit>& edits, HlcClock& clock) {
    SyncRowMap rows = built.rowMap();
    for (const ContentEdit& edit : edits) {
        SyncRowPtr* slot = rows.find(edit.id);
        const SyncRow& row = slot ? **slot : *SyncRow::empty();
        const Hlc* greatest = nullptr;
        for (const ContentHead& head : row.heads()) {
            if (greatest == nullptr || head.hlc() > *greatest) greatest = &head.hlc();
        }
        Hlc stamp = clock.tick();
        if (greatest != nullptr) stamp = Hlc::max(stamp, greatest->successor(clock.sharedNode()));
        std::vector<std::string> ancestors = edit.wait->heldAncestors();
        if (edit.wait->heldRev()) ancestors.push_back(*edit.wait->heldRev());
        ContentHead head(newRev(edit.content, stamp, edit.id.uuid()), edit.content, std::move(ancestors), stamp);
        // A content wait whose row the state lacks makes the row with this head alone.
        auto next = std::make_shared<const SyncRow>(
            row.withHeads(mergeHeadSets(row.heads(), {std::move(head)}, row.absorbed())));
        if (slot) {
            *slot = std::move(next);
        } else {
            rows.insertOrAssign(edit.id, std::move(next));
        }
    }
    return SyncState(std::move(rows));
}

// One row to visit: its id with its row in the library and its position
// among the rows the state showed.
struct Visit {
    const RowId* id;
    const PlainRow* cur;
    std::size_t prev;
};

// The ids of the view and of the library, in RowId order, each looked up
// once. Sorting tens of thousands of ids through their shared texts is slow,
// so each carries its kind's rank and the first eight bytes of its uuid;
// only ties and uuids that are not ASCII there are compared in full (UTF-16
// order).
std::vector<Visit> rowsInOrder(const VisibleRows& before, const LibrarySnapshot& now, const SyncSchema& schema) {
    std::vector<std::string_view> names;
    for (const auto& [name, kind] : schema.kinds()) names.push_back(name);
    std::vector<int> rankOf(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        int rank = 0;
        for (std::string_view other : names) rank += synctext::compareUtf16(other, names[k]) < 0 ? 1 : 0;
        rankOf[k] = rank;
    }
    struct Keyed {
        std::uint64_t prefix;
        int rank;
        bool exact;
        Visit visit;
    };
    std::vector<Keyed> visits;
    visits.reserve(before.size() + now.size());
    const std::string* lastKind = nullptr;
    int lastRank = 0;
    auto add = [&](const RowId& id, const PlainRow* cur, std::size_t prev) {
        if (lastKind == nullptr || *lastKind != id.kind()) {
            lastKind = &id.kind();
            lastRank = rankOf[static_cast<std::size_t>(schema.indexOf(id.kind()))];
        }
        const std::string& uuid = id.uuid();
        std::uint64_t prefix = 0;
        bool exact = uuid.size() >= 8;
        for (std::size_t k = 0; k < 8 && exact; ++k) {
            const auto c = static_cast<unsigned char>(uuid[k]);
            exact = c < 0x80;
            prefix = prefix << 8 | c;
        }
        visits.push_back({prefix, lastRank, exact, {&id, cur, prev}});
    };
    std::size_t shared = 0;
    for (std::size_t k = 0; k < before.size(); ++k) {
        const PlainRow* cur = now.find(before.id(k));
        shared += cur ? 1 : 0;
        add(before.id(k), cur, k);
    }
    if (shared < now.size()) {
        for (const auto& [id, row] : now.rows()) {
            if (before.find(id) == VisibleRows::npos) add(id, &row, VisibleRows::npos);
        }
    }
    std::sort(visits.begin(), visits.end(), [](const Keyed& a, const Keyed& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.exact && b.exact && a.prefix != b.prefix) return a.prefix < b.prefix;
        return synctext::compareUtf16(a.visit.id->uuid(), b.visit.id->uuid()) < 0;
    });
    std::vector<Visit> out;
    out.reserve(visits.size());
    for (const Keyed& k : visits) out.push_back(k.visit);
    return out;
}

}  // namespace

SyncState stampLocalChanges(const SyncState& state, const LibrarySnapshot& now, const SyncSchema& schema,
                            HlcClock& clock, const std::vector<PendingWait>& pending) {
    const std::string* checkedKind = nullptr;
    for (const auto& [id, row] : now.rows()) {
        if (checkedKind != nullptr && *checkedKind == id.kind()) continue;
        if (schema.find(id.kind()) == nullptr) {
            throw SyncArgumentError("now", "il tipo '" + id.kind() + "' non è nello schema", id.toString());
        }
        checkedKind = &id.kind();
    }

    WaitsByRow waits;
    RowIdSet hidden;
    for (const PendingWait& w : pending) {
        RowId id(w.kind(), w.uuid());
        // A version received from another device and not written yet: its
        // absence from the library is no deletion.
        if (w.isNew() && w.isContent() && !now.contains(id)) hidden.insert(id);
        waits[std::move(id)].push_back(&w);
    }

    // What the state showed, compared without building its view.
    VisibleRows before(state, schema, hidden);

    const std::vector<Visit> visits = rowsInOrder(before, now, schema);
    SyncStateEditor editor(state, clock);
    std::vector<ContentEdit> contentEdits;
    bool anyChange = false;
    const std::string* lastKind = nullptr;
    const KindSchema* kind = nullptr;

    for (const Visit& visit : visits) {
        const RowId& id = *visit.id;
        const PlainRow* cur = visit.cur;
        const std::size_t prev = visit.prev;
        const bool shown = prev != VisibleRows::npos;
        // The state's row matters only where the view had none.
        const SyncRowPtr* oldp = shown ? nullptr : state.find(id);
        const SyncRow* old = oldp ? oldp->get() : nullptr;

        if (cur == nullptr) {
            editor.deleteRow(id);
            anyChange = true;
            continue;
        }
        if (lastKind == nullptr || *lastKind != id.kind()) {
            kind = schema.find(id.kind());
            lastKind = &id.kind();
        }
        bool changed = false;

        const std::string* previousContent = nullptr;
        if (shown) {
            previousContent = before.content(prev);
        } else if (old != nullptr && kind->hasContent()) {
            if (const ContentHead* primary = primaryHead(*old)) previousContent = &primary->content();
        }

        if (!shown && old != nullptr && !isAlive(*old)) {
            editor.undelete(id);
            changed = true;
        }

        const std::vector<const PendingWait*>* rowWaits = nullptr;
        if (!waits.empty()) {
            auto found = waits.find(id);
            if (found != waits.end()) rowWaits = &found->second;
        }
        const PendingWait* contentWait = kind->hasContent() ? waitFor(rowWaits, "content") : nullptr;

        JsonValue scratch;
        const auto& sorted = kind->sortedFields();
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            const std::string& field = sorted[j];
            const std::size_t position = kind->sortedPositions()[j];
            const JsonValue& a = plainValue(*cur, field, position);
            if (rowWaits != nullptr) {
                // The library keeps an old value while the new blob is awaited.
                if (const PendingWait* w = waitFor(rowWaits, field); w && jsonEquals(a, stampTextOrNull(w->held()))) continue;
                if (contentWait != nullptr && field == "contentType" && jsonEquals(a, stampTextOrNull(contentWait->heldType()))) {
                    continue;
                }
            }
            const JsonValue& b =
                shown ? before.value(prev, position, scratch) : (old ? registerValue(*old, field) : stampNullValue());
            if (!jsonEquals(a, b)) {
                editor.setField(id, field, a);
                changed = true;
            }
        }

        // A null content in the library never removes content.
        if (kind->hasContent() && cur->content() && (previousContent == nullptr || *cur->content() != *previousContent)) {
            if (contentWait == nullptr) {
                editor.setContent(id, *cur->content());
                changed = true;
            } else if (cur->content() != contentWait->held()) {
                contentEdits.push_back({id, *cur->content(), contentWait});
                changed = true;
            }
        }

        // A new row with every field null and no content still has to exist.
        if (!shown && old == nullptr && !changed) {
            editor.undelete(id);
            changed = true;
        }
        anyChange = anyChange || changed;
    }

    if (!anyChange) return state;
    SyncState built = editor.build();
    if (contentEdits.empty()) return built;
    return addHeadsEditedWhileWaiting(built, contentEdits, clock);
}

}  // namespace bramet
