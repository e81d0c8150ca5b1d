/*
 * Draws a raised pill from a cached picture of its styled background and builds pages whose bars
 * are overlay children. On each draw the pill compares its measures, state and target surface with
 * the cached plate and renders a new plate only when they differ. It then paints the plate whole
 * or in three parts, with the children on top. A style change empties the cache. The sub-page bar
 * lays such a pill, holding the back button, over a centred title.
 */
#include "core/presentation/widgets/floating_island.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/component_texts.hpp"

namespace bramet {

namespace {
// Bars keep a little away from the page's edges.
constexpr int kEdge = 12;
// Also the bottom bar's distance from the bottom edge.
constexpr int kTop = 8;
}  // namespace

FloatingIsland::FloatingIsland(int innerSpace, Size size)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), _row(Gtk::ORIENTATION_HORIZONTAL, 0) {
    installComponentCss(*this);
    get_style_context()->add_class("bramet-island");
    get_style_context()->add_class("ink-outline");
    _row.set_margin_start(innerSpace);
    _row.set_margin_end(innerSpace);
    _row.set_margin_top(innerSpace);
    _row.set_margin_bottom(innerSpace);
    _row.set_valign(Gtk::ALIGN_CENTER);
    // At full width the row expands with the pill; otherwise the row keeps its natural width and
    // the pill stays at the start.
    pack_start(_row, size == Size::fullWidth ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    set_halign(size == Size::fullWidth ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
    _row.show();
}

void FloatingIsland::append(Gtk::Widget& child) {
    _row.pack_start(child, Gtk::PACK_SHRINK);
    child.show();
}

bool FloatingIsland::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Gdk::Rectangle allocation = get_allocation();
    // The clip holds the shadow's reach past the pill.
    const Gdk::Rectangle clip = get_clip();
    const int width = allocation.get_width();
    const int height = allocation.get_height();
    // Clip and allocation share one coordinate system, so their difference is the reach: an
    // allocation at x 20 with a clip at x 12 gives 8.
    const int left = allocation.get_x() - clip.get_x();
    const int top = allocation.get_y() - clip.get_y();
    const int right = clip.get_x() + clip.get_width() - allocation.get_x() - width;
    const int bottom = clip.get_y() + clip.get_height() - allocation.get_y() - height;
    // A pill is the same all along its straight middle: drawn once at a
    // width with its round ends, the shadow's reach past them and a little
    // straight part, the plate serves every wider island with its middle
    // stretched (a counter whose text changes width keeps its plate).
    const int reference = height + 2 * std::max(left, right) + 2;
    // With height 48 and a reach of 8 on both sides the reference is 66: an island 200 wide gets a
    // plate of 66, one 60 wide is drawn at its own width.
    const int plateWidth = std::min(width, reference);
    const Plate key{.width = plateWidth,
                    .height = height,
                    .left = left,
                    .top = top,
                    .right = right,
                    .bottom = bottom,
                    .scale = get_scale_factor(),
                    .state = get_state_flags(),
                    .target = cairo_surface_get_type(cr->get_target()->cobj())};
    // The key holds the plate's width, not the island's, so an island growing from 200 to 260
    // reuses the same plate of 66.
    if (!_plate.surface || !_plate.sameAs(key)) {
        const int surfaceWidth = left + plateWidth + right;
        const int surfaceHeight = top + height + bottom;
        // Like the target, so that the pill's edges are drawn as they would be there.
        cairo_surface_t* plate = cairo_surface_create_similar(cr->get_target()->cobj(), CAIRO_CONTENT_COLOR_ALPHA,
                                                              surfaceWidth, surfaceHeight);
        cairo_t* pen = cairo_create(plate);
        // Moves the pill in from the surface's corner, since its shadow is drawn at negative
        // coordinates and would be cut off.
        cairo_translate(pen, left, top);
        gtk_render_background(get_style_context()->gobj(), pen, 0, 0, plateWidth, height);
        gtk_render_frame(get_style_context()->gobj(), pen, 0, 0, plateWidth, height);
        cairo_destroy(pen);
        // The key carries no surface, so this assignment also lets go of the old one; the new
        // surface has to be set after it.
        _plate = key;
        // The true hands over the reference gained at creation; without it the wrapper would take
        // a second one and the surface would leak.
        _plate.surface = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(plate, true));
    }
    const double fullHeight = top + height + bottom;
    // Part of the plate, its origin at `origin`, shown over [from, from + span).
    const auto part = [&](double origin, double from, double span) {
        cr->save();
        cr->rectangle(from, -top, span, fullHeight);
        cr->clip();
        cr->set_source(_plate.surface, origin, -top);
        cr->paint();
        cr->restore();
    };
    if (plateWidth == width) {
        part(-left, -left, left + width + right);
    } else {
        // For a plate of 66 on an island of 200 with reach 8, half is 33 and the right part starts
        // at 167. The left part covers -8 to 33, the right part 167 to 208, and the stretched
        // column fills the 134 pixels between.
        const int half = plateWidth / 2;
        const int rightStart = width - (plateWidth - half);
        part(-left, -left, left + half);
        part(rightStart - half - left, rightStart, plateWidth - half + right);
        // One column of the straight part, stretched over the middle.
        cr->save();
        cr->rectangle(half, -top, rightStart - half, fullHeight);
        cr->clip();
        cr->translate(half, 0);
        cr->scale(rightStart - half, 1);
        // Set after the scaling, so that one plate column (40 in the example above) becomes the
        // whole middle. The nearest filter keeps neighbouring columns from blending into it.
        cairo_set_source_surface(cr->cobj(), _plate.surface->cobj(), -(left + half - 1), -top);
        cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(cairo_get_source(cr->cobj()), CAIRO_EXTEND_PAD);
        cr->paint();
        cr->restore();
    }
    // The children are drawn here, over the plate, because returning true ends the draw signal
    // before the default handler would draw them.
    for (auto* child : get_children()) propagate_draw(*child, cr);
    return true;
}

