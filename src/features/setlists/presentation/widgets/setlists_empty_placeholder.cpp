/*
 * Shows a centred icon, title and line of text in place of an empty setlist list, with an optional
 * button. A free function first turns the filter into texts, and the widget then keeps that result
 * and lays it out, so the wording can be obtained without building a widget. The filter decides
 * the wording and whether a button is possible; the caller's callback decides whether it really
 * appears.
 */
#include "features/setlists/presentation/widgets/setlists_empty_placeholder.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/theme/app_icon.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// The collection name is used only for the unfiltered list; the archived and folder cases ignore
// it.
PlaceholderTexts setlistsPlaceholderTexts(const AppLocalizations& l, const SetlistFilter& filter,
                                          const std::optional<std::string>& collectionName) {
    switch (filter.kind) {
        case SetlistFilter::Kind::archived:
            // No button text is given here, so the archived view has no button even when the
            // caller passes an action.
            return {"archive", pick(l, {"No archived setlists", "Ninguna setlist archivada", "Nessuna scaletta archiviata"}),
                    pick(l, {"Setlists you archive will appear here.", "Las setlists que decidas archivar\naparecer\u00e1n aqu\u00ed",
                             "Le scalette che deciderai di archiviare\ncompariranno qui"}),
                    std::nullopt};
        case SetlistFilter::Kind::folder:
            return {"folder_open", pick(l, {"This folder is empty", "Esta carpeta est\u00e1 vac\u00eda", "Questa cartella \u00e8 vuota"}),
                    pick(l, {"There are no setlists in this folder yet.", "A\u00fan no hay setlists\nen esta carpeta",
                             "Non ci sono ancora scalette\nin questa cartella"}),
                    pick(l, {"Add setlists", "A\u00f1adir setlists", "Aggiungi scalette"})};
        // Leaves the switch for the general texts below. With each kind named and no default, a
        // compiler that checks enum switches can point out a kind added later.
        case SetlistFilter::Kind::all:
            break;
    }
    // Quotation marks differ by language, so the opening part and the closing mark are picked
    // separately around the name. For "Tour" the English title is No setlists in “Tour”, while
    // Spanish and Italian close with ». Without a name the general title is used.
    std::string title = collectionName
                            ? pick(l, {"No setlists in \u201c", "Ninguna setlist en \u00ab", "Nessuna scaletta in \u00ab"}) +
                                  *collectionName + pick(l, {"\u201d", "\u00bb", "\u00bb"})
                            : pick(l, {"Your setlists are waiting", "Tus setlists te esperan", "Le tue scalette ti aspettano"});
    return {"queue_music", title,
            pick(l, {"Create one, and you're ready for the stage.", "Crea una y tendr\u00e1s todo a punto para el escenario.",
                     "Creane una, e sarai pronto per il palco."}),
            pick(l, {"Create your first setlist", "Crea tu primera setlist", "Crea la tua prima scaletta"})};
}

SetlistsEmptyPlaceholder::SetlistsEmptyPlaceholder(const AppLocalizations& l10n, const SetlistFilter& filter,
                                                   std::function<void()> onAction,
                                                   std::optional<std::string> collectionName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _texts(setlistsPlaceholderTexts(l10n, filter, collectionName)) {
    set_name("setlists_placeholder");
    get_style_context()->add_class("setlists-placeholder");
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    // Sets the margin on all four sides at once.
    property_margin() = 32;
    auto* icon = Gtk::make_managed<AppIcon>(_texts.icon, 72);
    icon->set_opacity(0.5);
    icon->get_style_context()->add_class("setlists-placeholder-icon");
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(_texts.title);
    title->set_name("setlists_placeholder_title");
    title->get_style_context()->add_class("title");
    title->get_style_context()->add_class("title-large");
    title->set_justify(Gtk::JUSTIFY_CENTER);
    // Wrapping matters for the title because it can contain a collection name of any length.
    title->set_line_wrap(true);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* body = Gtk::make_managed<Gtk::Label>(_texts.body);
    body->get_style_context()->add_class("text");
    body->set_justify(Gtk::JUSTIFY_CENTER);
    body->set_line_wrap(true);
    pack_start(*body, Gtk::PACK_SHRINK);
    // Needs both a text from the filter and a non-empty callback, so a button that does nothing is
    // not shown.
    if (_texts.button && onAction) {
        auto* button = Gtk::make_managed<Gtk::Button>(*_texts.button);
        button->set_name("setlists_placeholder_action");
        button->set_halign(Gtk::ALIGN_CENTER);
        button->get_style_context()->add_class("setlist-filled");
        // The callback is moved into the signal connection, so onAction must not be used after
        // this point.
        button->signal_clicked().connect(std::move(onAction));
        pack_start(*button, Gtk::PACK_SHRINK);
    }
    signal_realize().connect([this] { installSetlistCss(*this); });
    show_all();
}

}  // namespace bramet
