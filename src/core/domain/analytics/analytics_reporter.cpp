/*
 * Decides which usage events a start or an addition of songs calls for, with the stored
 * AnalyticsLocalState as the memory of what was already sent. Each report copies what it needs
 * into its coroutine, reads that state, asks the sources for counts, tracks, and writes the state
 * back. The two reports meet in the state: appStarted can mark the first song as sent, and
 * songsAddedReport then stops after its import event.
 */
#include "core/domain/analytics/analytics_reporter.hpp"

#include "core/logging/app_logger.hpp"
#include "core/utils/error_text.hpp"

namespace bramet {

AnalyticsReporter::AnalyticsReporter(std::shared_ptr<AnalyticsService> analytics, Sources sources)
    : _analytics(std::move(analytics)), _sources(std::move(sources)) {}

Task<> AnalyticsReporter::appStarted() {
    // The reporter may go (its scope closed) while a report waits: nothing
    // of it is touched after a wait unless it is still there.
    auto analytics = _analytics;
    auto sources = _sources;
    // The reporter holds the owning pointer, so expired() turns true once its members are
    // destroyed; the bool's value is not read here.
    std::weak_ptr<bool> alive = _alive;
    if (!analytics->isEnabled()) co_return;
    std::string failure;
    try {
        // The day is fixed before the first wait, so a start that runs across midnight still uses
        // one day throughout.
        std::string today = localDayOf(sources.clock());
        AnalyticsLocalState state = co_await analytics->readLocalState();
        if (alive.expired()) co_return;
        std::int64_t songs = co_await sources.countSongs();
        if (alive.expired()) co_return;
        if (!state.firstRunSent) {
            // A library that already holds songs is an existing install: no
            // first run now and no first song later.
            if (songs == 0) analytics->track(AnalyticsEvent::firstRun);
            // An empty library sends first_run and leaves the first song open; one with 40 songs
            // sends no first_run and closes both marks at once.
            state.firstRunSent = true;
            if (!state.installDay) state.installDay = today;
            if (songs >= 1) state.firstSongSent = true;
            co_await analytics->writeLocalState(state);
        } else if (!state.installDay) {
            // With no install day stored, the age counts from today and starts in bucket "0".
            state.installDay = today;
            co_await analytics->writeLocalState(state);
        }
        // An absent lastDailyOpen also differs from today, so the first start reports a daily open
        // too.
        if (state.lastDailyOpen != today) {
            std::int64_t setlists = co_await sources.countSetlists();
            if (alive.expired()) co_return;
            bool sync = co_await sources.syncEnabled();
            if (alive.expired()) co_return;
            analytics->track(AnalyticsEvent::dailyOpen,
                             {{AnalyticsKey::songs, songsBucket(songs)},
                              {AnalyticsKey::setlists, setlistsBucket(setlists)},
                              {AnalyticsKey::age, ageBucket(calendarDaysBetween(state.installDay, today))},
                              {AnalyticsKey::sync, flagValue(sync)}});
            state.lastDailyOpen = today;
            co_await analytics->writeLocalState(state);
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!failure.empty()) AppLogger::warning("appStarted failed: " + failure, "Analytics");
}

void AnalyticsReporter::songsAdded(std::int64_t count, ImportVia via, bool isImport, ImportOrigin origin,
                                   std::optional<ShareFrom> shareFrom) {
    if (count <= 0) return;
    _last = songsAddedReport(count, via, isImport, origin, shareFrom);
}

void AnalyticsReporter::editorSongAdded(const std::optional<ImportAttribution>& attribution) {
    // A manual attribution counts as a plain new song: no import event, and its origin and share
    // source are not passed on. It can still be the first song.
    if (attribution && attribution->via != ImportVia::manual) {
        songsAdded(1, attribution->via, true, attribution->origin, attribution->shareFrom);
    } else {
        songsAdded(1, ImportVia::manual, false);
    }
}

Task<> AnalyticsReporter::songsAddedReport(std::int64_t count, ImportVia via, bool isImport, ImportOrigin origin,
                                           std::optional<ShareFrom> shareFrom) {
    auto analytics = _analytics;
    auto sources = _sources;
    std::weak_ptr<bool> alive = _alive;
    if (!analytics->isEnabled()) co_return;
    std::string failure;
    try {
        // The import event needs no stored state, so it goes out before the first wait and does
        // not depend on the first-song mark.
        if (isImport) analytics->track(AnalyticsEvent::importDone, importProps(count, origin, shareFrom, via));
        AnalyticsLocalState state = co_await analytics->readLocalState();
        if (state.firstSongSent || alive.expired()) co_return;
        std::int64_t songs = co_await sources.countSongs();
        if (alive.expired()) co_return;
        // First only when the library holds nothing but the songs just added.
        bool first = count >= songs;
        // The mark is set whether or not this was the first song. Adding 3 songs to reach 3 in all
        // reports a first song; adding 1 to reach 12 does not, and later additions stop at the
        // check above.
        state.firstSongSent = true;
        // Stored before the event is tracked: if the write throws, no first-song event is sent.
        co_await analytics->writeLocalState(state);
        if (first) {
            AnalyticsProperties props{{AnalyticsKey::via, std::string(wireName(via))},
                                      {AnalyticsKey::origin, std::string(wireName(origin))}};
            if (shareFrom) props.emplace_back(AnalyticsKey::shareFrom, std::string(wireName(*shareFrom)));
            std::string today = localDayOf(sources.clock());
            props.emplace_back(AnalyticsKey::age, ageBucket(calendarDaysBetween(state.installDay, today)));
            analytics->track(AnalyticsEvent::firstSongAdded, std::move(props));
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!failure.empty()) AppLogger::warning("songsAdded failed: " + failure, "Analytics");
}

}  // namespace bramet
