/*
 * Supplies the scrub menu with the rows of a version list. versionMenuInputs prepares what the
 * anchor needs, including a builder that makes a VersionMenuCard from the context it is given; the
 * card in turn passes a row builder to its base class, which calls it with an index and whether
 * that row is marked. The lists are copied into the builders, but the theme is held by reference
 * and must outlive them.
 */
#include "features/viewer/presentation/versions/version_menu_card.hpp"

#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "features/songs/presentation/key_badge.hpp"
#include "core/text/text.hpp"
#include "features/viewer/presentation/versions/version_icon_view.hpp"
#include "features/viewer/presentation/versions/version_tabs.hpp"

namespace bramet {

namespace {

ScrubMenuCard::Inputs cardInputs(const std::vector<ScoreVersionSummary>& versions, int currentIndex,
                                 const VersionNames& names, ThemeDataHolder& theme, double screenHeight) {
    ScrubMenuCard::Inputs inputs;
    inputs.itemCount = static_cast<int>(versions.size());
    inputs.currentIndex = currentIndex;
    inputs.rowHeight = 52;
    inputs.screenHeight = screenHeight;
    // Owns copies of the versions and names, as rows can be built after cardInputs has returned.
    inputs.rowBuilder = [versions, names, &theme](int index, bool marked) -> Gtk::Widget& {
        // The index is not checked, so it must lie between 0 and itemCount - 1.
        const ScoreVersionSummary& version = versions[static_cast<std::size_t>(index)];
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("version_menu_item_" + version.uuid);
        row->set_margin_start(16);
        row->set_margin_end(16);
        auto* icon = Gtk::make_managed<VersionIconView>(versionIcon(version), 20);
        icon->get_style_context()->add_class("bramet-secondary-text");
        auto* name = Gtk::make_managed<Gtk::Label>();
        // The name goes into Pango markup, where a raw ampersand or angle bracket in a user's
        // label would make the text invalid.
        const std::string text = Glib::Markup::escape_text(versionDisplayName(names, version));
        name->set_markup(marked ? "<b>" + text + "</b>" : text);
        if (marked) name->get_style_context()->add_class("bramet-version-menu-marked");
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        name->set_lines(1);
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
        // A missing key and one made only of spaces both end up empty here, and the row then has
        // no badge.
        const std::string key = text::trim(version.musicalKey.value_or(""));
        if (!key.empty()) {
            auto* badge = Gtk::make_managed<KeyBadge>(key, theme);
            badge->set_name("version_menu_badge_" + version.uuid);
            badge->set_valign(Gtk::ALIGN_CENTER);
            row->pack_start(*badge, Gtk::PACK_SHRINK);
        }
        row->show_all();
        return *row;
    };
    return inputs;
}

}  // namespace

VersionMenuCard::VersionMenuCard(const std::vector<ScoreVersionSummary>& versions, int currentIndex,
                                 const VersionNames& names, ThemeDataHolder& theme, const ScrubMenuContext& context)
    : ScrubMenuCard(cardInputs(versions, currentIndex, names, theme, context.screenHeight), context.hovered,
                    context.scroll) {
    set_name("version_menu_card");
    // The colour of the marked row is defined in the stylesheet shared with the version tabs,
    // which may not have been installed by any tabs yet.
    installVersionCss(*this);
}

ScrubMenuInputs versionMenuInputs(std::vector<ScoreVersionSummary> versions, int currentIndex, VersionNames names,
                                  ThemeDataHolder& theme, std::function<void(int)> onSelected) {
    ScrubMenuInputs inputs;
    // Counted before versions is moved into the builder below.
    inputs.itemCount = static_cast<int>(versions.size());
    inputs.currentIndex = currentIndex;
    // Must equal the row height in cardInputs, so that the anchor and the card agree on where each
    // row lies.
    inputs.rowHeight = 52;
    inputs.menuBuilder = [versions = std::move(versions), currentIndex, names = std::move(names),
                          &theme](const ScrubMenuContext& context) -> Gtk::Widget& {
        // The builder keeps its own lists and passes them as const references, so it can make a
        // fresh card each time it is called.
        return *Gtk::make_managed<VersionMenuCard>(versions, currentIndex, names, theme, context);
    };
    inputs.onSelected = std::move(onSelected);
    return inputs;
}

}  // namespace bramet
