#pragma once

// Decoded cover files, shared by every screen: two worker threads decode
// files (newest request first) at one of three widths chosen by the shown
// size, or at full size; the pictures stay in a least-recently-used cache
// capped in bytes. Answers come back on the main loop. The cache object is
// main thread only; its workers only decode and test files.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>

#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"

namespace bramet {

// 128, 256 or 512: the first decode width at least size x ratio; 0 (the full
// file) above 512.
int coverDecodeWidth(double logicalSize, double pixelRatio);

// What to decode for a shown cover: the file and its decode width (0: full).
struct CoverImageRequest {
    std::string path;
    int width = 0;
    bool operator==(const CoverImageRequest&) const = default;
};
CoverImageRequest coverImageProvider(const std::string& path, double pixelRatio, double logicalSize);

class CoverCache {
public:
    // Null: the file is missing or not an image.
    using Done = std::function<void(Glib::RefPtr<Gdk::Pixbuf>)>;

    explicit CoverCache(std::size_t byteCap = 96u << 20, int workers = 2);
    ~CoverCache();
    CoverCache(const CoverCache&) = delete;
    CoverCache& operator=(const CoverCache&) = delete;

    // The decode if it is cached (marks it recently used); null otherwise.
    Glib::RefPtr<Gdk::Pixbuf> peek(const CoverImageRequest& request);
    // True when this decode failed before (until evicted).
    bool failed(const CoverImageRequest& request) const;

    // The decode, now when cached, else later on the main loop. Requests for
    // the same decode share one worker job.
    void request(const CoverImageRequest& request, Done done);

    // Whether the file exists, asked off the main thread; the answer comes on the main loop.
    void exists(const std::string& path, std::function<void(bool)> done);

    // Forgets the full-size decode and the three sized ones of the file.
    void evict(const std::string& path);

    std::size_t bytes() const;
    std::size_t count() const;

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

// Warms the cache with `paths` at a shown size; `done` runs once every decode
// came back or 150 ms passed, whichever is first. Decode errors are ignored;
// the decodes go on after `done`.
void precacheCovers(CoverCache& cache, TimerSource& timers, const std::vector<std::string>& paths,
                    double logicalSize, double pixelRatio, std::function<void()> done);

inline void evictCoverImage(CoverCache& cache, const std::string& path) { cache.evict(path); }

extern const Provider<CoverCache> coverCacheProvider;

}  // namespace bramet
