/*
 * Exchanges play statistics between devices through one storage folder, where a file's name
 * carries the device id and a hash of the content. A run lists the folder, merges the files of
 * other devices it has not merged before, applies the latest reset to the local sessions, and only
 * then publishes the whole local state as this device's file. A memo of merged names and the last
 * reset carries over between runs. Storage failures are collected in the result; a failed listing
 * or upload ends the run, while a failed download or delete does not stop the rest.
 */
#include "features/sync/data/stats_sync.hpp"

#include <algorithm>
#include <set>

#include "core/providers/worker_task.hpp"
#include "core/text/decode_text_file.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/stats/data/play_session_repository.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/domain/stats_payload.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_storage.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

namespace {

// A repository answer as a task.
template <typename T, typename Call>
Task<T> statsRepositoryTask(Call call) {
    // Bridges a callback to a task: the callback completes or fails the same completer whose task
    // is returned, so run() can await repository calls one after another.
    Completer<T> done;
    call([done](Outcome<T> outcome) mutable {
        if (outcome.ok()) {
            done.complete(std::move(outcome.value()));
        } else {
            done.fail(outcome.error());
        }
    });
    return done.task();
}

// The payload of a downloaded file; throws SyncFormatError for one that does not read.
StatsPayload statsPayloadOfFile(const std::string& bytes) {
    // The UTF-8 check comes before decoding, so the payload decoder is given valid text only.
    std::string text = syncGunzip(bytes);
    if (!text::isValidUtf8(text)) throw SyncFormatError("statistiche: testo non UTF-8");
    return StatsPayload::decode(text);
}

struct StatsUpload {
    std::string name;
    std::string gzip;
};

// The comparison is strict: with a reset at 12:00, a session started at 11:59 counts as before it
// and one started at 12:00 does not.
bool startedBefore(const PlaySession& session, const DateTime& reset) { return session.startedAt.instant() < reset.instant(); }

}  // namespace

StatsSync::StatsSync(SyncStorage& storage, PlaySessionRepository& sessions, const SyncLocalStateStore& state,
                     std::string nodeId)
    : _storage(storage), _sessions(sessions), _state(state), _nodeId(std::move(nodeId)) {}

// Accepts exactly one tilde with text on both sides, followed by the suffix. Before the suffix,
// "n1~ab" gives "n1", while "~ab", "n1~" and "a~b~c" give none. A node id therefore has to be
// non-empty and free of tildes for run() to recognise its own files.
std::optional<std::string> StatsSync::deviceOf(std::string_view name) {
    const std::string_view suffix = kSuffix;
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return std::nullopt;
    const std::string_view stem = name.substr(0, name.size() - suffix.size());
    const auto tilde = stem.find('~');
    if (tilde == std::string_view::npos || stem.find('~', tilde + 1) != std::string_view::npos) return std::nullopt;
    if (tilde == 0 || tilde + 1 == stem.size()) return std::nullopt;
    return std::string(stem.substr(0, tilde));
}

std::optional<DateTime> StatsSync::date(const JsonValue& value) { return readIsoDate(value); }

// The hash is taken from the payload text before compression, so the same text gives the same name
// and changed statistics get a new one. That lets run() tell from a listing alone what is already
// uploaded or merged.
std::string StatsSync::fileNameOf(const std::string& nodeId, std::string_view payloadText) {
    return nodeId + "~" + ScoreContentHash::ofBytes(payloadText).substr(0, 16) + kSuffix;
}

