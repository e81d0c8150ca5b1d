/*
 * Imports the songs of a playlist one after the other and, if wanted, gathers them in a setlist.
 * load() fetches the playlist and selects what can be imported; start() hands the pending
 * positions to run(), which settles each through importEntry() and passes the stored versions to
 * appendSettled(). Songs stored but not yet in the setlist wait in _unlinked, so a later start()
 * only has to append them. Coroutines keep a copy of _alive and check it after a wait before they
 * touch a member again.
 */
#include "features/ug_import/presentation/providers/ug_playlist_import_controller.hpp"

#include <set>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "core/utils/error_text.hpp"
#include "features/import/domain/imported_version.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/library/version_instrument.hpp"
#include "features/ug_import/presentation/providers/ug_import_controller.hpp"

namespace bramet {

namespace {

constexpr std::string_view kUgPlaylistImportControllerTag = "UGImport";

// Thrown into a run whose controller went away mid-step; the run sees the
// flag and leaves without touching anything.
void ensureAlive(const std::shared_ptr<bool>& alive) {
    if (!*alive) throw std::runtime_error("Cancelled");
}

}  // namespace

UgPlaylistImportController::UgPlaylistImportController(Deps deps) : _deps(std::move(deps)) {}

// The flag falls before the page load is cancelled, so a run woken by the cancel already sees that
// its controller is gone.
UgPlaylistImportController::~UgPlaylistImportController() {
    *_alive = false;
    _stopRequested = true;
    if (_running && _deps.cancelLoad) _deps.cancelLoad();
}

// These kinds concern the connection or the site and not a single song, so the next entry would
// probably meet them too. With other kinds only the entry fails and the run goes on.
bool UgPlaylistImportController::stopsTheRun(UgImportFailure failure) {
    return failure == UgImportFailure::offline || failure == UgImportFailure::siteUnavailable ||
           failure == UgImportFailure::blocked;
}

// Finds a setlist name not yet taken, ignoring case and outer spaces. With "rock" and "Rock 2"
// taken, " Rock " becomes "Rock", then "Rock 2", and ends as "Rock 3". The first repeat gets the
// number 2, and a free name is only trimmed.
std::string UgPlaylistImportController::freeName(const std::string& name, const std::vector<std::string>& taken) {
    std::set<std::string> lowered;
    for (const auto& one : taken) lowered.insert(text::toLower(text::trim(one)));
    const std::string base = text::trim(name);
    std::string candidate = base;
    for (int counter = 2; lowered.contains(text::toLower(candidate)); ++counter) {
        candidate = base + " " + std::to_string(counter);
    }
    return candidate;
}

// Publishes a changed copy of the whole state; a position outside the list is ignored.
void UgPlaylistImportController::setStatus(int position, UgPlaylistItemStatus status) {
    UgPlaylistImportState next = current();
    if (position < 0 || position >= static_cast<int>(next.statuses.size())) return;
    next.statuses[position] = status;
    set(std::move(next));
}

void UgPlaylistImportController::setPhase(UgPlaylistImportPhase phase) {
    UgPlaylistImportState next = current();
    next.phase = phase;
    set(std::move(next));
}

// Replaces the shown playlist, and does nothing during a run. The state is emptied before the
// fetch, so the old playlist is gone even if the new one fails to load.
Task<void> UgPlaylistImportController::load(std::string link) {
    if (_running) co_return;
    auto alive = _alive;
    // Only the newest load may publish: a second load() raises _loads, and the older answer then
    // finds a different number and is dropped, whether it succeeded or failed.
    const auto number = ++_loads;
    // The keys are positions in the earlier playlist and would point at the wrong entries of the
    // next one.
    _unlinked.clear();
    set(UgPlaylistImportState{});
    std::exception_ptr failure;
    try {
        auto reading = _deps.fetchPlaylist(link);
        UGPlaylist playlist = co_await reading;
        if (!*alive || number != _loads) co_return;
        UgPlaylistImportState next;
        next.phase = UgPlaylistImportPhase::ready;
        // Statuses and selection use the entry's index in the playlist, so exactly one status is
        // added per entry, in order.
        for (std::size_t i = 0; i < playlist.entries.size(); ++i) {
            const bool importable = playlist.entries[i].isImportable();
            next.statuses.push_back(importable ? UgPlaylistItemStatus::waiting : UgPlaylistItemStatus::unsupported);
            if (importable) next.selected.insert(static_cast<int>(i));
        }
        next.playlist = std::move(playlist);
        set(std::move(next));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || number != _loads) co_return;
    const UgImportException error = ugImportExceptionOf(failure);
    AppLogger::warning("ug_playlist_load_failed code=" + error.code(), kUgPlaylistImportControllerTag);
    UgPlaylistImportState failed;
    failed.phase = UgPlaylistImportPhase::loadFailed;
    failed.failure = error.failure();
    failed.failureStatusCode = error.statusCode();
    set(std::move(failed));
}

// Starts or resumes: it runs over whatever is pending, so calling it after an interruption carries
// on with the rest. Without a playlist, during a run or with nothing pending it does nothing.
Task<void> UgPlaylistImportController::start(std::string fallbackName) {
    const UgPlaylistImportState& now = current();
    if (!now.playlist || now.phase == UgPlaylistImportPhase::running) co_return;
    std::vector<int> positions = now.pending();
    if (positions.empty()) co_return;
    auto alive = _alive;
    // Clears a stop left from an earlier run, which would otherwise end this one before its first
    // entry.
    _stopRequested = false;
    _running = true;
    std::exception_ptr error;
    try {
        // run() takes the playlist by value, so the state it came from can be replaced during the
        // run.
        auto running = run(*now.playlist, std::move(positions), std::move(fallbackName));
        co_await running;
    } catch (...) {
        error = std::current_exception();
    }
    // After destruction the member no longer exists; the error, held in this coroutine, is still
    // passed on.
    if (*alive) _running = false;
    if (error) std::rethrow_exception(error);
}

Task<void> UgPlaylistImportController::run(UGPlaylist playlist, std::vector<int> positions, std::string fallbackName) {
    auto alive = _alive;
    {
        UgPlaylistImportState next = current();
        next.phase = UgPlaylistImportPhase::running;
        next.failure.reset();
        next.failureStatusCode.reset();
        set(std::move(next));
    }
    const auto pauseLength = _deps.pauseLength;
    const std::string setlistName = playlist.name.empty() ? fallbackName : playlist.name;
    // Entries whose song is in the library but not yet in the setlist, in playlist order. They
    // still show as importing until their append succeeds.
    std::vector<Settled> unappended;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (!*alive || _stopRequested) break;
        const int position = positions[i];
        setStatus(position, UgPlaylistItemStatus::importing);
        EntryOutcome outcome;
        std::exception_ptr error;
        // The song was stored by an earlier run whose append failed, so only the append is
        // repeated. No page is loaded this time, so fetched is cleared and no pause follows.
        if (const auto stored = _unlinked.find(position); stored != _unlinked.end()) {
            outcome = stored->second;
            outcome.fetched = false;
        } else {
            try {
                auto importing = importEntry(playlist.entries.at(position));
                outcome = co_await importing;
            } catch (...) {
                // Kept for later, because a handler must not contain co_await and the failure path
                // below has to wait for an append.
                error = std::current_exception();
            }
        }
        if (!*alive) co_return;
        if (error) {
            // The entries before this one reach the setlist first.
            auto appending = appendSettled(std::exchange(unappended, {}), setlistName);
            // False means that appendSettled() has already ended the run or that the controller is
            // gone; neither leaves anything to do here.
            if (!co_await appending || !*alive) co_return;
            if (_stopRequested) {
                // The stop cancelled this entry's page load: it is not a failure.
                setStatus(position, UgPlaylistItemStatus::waiting);
                break;
            }
            const UgImportException failure = ugImportExceptionOf(error);
            std::string code(nameOf(failure.failure()));
            if (failure.statusCode()) code += ":" + std::to_string(*failure.statusCode());
            AppLogger::warning("ug_playlist_entry_failed code=" + code, kUgPlaylistImportControllerTag);
            setStatus(position, UgPlaylistItemStatus::failed);
            if (stopsTheRun(failure.failure())) {
                endInterrupted(failure.failure(), failure.statusCode());
                co_return;
            }
            continue;
        }
        // Outcomes without a page load are gathered, up to kAppendBatch, while a fetched song is
        // appended at once together with those before it. Two songs known by address followed by a
        // fetched one make one append of three, in playlist order.
        if (outcome.scoreUuid && current().createSetlist) {
            unappended.push_back({position, outcome});
            const bool last = i + 1 == positions.size();
            if (outcome.fetched || last || unappended.size() >= kAppendBatch) {
                auto appending = appendSettled(std::exchange(unappended, {}), setlistName);
                if (!co_await appending || !*alive) co_return;
            }
        } else {
            // Reached when there is no version to append or no setlist is wanted, so the entry
            // gets its final status directly.
            _unlinked.erase(position);
            setStatus(position, outcome.status);
        }
        // The pause spaces out page loads: it is skipped after entries answered from the library
        // by address, after the last entry and after a stop.
        if (outcome.fetched && i + 1 < positions.size() && !_stopRequested) {
            auto pausing = _deps.pause(pauseLength);
            co_await pausing;
            if (!*alive) co_return;
        }
    }
    if (!*alive) co_return;
    // A stop can leave the loop with entries still gathered, and they are added here. An empty
    // batch returns true at once.
    auto appending = appendSettled(std::exchange(unappended, {}), setlistName);
    if (!co_await appending || !*alive) co_return;
    // A run that leaves entries pending ends as interrupted, and start() accepts that phase again.
    setPhase(current().pending().empty() ? UgPlaylistImportPhase::done : UgPlaylistImportPhase::interrupted);
    learnHint();
    fetchCovers();
}

