/*
 * Turns app events into JSON texts, queues them in memory and in the preferences, and posts them
 * to the collector in batches. An event enters through track, or through trackDaily, which first
 * checks the day's mark; every twentieth one starts a flush, and flush removes what the collector
 * has dealt with. Members change on the main thread, while store access goes through write as jobs
 * on the serial worker, so the memory state is the current one and the store follows it. Answers
 * from the worker come back as posts to the main context that complete a waiting task. Trouble
 * while tracking, sending or saving becomes a warning or a status of 0 and does not reach the
 * caller as an exception.
 */
#include "core/data/analytics/http_analytics_service.hpp"

#include <sys/random.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"

namespace bramet {

namespace {

constexpr std::string_view kTag = "Analytics";

void warn(std::string_view prefix, std::string_view error) {
    AppLogger::warning(std::string(prefix) + std::string(error), kTag);
}

// tm counts years from 1900 and months from 0, so tm_year 125 with tm_mon 2 is March 2025.
std::string utcDay(const std::tm& utc) {
    return dayText(std::chrono::year_month_day{std::chrono::year{utc.tm_year + 1900},
                                               std::chrono::month{static_cast<unsigned>(utc.tm_mon + 1)},
                                               std::chrono::day{static_cast<unsigned>(utc.tm_mday)}});
}


}  // namespace

// Draws 16 bytes at a time and keeps the usable ones until there are 8 characters. Byte 62 gives
// index 0, 'A'; byte 247 gives 247 % 62 = 61, '9'; bytes 248 to 255 are dropped.
std::string makeAnalyticsId() {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id;
    while (id.size() < 8) {
        unsigned char bytes[16];
        ssize_t got = getrandom(bytes, sizeof bytes, 0);
        // A signal can interrupt the call before it gives any bytes, which is worth another try;
        // other errors throw, since an id must not come from a weaker source.
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no secure random source");
        }
        for (ssize_t i = 0; i < got && id.size() < 8; ++i) {
            // 248 = 4 * 62: bytes above it would favour the first characters.
            if (bytes[i] < 248) id += alphabet[bytes[i] % alphabet.size()];
        }
    }
    return id;
}

// A setting that was never saved counts as enabled. When disabled, the queue text is not even
// parsed, so old events cannot return through it.
HttpAnalyticsService::Stored HttpAnalyticsService::readStored(PreferencesStore& preferences) {
    Stored stored;
    stored.enabled = preferences.getBool(analytics_keys::enabled).value_or(true);
    if (stored.enabled) {
        if (auto text = preferences.getString(analytics_keys::queue)) {
            // With exceptions turned off, a broken text parses to a discarded value, which is not
            // an array and so leaves the queue empty. The ordered type keeps each event's fields
            // in their written order when it is dumped again.
            auto parsed = nlohmann::ordered_json::parse(*text, nullptr, false);
            if (parsed.is_array()) {
                // The oldest entries go first: of 620 stored events the first 120 are skipped and
                // 120 to 619 are kept.
                std::size_t skip = parsed.size() > maxQueued ? parsed.size() - maxQueued : 0;
                for (std::size_t i = skip; i < parsed.size(); ++i) {
                    if (parsed[i].is_object()) stored.queue.push_back(parsed[i].dump());
                }
            }
        }
    }
    stored.monthKey = preferences.getString(analytics_keys::monthKey);
    stored.monthId = preferences.getString(analytics_keys::monthId);
    if (auto text = preferences.getString(analytics_keys::dailySeen)) {
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (parsed.is_object()) {
            // One value that is not a text discards the whole map; the cost is that a daily event
            // may be counted again today.
            bool allTexts = true;
            for (const auto& [key, value] : parsed.items()) allTexts = allTexts && value.is_string();
            if (allTexts) {
                for (const auto& [key, value] : parsed.items()) stored.dailySeen[key] = value.get<std::string>();
            }
        }
    }
    return stored;
}

HttpAnalyticsService::HttpAnalyticsService(std::shared_ptr<HttpClient> client, std::string endpoint,
                                           std::string language, std::shared_ptr<PreferencesStore> preferences,
                                           std::string version, Stored stored, Options options)
    : _client(std::move(client)),
      _endpoint(std::move(endpoint)),
      _language(std::move(language)),
      _preferences(std::move(preferences)),
      _version(std::move(version)),
      _options(std::move(options)),
      _sessionId(makeAnalyticsId()),
      _enabled(stored.enabled),
      _storedMonthKey(std::move(stored.monthKey)),
      _storedMonthId(std::move(stored.monthId)),
      _dailySeen(std::move(stored.dailySeen)) {
    // Callers may pass an empty worker or clock, and the code below calls both without checking.
    if (!_options.worker) _options.worker = std::make_shared<ThreadSerialWorker>();
    if (!_options.clock) _options.clock = [] { return std::chrono::system_clock::now(); };
    if (_enabled) {
        // Restored events get new ids from the same counter as later ones. Ids are not stored;
        // they only need to be unique within this object's life, for flush to tell events apart.
        for (auto& text : stored.queue) _queue.push_back({_nextId++, std::move(text)});
    }
}

