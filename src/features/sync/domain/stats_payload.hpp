#pragma once

// The content of one device's statistics file: play sessions and the
// devices that recorded them, with the time the statistics were last reset.
// Each device keeps one such file in the sync area; merging every device's
// files makes all devices converge on the same sessions and devices. Files
// come from other devices: what does not read is skipped, and nothing in a
// payload is used as a path or markup. Immutable; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

class StatsPayload {
public:
    static constexpr std::int64_t kFormat = 1;

    StatsPayload() = default;
    StatsPayload(std::optional<DateTime> resetAt, std::vector<PlaySession> sessions, std::vector<PlayDevice> devices);

    // Sessions that started before it no longer count.
    const std::optional<DateTime>& resetAt() const { return _resetAt; }
    const std::vector<PlaySession>& sessions() const { return _sessions; }
    const std::vector<PlayDevice>& devices() const { return _devices; }

    // The file's text: the payload's normal form (merged with an empty
    // payload: one entry per uuid, no session before the reset, both lists in
    // uuid order), so equal content gives equal text.
    static std::string encode(const StatsPayload& payload);
    // The payload of a file's text, lists in file order, nothing merged.
    // Throws SyncFormatError for a text that is not JSON, "non è un oggetto",
    // and "formato <value> non supportato" for a missing, non-integer or
    // newer format; devices and sessions that do not read are skipped.
    static StatsPayload decode(std::string_view text);
    // Both payloads: the later reset; per session uuid the greater written
    // text, per device the later sighting (equal: the greater name); neither
    // order of the arguments changes the winners of entries that differ.
    static StatsPayload merge(const StatsPayload& a, const StatsPayload& b);

    // The JSON text of one session object, keys in the file's order.
    static std::string sessionText(const PlaySession& session);

private:
    std::optional<DateTime> _resetAt;
    std::vector<PlaySession> _sessions;
    std::vector<PlayDevice> _devices;
};

}  // namespace bramet
