// Fuzzes the state-file codec with whatever bytes a peer's file could hold.
// Only a format error or SyncFormatTooNewException may leave the decoder;
// anything decoded must encode and decode to itself, text for text.
// `make fuzz` runs it under libFuzzer with AddressSanitizer and UBSan; the
// seeds also run once in the ordinary test suite.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_state_codec.hpp"

namespace {

[[noreturn]] void brokenRoundTrip(const char* what) {
    std::fprintf(stderr, "sync codec round trip broken: %s\n", what);
    std::abort();
}

bool sameForgottenEntries(const bramet::ForgottenMap& a, const bramet::ForgottenMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [id, entry] : a) {
        const bramet::ForgottenEntry* other = bramet::findForgotten(b, id);
        if (other == nullptr || !(*other == entry)) return false;
    }
    return true;
}

void checkStateFile(std::string_view text) {
    using namespace bramet;
    DecodedSyncState decoded;
    try {
        decoded = SyncStateCodec::decodeWithDevice(text);
    } catch (const SyncFormatError&) {
        return;
    } catch (const SyncFormatTooNewException&) {
        return;
    }
    const std::string encoded = SyncStateCodec::encode(decoded.state, decoded.device, decoded.forgotten);
    const DecodedSyncState again = SyncStateCodec::decodeWithDevice(encoded);
    if (!(again.state == decoded.state)) brokenRoundTrip("state");
    if (again.device != decoded.device) brokenRoundTrip("device");
    if (!sameForgottenEntries(again.forgotten, decoded.forgotten)) brokenRoundTrip("forgotten");
    if (SyncStateCodec::encode(again.state, again.device, again.forgotten) != encoded) brokenRoundTrip("text");
}

void checkStoredRow(std::string_view text) {
    using namespace bramet;
    std::pair<RowId, SyncRow> decoded;
    try {
        decoded = SyncStateCodec::decodeRow(text);
    } catch (const SyncFormatError&) {
        return;
    }
    const std::string encoded = SyncStateCodec::encodeRow(decoded.first, decoded.second);
    const auto again = SyncStateCodec::decodeRow(encoded);
    if (!(again.first == decoded.first) || !(again.second == decoded.second)) brokenRoundTrip("row");
    if (SyncStateCodec::encodeRow(again.first, again.second) != encoded) brokenRoundTrip("row text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkStateFile(text);
    checkStoredRow(text);
    return 0;
}
