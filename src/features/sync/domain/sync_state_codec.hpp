#pragma once

// State files (format 1) and the stored text of one shadow row. A file is the
// canonical JSON of {"device"?, "forgotten"?, "format": 1, "rows": [...]},
// rows sorted by RowId; a row is {"absorbed", "fields", "heads", "kind",
// "uuid"} with every list sorted, so one state always gives one text. The
// engine keeps each row's text and assembles files from them without
// encoding rows again. Files come from other devices and are read as
// untrusted: any fault is a SyncFormatError and nothing of the file is
// returned; nesting deeper than 256 levels is refused before it can exhaust
// the stack. Texts are handed in after gunzip (the engine caps their size).
// Stateless and pure; any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/sync/domain/forgotten_devices.hpp"
#include "features/sync/domain/sync_device_info.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

struct DecodedSyncState {
    SyncState state;
    std::optional<SyncDeviceInfo> device;
    ForgottenMap forgotten;
};

namespace SyncStateCodec {

inline constexpr std::int64_t kFormat = 1;

// The row object's canonical text.
std::string encodeRow(const RowId& id, const SyncRow& row);
// The file text from row texts in the order given (the engine passes them
// sorted by RowId); "device" only with a device, "forgotten" only when not empty.
std::string assemble(const std::vector<std::string>& rowTexts, const std::optional<SyncDeviceInfo>& device,
                     const ForgottenMap& forgotten);
// encodeRow of every row in RowId order, then assemble.
std::string encode(const SyncState& state, const std::optional<SyncDeviceInfo>& device = std::nullopt,
                   const ForgottenMap& forgotten = {});

// Throws SyncFormatTooNewException for a format above 1 (before anything
// else is read), SyncFormatError for anything else that is not a state file.
DecodedSyncState decodeWithDevice(std::string_view text);
SyncState decode(std::string_view text);
// One stored row text; a SyncFormatError when it is not a row object.
std::pair<RowId, SyncRow> decodeRow(std::string_view text);

// decodeRow of many texts one after another (a whole shadow): the rows
// share what they repeat (stamps' device ids, short texts) as the rows of
// one file do.
class RowTextReader {
public:
    RowTextReader();
    ~RowTextReader();
    RowTextReader(const RowTextReader&) = delete;
    RowTextReader& operator=(const RowTextReader&) = delete;

    std::pair<RowId, SyncRow> read(std::string_view text);

private:
    struct Pools;
    std::unique_ptr<Pools> _pools;
};

}  // namespace SyncStateCodec

}  // namespace bramet
