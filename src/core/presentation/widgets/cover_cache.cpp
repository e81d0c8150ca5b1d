/*
 * Decodes cover files on worker threads and keeps the results on the main thread, so most of the
 * state needs no lock. A request is answered from the cache or the failure set at once; otherwise
 * it joins the callbacks waiting for its path and width, and the first of them queues a job. A
 * worker takes the job, decodes without holding the lock and posts the result to the main loop,
 * where finish stores it and runs the callbacks. A generation counter, raised by evict, keeps
 * decodes queued before it out of the cache.
 */
#include "core/presentation/widgets/cover_cache.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/providers/post_back.hpp"

namespace bramet {

int coverDecodeWidth(double logicalSize, double pixelRatio) {
    const double target = logicalSize * pixelRatio;
    // The widths must stay in rising order, as the first that suffices is taken: 56 at ratio 2
    // needs 112 and gets 128, while 300 at ratio 2 needs 600 and gets the full file.
    for (int width : {128, 256, 512}) {
        if (width >= target) return width;
    }
    return 0;
}

CoverImageRequest coverImageProvider(const std::string& path, double pixelRatio, double logicalSize) {
    return {path, coverDecodeWidth(logicalSize, pixelRatio)};
}

namespace {

using Key = std::pair<std::string, int>;

// Runs on a worker: decodes to the width (never larger than the file), or whole.
GdkPixbuf* decode(const std::string& path, int width) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = nullptr;
    int fileWidth = 0, fileHeight = 0;
    // Reads just enough to learn the format and size; a missing or unrecognised file ends here as
    // null.
    if (!gdk_pixbuf_get_file_info(path.c_str(), &fileWidth, &fileHeight)) return nullptr;
    if (width > 0 && fileWidth > width) {
        // Height -1 with the aspect ratio kept lets the height follow: 1000 by 500 at width 256
        // becomes 256 by 128.
        pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), width, -1, TRUE, &error);
    } else {
        pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    }
    // The reason for a failure is dropped; callers see a null picture. A non-null result is a
    // reference the caller must release.
    g_clear_error(&error);
    return pixbuf;
}

}  // namespace

struct CoverCache::Impl : std::enable_shared_from_this<Impl> {
    // An existence test uses width -1 in its key, which no decode has, so the two kinds cannot be
    // mixed up in queuedGeneration.
    struct Job {
        Key key;
        bool existsOnly = false;
        std::function<void(bool)> existsDone;
    };

    std::size_t byteCap;
    // Main thread only.
    std::list<std::pair<Key, Glib::RefPtr<Gdk::Pixbuf>>> lru;  // most recent first
    // List iterators stay valid while other entries come and go or the entry is moved, which is
    // what lets this map hold them.
    std::map<Key, decltype(lru)::iterator> index;
    std::set<Key> failures;
    // An entry here means that a decode for the key is queued or running, so later requests add a
    // callback and no job.
    std::map<Key, std::vector<Done>> waiting;
    std::size_t bytes = 0;
    unsigned generation = 0;  // bumped by evict: older answers are dropped

    // Shared with the workers.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;  // newest first
    bool stopping = false;
    std::vector<std::thread> threads;

    // Counts the row padding too: 256 by 256 with four bytes a pixel is 262144 bytes, so 384 of
    // them fill the default cap.
    static std::size_t sizeOf(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
        return static_cast<std::size_t>(pixbuf->get_rowstride()) * static_cast<std::size_t>(pixbuf->get_height());
    }

    // The key must not be stored already, or its older list entry would stay behind without an
    // index entry.
    void store(const Key& key, Glib::RefPtr<Gdk::Pixbuf> pixbuf) {
        lru.emplace_front(key, pixbuf);
        index[key] = lru.begin();
        bytes += sizeOf(pixbuf);
        // Keep the newest even when it alone passes the cap.
        while (bytes > byteCap && lru.size() > 1) {
            auto& [oldKey, oldPixbuf] = lru.back();
            bytes -= sizeOf(oldPixbuf);
            index.erase(oldKey);
            // Has to come last, since oldKey and oldPixbuf refer into the node removed here.
            lru.pop_back();
        }
    }

    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                // Tested before the queue, so a stop wins over work that is left.
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Posted answers hold a weak pointer, so one that arrives after the cache is gone does
            // nothing.
            std::weak_ptr<Impl> weak = weak_from_this();
            if (job.existsOnly) {
                std::error_code error;
                const bool found = std::filesystem::exists(job.key.first, error);
                postToMainLoop([weak, found, done = std::move(job.existsDone)] {
                    if (weak.lock()) done(found);
                });
                continue;
            }
            GdkPixbuf* raw = decode(job.key.first, job.key.second);
            // Reading this after the decode still gives the value from queue time: no second job
            // for the key is queued until finish has cleared its waiting entry.
            const unsigned jobGeneration = generationAtQueue(job.key);
            postToMainLoop([weak, key = job.key, raw, jobGeneration] {
                // Wrapped before the test of the cache, so the decoded picture is released even
                // when the cache no longer exists.
                Glib::RefPtr<Gdk::Pixbuf> pixbuf = raw ? Glib::wrap(raw) : Glib::RefPtr<Gdk::Pixbuf>();
                auto self = weak.lock();
                if (!self) return;
                self->finish(key, pixbuf, jobGeneration);
            });
        }
    }

    // Generation when the job was queued, read under the lock.
    std::map<Key, unsigned> queuedGeneration;
    unsigned generationAtQueue(const Key& key) {
        std::lock_guard lock(mutex);
        auto it = queuedGeneration.find(key);
        return it == queuedGeneration.end() ? 0 : it->second;
    }

    void finish(const Key& key, Glib::RefPtr<Gdk::Pixbuf> pixbuf, unsigned jobGeneration) {
        // Taken out before they run, so a callback that asks for the same key again starts a fresh
        // entry and a new job.
        auto callbacks = std::move(waiting[key]);
        waiting.erase(key);
        // A decode started before the file was replaced is not kept.
        if (jobGeneration == generation) {
            if (pixbuf) {
                store(key, pixbuf);
            } else {
                failures.insert(key);
            }
        }
        // The callbacks get the picture even if it was not kept. One counter serves all files, so
        // evicting one path also keeps running decodes of others out of the cache.
        for (auto& done : callbacks) done(pixbuf);
    }

    void enqueue(Job job) {
        {
            std::lock_guard lock(mutex);
            queuedGeneration[job.key] = generation;
            jobs.push_front(std::move(job));
        }
        // Notified after the lock is released, so the woken worker does not have to wait for it.
        wake.notify_one();
    }
};