HttpAnalyticsService::~HttpAnalyticsService() {
    *_alive = false;
}

// The job holds its own reference to the store and none to the service, so it can still run after
// the service is gone. `done` runs on the main context after a failed job too; otherwise a task
// waiting for it would never complete.
void HttpAnalyticsService::write(std::string failurePrefix, std::function<void(PreferencesStore&)> job,
                                 std::function<void()> done) {
    _options.worker->post([preferences = _preferences, failurePrefix = std::move(failurePrefix), job = std::move(job),
                           done = std::move(done)] {
        try {
            job(*preferences);
        } catch (const std::exception& e) {
            warn(failurePrefix, e.what());
        }
        if (done) postToMainContext(nullptr, done);
    });
}

// The worker is serial, so this empty job runs after those posted before it, and its completion
// reaches the main context after theirs was posted.
Task<> HttpAnalyticsService::settled() {
    Completer<void> completer;
    auto task = completer.task();
    _options.worker->post([completer]() mutable { postToMainContext(nullptr, [completer]() mutable { completer.complete(); }); });
    return task;
}

// Gives one id for the whole month: from the cache, else from the stored pair if its month
// matches, else a new one that is saved. A stored id from another month is replaced, so ids do not
// link one month to the next.
std::string HttpAnalyticsService::monthIdFor(const std::string& monthKey) {
    if (_monthCache && _monthCache->first == monthKey) return _monthCache->second;
    std::string id;
    if (_storedMonthKey == monthKey && _storedMonthId) {
        id = *_storedMonthId;
    } else {
        id = makeAnalyticsId();
        _storedMonthKey = monthKey;
        _storedMonthId = id;
        write("month id save failed: ", [monthKey, id](PreferencesStore& p) {
            p.setString(analytics_keys::monthKey, monthKey);
            p.setString(analytics_keys::monthId, id);
        });
    }
    _monthCache = {monthKey, id};
    return id;
}

void HttpAnalyticsService::saveQueue() {
    // Two brackets plus each text and a comma; it only sizes the buffer, so one comma too many
    // does no harm.
    std::size_t size = 2;
    for (const auto& q : _queue) size += q.json.size() + 1;
    std::string text;
    text.reserve(size);
    text += '[';
    for (const auto& q : _queue) {
        if (text.size() > 1) text += ',';
        text += q.json;
    }
    text += ']';
    // Only the newest queue text matters: an older one still waiting is skipped.
    auto generation = ++*_queueWriteGeneration;
    write("queue save failed: ", [text = std::move(text), generation, latest = _queueWriteGeneration](PreferencesStore& p) {
        if (generation != *latest) return;
        p.setString(analytics_keys::queue, text);
    });
}

// Day and hour are in UTC, unlike the local day of trackDaily, so the two can differ around
// midnight. The event is complete before it is queued: if building it throws, the queue is
// unchanged.
void HttpAnalyticsService::track(AnalyticsEvent event, AnalyticsProperties properties) {
    if (!_enabled) return;
    try {
        std::time_t seconds = std::chrono::system_clock::to_time_t(_options.clock());
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        std::string day = utcDay(utc);
        nlohmann::ordered_json object;
        object["name"] = wireName(event);
        object["d"] = day;
        object["h"] = utc.tm_hour;
        object["v"] = _version;
        object["p"] = "linux";
        object["l"] = _language;
        object["s"] = _sessionId;
        // The first seven characters of the day text are the month key, as 2025-03 from
        // 2025-03-09.
        object["m"] = monthIdFor(day.substr(0, 7));
        auto props = nlohmann::ordered_json::object();
        for (const auto& [key, value] : properties) props[std::string(wireName(key))] = value;
        object["props"] = std::move(props);
        _queue.push_back({_nextId++, object.dump()});
        while (_queue.size() > maxQueued) _queue.pop_front();
        saveQueue();
        // Counts events tracked since the last automatic flush, not the queue's length, so a
        // collector that is down is tried again once per 20 new events.
        if (++_sinceFlush >= eventsPerFlush) {
            _sinceFlush = 0;
            flush();
        }
    } catch (const std::exception& e) {
        warn("track failed: ", e.what());
    }
}

void HttpAnalyticsService::trackDaily(AnalyticsEvent event, AnalyticsProperties properties) {
    if (!_enabled) return;
    try {
        std::string today = localDayOf(_options.clock());
        std::string key(wireName(event));
        // The mark covers the event name and the property values, so the same event with another
        // value counts separately: name "x" with values "a" and "b" gives "x|a|b".
        for (const auto& [k, value] : properties) key += "|" + value;
        if (auto it = _dailySeen.find(key); it != _dailySeen.end() && it->second == today) return;
        // Marks of other days can no longer match, so dropping them here keeps the map to one
        // day's entries.
        std::map<std::string, std::string> kept;
        for (const auto& [k, day] : _dailySeen) {
            if (day == today) kept[k] = day;
        }
        kept[key] = today;
        _dailySeen = std::move(kept);
        std::string text = nlohmann::json(_dailySeen).dump();
        write("daily flag failed: ", [text](PreferencesStore& p) { p.setString(analytics_keys::dailySeen, text); });
        track(event, std::move(properties));
    } catch (const std::exception& e) {
        warn("trackDaily failed: ", e.what());
    }
}

