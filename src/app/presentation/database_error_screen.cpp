/*
 * Builds the page that tells the user the app could not start, with a reason, a retry button and
 * optional technical details. The constructor settles the language first, since each text after it
 * depends on that: say() picks from the fixed triples, while storageErrorMessage() words the
 * reason for the given kind. A click only queues the retry on the main loop, and mapping the page
 * moves the focus to its button.
 */
#include "app/presentation/database_error_screen.hpp"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/presentation/app_root.hpp"
#include "core/presentation/storage_error_texts.hpp"

namespace bramet {

namespace {

// Filled by position, so each brace list must keep the order English, Spanish, Italian.
struct Words {
    const char *en, *es, *it;
};

// The system's language among the three the app speaks; English otherwise.
std::string systemLanguage() {
    // GLib lists the names by preference and ends them with a null pointer. The first match wins:
    // "fr_FR", "fr", "it_IT" gives "it".
    for (const char* const* name = g_get_language_names(); name && *name; ++name) {
        std::string code(*name);
        if (code.starts_with("en") || code.starts_with("es") || code.starts_with("it")) return code.substr(0, 2);
    }
    return "en";
}

std::string say(const Words& w, const std::string& language) {
    if (language == "es") return w.es;
    if (language == "it") return w.it;
    return w.en;
}

}  // namespace

DatabaseErrorScreen::DatabaseErrorScreen(std::function<void()> retry, StorageErrorKind kind, std::string detail,
                                         std::string languageCode)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _onRetry(std::move(retry)) {
    // A given code is cut to two letters, so "es_MX" becomes "es". One outside the three, such as
    // "de", does not fall back to the system's language; say() answers it in English.
    const std::string language = languageCode.empty() ? systemLanguage() : languageCode.substr(0, 2);
    _retry.set_label(say({"Retry", "Reintentar", "Riprova"}, language));
    set_name("database_error_screen");
    // The page class needs its style even if no AppRoot was built; a repeated call does nothing
    // once the style is installed.
    installPageStyle();
    get_style_context()->add_class("bramet-page");
    set_valign(Gtk::ALIGN_FILL);
    set_halign(Gtk::ALIGN_FILL);

    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    inner->set_valign(Gtk::ALIGN_CENTER);
    inner->set_halign(Gtk::ALIGN_CENTER);
    inner->set_vexpand(true);
    inner->set_margin_start(24);
    inner->set_margin_end(24);

    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(48);
    icon->set_name("database_error_icon");
    auto css = Gtk::CssProvider::create();
    css->load_from_data("#database_error_icon { color: #d32f2f; }");
    // Added to the icon's own style context, so the colour rule reaches no other widget.
    icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    std::string why = storageErrorMessage(kind, language);
    if (why.empty()) {
        why = say({"The local database failed to open.", "No se pudo abrir la base de datos local.",
                   "Impossibile aprire il database locale."},
                  language);
    } else {
        // The fallback sentence brings its own full stop; a message for a known kind gets it here.
        why += ".";
    }
    _text.set_text(say({"Bramet could not start.", "Bramet no pudo iniciarse.", "Bramet non è riuscito ad avviarsi."},
                       language) +
                   "\n" + why);
    _text.set_justify(Gtk::JUSTIFY_CENTER);
    _text.set_line_wrap(true);
    _text.set_max_width_chars(48);
    _text.set_name("database_error_text");

    // The technical text, for a bug report or someone who helps.
    _details.set_label(say({"Details", "Detalles", "Dettagli"}, language));
    _details.set_name("database_error_details");
    _details.set_halign(Gtk::ALIGN_CENTER);
    _detailText.set_text(detail);
    _detailText.set_selectable(true);
    _detailText.set_line_wrap(true);
    // Lets a long unbroken piece, such as a file path, wrap inside the word instead of widening
    // the page.
    _detailText.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    _detailText.set_max_width_chars(60);
    _detailText.set_xalign(0);
    _detailText.set_name("database_error_detail_text");
    _details.add(_detailText);

    _retry.set_name("database_error_retry");
    _retry.set_halign(Gtk::ALIGN_CENTER);
    _retry.get_style_context()->add_class("suggested-action");
    _retry.set_can_default(true);
    // The idle source keeps its own copy of the function, so the queued retry does not depend on
    // this screen's member. An empty function makes the click do nothing.
    _retry.signal_clicked().connect([this] {
        // After the click's handlers: the retry replaces (destroys) this screen.
        if (_onRetry) Glib::signal_idle().connect_once(_onRetry);
    });

    inner->pack_start(*icon, Gtk::PACK_SHRINK);
    inner->pack_start(_text, Gtk::PACK_SHRINK);
    inner->pack_start(_retry, Gtk::PACK_SHRINK);
    // With no detail the expander stays out of the box, and show_all() below does not reach it.
    if (!detail.empty()) inner->pack_start(_details, Gtk::PACK_SHRINK);
    pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

// Focus is taken after the base class has mapped the page, so Enter or Space retries without a
// mouse.
void DatabaseErrorScreen::on_map() {
    Gtk::Box::on_map();
    _retry.grab_focus();
}

}  // namespace bramet
