/*
 * Packs and unpacks gzip in memory with zlib's streaming calls. Both directions hand the input
 * over in slices small enough for zlib's counters, and a guard ends the stream on every way out,
 * exceptions included. Packing writes straight into a string that grows when full, while unpacking
 * goes through a small buffer so the size limit is checked before anything is kept. The Task forms
 * run the same two functions on a worker thread.
 */
#include "features/sync/data/sync_gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "core/providers/worker_task.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet {

namespace {

constexpr int kSyncGzipLevel = 6;
constexpr int kSyncGzipWindowBits = 15 + 16;  // 15-bit window, gzip wrapper
constexpr int kSyncGzipMemLevel = 8;
// zlib counts in uInt; large inputs go through in slices of this size.
constexpr std::size_t kSyncGzipSlice = std::size_t(1) << 30;

// Releases only what zlib allocated inside the stream; the z_stream itself is a local variable and
// must not be deleted.
struct SyncDeflateEnd {
    void operator()(z_stream* stream) const { deflateEnd(stream); }
};
struct SyncInflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

SyncFormatError syncGzipBroken(const std::string& why) { return SyncFormatError("gzip non valido: " + why); }

}  // namespace

std::string syncGzip(std::string_view bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, kSyncGzipLevel, Z_DEFLATED, kSyncGzipWindowBits, kSyncGzipMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 non riuscito");
    }
    std::unique_ptr<z_stream, SyncDeflateEnd> guard(&stream);
    std::string out;
    // Room for the packed form of the first slice. An input of several slices may need more, and
    // the loop below then doubles the string.
    out.resize(deflateBound(&stream, static_cast<uLong>(std::min(bytes.size(), kSyncGzipSlice))) + 64);
    std::size_t written = 0;
    std::size_t offset = 0;
    int status = Z_OK;
    // Runs once even for empty input: the slice is 0 bytes, the flush is Z_FINISH, and the result
    // is a complete gzip member with no content.
    do {
        const std::size_t slice = std::min(bytes.size() - offset, kSyncGzipSlice);
        // next_in is not const in zlib's interface, but deflate only reads from it.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offset));
        stream.avail_in = static_cast<uInt>(slice);
        offset += slice;
        // Only the last slice may finish the stream. An input of 2.5 GiB goes in as 1, 1 and 0.5
        // GiB, and just the third gets Z_FINISH.
        const int flush = offset == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means deflate may hold more, so it is called again; the last slice
        // also goes on until the trailer is written.
        do {
            if (written == out.size()) out.resize(out.size() * 2);
            const std::size_t room = std::min(out.size() - written, kSyncGzipSlice);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
            stream.avail_out = static_cast<uInt>(room);
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate non riuscito");
            written += room - stream.avail_out;
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    } while (offset < bytes.size());
    out.resize(written);
    return out;
}

std::string syncGunzip(std::string_view bytes, std::size_t maxBytes) {
    if (bytes.empty()) throw syncGzipBroken("vuoto");
    z_stream stream{};
    if (inflateInit2(&stream, kSyncGzipWindowBits) != Z_OK) throw std::runtime_error("inflateInit2 non riuscito");
    std::unique_ptr<z_stream, SyncInflateEnd> guard(&stream);
    std::string out;
    std::size_t written = 0;
    std::size_t offset = 0;
    char buffer[64 * 1024];
    for (;;) {
        // One member: feed input until its end.
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (stream.avail_in == 0) {
                // zlib wants more input and none is left before the member's end, so the file was
                // cut short.
                if (offset == bytes.size()) throw syncGzipBroken("flusso troncato");
                const std::size_t slice = std::min(bytes.size() - offset, kSyncGzipSlice);
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offset));
                stream.avail_in = static_cast<uInt>(slice);
                offset += slice;
            }
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                throw syncGzipBroken(stream.msg ? stream.msg : "dati corrotti");
            }
            const std::size_t produced = sizeof buffer - stream.avail_out;
            // Written as a subtraction so it cannot overflow: `written` never passes `maxBytes`.
            // With a limit of 100000, a first full buffer of 65536 leaves 34464, and a second full
            // one is refused before it is appended.
            if (produced > maxBytes - written) {
                throw SyncFormatError("gzip oltre il limite di " + std::to_string(maxBytes) + " byte");
            }
            out.append(buffer, produced);
            written += produced;
            // Z_BUF_ERROR only says that no progress was made. With the input used up that is
            // normal, and the next turn feeds more.
            if (status == Z_BUF_ERROR && stream.avail_in != 0) throw syncGzipBroken("dati corrotti");
        }
        // Another member may follow; nothing else may.
        if (stream.avail_in == 0 && offset == bytes.size()) return out;
        // Keeps the unread input, which must now start a new member; stray bytes fail there as a
        // bad header. `written` is not reset, so the limit covers all members together.
        if (inflateReset(&stream) != Z_OK) throw std::runtime_error("inflateReset non riuscito");
    }
}

Task<std::string> syncGzipOffMainThread(std::string bytes) {
    // The bytes move into the closure, as the work may run after the caller has returned.
    return runOnWorkerThread([bytes = std::move(bytes)] { return syncGzip(bytes); });
}

Task<std::string> syncGunzipOffMainThread(std::string bytes, std::size_t maxBytes) {
    return runOnWorkerThread([bytes = std::move(bytes), maxBytes] { return syncGunzip(bytes, maxBytes); });
}

}  // namespace bramet