// Gives the HTTP status, or 0 when no response came, which flush treats as a reason to keep the
// events.
Task<int> HttpAnalyticsService::send(std::string body) {
    HttpRequest request;
    request.url = _endpoint;
    request.timeout = _options.timeout;
    request.maxBodyBytes = 64 * 1024;
    try {
        HttpResponse response = co_await _client->post(std::move(request), std::move(body), "application/json");
        co_return response.status;
    } catch (...) {
        co_return 0;
    }
}

Task<> HttpAnalyticsService::flush() {
    // One flush at a time: a second one would send the same front of the queue again while the
    // first is waiting.
    if (!_enabled || _flushing) co_return;
    _flushing = true;
    std::weak_ptr<bool> alive = _alive;
    try {
        while (_enabled && !_queue.empty()) {
            std::unordered_set<std::uint64_t> sent;
            std::string body = "{\"events\":[";
            // Each pass takes the oldest events, so 120 queued ones go as 50, 50 and 20.
            for (std::size_t i = 0; i < _queue.size() && i < batchSize; ++i) {
                if (i > 0) body += ',';
                body += _queue[i].json;
                sent.insert(_queue[i].id);
            }
            body += "]}";
            int status = co_await send(std::move(body));
            // The service may have been destroyed during the wait, so this check comes before any
            // member is touched.
            if (alive.expired()) co_return;
            // A 4xx answer other than 429 ends the batch like a success: the same body would be
            // refused again and block the events behind it. 429, 5xx and 0 keep the events for a
            // later flush.
            bool finished = (status >= 200 && status < 300) || (status >= 400 && status < 500 && status != 429);
            if (!finished || !_enabled) break;
            std::erase_if(_queue, [&](const Queued& q) { return sent.contains(q.id); });
            saveQueue();
        }
    } catch (const std::exception& e) {
        if (alive.expired()) co_return;
        warn("flush failed: ", e.what());
    }
    _flushing = false;
}

// The switch and the clearing happen in memory first, so track stops at once; the task completes
// when the store job has run. Clearing the month id means that enabling again starts with a new
// one. The daily marks stay.
Task<> HttpAnalyticsService::setEnabled(bool enabled) {
    _enabled = enabled;
    if (!enabled) {
        _queue.clear();
        _sinceFlush = 0;
        _monthCache.reset();
        _storedMonthKey.reset();
        _storedMonthId.reset();
        ++*_queueWriteGeneration;  // a queue text still waiting must not come back
    }
    Completer<void> completer;
    auto task = completer.task();
    write(
        "setEnabled failed: ",
        [enabled](PreferencesStore& p) {
            p.setBool(analytics_keys::enabled, enabled);
            if (!enabled) {
                p.remove(analytics_keys::queue);
                p.remove(analytics_keys::monthId);
                p.remove(analytics_keys::monthKey);
            }
        },
        [completer]() mutable { completer.complete(); });
    co_await task;
}

Task<AnalyticsLocalState> HttpAnalyticsService::readLocalState() {
    // Shared with the worker job, which fills it; it is read here only after the job's completion
    // has come back. If the store fails, the fields not yet read keep their initial values.
    auto result = std::make_shared<AnalyticsLocalState>();
    Completer<void> completer;
    auto task = completer.task();
    write(
        "local state failed: ",
        [result](PreferencesStore& p) {
            result->firstRunSent = p.getBool(analytics_keys::firstRunSent).value_or(false);
            result->installDay = p.getString(analytics_keys::installDay);
            result->lastDailyOpen = p.getString(analytics_keys::lastDailyOpen);
            result->firstSongSent = p.getBool(analytics_keys::firstSongSent).value_or(false);
        },
        [completer]() mutable { completer.complete(); });
    co_await task;
    co_return *result;
}

Task<> HttpAnalyticsService::writeLocalState(AnalyticsLocalState state) {
    Completer<void> completer;
    auto task = completer.task();
    write(
        "local state failed: ",
        [state](PreferencesStore& p) {
            p.setBool(analytics_keys::firstRunSent, state.firstRunSent);
            p.setBool(analytics_keys::firstSongSent, state.firstSongSent);
            // An empty optional leaves the stored day as it is, so this method cannot clear one.
            if (state.installDay) p.setString(analytics_keys::installDay, *state.installDay);
            if (state.lastDailyOpen) p.setString(analytics_keys::lastDailyOpen, *state.lastDailyOpen);
        },
        [completer]() mutable { completer.complete(); });
    co_await task;
}

void HttpAnalyticsService::updateContext(std::optional<std::string> language) {
    // Applies to events tracked from now on; those already queued keep the language they were
    // written with.
    if (language && !language->empty()) _language = *language;
}

}  // namespace bramet
