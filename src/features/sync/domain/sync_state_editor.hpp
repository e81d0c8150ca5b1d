#pragma once

// The one way local changes enter a state: every edit is stamped with this
// device's clock so that it wins over everything the device has seen of that
// row, and `build` gives the edited state as a new immutable value. Belongs
// to the one operation that made it (with its clock); the clock must outlive it.

#include <string>

#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

class SyncStateEditor {
public:
    SyncStateEditor(SyncState state, HlcClock& clock);

    // The working rows in order: the given state's, then rows first edited
    // here. With no edits, the given state itself.
    SyncState build() const;

    // Stamps the value (frozen) after the field's current stamp. Callers pass
    // only values that changed.
    void setField(const RowId& id, std::string field, JsonValue value);
    // A new revision that supersedes every current one; nothing (and no tick)
    // when the row's single head already holds that content.
    void setContent(const RowId& id, std::string contentKey);
    // "deleted" true (false for undelete), stamped after the row's greatest stamp.
    void deleteRow(const RowId& id);
    void undelete(const RowId& id);

    // The working row of an id, or the shared empty row.
    const SyncRowPtr& row(const RowId& id) const;
    HlcClock& clock() { return _clock; }

private:
    void put(const RowId& id, SyncRow row);
    void stampDeleted(const RowId& id, bool deleted);

    SyncState _base;
    SyncRowMap _edited;  // edited rows, in the order first edited
    HlcClock& _clock;
};

}  // namespace bramet
