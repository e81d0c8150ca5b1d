#include "core/layout/custom_bottom_nav_bar.hpp"

#include <atkmm/object.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The theme's colour roles, with GTK's own colours where no theme is loaded.
constexpr const char* kCss = R"css(
.bramet-nav-pill {
  background-color: @surface_container;
  border-radius: 40px;
  padding: 8px;
  box-shadow: 0 1px 3px alpha(black, 0.3);
  border: 1px solid @outline_variant;
}
.bramet-nav-item {
  border-radius: 32px;
  padding: 12px 20px;
  background: none;
  background-image: none;
  border: none;
  box-shadow: none;
  color: @on_surface_variant;
}
.bramet-nav-item:hover { background-color: alpha(@on_surface_variant, 0.06); }
.bramet-nav-item.selected { background-color: @primary_container; background-image: none; color: @on_primary_container; }
.bramet-nav-item .bramet-nav-label { font-size: 16px; font-weight: 600; }
.bramet-nav-icon { font-family: "Material Symbols Rounded"; font-size: 28px; }
.bramet-search-button {
  min-width: 64px;
  min-height: 64px;
  padding: 0;
  border-radius: 32px;
  background-color: @surface_container;
  background-image: none;
  border: 1px solid @outline_variant;
  box-shadow: 0 1px 3px alpha(black, 0.3);
  color: @on_surface_variant;
}
.bramet-search-button .bramet-nav-icon { font-size: 24px; }
)css";

void styleWith(Gtk::Widget& widget, const char* styleClass) {
    static Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        // Where the theme has not defined the roles yet, fall back to GTK's colours.
        provider->load_from_data(std::string("@define-color surface_container @theme_bg_color;\n"
                                             "@define-color outline_variant @borders;\n"
                                             "@define-color on_surface_variant @theme_fg_color;\n"
                                             "@define-color primary_container @theme_selected_bg_color;\n"
                                             "@define-color on_primary_container @theme_selected_fg_color;\n") +
                                 kCss);
        return provider;
    }();
    widget.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 10);
    widget.get_style_context()->add_class(styleClass);
}

}  // namespace

CustomBottomNavBar::CustomBottomNavBar(AppMessages& messages, std::function<void(int)> onTap,
                                       std::function<void()> onSearch)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24), _onTap(std::move(onTap)) {
    set_name("bottom_nav_bar");
    set_margin_start(16);
    set_margin_top(8);
    set_margin_end(16);
    set_margin_bottom(16);
    set_valign(Gtk::ALIGN_END);
    styleWith(_pill, "bramet-nav-pill");
    _pill.set_valign(Gtk::ALIGN_CENTER);

    _libraryParts = buildItem(_library, "menu_book");
    _setlistsParts = buildItem(_setlists, "queue_music");
    _library.set_name("nav_library");
    _setlists.set_name("nav_setlists");
    bindText(*_libraryParts.label, messages, [](const AppLocalizations& l) {
        return pick(l, {"Library", "Biblioteca", "Libreria"});
    });
    bindText(*_setlistsParts.label, messages, [](const AppLocalizations& l) {
        return pick(l, {"Setlists", "Setlists", "Scalette"});
    });
    _library.signal_clicked().connect([this] { _onTap(0); });
    _setlists.signal_clicked().connect([this] { _onTap(1); });
    _pill.pack_start(_library, Gtk::PACK_SHRINK);
    _pill.pack_start(_setlists, Gtk::PACK_SHRINK);

    styleWith(_search, "bramet-search-button");
    _search.set_name("nav_search");
    _search.set_valign(Gtk::ALIGN_CENTER);
    auto* magnifier = Gtk::manage(new Gtk::Label("search"));
    styleWith(*magnifier, "bramet-nav-icon");
    _search.add(*magnifier);
    onMessages(_search, messages, [this](const AppLocalizations& l) {
        auto name = pick(l, {"Search Scores and Setlists", "Buscar partituras y setlists", "Cerca spartiti e scalette"});
        _search.get_accessible()->set_name(name);
        _search.set_tooltip_text(name);
    });
    _search.signal_clicked().connect(std::move(onSearch));

    pack_start(_pill, Gtk::PACK_SHRINK);
    pack_end(_search, Gtk::PACK_SHRINK);
    show_all();
    setCurrentIndex(0);
    setMediaWidth(kCentredFromWidth);
}

CustomBottomNavBar::ItemParts CustomBottomNavBar::buildItem(Gtk::Button& button, const char* iconName) {
    styleWith(button, "bramet-nav-item");
    button.set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(new Gtk::Label(iconName));
    styleWith(*icon, "bramet-nav-icon");
    icon->set_no_show_all(true);  // shown for the selected item only
    auto* label = Gtk::manage(new Gtk::Label());
    styleWith(*label, "bramet-nav-label");
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    button.add(*row);
    return {icon, label};
}

void CustomBottomNavBar::setCurrentIndex(int index) {
    if (index == _current) return;
    _current = index;
    for (int i = 0; i < 2; ++i) {
        bool selected = i == index;
        auto& button = item(i);
        auto& parts = i == 0 ? _libraryParts : _setlistsParts;
        if (selected) {
            button.get_style_context()->add_class("selected");
        } else {
            button.get_style_context()->remove_class("selected");
        }
        // The icon opens beside the label of the selected item only, which
        // keeps its whole label; the other item may shrink.
        parts.icon->set_visible(selected);
        parts.label->set_ellipsize(selected ? Pango::ELLIPSIZE_NONE : Pango::ELLIPSIZE_END);
        button.get_accessible()->set_description(selected ? "selected" : "");
    }
}

void CustomBottomNavBar::setMediaWidth(int width) {
    set_halign(width >= kCentredFromWidth ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
}

}  // namespace bramet