// The common ending after a failure that stops the run. The hint and the covers are still handled,
// for the songs that came in before it.
void UgPlaylistImportController::endInterrupted(std::optional<UgImportFailure> failure, std::optional<int> statusCode) {
    UgPlaylistImportState next = current();
    next.phase = UgPlaylistImportPhase::interrupted;
    next.failure = failure;
    next.failureStatusCode = statusCode;
    set(std::move(next));
    learnHint();
    fetchCovers();
}

// Adds a batch to the setlist and only then shows its entries as settled. Returns true to go on,
// also for an empty batch, and false when the caller must leave. Each outcome in the batch must
// carry a version uuid, as it is read unchecked.
Task<bool> UgPlaylistImportController::appendSettled(std::vector<Settled> batch, std::string name) {
    if (batch.empty()) co_return true;
    auto alive = _alive;
    std::vector<std::string> versions;
    for (const auto& one : batch) versions.push_back(*one.outcome.scoreUuid);
    std::exception_ptr error;
    try {
        auto adding = addToSetlist(std::move(versions), std::move(name));
        co_await adding;
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive) co_return false;
    if (error) {
        // The songs are stored but not in the setlist: the entries fail and
        // a resume appends them without storing them again.
        AppLogger::warning("ug_playlist_setlist_failed " + errorText(error), kUgPlaylistImportControllerTag);
        for (const auto& one : batch) {
            _unlinked[one.position] = one.outcome;
            setStatus(one.position, UgPlaylistItemStatus::failed);
        }
        endInterrupted(UgImportFailure::unknown, std::nullopt);
        co_return false;
    }
    for (const auto& one : batch) {
        _unlinked.erase(one.position);
        setStatus(one.position, one.outcome.status);
    }
    co_return true;
}

