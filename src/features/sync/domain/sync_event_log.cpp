/*
 * Builds the entries of the sync log, keeps the list bounded and turns an entry into a line of
 * text. Each factory sets the kind, which later decides how describeSyncEvent reads the entry: a
 * fixed text, or the counts and errors of a run. No state is kept here: pushSyncEvent leaves the
 * list it is given unchanged and returns a new one, which the caller has to store.
 */
#include "features/sync/domain/sync_event_log.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/text/text.hpp"
#include "features/sync/domain/sync_report_text.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

namespace {

constexpr std::size_t kEventErrorLength = 60;
// 57 characters and the three dots make 60, so a shortened text is exactly as long as the limit.
constexpr std::size_t kEventErrorCut = 57;

// Longer than the limit in characters: the first characters and "...".
// Counted in code points, so a cut never splits a character.
std::string eventShortError(const std::string& error) {
    std::size_t count = 0;
    std::size_t cutAt = error.size();
    std::size_t i = 0;
    while (i < error.size()) {
        // Remembers the byte where the 58th character starts, before decodeChar moves i on. The
        // cut happens only once a 61st character is read; a text of 60 comes back whole.
        if (count == kEventErrorCut) cutAt = i;
        synctext::decodeChar(error, i);
        ++count;
        if (count > kEventErrorLength) return error.substr(0, cutAt) + "...";
    }
    return error;
}

std::string eventPlace(bool foreground) { return foreground ? "primo piano" : "secondo piano"; }

}  // namespace

SyncEvent SyncEvent::lifecycle(const DateTime& at, bool foreground) {
    SyncEvent event;
    event.kind = SyncEventKind::lifecycle;
    event.at = at;
    event.text = foreground ? "app in primo piano" : "app in pausa";
    return event;
}

SyncEvent SyncEvent::connection(const DateTime& at, bool online) {
    SyncEvent event;
    event.kind = SyncEventKind::connection;
    event.at = at;
    event.text = online ? "rete tornata" : "rete persa";
    return event;
}

SyncEvent SyncEvent::round(const DateTime& at, std::optional<DateTime> startedAt, std::optional<SyncAutoReason> reason,
                           bool foregroundAtStart, bool foregroundAtEnd, const SyncReport* report,
                           std::vector<std::string> extraErrors) {
    SyncEvent event;
    event.kind = SyncEventKind::round;
    event.at = at;
    event.startedAt = startedAt;
    event.reason = reason;
    event.foregroundAtStart = foregroundAtStart;
    event.foregroundAtEnd = foregroundAtEnd;
    if (report != nullptr) {
        event.mergedCount = static_cast<std::int64_t>(report->merged.size());
        event.blobsDown = report->downloadedBlobs;
        event.blobsUp = report->uploadedBlobs;
        // Only the presence of uploadedState matters here, not its content.
        event.stateUploaded = report->uploadedState.has_value();
        if (report->firstLink) event.joinSummary = describeJoinSummary(*report->firstLink);
        if (report->twinsMerged) event.twinSummary = describeTwinMergeSummary(*report->twinsMerged);
        event.errors = report->failures;
    }
    // Appended after the report's failures, so the first error, the one describeSyncEvent shows,
    // comes from the report whenever it has any.
    for (auto& error : extraErrors) event.errors.push_back(std::move(error));
    return event;
}

std::vector<SyncEvent> pushSyncEvent(const std::vector<SyncEvent>& log, SyncEvent event) {
    std::vector<SyncEvent> out;
    out.reserve(std::min(log.size() + 1, kSyncEventLogLimit));
    out.push_back(std::move(event));
    for (const auto& old : log) {
        // The new entry counts towards the limit: with 15 old entries, 14 are copied and the last
        // one, the oldest, is dropped.
        if (out.size() >= kSyncEventLogLimit) break;
        out.push_back(old);
    }
    return out;
}

std::string formatSyncSeconds(const DateTime& time) {
    // Converted to local time only when formatted, so the entry itself keeps the DateTime it was
    // given.
    const CivilFields f = civilFieldsOf(time.toLocal());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", f.hour, f.minute, f.second);
    return buffer;
}

std::string describeSyncEvent(const SyncEvent& event) {
    if (event.kind != SyncEventKind::round) return formatSyncSeconds(event.at) + " " + event.text.value_or("");
    std::string line = formatSyncSeconds(event.at);
    // A run without a start time shows its end time in both places.
    line += " giro (" + describeSyncOrigin(event.reason) + ") dalle " +
            formatSyncSeconds(event.startedAt.value_or(event.at));
    line += ", app " + eventPlace(event.foregroundAtStart) + " → " + eventPlace(event.foregroundAtEnd);
    line += ", uniti " + std::to_string(event.mergedCount) + ", blob giù " + std::to_string(event.blobsDown) + " su " +
            std::to_string(event.blobsUp);
    line += std::string(", stato ") + (event.stateUploaded ? "caricato" : "invariato");
    if (event.joinSummary) line += ", " + text::toLower(*event.joinSummary);
    if (event.twinSummary) line += ", " + text::toLower(*event.twinSummary);
    if (!event.errors.empty()) {
        // Only the first error is written out, shortened; the others are just counted, so three
        // errors end in " (+2)".
        line += ", errori: " + eventShortError(event.errors.front());
        if (event.errors.size() > 1) line += " (+" + std::to_string(event.errors.size() - 1) + ")";
    }
    return line;
}

}  // namespace bramet
