#include "core/presentation/widgets/floating_island.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/component_texts.hpp"

namespace bramet {

namespace {
// Bars keep a little away from the page's edges.
constexpr int kEdge = 12;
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
    pack_start(_row, size == Size::fullWidth ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    set_halign(size == Size::fullWidth ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
    _row.show();
}

void FloatingIsland::append(Gtk::Widget& child) {
    _row.pack_start(child, Gtk::PACK_SHRINK);
    child.show();
}

FloatingScaffold::FloatingScaffold(Gtk::Widget& body, Gtk::Widget* topBar, Gtk::Widget* bottomBar, bool topBarAsIs) {
    installComponentCss(*this);
    get_style_context()->add_class("bramet-page");
    _bodyLayer.set_visible_window(true);
    _bodyLayer.add(body);
    add(_bodyLayer);
    if (topBar) {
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
    _title->set_margin_end(56);
    _title->set_size_request(-1, 48);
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
