// The component gallery: every shared component over fakes, light, dark and
// ink, in English, Spanish and Italian. Not part of the app.
//
//   gallery                      a window to try the components by mouse and keyboard
//   gallery --screenshots DIR    writes PNGs of the page and the sheets (GDK_SCALE=2 for @2x)

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "core/providers/glib_timer_source.hpp"
#include "core/theme/theme_controller.hpp"
#include "../tool_usage.hpp"
#include "gallery_page.hpp"
#include "l10n/app_messages.hpp"

namespace bramet::gallery {
namespace {

enum class Style { light, dark, ink };
const char* styleName(Style s) { return s == Style::light ? "light" : s == Style::dark ? "dark" : "ink"; }

// Ink is not a mode of its own: the first assignment gives it dark, then the branch below turns it
// into light mode with the mono palette. Light and dark leave the palette at its default.
AppearanceInputs appearance(Style style) {
    AppearanceInputs in;
    in.mode = style == Style::light ? AppThemeMode::light : AppThemeMode::dark;
    if (style == Style::ink) {
        in.mode = AppThemeMode::light;
        in.palette = AppColorPalette::mono;
    }
    return in;
}

// One gallery: a page under a floating bar, with the sheet and snack-bar hosts above.
class GalleryRoot : public Gtk::Overlay {
public:
    // Members are built in the order they are declared, not the order written here. _context takes
    // the messages and both hosts, so it has to stay the last member.
    GalleryRoot(ThemeController& theme, TimerSource& timers, const std::string& language,
                std::shared_ptr<const std::vector<PickerSong>> songs, std::function<void(Style)> onStyle,
                std::function<void(const std::string&)> onLanguage)
        : _messages(language),
          _context{_messages.current(), theme.themeData(), timers, _sheets, _snacks, std::move(songs)} {
        // The page's callbacks keep a reference to _context, so the context must live as long as
        // the page. Both belong to this root, which sees to that.
        auto* page = buildGalleryPage(_context);
        auto* body = Gtk::make_managed<FadedScrollView>(*page, 64);
        auto* bar = Gtk::make_managed<FloatingIsland>(4);
        for (Style s : {Style::light, Style::dark, Style::ink}) {
            auto* b = Gtk::make_managed<Gtk::Button>(styleName(s));
            b->set_relief(Gtk::RELIEF_NONE);
            b->signal_clicked().connect([onStyle, s] { onStyle(s); });
            bar->append(*b);
        }
        for (const char* lang : {"en", "es", "it"}) {
            auto* b = Gtk::make_managed<Gtk::Button>(lang);
            b->set_relief(Gtk::RELIEF_NONE);
            // lang is captured as a bare pointer. That holds because it points at a string
            // literal, which lives as long as the program.
            b->signal_clicked().connect([onLanguage, lang] { onLanguage(lang); });
            bar->append(*b);
        }
        bar->set_halign(Gtk::ALIGN_START);
        add(*Gtk::make_managed<FloatingScaffold>(*body, bar));
        // Later overlays are drawn above earlier ones, so a snack bar stays visible over an open
        // sheet. Swapping these two lines would put it underneath.
        add_overlay(_sheets);
        add_overlay(_snacks);
        show_all();
        // show_all also shows the two hosts, which have nothing in them yet, so they are hidden
        // again afterwards. The order matters: hiding first would be undone.
        _sheets.hide();
        _snacks.hide();
    }
    GalleryContext& context() { return _context; }

private:
    AppMessages _messages;
    SheetHost _sheets;
    SnackBarHost _snacks;
    GalleryContext _context;
};

// Depth first, with the root itself tested before its children, so the first match in child order
// wins when a name occurs twice. Returns null when no widget has the name.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

// The picker as a user leaves it after typing and ticking three songs.
void openTickedPicker(GalleryContext& context) {
    openSelectionPicker(context);
    // openSelectionPicker returns nothing, so the view is looked up by its widget name under the
    // sheet host. A missing or differently typed widget gives null, and the picker is left as it
    // opened.
    auto* view = dynamic_cast<SelectionPickerView*>(findNamed(context.sheets, "selection_picker"));
    if (!view) return;
    view->searchField().entry().set_text("Blue");
    for (std::size_t row : {0u, 2u, 5u}) view->toggleRow(row);
}

// Handles waiting events without blocking. The limit of 50 rounds keeps a source that renews
// itself, such as a redraw on each frame, from holding the loop for good.
void pump() {
    for (int i = 0; i < 50 && Gtk::Main::events_pending(); ++i) Gtk::Main::iteration(false);
}

void writePng(Gtk::OffscreenWindow& window, const std::filesystem::path& file) {
    // Sizes are only right once waiting events are handled and the layout is done. The second pump
    // lets through what the resize itself queued, before the allocation is read.
    pump();
    window.check_resize();
    pump();
    const int w = window.get_allocated_width(), h = window.get_allocated_height();
    const int scale = window.get_scale_factor();
    // The surface is sized in device pixels while the device scale keeps drawing in logical units.
    // A window of 420 by 760 at scale 2 becomes an image of 840 by 1520, drawn with the same
    // coordinates.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    std::filesystem::path out = file;
    if (scale > 1) out.replace_filename(file.stem().string() + "@" + std::to_string(scale) + "x.png");
    if (cairo_surface_write_to_png(surface, out.c_str()) != CAIRO_STATUS_SUCCESS) std::cerr << "cannot write " << out << "\n";
    cairo_surface_destroy(surface);
    std::cout << out.string() << "\n";
}

int screenshots(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // With animations on, a shot could catch a widget halfway through a transition.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    ThemeController theme(Gdk::Screen::get_default());
    GlibTimerSource timers;
    // Made once and shared by pointer, so the many roots below do not each build 10,000 songs.
    auto songs = makePickerSongs(10000);
    struct Shot {
        std::string name;
        std::function<void(GalleryContext&)> open;  // none: the page itself
        int height;
    };
    // An empty open function means the page itself, and the skip rules below test for exactly
    // that. The page is never skipped: 3 styles, 3 languages and 2 widths give 18 shots. Each of
    // the five sheets gets 5 narrow shots (English in three styles, Spanish and Italian in light)
    // and 3 wide ones, so 40 more and 58 in all.
    const std::vector<Shot> shots{{"page", {}, 1700},
                                  {"picker", openSelectionPicker, 760},
                                  {"picker_ticked", openTickedPicker, 760},
                                  {"options", openOptionPicker, 760},
                                  {"frame", openFrameSheet, 760},
                                  {"confirm", openConfirm, 760}};
    for (Style style : {Style::light, Style::dark, Style::ink}) {
        theme.apply(appearance(style));
        for (const char* lang : {"en", "es", "it"}) {
            for (const auto& [widthName, width] : {std::pair{"narrow", 420}, std::pair{"wide", 1100}}) {
                for (const auto& shot : shots) {
                    // The sheets once per style in English, and once per language in light.
                    if (shot.open && std::string(lang) != "en" && style != Style::light) continue;
                    if (shot.open && std::string(widthName) == "wide" && std::string(lang) != "en") continue;
                    // A new window and root for each shot, so no sheet or typed text carries over
                    // from the one before.
                    Gtk::OffscreenWindow window;
                    window.set_default_size(width, shot.height);
                    window.set_size_request(width, shot.height);
                    auto* root = Gtk::make_managed<GalleryRoot>(theme, timers, lang, songs, [](Style) {},
                                                                [](const std::string&) {});
                    window.add(*root);
                    installComponentCss(window);
                    window.show_all();
                    // The page settles before the sheet opens over it, and the pump after opening
                    // lets the sheet settle in turn.
                    pump();
                    if (shot.open) shot.open(root->context());
                    pump();
                    writePng(window, dir / (shot.name + "_" + styleName(style) + "_" + lang + "_" + widthName + ".png"));
                }
            }
        }
    }
    return 0;
}

int interactive() {
    Gtk::Window window;
    window.set_title("Bramet components");
    window.set_default_size(900, 900);
    ThemeController theme(window.get_screen());
    GlibTimerSource timers;
    auto songs = makePickerSongs(10000);
    installComponentCss(window);
    std::string language = "en";
    // Declared empty first so that onLanguage can capture it by reference; its body needs
    // onLanguage in turn. It is filled in before any button exists to call it.
    std::function<void()> rebuild;
    // A style change only applies the theme and keeps the page, while a language change builds a
    // new one. These lambdas refer to locals of this function, which stay alive because
    // Gtk::Main::run returns only after quit.
    auto onStyle = [&](Style s) { theme.apply(appearance(s)); };
    auto onLanguage = [&](const std::string& lang) {
        language = lang;
        // Not inside the clicked button's own signal: it goes with the old page.
        Glib::signal_idle().connect_once([&] { rebuild(); });
    };
    rebuild = [&] {
        // A GTK window holds a single child, so the old root has to go before the new one is
        // added. On the first call there is none.
        if (window.get_child()) window.remove();
        window.add(*Gtk::make_managed<GalleryRoot>(theme, timers, language, songs, onStyle, onLanguage));
        window.show_all();
    };
    theme.apply(appearance(Style::light));
    rebuild();
    window.signal_hide().connect([] { Gtk::Main::quit(); });
    Gtk::Main::run();
    return 0;
}

}  // namespace
}  // namespace bramet::gallery

int main(int argc, char** argv) {
    // Answered before GTK starts, so the help also works without a display.
    if (bramet::tools::askedForHelp(argc, argv)) {
        return bramet::tools::printUsage(
            "usage: gallery                      a window to try the components by mouse and keyboard\n"
            "       gallery --screenshots DIR    writes PNGs of the page and the sheets (GDK_SCALE=2 for @2x)\n");
    }
    Gtk::Main kit(argc, argv);
    // Read after Gtk::Main, which takes GTK's own options out of argv. Without a folder after
    // --screenshots the window opens instead.
    if (argc >= 3 && std::string(argv[1]) == "--screenshots") return bramet::gallery::screenshots(argv[2]);
    return bramet::gallery::interactive();
}