void FloatingIsland::on_style_updated() {
    // The plate's key has no colours or other style values, so a theme change would otherwise keep
    // showing the old picture.
    _plate = Plate{};
    Gtk::Box::on_style_updated();
}

FloatingScaffold::FloatingScaffold(Gtk::Widget& body, Gtk::Widget* topBar, Gtk::Widget* bottomBar, bool topBarAsIs) {
    installComponentCss(*this);
    get_style_context()->add_class("bramet-page");
    _bodyLayer.set_visible_window(true);
    _bodyLayer.add(body);
    add(_bodyLayer);
    if (topBar) {
        // An overlay child fills the whole area by default; this alignment holds the bar to its
        // own height at the top.
        topBar->set_valign(Gtk::ALIGN_START);
        if (!topBarAsIs) {
            topBar->set_margin_start(kEdge);
            topBar->set_margin_end(kEdge);
            topBar->set_margin_top(kTop);
        }
        add_overlay(*topBar);
    }
    if (bottomBar) {
        bottomBar->set_valign(Gtk::ALIGN_END);
        bottomBar->set_margin_start(kEdge);
        bottomBar->set_margin_end(kEdge);
        bottomBar->set_margin_bottom(kTop);
        add_overlay(*bottomBar);
    }
    // Shows the body and bars with all their descendants, so a child meant to start hidden must be
    // hidden after construction or opt out of show_all.
    show_all();
}

SubPageAppBar::SubPageAppBar(const AppLocalizations& l10n, const std::string& title, std::function<void()> onBack) {
    installComponentCss(*this);
    set_name("sub_page_app_bar");
    set_valign(Gtk::ALIGN_START);
    // The title centred over the whole width, under the back island.
    _title = Gtk::make_managed<Gtk::Label>(title);
    _title->set_name("sub_page_title");
    _title->get_style_context()->add_class("title-large");
    _title->set_ellipsize(Pango::ELLIPSIZE_END);
    _title->set_halign(Gtk::ALIGN_CENTER);
    _title->set_margin_start(56);
    // Equal to the start margin: with only one of them the title would sit off centre.
    _title->set_margin_end(56);
    _title->set_size_request(-1, 48);
    // As the overlay's main child the title sets the bar's size, so its minimum height of 48 is
    // also the bar's; the island adds nothing to it.
    add(*_title);

    auto* island = Gtk::make_managed<FloatingIsland>();
    island->set_halign(Gtk::ALIGN_START);
    island->set_valign(Gtk::ALIGN_CENTER);
    island->append(*makeIconButton("sub_page_back", "go-previous-symbolic", component_texts::back(l10n), std::move(onBack)));
    add_overlay(*island);
    show_all();
}

void SubPageAppBar::setTitle(const std::string& title) { _title->set_text(title); }

}  // namespace bramet
