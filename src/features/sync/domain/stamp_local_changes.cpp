#include "features/sync/domain/stamp_local_changes.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_state_editor.hpp"

namespace bramet {

namespace {

const JsonValue& nullValue() {
    static const JsonValue value;
    return value;
}

const JsonValue& plainValue(const PlainRow& row, std::string_view field) {
    const JsonValue* v = row.field(field);
    return v ? *v : nullValue();
}

const JsonValue& registerValue(const SyncRow& row, std::string_view field) {
    const Reg* reg = row.field(field);
    return reg ? reg->value() : nullValue();
}

JsonValue textOrNull(const std::optional<std::string>& s) { return s ? JsonValue(*s) : JsonValue(); }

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

}  // namespace

SyncState stampLocalChanges(const SyncState& state, const LibrarySnapshot& now, const SyncSchema& schema,
                            HlcClock& clock, const std::vector<PendingWait>& pending) {
    for (const auto& [id, row] : now.rows()) {
        if (schema.find(id.kind()) == nullptr) {
            throw SyncArgumentError("now", "il tipo '" + id.kind() + "' non è nello schema", id.toString());
        }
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

    const LibrarySnapshot before = plainView(state, schema, hidden);

    std::vector<const RowId*> ids;
    ids.reserve(before.size() + now.size());
    for (const auto& [id, row] : before.rows()) ids.push_back(&id);
    for (const auto& [id, row] : now.rows()) {
        if (!before.contains(id)) ids.push_back(&id);
    }
    std::sort(ids.begin(), ids.end(), [](const RowId* a, const RowId* b) { return a->compareTo(*b) < 0; });

    SyncStateEditor editor(state, clock);
    std::vector<ContentEdit> contentEdits;
    bool anyChange = false;
    const std::string* lastKind = nullptr;
    const KindSchema* kind = nullptr;

    for (const RowId* idp : ids) {
        const RowId& id = *idp;
        const PlainRow* cur = now.find(id);
        const PlainRow* prev = before.find(id);
        const SyncRowPtr* oldp = state.find(id);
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

        std::optional<std::string> previousContent;
        if (prev != nullptr) {
            previousContent = prev->content();
        } else if (old != nullptr && kind->hasContent()) {
            if (const ContentHead* primary = primaryHead(*old)) previousContent = primary->content();
        }

        if (prev == nullptr && old != nullptr && !isAlive(*old)) {
            editor.undelete(id);
            changed = true;
        }

        const std::vector<const PendingWait*>* rowWaits = nullptr;
        if (!waits.empty()) {
            auto found = waits.find(id);
            if (found != waits.end()) rowWaits = &found->second;
        }
        const PendingWait* contentWait = kind->hasContent() ? waitFor(rowWaits, "content") : nullptr;

        for (const std::string& field : kind->sortedFields()) {
            const JsonValue& a = plainValue(*cur, field);
            if (rowWaits != nullptr) {
                // The library keeps an old value while the new blob is awaited.
                if (const PendingWait* w = waitFor(rowWaits, field); w && jsonEquals(a, textOrNull(w->held()))) continue;
                if (contentWait != nullptr && field == "contentType" && jsonEquals(a, textOrNull(contentWait->heldType()))) {
                    continue;
                }
            }
            const JsonValue& b = prev ? plainValue(*prev, field) : (old ? registerValue(*old, field) : nullValue());
            if (!jsonEquals(a, b)) {
                editor.setField(id, field, a);
                changed = true;
            }
        }

        // A null content in the library never removes content.
        if (kind->hasContent() && cur->content() && cur->content() != previousContent) {
            if (contentWait == nullptr) {
                editor.setContent(id, *cur->content());
                changed = true;
            } else if (cur->content() != contentWait->held()) {
                contentEdits.push_back({id, *cur->content(), contentWait});
                changed = true;
            }
        }

        // A new row with every field null and no content still has to exist.
        if (prev == nullptr && old == nullptr && !changed) {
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
