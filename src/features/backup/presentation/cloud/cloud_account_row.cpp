/*
 * Draws the account row and fills in its photo in the background. The constructor builds and shows
 * the widgets and, given a fetcher and a web link, starts the photo coroutine; until that
 * delivers, the draw handler paints initials on a tinted disc. The coroutine and the row share a
 * flag that the destructor clears, since the fetch or the decoding may end after the row is gone.
 * A loaded photo reaches the screen through the redraw it requests.
 */
#include "features/backup/presentation/cloud/cloud_account_row.hpp"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>

#include <cmath>

#include "core/data/network/http_client.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

constexpr int kAccountRadius = 14;

std::string upperFirst(const std::string& piece) {
    // The first whole character (UTF-8), in upper case.
    std::size_t length = 1;
    // The lead byte gives the length: "é" starts with 0xC3 and takes 2 bytes, "€" starts with 0xE2
    // and takes 3.
    const auto lead = static_cast<unsigned char>(piece[0]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    // The cut is clamped for a sequence broken off at the end. The piece is not empty, as
    // initials() keeps no empty pieces.
    return text::toUpper(piece.substr(0, std::min(length, piece.size())));
}

}  // namespace

// Splits at white space, dots and "@" and uses the first two pieces: "blue.sky" gives "BS", "blue"
// gives "B", and a label of separators alone gives "?".
std::string CloudAccountRow::initials(const std::string& label) {
    std::vector<std::string> pieces;
    std::string current;
    const std::string trimmed = text::trim(label);
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c == '@' || c == '.' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty()) pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) pieces.push_back(current);
    if (pieces.empty()) return "?";
    if (pieces.size() == 1) return upperFirst(pieces[0]);
    return upperFirst(pieces[0]) + upperFirst(pieces[1]);
}

CloudAccountRow::CloudAccountRow(CloudAccount account, std::optional<Gdk::RGBA> colour, FetchBytes fetch)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), _account(std::move(account)), _colour(colour) {
    set_name("cloud_account_row");
    _avatar.set_name("cloud_account_avatar");
    _avatar.set_size_request(2 * kAccountRadius, 2 * kAccountRadius);
    _avatar.set_valign(Gtk::ALIGN_CENTER);
    // Connected ahead of the default handler (false), and draw() returns true, so the default
    // drawing does not run after it.
    _avatar.signal_draw().connect(sigc::mem_fun(*this, &CloudAccountRow::draw), false);
    pack_start(_avatar, Gtk::PACK_SHRINK);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_name("cloud_account_label");
    // Escaped because the label is free text: a bare "&" or "<" in it would be invalid markup.
    label->set_markup("<span weight=\"600\">" + Glib::Markup::escape_text(_account.label()) + "</span>");
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    if (_colour) label->override_color(*_colour);
    texts->pack_start(*label, Gtk::PACK_SHRINK);
    // A display name of blanks counts as none, and the second line is left out.
    const bool named = _account.displayName && !text::trim(*_account.displayName).empty();
    if (named) {
        auto* email = Gtk::make_managed<Gtk::Label>(_account.emailAddress);
        email->set_name("cloud_account_email");
        email->set_xalign(0);
        email->set_ellipsize(Pango::ELLIPSIZE_END);
        if (_colour) {
            Gdk::RGBA faint = *_colour;
            faint.set_alpha(0.7);
            email->override_color(faint);
        } else {
            // Without a fixed colour the text is faded by opacity, so it still follows the theme's
            // colour.
            email->set_opacity(0.7);
        }
        email->get_style_context()->add_class("body-medium");
        texts->pack_start(*email, Gtk::PACK_SHRINK);
    }
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    show_all();

    if (fetch && _account.photoLink && isHttpUrl(*_account.photoLink)) _loading = loadPhoto(*_account.photoLink, fetch);
}

CloudAccountRow::~CloudAccountRow() { *_alive = false; }

Task<void> CloudAccountRow::loadPhoto(std::string url, FetchBytes fetch) {
    // A copy of the pointer, so the flag can still be read when the row itself is gone.
    auto alive = _alive;
    try {
        auto fetching = fetch(url);
        std::string bytes = co_await fetching;
        if (!*alive || bytes.empty()) co_return;
        auto decoding = runOnWorkerThread([bytes = std::move(bytes)]() -> Glib::RefPtr<Gdk::Pixbuf> {
            auto loader = Gdk::PixbufLoader::create();
            loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
            loader->close();
            auto pixbuf = loader->get_pixbuf();
            // 4 * 14 gives 56 by 56 pixels for a 28-pixel avatar: draw() halves it, which keeps it
            // sharp on a display scale of 2. The picture's own proportions are not kept.
            return pixbuf ? pixbuf->scale_simple(4 * kAccountRadius, 4 * kAccountRadius, Gdk::INTERP_BILINEAR) : pixbuf;
        });
        auto photo = co_await decoding;
        if (!*alive || !photo) co_return;
        _photo = photo;
        _avatar.queue_draw();
    } catch (const std::exception& error) {
        // The initials stay.
        AppLogger::debug(std::string("account photo not loaded: ") + error.what(), "CloudBackup");
    }
}

bool CloudAccountRow::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double r = kAccountRadius;
    const Gdk::RGBA colour = _colour.value_or(_avatar.get_style_context()->get_color(_avatar.get_state_flags()));
    cr->arc(r, r, r, 0, 2 * M_PI);
    cr->clip();
    if (_photo) {
        cr->scale(0.5, 0.5);
        Gdk::Cairo::set_source_pixbuf(cr, _photo, 0, 0);
        cr->paint();
        return true;
    }
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 0.14);
    cr->paint();
    auto layout = _avatar.create_pango_layout("");
    // Pango counts this size in 1024ths of a point: 10000 is about 9.8 points.
    layout->set_markup("<span weight=\"bold\" size=\"10000\">" + Glib::Markup::escape_text(initials(_account.label())) +
                       "</span>");
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 1.0);
    // Centres the text on the disc: 16 pixels wide, it starts at 14 - 8 = 6.
    cr->move_to(r - w / 2.0, r - h / 2.0);
    layout->show_in_cairo_context(cr);
    return true;
}

}  // namespace bramet
