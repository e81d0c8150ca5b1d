/*
 * Opens a PDF and renders its pages on one worker, then hands each result to the main loop.
 * request() replaces the queue and wakes the worker, which renders without holding the lock and
 * posts the picture; store() caches it and tells the owner. The cache, its order and its byte
 * count are touched on the main thread alone, so the lock guards just what Shared holds.
 */
#include "features/viewer/presentation/interactive/pdf_page_renderer.hpp"

#include <cmath>

#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"

namespace bramet {

struct PdfPageRenderer::Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::pair<int, double>> queue;
    bool stop = false;
    bool rendering = false;
};

PdfPageRenderer::PdfPageRenderer(std::string path, OnOpened onOpened, OnRendered onRendered, std::size_t cacheBytes)
    : _shared(std::make_shared<Shared>()), _onRendered(std::move(onRendered)), _cacheBytes(cacheBytes) {
    // The worker carries self but uses it only inside a posted callback, after the weak pointer
    // has shown that the renderer still exists.
    _worker = std::thread([shared = _shared, path = std::move(path), onOpened = std::move(onOpened),
                           alive = std::weak_ptr<bool>(_alive), self = this] {
        std::shared_ptr<PdfDocument> document;
        Opened opened;
        try {
            document = PdfDocument::open(path);
            opened.pages = document->pages();
        } catch (const PdfOpenError& e) {
            opened.error = e.kind();
            opened.reason = e.what();
        }
        postToMainLoop([alive, onOpened, opened] {
            if (alive.lock()) onOpened(opened);
        });
        // A failed open has been posted by now and leaves nothing to render, so the thread ends.
        if (!document) return;
        for (;;) {
            std::pair<int, double> job;
            {
                std::unique_lock guard(shared->lock);
                shared->rendering = false;
                // The test is repeated after each wake, as a condition variable may wake without a
                // signal. A stop wins over queued jobs.
                shared->wake.wait(guard, [&] { return shared->stop || !shared->queue.empty(); });
                if (shared->stop) return;
                // Taking the job and setting rendering happen under one hold of the lock, so
                // busy() cannot catch the job between the two.
                job = shared->queue.front();
                shared->queue.pop_front();
                shared->rendering = true;
            }
            auto surface = document->render(job.first, job.second);
            if (!surface) continue;
            // Moved, not copied: the picture's reference count is not
            // thread-safe, so the worker keeps no handle once it is posted.
            postToMainLoop([alive, self, job, surface = std::move(surface)] {
                if (!alive.lock()) return;
                self->store(job.first, job.second, surface);
            });
        }
    });
}

PdfPageRenderer::~PdfPageRenderer() {
    *_alive = false;
    // Drops the last strong reference, so callbacks still waiting in the main loop find nothing to
    // lock and return.
    _alive.reset();
    {
        std::lock_guard guard(_shared->lock);
        _shared->stop = true;
        _shared->queue.clear();
    }
    _shared->wake.notify_all();
    // At most one page render to wait for.
    if (_worker.joinable()) _worker.join();
}

void PdfPageRenderer::request(const std::vector<int>& pages, double scale) {
    std::lock_guard guard(_shared->lock);
    // Pages no longer wanted are dropped here, but a job the worker has already taken still
    // finishes and is stored.
    _shared->queue.clear();
    for (int page : pages) {
        if (sharp(page, scale)) continue;
        _shared->queue.emplace_back(page, scale);
    }
    if (!_shared->queue.empty()) _shared->wake.notify_one();
}

// A lookup does not move the page in _lru: the order follows renders, not views.
Cairo::RefPtr<Cairo::ImageSurface> PdfPageRenderer::picture(int page) const {
    auto it = _cache.find(page);
    return it == _cache.end() ? Cairo::RefPtr<Cairo::ImageSurface>() : it->second.surface;
}

bool PdfPageRenderer::sharp(int page, double scale) const {
    auto it = _cache.find(page);
    return it != _cache.end() && std::abs(it->second.scale - scale) < 1e-6;
}

bool PdfPageRenderer::busy() const {
    std::lock_guard guard(_shared->lock);
    return _shared->rendering || !_shared->queue.empty();
}

void PdfPageRenderer::store(int page, double scale, Cairo::RefPtr<Cairo::ImageSurface> surface) {
    auto bytesOf = [](const Cairo::RefPtr<Cairo::ImageSurface>& s) {
        return static_cast<std::size_t>(s->get_stride()) * static_cast<std::size_t>(s->get_height());
    };
    // The old picture goes first, or its bytes would be counted twice and its list node left
    // behind.
    if (auto it = _cache.find(page); it != _cache.end()) {
        _bytes -= bytesOf(it->second.surface);
        _lru.erase(it->second.lru);
        _cache.erase(it);
    }
    _lru.push_front(page);
    _cache[page] = Entry{surface, scale, _lru.begin()};
    _bytes += bytesOf(surface);
    // The least recently rendered pages go first; the newest always stays.
    while (_bytes > _cacheBytes && _lru.size() > 1) {
        int oldest = _lru.back();
        _lru.pop_back();
        auto it = _cache.find(oldest);
        _bytes -= bytesOf(it->second.surface);
        _cache.erase(it);
    }
    // The picture is cached by now, so a throwing callback costs a log line and not the page.
    try {
        if (_onRendered) _onRendered(page);
    } catch (const std::exception& e) {
        AppLogger::error(std::string("PDF page not shown: ") + e.what(), "Viewer");
    }
}

}  // namespace bramet
