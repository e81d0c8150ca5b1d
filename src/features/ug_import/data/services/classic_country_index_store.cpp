/*
 * Keeps a searchable song index made of a shipped asset and a local additions file, and extends it
 * from the site's sitemap. Loading runs on a worker and its result becomes the current snapshot; a
 * refresh fetches unknown pages one by one, replaces the additions after each, and saves them at
 * the end. The state is shared by pointer, so running coroutines outlive the store object. Loading
 * has to finish before a refresh, a save or a forget, and snapshots already handed out are never
 * changed.
 */
#include "features/ug_import/data/services/classic_country_index_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/data/database/date_time_codec.hpp"
#include "core/logging/app_logger.hpp"
#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/asset_bundle.hpp"
#include "core/utils/file_descriptor.hpp"
#include "core/utils/main_thread_io.hpp"
#include "core/providers/timer_source.hpp"
#include "core/providers/worker_task.hpp"
#include "core/utils/error_text.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/classic_country_parser.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

namespace {

constexpr std::string_view kClassicCountryIndexStoreTag = "UGImport";

// What the loading worker hands back in one piece. A failure with the additions travels as text
// instead of an exception, so that the shipped index still arrives.
struct Loaded {
    std::shared_ptr<const ClassicCountryIndex> shipped;
    std::shared_ptr<const ClassicCountryIndex> additions;
    std::optional<DateTime> lastCheck;
    std::optional<DateTime> lastPartialRun;
    std::shared_ptr<const std::set<std::string>> gone = std::make_shared<const std::set<std::string>>();
    std::optional<std::string> additionsError;
};

std::string readFile(const std::filesystem::path& file) {
    noteBlockingIo("classic country additions read");
    if (!std::filesystem::is_regular_file(file)) throw std::runtime_error(file.string() + " is not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return out.str();
}

// Finds the first "# checked:" line anywhere in the text, since the multi-line option lets ^ and $
// match at each line. No such line means no known check time.
std::optional<DateTime> checkedTime(std::string_view value) {
    static const text::Regex kCheckedLine(R"(^# checked: (\S+)$)", text::RegexOption::multiLine);
    const std::u16string subject = text::toUtf16(value);
    const auto match = kCheckedLine.search(subject);
    if (!match) return std::nullopt;
    return tryDateTimeFromSql(match->str(1));
}

std::optional<DateTime> partialRunTime(std::string_view value) {
    static const text::Regex kPartialLine(R"(^# partial: (\S+)$)", text::RegexOption::multiLine);
    const std::u16string subject = text::toUtf16(value);
    const auto match = kPartialLine.search(subject);
    if (!match) return std::nullopt;
    return tryDateTimeFromSql(match->str(1));
}

std::set<std::string> gonePages(std::string_view value) {
    static const text::Regex kGoneLine(R"(^# gone: (\S+)$)", text::RegexOption::multiLine);
    const std::u16string subject = text::toUtf16(value);
    std::set<std::string> out;
    std::size_t at = 0;
    // Each search starts where the last match ended. A match is never empty, so the loop moves
    // forward and ends; repeated pages collapse in the set.
    while (const auto match = kGoneLine.search(subject, at)) {
        out.insert(match->str(1));
        at = match->end();
    }
    return out;
}

// The site refuses this device, or the device has no network: every further
// page of the run would fail the same way.
bool endsTheRun(const UgImportException& e) {
    return e.failure() == UgImportFailure::blocked || e.failure() == UgImportFailure::offline;
}

Task<void> pauseFor(std::shared_ptr<TimerSource> timers, std::chrono::milliseconds length) {
    // Without a timer source, or with a zero or negative length, there is no wait at all.
    if (!timers || length.count() <= 0) co_return;
    Completer<bool> done;
    auto waited = done.task();
    auto handle = timers->startOneShot(length, [done]() mutable { done.complete(true); });
    co_await waited;
}

// Written beside the old file and renamed over it: a crash mid-write keeps
// the additions as they were.
void replaceFile(const std::filesystem::path& folder, const std::filesystem::path& file, const std::string& contents) {
    noteBlockingIo("classic country additions write");
    std::filesystem::create_directories(folder);
    // The temporary file is made in the target's own folder because rename cannot cross file
    // systems; mkostemp replaces the six X in this string with the name it chose.
    std::string name = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) throw std::runtime_error("cannot create " + name + ": " + std::strerror(errno));
    try {
        std::size_t written = 0;
        while (written < contents.size()) {
            // write may take only part of the data, so the loop goes on from the count written so
            // far; a signal before any byte was taken just repeats the call.
            const ssize_t n = ::write(fd.get(), contents.data() + written, contents.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw std::runtime_error("cannot write " + name + ": " + std::strerror(errno));
            written += static_cast<std::size_t>(n);
        }
        // Synced before the rename, so that the final name does not come to point at contents not
        // yet on the disk.
        if (::fsync(fd.get()) != 0) throw std::runtime_error("cannot sync " + name + ": " + std::strerror(errno));
        // The descriptor is released from its owner first, or it would be closed a second time
        // when the owner goes.
        if (::close(fd.release()) != 0) throw std::runtime_error("cannot close " + name);
        if (::rename(name.c_str(), file.c_str()) != 0) {
            throw std::runtime_error("cannot replace " + file.string() + ": " + std::strerror(errno));
        }
    } catch (...) {
        ::unlink(name.c_str());
        // Any failure after the temporary file was made ends here: the file is removed, and the
        // caller learns the cause.
        throw;
    }
}

// (title, artist) of a page that is a song page, else none.
std::optional<std::pair<std::string, std::string>> songHead(const std::string& html) {
    auto title = ClassicCountryParser::pageTitle(html);
    // A title alone is not enough: the page must also yield a song text under that title.
    if (!title || !ClassicCountryParser::songText(html, title->first)) return std::nullopt;
    return title;
}

std::string origin() { return "https://www." + std::string(SongSite::classicCountry.host()); }

}  // namespace

std::vector<ClassicCountryEntry> ClassicCountryIndexSnapshot::search(std::string_view query) const {
    static const ClassicCountryIndex kEmpty;
    // A missing index is searched as an empty one, so a snapshot with only one of the two still
    // works.
    auto found = ClassicCountryIndex::search(shipped ? *shipped : kEmpty, additions ? *additions : kEmpty, query);
    if (gone && !gone->empty()) {
        // Gone pages are filtered from the hits rather than taken out of the indexes, because the
        // shipped index is shared and constant.
        std::erase_if(found, [this](const ClassicCountryEntry& entry) { return gone->contains(entry.page); });
    }
    return found;
}

bool ClassicCountryIndexSnapshot::knows(const std::string& page) const {
    for (const auto* index : {shipped.get(), additions.get()}) {
        // Skipped pages count as known too: they were looked at and hold no song, so a refresh
        // need not fetch them again.
        if (index && (index->contains(page) || index->isSkipped(page))) return true;
    }
    return false;
}

std::optional<ClassicCountryEntry> ClassicCountryIndexSnapshot::entry(const std::string& page) const {
    if (additions) {
        // The additions are asked first, so their entry wins when both indexes hold the page.
        if (auto found = (*additions)[page]) return found;
    }
    return shipped ? (*shipped)[page] : std::nullopt;
}

// Shared by the store and its coroutines; the latter take the pointer, not the store, and so can
// finish after the store is gone.
struct ClassicCountryIndexStore::State {
    Options options;
    std::optional<Task<ClassicCountryIndexSnapshot>> loading;
    // Starts with two empty indexes, so a snapshot taken before loading finds nothing instead of
    // meeting null indexes.
    ClassicCountryIndexSnapshot current{std::make_shared<const ClassicCountryIndex>(),
                                        std::make_shared<const ClassicCountryIndex>()};
    std::optional<DateTime> lastCheck;
    std::optional<DateTime> lastPartialRun;
    std::optional<Task<int>> refreshing;