// Settles one entry, with the cheapest test first: the library by the playlist's address, then the
// page, then the library by the page's own address and by title and artist. The last field of the
// outcome tells whether the page was requested, which decides on batching and pausing in run().
Task<UgPlaylistImportController::EntryOutcome> UgPlaylistImportController::importEntry(UGPlaylistEntry entry) {
    auto alive = _alive;
    if (!entry.isImportable()) co_return EntryOutcome{UgPlaylistItemStatus::unsupported, std::nullopt, false};
    auto byAddress = _deps.scoreBySourceUrl(entry.tabUrl);
    const std::optional<Score> known = co_await byAddress;
    ensureAlive(alive);
    if (known) co_return EntryOutcome{UgPlaylistItemStatus::inLibrary, known->uuid(), false};

    UGTabContent content;
    bool unsupportedType = false;
    try {
        auto fetching = _deps.fetchTab(entry.tabUrl);
        content = co_await fetching;
    } catch (const UnsupportedTabTypeException&) {
        // An unsupported type is an outcome of the entry and not an error; other exceptions leave
        // for run(), which marks the entry failed.
        unsupportedType = true;
    }
    ensureAlive(alive);
    if (unsupportedType || content.content.empty()) {
        co_return EntryOutcome{UgPlaylistItemStatus::unsupported, std::nullopt, true};
    }
    auto byPage = _deps.scoreBySourceUrl(content.pageUrl);
    const std::optional<Score> imported = co_await byPage;
    ensureAlive(alive);
    if (imported) co_return EntryOutcome{UgPlaylistItemStatus::inLibrary, imported->uuid(), true};
    auto finding = _deps.findSameSong(content.songName, content.artistName);
    const std::optional<Score> same = co_await finding;
    ensureAlive(alive);
    if (same) co_return EntryOutcome{UgPlaylistItemStatus::inLibrary, same->uuid(), true};

    const AppSettings settings = _deps.appSettings ? _deps.appSettings().value_or(AppSettings::defaults())
                                                   : AppSettings::defaults();
    auto converting = _deps.convert(content);
    const UgTabConversion conversion = co_await converting;
    ensureAlive(alive);
    Score score = scoreFrom(content, conversion, settings);
    // The song is saved before its first settings, which refer to it by its uuid.
    auto saving = _deps.saveScore(score);
    co_await saving;
    ensureAlive(alive);
    if (const auto first = conversion.initialSettings(score.uuid(), settings.defaultInstrumentMode)) {
        auto storing = _deps.saveSettings(*first);
        co_await storing;
        ensureAlive(alive);
    }
    // Collected across entries and handed over together when the run ends.
    _storedSinceCovers.push_back(score);
    co_return EntryOutcome{UgPlaylistItemStatus::imported, score.uuid(), true};
}

