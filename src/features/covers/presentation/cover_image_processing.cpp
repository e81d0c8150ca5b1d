/*
 * Takes a picture file through byte cap, decoding with a pixel cap, orientation, centre crop and
 * scaling, then saves it as JPEG under a temporary name and renames that onto the target. Each
 * step throws CoverImageError on failure, and as the rename comes last, an earlier failure leaves
 * the target untouched. processNow does all this on the calling thread; processAndSaveCover runs
 * it detached and hands its result or exception to the task on the main context.
 */
#include "features/covers/presentation/cover_image_processing.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "core/data/database/main_loop_post.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {
namespace {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref>;

// Frees the error after copying its message, so the caller must not use the pointer again. A null
// error gives the fallback.
std::string takeMessage(GError* error, const std::string& fallback) {
    if (!error) return fallback;
    std::string message = error->message;
    g_error_free(error);
    return message;
}

// The size is asked for before the file is opened, so an oversized picture is never loaded into
// memory. A file of exactly maxBytes passes.
std::string readCapped(const std::filesystem::path& source, std::uintmax_t maxBytes) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(source, ec);
    if (ec) throw CoverImageError("The picture could not be read: " + ec.message());
    if (size > maxBytes) throw CoverImageError("The picture is too large");
    std::ifstream in(source, std::ios::binary);
    if (!in) throw CoverImageError("The picture could not be read");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Decodes by content; the size is checked before any pixel is decoded.
GPtr<GdkPixbuf> decodeCover(const std::string& bytes, std::int64_t maxPixels) {
    GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    bool tooLarge = false;
    struct Check {
        std::int64_t maxPixels;
        bool* tooLarge;
    } check{maxPixels, &tooLarge};
    // The handler runs inside the write or close calls below, while `check` is still on this stack
    // frame.
    g_signal_connect(loader.get(), "size-prepared",
                     G_CALLBACK(+[](GdkPixbufLoader* l, int width, int height, gpointer data) {
                         auto* c = static_cast<Check*>(data);
                         // Widened before multiplying: 50,000 x 50,000 is 2,500,000,000, beyond a
                         // 32-bit int. Exactly maxPixels is still accepted.
                         if (static_cast<std::int64_t>(width) * height > c->maxPixels) {
                             *c->tooLarge = true;
                             // Decoding at 1 x 1 costs nothing; the result is refused below.
                             gdk_pixbuf_loader_set_size(l, 1, 1);
                         }
                     }),
                     &check);
    GError* error = nullptr;
    const bool wrote = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), &error);
    GError* closeError = nullptr;
    // After a failed write no second error is collected, since the first one already tells the
    // cause.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), wrote ? &closeError : nullptr);
    // Tested before the other outcomes, because the 1 x 1 decode may succeed or fail and neither
    // result matters. takeMessage is not reached on this path, so both errors are freed here.
    if (tooLarge) {
        if (error) g_error_free(error);
        if (closeError) g_error_free(closeError);
        throw CoverImageError("The picture has too many pixels");
    }
    if (!wrote) throw CoverImageError("The picture could not be decoded: " + takeMessage(error, "unknown format"));
    if (!closed) throw CoverImageError("The picture could not be decoded: " + takeMessage(closeError, "truncated"));
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!pixbuf) throw CoverImageError("The picture could not be decoded");
    // The loader owns the pixbuf it returns. This extra reference keeps the picture alive when the
    // loader is released on return.
    g_object_ref(pixbuf);
    return GPtr<GdkPixbuf>(pixbuf);
}

}  // namespace

void CoverImageUtils::processNow(const std::filesystem::path& source, const std::filesystem::path& target,
                                 const CoverImageLimits& limits) {
    const std::string bytes = readCapped(source, limits.maxBytes);
    GPtr<GdkPixbuf> decoded = decodeCover(bytes, limits.maxPixels);
    // Cameras often store the pixels sideways with an orientation tag; this applies the tag, which
    // can swap width and height, so both are read afterwards.
    GPtr<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(decoded.get()));
    if (!upright) throw CoverImageError("The picture could not be turned upright");
    const int width = gdk_pixbuf_get_width(upright.get());
    const int height = gdk_pixbuf_get_height(upright.get());
    const int side = std::min(width, height);
    // A view on the pixels of `upright`, not a copy. For 1600 x 1200 the side is 1200 and the view
    // starts at x = 200, y = 0.
    GPtr<GdkPixbuf> square(gdk_pixbuf_new_subpixbuf(upright.get(), (width - side) / 2, (height - side) / 2, side, side));
    GPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(square.get(), kSide, kSide, GDK_INTERP_HYPER));
    if (!scaled) throw CoverImageError("The picture could not be resized");

    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // The temporary file sits in the target's own directory because a rename cannot cross file
    // systems. The fresh UUID keeps parallel jobs from writing to the same file.
    const std::filesystem::path temp = target.parent_path() / ("." + newUuid() + ".jpg.part");
    GError* error = nullptr;
    const std::string quality = std::to_string(kJpegQuality);
    if (!gdk_pixbuf_save(scaled.get(), temp.c_str(), "jpeg", &error, "quality", quality.c_str(), nullptr)) {
        std::filesystem::remove(temp, ec);
        throw CoverImageError("The cover could not be written: " + takeMessage(error, "unknown error"));
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw CoverImageError("The cover could not be stored: " + ec.message());
    }
}

// The paths are taken by value and moved into the worker's closure, since the work may outlast the
// caller's own variables.
Task<void> CoverImageUtils::processAndSaveCover(std::filesystem::path source, std::filesystem::path target,
                                                CoverImageLimits limits) {
    Completer<void> done;
    runDetached([done, source = std::move(source), target = std::move(target), limits]() mutable {
        std::exception_ptr failure;
        try {
            processNow(source, target, limits);
        } catch (...) {
            // Any exception is kept as a pointer, as it cannot unwind from the worker into the
            // waiting task by itself. It is rethrown to nobody here, just passed on to done.fail.
            failure = std::current_exception();
        }
        postToMainContext(nullptr, [done, failure]() mutable {
            if (failure) {
                done.fail(failure);
            } else {
                done.complete();
            }
        });
    });
    return done.task();
}

}  // namespace bramet