Task<StatsSyncResult> StatsSync::run() {
    StatsSyncResult result;
    std::vector<RemoteFile> listed;
    try {
        auto listing = _storage.list(kFolder);
        listed = co_await listing;
    } catch (const SyncStorageException& failure) {
        result.failures.push_back("list stats: " + failure.message());
        co_return result;
    }

    auto loadingMemo = _state.loadStatsMemo();
    const JsonValue memo = co_await loadingMemo;
    std::set<std::string> seen;
    std::optional<DateTime> memoReset;
    if (memo.isMap()) {
        if (const JsonValue* names = memo.find("seen"); names && names->isList()) {
            for (const auto& name : names->asList()) {
                if (name.isString()) seen.emplace(name.asString());
            }
        }
        if (const JsonValue* reset = memo.find("reset")) memoReset = date(*reset);
    }

    StatsPayload accumulated;
    // Becomes the next memo, so it holds only names that are still listed. A file that fails to
    // download or decode stays out of it and is tried again, and names of files gone from the
    // folder drop out.
    std::set<std::string> mergedNow;
    std::vector<RemoteFile> ownFiles;
    for (const auto& file : listed) {
        const auto device = deviceOf(file.name);
        if (!device) continue;
        if (*device == _nodeId) {
            ownFiles.push_back(file);
            continue;
        }
        // The name stands for its content, so a file merged earlier needs no second download; it
        // is carried over into the new memo.
        if (seen.count(file.name)) {
            mergedNow.insert(file.name);
            continue;
        }
        std::string bytes;
        try {
            auto downloading = _storage.download(file);
            bytes = co_await downloading;
        } catch (const SyncStorageException& failure) {
            result.failures.push_back("download stats " + file.name + ": " + failure.message());
            continue;
        }
        try {
            // Unpacking and parsing run on a worker thread, with the bytes moved into the task.
            auto decoding = runOnWorkerThread([bytes = std::move(bytes)] { return statsPayloadOfFile(bytes); });
            StatsPayload payload = co_await decoding;
            accumulated = StatsPayload::merge(accumulated, payload);
            mergedNow.insert(file.name);
        } catch (const SyncFormatError&) {
            // Another device's file that does not read: tried again next run.
        }
    }

    // The later of the remembered reset and the merged one applies. The memo is needed because the
    // file that brought a reset is skipped once it has been seen.
    std::optional<DateTime> reset = memoReset;
    if (accumulated.resetAt() && (!reset || accumulated.resetAt()->instant() > reset->instant())) {
        reset = accumulated.resetAt();
    }
    if (reset) {
        const PlaySessionRepository::Instant before = reset->instant();
        auto deleting = statsRepositoryTask<std::int64_t>(
            [this, before](auto done) { _sessions.deleteSessionsBefore(before, std::move(done)); });
        co_await deleting;
    }
    std::vector<PlaySession> incoming;
    for (const auto& session : accumulated.sessions()) {
        // Other devices' files may still hold sessions from before the reset; without this filter
        // the merge would bring back what was just deleted.
        if (!reset || !startedBefore(session, *reset)) incoming.push_back(session);
    }
    // Devices are merged even when no session is left to add.
    if (!incoming.empty() || !accumulated.devices().empty()) {
        auto merging = statsRepositoryTask<std::int64_t>(
            [this, incoming = std::move(incoming), devices = accumulated.devices()](auto done) mutable {
                _sessions.mergeSessions(std::move(incoming), std::move(devices), std::move(done));
            });
        co_await merging;
    }

    // The memo is saved after the merge has been awaited, so a name is not recorded as seen ahead
    // of the sessions it brought.
    std::vector<JsonValue> seenNow;
    for (const auto& name : mergedNow) seenNow.emplace_back(name);  // a std::set: ascending
    auto savingMemo = _state.saveStatsMemo(JsonValue::map({
        {"seen", JsonValue::list(std::move(seenNow))},
        {"reset", reset ? JsonValue(isoOf(*reset)) : JsonValue()},
    }));
    co_await savingMemo;

    // Sessions and devices are read after the delete and the merge, so the upload reflects both.
    auto readingSessions =
        statsRepositoryTask<std::vector<PlaySession>>([this](auto done) { _sessions.getAllSessions(std::move(done)); });
    std::vector<PlaySession> localSessions = co_await readingSessions;
    auto readingDevices =
        statsRepositoryTask<std::vector<PlayDevice>>([this](auto done) { _sessions.getAllDevices(std::move(done)); });
    std::vector<PlayDevice> localDevices = co_await readingDevices;

    // With no sessions, no reset and no earlier file there is nothing to publish. A reset alone is
    // still uploaded so that other devices learn of it, and an earlier own file is still replaced
    // by an empty payload.
    if (localSessions.empty() && !reset && ownFiles.empty()) co_return result;

    auto packing = runOnWorkerThread(
        [payload = StatsPayload(reset, std::move(localSessions), std::move(localDevices)), node = _nodeId] {
            const std::string text = StatsPayload::encode(payload);
            return StatsUpload{fileNameOf(node, text), syncGzip(text)};
        });
    StatsUpload upload = co_await packing;
    // A file of that name already holds this payload, so unchanged statistics cause no upload.
    const bool present = std::any_of(ownFiles.begin(), ownFiles.end(),
                                     [&](const RemoteFile& f) { return f.name == upload.name; });
    if (!present) {
        try {
            auto creating = _storage.create(kFolder, upload.name, std::move(upload.gzip));
            co_await creating;
        } catch (const SyncStorageException& failure) {
            result.failures.push_back("create stats " + upload.name + ": " + failure.message());
            co_return result;
        }
    }
    // Older own files go only once the current one is in place; a failed create returns before
    // this loop and leaves them there. One that cannot be deleted is reported, and the next run
    // that gets this far tries again if it is still listed and outdated.
    for (const auto& file : ownFiles) {
        if (file.name == upload.name) continue;
        try {
            auto removing = _storage.remove(file);
            co_await removing;
        } catch (const SyncStorageException& failure) {
            result.failures.push_back("delete stats " + file.name + ": " + failure.message());
        }
    }
    co_return result;
}

}  // namespace bramet
