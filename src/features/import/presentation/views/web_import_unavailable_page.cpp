/*
 * Builds a plain page that tells the user, in English, Spanish or Italian, that importing from the
 * web has to wait, under an app bar whose Back action comes from the caller. The route builder
 * supplies that action from the router and the texts from the scope's message provider. The
 * heading and the line below it are bound to the messages, while the bar gets a title worked out
 * once in the constructor.
 */
#include "features/import/presentation/views/web_import_unavailable_page.hpp"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/floating_island.hpp"
#include "core/router/app_router_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The strings stand in the order English, Spanish, Italian, the same in each text here; keep it
// when adding or editing one.
std::string title(const AppLocalizations& l) {
    return pick(l, {"From the web", "Desde la web", "Dal web"});
}
std::string notYet(const AppLocalizations& l) {
    return pick(l, {"Importing from the web is not available yet", "Importar desde la web aún no está disponible",
                    "L'importazione dal web non è ancora disponibile"});
}
std::string meanwhile(const AppLocalizations& l) {
    return pick(l, {"Meanwhile, paste the song's text into a new song, or import its ChordPro or PDF file.",
                    "Mientras tanto, pega el texto de la canción en una canción nueva o importa su archivo ChordPro o PDF.",
                    "Nel frattempo, incolla il testo del brano in un nuovo brano o importa il suo file ChordPro o PDF."});
}

}  // namespace

WebImportUnavailablePage::WebImportUnavailablePage(AppMessages& messages, std::function<void()> back)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("web_import_unavailable");
    // `back` is moved into the bar, so the parameter is spent after this line.
    auto* bar = Gtk::make_managed<SubPageAppBar>(messages.current(), title(messages.current()), std::move(back));
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body->set_valign(Gtk::ALIGN_CENTER);
    body->set_halign(Gtk::ALIGN_CENTER);
    body->set_margin_start(32);
    body->set_margin_end(32);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("network-offline-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(48);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_name("web_import_not_yet");
    heading->get_style_context()->add_class("title-large");
    heading->set_line_wrap(true);
    heading->set_justify(Gtk::JUSTIFY_CENTER);
    auto* line = Gtk::make_managed<Gtk::Label>();
    line->set_line_wrap(true);
    line->set_justify(Gtk::JUSTIFY_CENTER);
    line->set_max_width_chars(48);
    line->get_style_context()->add_class("dim-label");
    // The text functions are passed themselves, not their results, so the text can be worked out
    // again from `messages`.
    bindText(*heading, messages, notYet);
    bindText(*line, messages, meanwhile);
    body->pack_start(*icon, Gtk::PACK_SHRINK);
    body->pack_start(*heading, Gtk::PACK_SHRINK);
    body->pack_start(*line, Gtk::PACK_SHRINK);
    // The body takes the height left under the bar, so its centre alignment places it in the
    // middle of that space.
    pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

Gtk::Widget* buildWebImportRoutePage(const RouteState&, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    // The lambda holds the router by reference, so the router must outlive the page. The page is
    // managed: the container it is put in will own it.
    auto* page = Gtk::make_managed<WebImportUnavailablePage>(scope.get(appMessagesProvider), [&router] { router.back(); });
    page->show();
    return page;
}

}  // namespace bramet
