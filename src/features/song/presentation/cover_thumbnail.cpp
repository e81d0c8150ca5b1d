/*
 * Shows one remote picture in a fixed square box that starts with a ring and ends with either the
 * picture or a note icon. The constructor puts up the ring and starts load(), which fetches the
 * bytes, has a worker decode them and swaps the box's child back on the main thread. A shared
 * flag, cleared by the destructor, tells a load that is still waiting that the widget is gone.
 */
#include "features/song/presentation/cover_thumbnail.hpp"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <gtkmm/drawingarea.h>
#include "core/presentation/widgets/progress_ring.hpp"
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "core/data/network/http_client.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "core/theme/app_icon.hpp"

namespace bramet {

namespace {

// Decodes on the worker: the bytes are owned by the work, the picture is
// handed back whole.
Glib::RefPtr<Gdk::Pixbuf> decodeThumbnail(const std::string& bytes) {
    auto loader = Gdk::PixbufLoader::create();
    // The size has to be set before the first write, since the loader ignores it once it knows the
    // image's size. Twice the box gives 104 x 104 pixels.
    loader->set_size(CoverThumbnail::kSide * 2, CoverThumbnail::kSide * 2);
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    return loader->get_pixbuf();
}

// Needs a non-null picture, as on_draw reads its size unchecked; load() builds one just after
// testing for null.
class RoundedPicture : public Gtk::DrawingArea {
public:
    explicit RoundedPicture(Glib::RefPtr<Gdk::Pixbuf> pixbuf) : _pixbuf(std::move(pixbuf)) {
        set_size_request(CoverThumbnail::kSide, CoverThumbnail::kSide);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double side = CoverThumbnail::kSide, r = 8;
        // The four arcs run clockwise from the top right corner, and close_path joins the last to
        // the first. The clip is set before the scaling so that the radius stays 8 widget units.
        cr->begin_new_sub_path();
        cr->arc(side - r, r, r, -M_PI / 2, 0);
        cr->arc(side - r, side - r, r, 0, M_PI / 2);
        cr->arc(r, side - r, r, M_PI / 2, M_PI);
        cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        cr->clip();
        // A picture decoded at 104 x 104 gets 52 / 104 = 0.5 and fills the box.
        const double scale = side / std::max(_pixbuf->get_width(), _pixbuf->get_height());
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, _pixbuf, 0, 0);
        cr->paint();
        return true;
    }

private:
    Glib::RefPtr<Gdk::Pixbuf> _pixbuf;
};

}  // namespace

CoverThumbnail::CoverThumbnail(HttpClient* client, std::string url) {
    set_size_request(kSide, kSide);
    set_valign(Gtk::ALIGN_CENTER);
    get_style_context()->add_class("bramet-cover-thumb");
    auto* spinner = Gtk::make_managed<ProgressRing>();
    spinner->set_size_request(20, 20);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    if (!client || url.empty()) {
        showPlaceholder();
        return;
    }
    load(client, std::move(url));
}

CoverThumbnail::~CoverThumbnail() { *_alive = false; }

Task<void> CoverThumbnail::load(HttpClient* client, std::string url) {
    // This copy keeps the flag readable after the widget is destroyed; it has to be taken before
    // the first co_await.
    auto alive = _alive;
    Glib::RefPtr<Gdk::Pixbuf> picture;
    try {
        HttpRequest request{.url = url};
        request.maxBodyBytes = kMaxBytes;
        auto fetch = client->get(std::move(request));
        HttpResponse response = co_await fetch;
        if (!*alive) co_return;
        // Any other answer leaves picture null and ends in the placeholder, as the two catch
        // blocks do.
        if (response.status == 200 && !response.bodyTooLarge && !response.body.empty()) {
            auto work = runOnWorkerThread([bytes = std::move(response.body)] { return decodeThumbnail(bytes); });
            picture = co_await work;
        }
    } catch (const std::exception& e) {
        AppLogger::info(std::string("Cover thumbnail not loaded: ") + e.what(), "CoverSearch");
    } catch (const Glib::Error& e) {
        AppLogger::info("Cover thumbnail not decoded: " + std::string(e.what()), "CoverSearch");
    }
    // Covers the worker's wait and both catch blocks: no member may be touched before this test.
    if (!*alive) co_return;
    if (!picture) {
        showPlaceholder();
        co_return;
    }
    for (auto* child : get_children()) remove(*child);
    pack_start(*Gtk::make_managed<RoundedPicture>(picture), Gtk::PACK_EXPAND_WIDGET);
    _shown = Shown::picture;
    show_all();
}

void CoverThumbnail::showPlaceholder() {
    for (auto* child : get_children()) remove(*child);
    auto* note = Gtk::make_managed<AppIcon>("music_note", 24);
    note->set_halign(Gtk::ALIGN_CENTER);
    note->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*note, Gtk::PACK_EXPAND_WIDGET);
    _shown = Shown::placeholder;
    show_all();
}

}  // namespace bramet
