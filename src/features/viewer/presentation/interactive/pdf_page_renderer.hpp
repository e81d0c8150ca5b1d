#pragma once

// Opens a PDF and renders its pages on one worker thread, so the main loop
// never waits for poppler. The pages asked for last come first (the caller
// lists the visible page first); a page has at most one queued render, at
// the newest scale asked for. Finished pages land in a byte-capped cache and
// come back through the post-back helper. Main thread only, except the
// worker inside.

#include <cairomm/surface.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "features/viewer/presentation/interactive/pdf_document.hpp"

namespace bramet {

class PdfPageRenderer {
public:
    struct Opened {
        std::vector<PdfPageSize> pages;             // empty when it failed
        std::optional<PdfOpenErrorKind> error;
        std::string reason;
    };
    using OnOpened = std::function<void(const Opened&)>;
    using OnRendered = std::function<void(int page)>;

    PdfPageRenderer(std::string path, OnOpened onOpened, OnRendered onRendered,
                    std::size_t cacheBytes = 96u << 20);
    ~PdfPageRenderer();
    PdfPageRenderer(const PdfPageRenderer&) = delete;
    PdfPageRenderer& operator=(const PdfPageRenderer&) = delete;

    // Replaces the queue: `pages` in order of need, at `scale` device px per point.
    void request(const std::vector<int>& pages, double scale);
    // The newest picture of a page at any scale, or null.
    Cairo::RefPtr<Cairo::ImageSurface> picture(int page) const;
    // Whether the cached picture is at `scale`.
    bool sharp(int page, double scale) const;
    std::size_t cachedBytes() const { return _bytes; }
    bool busy() const;

private:
    struct Shared;
    struct Entry {
        Cairo::RefPtr<Cairo::ImageSurface> surface;
        double scale = 0;
        std::list<int>::iterator lru;
    };
    void store(int page, double scale, Cairo::RefPtr<Cairo::ImageSurface> surface);

    std::shared_ptr<Shared> _shared;
    std::thread _worker;
    OnRendered _onRendered;
    std::size_t _cacheBytes;
    std::map<int, Entry> _cache;
    std::list<int> _lru;  // most recent first
    std::size_t _bytes = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