CoverCache::CoverCache(std::size_t byteCap, int workers) : _impl(std::make_shared<Impl>()) {
    _impl->byteCap = byteCap;
    // A raw pointer is enough for the threads, because the destructor joins them before it lets go
    // of _impl.
    for (int i = 0; i < workers; ++i) _impl->threads.emplace_back([impl = _impl.get()] { impl->work(); });
}

CoverCache::~CoverCache() {
    {
        std::lock_guard lock(_impl->mutex);
        // Set under the lock, so a worker about to sleep cannot miss it. Queued jobs are dropped
        // without an answer; a decode already running is waited for.
        _impl->stopping = true;
        _impl->jobs.clear();
    }
    _impl->wake.notify_all();
    for (auto& thread : _impl->threads) thread.join();
}

Glib::RefPtr<Gdk::Pixbuf> CoverCache::peek(const CoverImageRequest& request) {
    auto it = _impl->index.find({request.path, request.width});
    if (it == _impl->index.end()) return {};
    // Moves the node to the front without copying, and the iterator in the index stays valid.
    _impl->lru.splice(_impl->lru.begin(), _impl->lru, it->second);
    return it->second->second;
}

bool CoverCache::failed(const CoverImageRequest& request) const {
    return _impl->failures.contains({request.path, request.width});
}

// `done` may run before this returns, when the picture is cached or the decode failed earlier, so
// callers must be ready for that.
void CoverCache::request(const CoverImageRequest& request, Done done) {
    if (auto pixbuf = peek(request)) {
        done(pixbuf);
        return;
    }
    const Key key{request.path, request.width};
    if (_impl->failures.contains(key)) {
        done({});
        return;
    }
    auto& callbacks = _impl->waiting[key];
    callbacks.push_back(std::move(done));
    if (callbacks.size() == 1) _impl->enqueue({key});
}

void CoverCache::exists(const std::string& path, std::function<void(bool)> done) {
    // Not shared or remembered: each call queues its own test, ahead of the older jobs.
    _impl->enqueue({{path, -1}, true, std::move(done)});
}

void CoverCache::evict(const std::string& path) {
    ++_impl->generation;
    // These are the values coverDecodeWidth can return; a width added there must be added here, or
    // its old decode would survive.
    for (int width : {0, 128, 256, 512}) {
        const Key key{path, width};
        _impl->failures.erase(key);
        if (auto it = _impl->index.find(key); it != _impl->index.end()) {
            _impl->bytes -= Impl::sizeOf(it->second->second);
            _impl->lru.erase(it->second);
            _impl->index.erase(it);
        }
    }
}

std::size_t CoverCache::bytes() const { return _impl->bytes; }
std::size_t CoverCache::count() const { return _impl->lru.size(); }

void precacheCovers(CoverCache& cache, TimerSource& timers, const std::vector<std::string>& paths, double logicalSize,
                    double pixelRatio, std::function<void()> done) {
    struct Wait {
        std::size_t left;
        std::function<void()> done;
        std::unique_ptr<TimerHandle> timer;
        void finish() {
            if (!done) return;
            // Moved out and cleared first, so the call happens once even if the timer and the last
            // decode both get here.
            auto call = std::move(done);
            done = nullptr;
            if (timer) timer->cancel();
            call();
        }
    };
    auto wait = std::make_shared<Wait>(Wait{paths.size(), std::move(done), nullptr});
    if (paths.empty()) {
        wait->finish();
        return;
    }
    // Started before the requests, since cached covers answer inside the loop: if they all do,
    // finish must already find the timer to cancel it.
    wait->timer = timers.startOneShot(std::chrono::milliseconds(150), [wait] { wait->finish(); });
    for (const std::string& path : paths) {
        cache.request(coverImageProvider(path, pixelRatio, logicalSize), [wait](const Glib::RefPtr<Gdk::Pixbuf>&) {
            // Counts callbacks, so a path listed twice still adds up. After a timeout the count
            // goes on and finish returns at its first test.
            if (--wait->left == 0) wait->finish();
        });
    }
}

const Provider<CoverCache> coverCacheProvider{"coverCache",
                                              [](ProviderScope&) { return std::make_shared<CoverCache>(); }};

}  // namespace bramet