    std::filesystem::path file() const { return options.dataFolder() / kAdditionsFile; }

    // A new additions index in place of the old: a search on a worker keeps
    // the one it was given.
    template <typename Change>
    void changeAdditions(Change change) {
        // Copies the whole additions index for each change, then swaps the pointer; the shipped
        // index and the gone set stay the same objects.
        auto next = std::make_shared<ClassicCountryIndex>(*current.additions);
        change(*next);
        current.additions = std::move(next);
    }
};

ClassicCountryIndexStore::ClassicCountryIndexStore(Options options) : _state(std::make_shared<State>()) {
    _state->options = std::move(options);
    if (!_state->options.clock) _state->options.clock = [] { return DateTime::nowUtc(); };
}

Task<ClassicCountryIndexSnapshot> ClassicCountryIndexStore::load() { return loadOf(_state); }

Task<ClassicCountryIndexSnapshot> ClassicCountryIndexStore::loadOf(const std::shared_ptr<State>& state) {
    // The first call starts the loading and later ones get the same task, so the files are read
    // once however many callers wait.
    if (state->loading) return *state->loading;
    // The state is a parameter and not a capture: parameters are copied into the coroutine frame,
    // while captures would die with this local lambda when the function returns.
    auto run = [](std::shared_ptr<State> state) -> Task<ClassicCountryIndexSnapshot> {
        auto assets = state->options.assets;
        auto dataFolder = state->options.dataFolder;
        auto reading = runOnWorkerThread([assets, dataFolder] {
            // A missing bundle fails the whole load, unlike a problem with the additions below,
            // which only costs the additions.
            if (!assets) throw AssetError(std::string("no asset bundle for ") + kAsset);
            Loaded loaded;
            loaded.shipped = std::make_shared<const ClassicCountryIndex>(
                ClassicCountryIndex::parse(assets->loadString(kAsset)));
            loaded.additions = std::make_shared<const ClassicCountryIndex>();
            try {
                if (!dataFolder) throw std::runtime_error("no app data folder");
                const auto file = dataFolder() / kAdditionsFile;
                if (std::filesystem::exists(file)) {
                    const std::string text = readFile(file);
                    loaded.additions = std::make_shared<const ClassicCountryIndex>(ClassicCountryIndex::parse(text));
                    loaded.lastCheck = checkedTime(text);
                    loaded.lastPartialRun = partialRunTime(text);
                    loaded.gone = std::make_shared<const std::set<std::string>>(gonePages(text));
                }
            } catch (const std::exception& e) {
                // The index then loads with what was read before the error, at worst the shipped
                // songs alone and no check times.
                loaded.additionsError = e.what();
            }
            return loaded;
        });
        Loaded loaded = co_await reading;
        if (loaded.additionsError) {
            AppLogger::warning("classic_country_additions_read " + *loaded.additionsError, kClassicCountryIndexStoreTag);
        }
        state->current = ClassicCountryIndexSnapshot{loaded.shipped, loaded.additions, loaded.gone};
        state->lastCheck = loaded.lastCheck;
        state->lastPartialRun = loaded.lastPartialRun;
        co_return state->current;
    };
    state->loading = run(state);
    return *state->loading;
}

ClassicCountryIndexSnapshot ClassicCountryIndexStore::snapshot() const { return _state->current; }

std::optional<DateTime> ClassicCountryIndexStore::lastCheck() const { return _state->lastCheck; }

std::optional<DateTime> ClassicCountryIndexStore::lastPartialRun() const { return _state->lastPartialRun; }

bool ClassicCountryIndexStore::refreshing() const { return _state->refreshing.has_value(); }

Task<int> ClassicCountryIndexStore::refresh() { return refreshOf(_state); }

Task<int> ClassicCountryIndexStore::refreshOf(const std::shared_ptr<State>& state) {
    // Callers during a running refresh join it, so two runs never fetch the same pages side by
    // side or save over each other.
    if (state->refreshing) return *state->refreshing;
    auto task = runRefresh(state);
    // Stored before the callback is attached: if the task were already done and the callback ran
    // at once, the opposite order would leave a finished task here for good.
    state->refreshing = task;
    task.onDone([state] { state->refreshing.reset(); });
    return task;
}

Task<void> ClassicCountryIndexStore::save(std::shared_ptr<State> state) {
    // The text is put together before the worker starts, so the worker never reads the live state.
    // The lines starting with "# checked:", "# partial:" and "# gone:" are the ones the loading
    // code looks for; the index's own format follows them.
    std::string contents;
    if (state->lastCheck) contents = "# checked: " + dateTimeToSql(state->lastCheck->toUtc()) + "\n";
    if (state->lastPartialRun) contents += "# partial: " + dateTimeToSql(state->lastPartialRun->toUtc()) + "\n";
    // Relies on a finished load, which sets the gone set even when there is no additions file.
    for (const auto& page : *state->current.gone) contents += "# gone: " + page + "\n";
    contents += state->current.additions->format();
    auto dataFolder = state->options.dataFolder;
    auto writing = runOnWorkerThread([dataFolder, contents = std::move(contents)] {
        if (!dataFolder) throw std::runtime_error("no app data folder");
        const auto folder = dataFolder();
        replaceFile(folder, folder / kAdditionsFile, contents);
    });
    co_await writing;
}

Task<int> ClassicCountryIndexStore::runRefresh(std::shared_ptr<State> state) {
    // Without the loaded indexes, each page of the sitemap would look new.
    auto loading = loadOf(state);
    co_await loading;

    // A reference into the state, valid across the waits because the coroutine holds its own
    // pointer to that state.
    const auto& options = state->options;
    auto client = options.client;
    const std::string sitemapUrl = options.endpoints.originOf(SongSite::classicCountry, origin()) + kSitemapPath;
    // A sitemap lists every page of the site: tens of thousands of addresses,
    // more than the cap of a song page.
    SitePageOptions sitemapOptions = options.pageOptions;
    // The limits are only raised: a larger cap or a longer timeout already in the options stays.
    sitemapOptions.maxBodyBytes = std::max<std::size_t>(sitemapOptions.maxBodyBytes, kSitemapMaxBytes);
    sitemapOptions.timeout = std::max<std::chrono::milliseconds>(sitemapOptions.timeout, kSitemapTimeout);
    auto fetchingSitemap = fetchSitePage(*client, sitemapUrl, "la sitemap", sitemapOptions);
    // A sitemap that cannot be fetched ends the run here, before either time is set or anything is
    // saved, so the next stale check tries again.
    auto sitemap = std::make_shared<const std::string>(co_await fetchingSitemap);
    auto reading = parseOnWorker([sitemap] { return ClassicCountryIndex::sitemapPages(*sitemap); });
    std::vector<std::string> pages = co_await reading;

    std::erase_if(pages, [&](const std::string& page) { return state->current.knows(page); });
    // A fixed order lets runs follow on from each other: pages added or skipped now are known next
    // time, so the next run starts with those still left.
    std::sort(pages.begin(), pages.end());
    // Exactly kPagesPerRun new pages still count as full coverage; one more makes the run partial,
    // and the list is cut to the limit.
    const bool coversAll = pages.size() <= kPagesPerRun;
    if (!coversAll) pages.resize(kPagesPerRun);

    int added = 0;
    // Holds the error that stopped the loop, so that the pages found before it can be saved before
    // it is thrown again.
    std::exception_ptr failure;
    bool first = true;
    for (const std::string& page : pages) {
        // One page at a time, with a pause: the site is a small one.
        if (!std::exchange(first, false)) {
            // Not reached for the first page: three pages mean two pauses, and none after the
            // last.
            auto pausing = pauseFor(options.timers, options.pagePause);
            co_await pausing;
        }
        std::optional<std::string> html;
        try {
            const std::string url = options.endpoints.transportUrl(SongSite::classicCountry, ClassicCountryIndex::urlOf(page));
            auto fetching = fetchSitePage(*client, url, "la pagina del brano", options.pageOptions);
            html = co_await fetching;
        } catch (const UgImportException& e) {
            // Asked before the status code, so a page is not marked as skipped when the site is
            // refusing the device altogether.
            if (endsTheRun(e)) {
                AppLogger::warning("classic_country_run_stopped " + page + " " + e.code(), kClassicCountryIndexStoreTag);
                failure = std::current_exception();
                break;
            }
            if (e.statusCode() == 404 || e.statusCode() == 410) {
                // A page that is gone is marked as skipped, which makes it known and keeps later
                // runs from fetching it again.
                state->changeAdditions([&](ClassicCountryIndex& index) { index.skip(page); });
            } else {
                // Tried again by a later run: the page stays new.
                AppLogger::warning("classic_country_page " + page + " " + e.what(), kClassicCountryIndexStoreTag);
            }
            continue;
        } catch (...) {
            // An error of another kind is not tied to this page alone as far as the loop can tell,
            // so it ends the run too.
            failure = std::current_exception();
            break;
        }
        auto text = std::make_shared<const std::string>(std::move(*html));
        std::optional<std::pair<std::string, std::string>> head;
        try {
            auto heading = parseOnWorker([text] { return songHead(*text); });
            head = co_await heading;
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        if (!head) {
            // The page was fetched but holds no song; marking it saves fetching it again in later
            // runs.
            state->changeAdditions([&](ClassicCountryIndex& index) { index.skip(page); });
            continue;
        }
        state->changeAdditions([&](ClassicCountryIndex& index) {
            index.add(ClassicCountryEntry{page, head->first, head->second});
        });
        // Counts songs only; skipped pages change the index but not the returned number.
        ++added;
    }
    // What this run found is kept even when it stopped early; only a run
    // that saw every new page moves the check time.
    // A run that left pages for later makes the next one wait a day.
    if (!failure && coversAll) {
        state->lastCheck = options.clock();
        // A full check makes the earlier partial run irrelevant, so its time is dropped and will
        // not be written.
        state->lastPartialRun.reset();
    } else {
        state->lastPartialRun = options.clock();
    }
    auto saving = save(state);
    // Saved before the rethrow, or the pages found would be lost on a restart. If saving itself
    // fails, that error goes out instead.
    co_await saving;
    if (failure) std::rethrow_exception(failure);
    co_return added;
}

Task<void> ClassicCountryIndexStore::forget(std::string page) {
    // The local pointer is used from here on, so nothing depends on the store object after the
    // first wait.
    auto state = _state;
    try {
        auto loading = loadOf(state);
        co_await loading;
        // A page already forgotten needs no second write of the file.
        if (state->current.gone->contains(page)) co_return;
        // The set is copied and then replaced, because snapshots on a worker may still be reading
        // the old one.
        auto gone = std::make_shared<std::set<std::string>>(*state->current.gone);
        gone->insert(page);
        state->current.gone = std::move(gone);
        auto saving = save(state);
        co_await saving;
    } catch (...) {
        // Errors are logged and go no further: the caller is about to report why the page failed,
        // and that must not be replaced. When only the save failed, the page stays out of searches
        // until the program ends.
        AppLogger::warning("classic_country_forget " + errorText(std::current_exception()), kClassicCountryIndexStoreTag);
    }
}

Task<void> ClassicCountryIndexStore::refreshIfStale() {
    auto state = _state;
    try {
        auto loading = loadOf(state);
        co_await loading;
        const auto now = state->options.clock().instant();
        const auto within = [&](const std::optional<DateTime>& at, std::chrono::hours length) {
            // A time that was never set is not recent, and one exactly as old as the length counts
            // as stale.
            return at && now - at->instant() < std::chrono::duration_cast<std::chrono::microseconds>(length);
        };
        // Either recent time is enough to hold the refresh back, so a run that was cut short or
        // stopped by an error also delays the next one.
        if (within(state->lastCheck, kCheckEvery) || within(state->lastPartialRun, kPartialRunEvery)) co_return;
        auto refreshing = refreshOf(state);
        co_await refreshing;
    } catch (...) {
        // Callers may start this without waiting for it, so a failed refresh ends as a log line
        // instead of an exception.
        AppLogger::warning("classic_country_refresh " + errorText(std::current_exception()), kClassicCountryIndexStoreTag);
    }
}

}  // namespace bramet