Score UgPlaylistImportController::scoreFrom(const UGTabContent& content, const UgTabConversion& conversion,
                                            const AppSettings& settings) const {
    const std::string artist = text::trim(content.artistName);
    std::optional<std::string> key;
    // The key is transposed by 0, so the call serves only to write it in the app's notation with
    // the preferred accidentals. A blank key counts as none.
    if (conversion.musicalKey) {
        const std::string written = text::trim(*conversion.musicalKey);
        if (!written.empty()) {
            key = ChordTransposer::transposeChord(written, 0, ChordNotation::angloSaxon, settings.defaultAccidentals);
        }
    }
    const std::optional<std::string> sourceUrl =
        content.pageUrl.empty() ? std::nullopt : std::optional<std::string>(content.pageUrl);
    return asImportedVersion(Score::create(
        TextContent{ChordTransposer::convertChordProText(conversion.chordPro, ChordNotation::angloSaxon)},
        text::trim(content.songName),
        Score::CreateOptions{.artist = artist.empty() ? std::nullopt : std::optional<std::string>(artist),
                             .musicalKey = key,
                             .instrument = versionInstrumentStorageForUgType(conversion.type),
                             .sourceUrl = sourceUrl}));
}

// The setlist is created with the first batch, and its uuid goes into the state before anything is
// appended. Later batches and a resumed run therefore use the same setlist, even if the first
// append fails.
Task<void> UgPlaylistImportController::addToSetlist(std::vector<std::string> versionUuids, std::string name) {
    auto alive = _alive;
    if (!current().setlistUuid) {
        auto listing = _deps.setlistNames();
        const std::vector<std::string> names = co_await listing;
        ensureAlive(alive);
        auto creating = _deps.createSetlist(freeName(name, names));
        const std::string uuid = co_await creating;
        ensureAlive(alive);
        UgPlaylistImportState next = current();
        next.setlistUuid = uuid;
        set(std::move(next));
    }
    auto appending = _deps.addToSetlist(*current().setlistUuid, std::move(versionUuids));
    co_await appending;
}

// Collapses the hint once at least one song was imported or found in the library; a run without
// either leaves it as it is.
void UgPlaylistImportController::learnHint() {
    const auto& now = current();
    if (now.count(UgPlaylistItemStatus::imported) + now.count(UgPlaylistItemStatus::inLibrary) == 0) return;
    if (_deps.collapseHint) _deps.collapseHint();
}

void UgPlaylistImportController::fetchCovers() {
    if (_storedSinceCovers.empty()) return;
    // The list is emptied before the call, so a later run hands over only the songs it stored
    // itself.
    std::vector<Score> stored = std::exchange(_storedSinceCovers, {});
    if (_deps.fetchCovers) _deps.fetchCovers(std::move(stored));
}

void UgPlaylistImportController::stop() {
    if (current().phase != UgPlaylistImportPhase::running) return;
    // Set before the cancel, so the run takes the cancelled page load for a stop and puts the
    // entry back to waiting.
    _stopRequested = true;
    if (_deps.cancelLoad) _deps.cancelLoad();
}

void UgPlaylistImportController::toggle(int position) {
    const auto& now = current();
    if (now.phase == UgPlaylistImportPhase::running) return;
    if (position < 0 || position >= static_cast<int>(now.statuses.size())) return;
    if (now.statuses[position] == UgPlaylistItemStatus::unsupported) return;
    UgPlaylistImportState next = now;
    // erase() returns 0 if the position was not selected, and only then is it added.
    if (!next.selected.erase(position)) next.selected.insert(position);
    set(std::move(next));
}

void UgPlaylistImportController::setCreateSetlist(bool value) {
    const auto& now = current();
    // Once a setlist exists the choice is fixed, so a resumed run treats the remaining entries
    // like the earlier ones.
    if (now.phase == UgPlaylistImportPhase::running || now.setlistUuid) return;
    UgPlaylistImportState next = now;
    next.createSetlist = value;
    set(std::move(next));
}

}  // namespace bramet
