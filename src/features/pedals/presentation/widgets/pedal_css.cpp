/*
 * Holds the pedal style sheet and attaches it to a widget tree. The text is parsed once, on first
 * use, and the one provider is then shared by every widget. Callers build their widgets first and
 * call this at the end.
 */
#include "features/pedals/presentation/widgets/pedal_css.hpp"

#include <gtkmm/container.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace bramet {

namespace {

constexpr const char* kPedalCssCss = R"css(
.pedal-preview { border-radius: 24px; background-color: @surface_container; padding: 16px; }
.pedal-badge { border-radius: 999px; background-color: @primary_container; padding: 4px 12px; }
.pedal-badge-dot { border-radius: 4px; background-color: @primary; min-width: 8px; min-height: 8px; }
.pedal-badge-label { color: @on_primary_container; font-weight: 700; font-size: 14px; }
.pedal-muted { color: @on_surface_variant; }
.pedal-primary { color: @primary; }
.pedal-caption-action { color: @primary; font-weight: 700; font-size: 14px; }
.pedal-key-row { border-radius: 12px; background-color: @surface_container; padding: 4px 4px 4px 12px; }
.pedal-notice { border-radius: 12px; background-color: @secondary_container; color: @on_secondary_container;
  padding: 4px 4px 4px 12px; }
.pedal-notice label { color: @on_secondary_container; }
.pedal-refused { color: @error; font-weight: 600; }
.pedal-learn-icon { color: @primary; }
)css";

}  // namespace

// In GTK 3 a provider added to a style context applies to that widget alone, not to its children,
// hence the walk down the tree. A child packed after the call stays unstyled until the next call.
void addPedalCss(Gtk::Widget& widget) {
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto p = Gtk::CssProvider::create();
        p->load_from_data(kPedalCssCss);
        return p;
    }();
    // One step above application priority, so these rules win over providers added at that level.
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) addPedalCss(*child);
    }
}

}  // namespace bramet
