/*
 * Collects edits to a sync state as replacement rows laid over an unchanged base, each stamped
 * from one shared clock. An edit reads the current row, draws a stamp from the ones it supersedes,
 * and stores a new immutable row through put. Later edits therefore see earlier ones, and build
 * merges both layers without altering either.
 */
#include "features/sync/domain/sync_state_editor.hpp"

#include <utility>

#include "features/sync/domain/content_keys.hpp"

namespace bramet {

SyncStateEditor::SyncStateEditor(SyncState state, HlcClock& clock) : _base(std::move(state)), _clock(clock) {}

// The reference may point into _edited, so finish with it before the next put for that id.
const SyncRowPtr& SyncStateEditor::row(const RowId& id) const {
    if (const SyncRowPtr* edited = _edited.find(id)) return *edited;
    if (const SyncRowPtr* base = _base.find(id)) return *base;
    return SyncRow::empty();
}

void SyncStateEditor::put(const RowId& id, SyncRow row) {
    _edited.insertOrAssign(id, std::make_shared<const SyncRow>(std::move(row)));
}

SyncState SyncStateEditor::build() const {
    if (_edited.empty()) return _base;
    SyncRowMap rows;
    // An upper bound, since edited base rows count twice: base {A, B} with edits {B, C} reserves 4
    // and yields 3.
    rows.reserve(_base.size() + _edited.size());
    for (const auto& [id, row] : _base.rows()) {
        const SyncRowPtr* edited = _edited.find(id);
        rows.appendNew(id, edited ? *edited : row);
    }
    for (const auto& [id, row] : _edited) {
        if (!_base.contains(id)) rows.appendNew(id, row);
    }
    return SyncState(std::move(rows));
}

void SyncStateEditor::setField(const RowId& id, std::string field, JsonValue value) {
    JsonValue frozen = freezeJson(std::move(value));
    const SyncRow& current = *row(id);
    const Reg* previous = current.field(field);
    Hlc stamp = _clock.tickAfter(previous ? &previous->hlc() : nullptr);
    put(id, current.withField(std::move(field), Reg(std::move(frozen), std::move(stamp))));
}

void SyncStateEditor::setContent(const RowId& id, std::string contentKey) {
    const SyncRow& current = *row(id);
    const auto& heads = current.heads();
    // Only a sole head can make this a no-op; several heads are still merged into one, even if
    // they share this key.
    if (heads.size() == 1 && heads.front().content() == contentKey) return;
    const Hlc* greatest = nullptr;
    std::vector<std::string> ancestors;
    for (const ContentHead& head : heads) {
        if (greatest == nullptr || head.hlc() > *greatest) greatest = &head.hlc();
        ancestors.push_back(head.rev());
        ancestors.insert(ancestors.end(), head.ancestors().begin(), head.ancestors().end());
    }
    Hlc stamp = _clock.tickAfter(greatest);
    // Must run before contentKey and stamp are moved into the head below.
    std::string rev = newRev(contentKey, stamp, id.uuid());
    std::vector<ContentHead> next;
    next.emplace_back(std::move(rev), std::move(contentKey), std::move(ancestors), std::move(stamp));
    put(id, current.withHeads(std::move(next)));
}

void SyncStateEditor::stampDeleted(const RowId& id, bool deleted) {
    const SyncRow& current = *row(id);
    const Hlc* greatest = nullptr;
    for (const ContentHead& head : current.heads()) {
        if (greatest == nullptr || head.hlc() > *greatest) greatest = &head.hlc();
    }
    // Fields count too, including an earlier "deleted", so the stamp is drawn against the whole
    // row, unlike setField.
    for (const auto& [name, reg] : current.fields()) {
        if (greatest == nullptr || reg.hlc() > *greatest) greatest = &reg.hlc();
    }
    Hlc stamp = _clock.tickAfter(greatest);
    put(id, current.withField("deleted", Reg(JsonValue(deleted), std::move(stamp))));
}

void SyncStateEditor::deleteRow(const RowId& id) { stampDeleted(id, true); }

void SyncStateEditor::undelete(const RowId& id) { stampDeleted(id, false); }

}  // namespace bramet
