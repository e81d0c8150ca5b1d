/*
 * Builds the language settings page: a scrolling list of language tiles with a translation help
 * card below it. A tile tap sends its locale code to the settings notifier. Which tile is marked
 * is decided while the content is built, by comparing each option's code with the stored one. The
 * help card appears just when the route builder found a feedback channel and so handed over a
 * callback. Styling comes last, once the widget tree is complete.
 */
#include "features/settings_screens/presentation/views/settings_language_view.hpp"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/feedback/presentation/feedback_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The @ colours are not defined here, so another provider has to supply them under these names.
constexpr const char* kSettingsLanguageViewCss = R"css(
.language-tile { border-radius: 24px; padding: 20px 24px; background-image: none; background-color: @surface_container;
  color: @on_surface; font-weight: 500; transition: background-color 200ms, color 200ms; }
.language-tile label { color: @on_surface; font-weight: 500; }
.language-tile.selected { background-color: @primary_container; }
.language-tile.selected label { color: @on_primary_container; font-weight: 700; }
.translation-card { border-radius: 28px; padding: 20px; background-color: mix(@surface, @primary_container, 0.5); }
.translation-card-icon { background-color: @surface; border-radius: 24px; min-width: 48px; min-height: 48px; }
.translation-card-text { opacity: 0.85; }
.translation-card-title { font-weight: 700; }
)css";

// In GTK 3 a provider added to a widget's own style context does not reach its children, so this
// walks the tree and adds it to each one. Widgets packed in after the call stay without these
// rules.
void addLanguageCss(Gtk::Widget& widget) {
    // Parsed on the first call, then shared by all widgets and later rebuilds.
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto p = Gtk::CssProvider::create();
        p->load_from_data(kSettingsLanguageViewCss);
        return p;
    }();
    // One step above application priority, so these rules win over application-wide ones even
    // where those have a more specific selector.
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) addLanguageCss(*child);
    }
}

// The look is fixed at creation: a selected tile gets the style class and the check icon here, and
// a change of selection needs a new tile.
Gtk::Button* languageTile(const LanguageOption& option, bool selected, std::function<void()> onTap) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(option.key);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("language-tile");
    button->get_style_context()->add_class("ink-outline");
    if (selected) button->get_style_context()->add_class("selected");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    // As tall as an icon whether the row shows one or not: the rows line up.
    row->set_size_request(-1, 32);
    // Just the option without a code, the system one, carries the phone icon.
    if (!option.code) row->pack_start(*Gtk::make_managed<AppIcon>("smartphone", 24), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(option.label);
    label->set_name("language_label");
    label->set_xalign(0);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    if (selected) {
        auto* check = Gtk::make_managed<AppIcon>("check", 24);
        check->set_name("language_check");
        row->pack_end(*check, Gtk::PACK_SHRINK);
    }
    button->add(*row);
    // The button's child is a row rather than a plain text label, so the accessible name is set
    // directly.
    button->get_accessible()->set_name(option.label);
    button->signal_clicked().connect(std::move(onTap));
    return button;
}

}  // namespace

// The feedback callback keeps a reference to the scope, so the scope must outlive the view.
// Without a channel an empty function is passed, which the view reads as "no card".
Gtk::Widget* buildSettingsLanguageRoutePage(const RouteState&, ProviderScope& scope) {
    return Gtk::make_managed<SettingsLanguageView>(
        SettingsPageDeps{scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider),
                         scope.get(appRouterProvider), scope.lifetime()},
        feedbackChannelAvailable(scope)
            ? std::function<void()>([&scope] { showFeedbackSheet(scope, FeedbackKind::translation); })
            : std::function<void()>());
}

// A missing code means "follow the system". That label is translated, while each language is named
// in itself, so readers find their own whatever the app shows now.
std::vector<LanguageOption> languageOptions(const AppLocalizations& l10n) {
    return {
        {pick(l10n, {"System", "Sistema", "Sistema"}), std::nullopt, "language_system"},
        {"English", "en", "language_en"},
        {"Español", "es", "language_es"},
        {"Italiano", "it", "language_it"},
    };
}

// Two missing values are equal, so with nothing stored the system tile is marked. The match is
// exact: a stored "es" marks Español, but "es_MX" would mark no tile.
bool isSelectedLanguage(const std::optional<std::string>& code, const std::optional<std::string>& stored) {
    return code == stored;
}

SettingsLanguageView::SettingsLanguageView(SettingsPageDeps deps, std::function<void()> openTranslationFeedback)
    : SettingsPage(deps, "settings_language_view",
                   [](const AppLocalizations& l) { return pick(l, {"Language", "Idioma", "Lingua"}); }),
      _openTranslationFeedback(std::move(openTranslationFeedback)) {
    // Called here rather than left to the base constructor, where a virtual call could not reach
    // this class's buildContent and the callback member would not be set yet.
    rebuildNow();
}

Gtk::Widget* SettingsLanguageView::buildContent(const AppSettings& settings, const AppLocalizations& l10n) {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    list->set_margin_start(16);
    list->set_margin_end(16);
    list->set_margin_top(24);
    list->set_margin_bottom(16);
    AppSettingsNotifier& notifier = _deps.settings;
    for (const auto& option : languageOptions(l10n)) {
        // The code is captured by copy because the option list is a temporary that ends with the
        // loop. The system tile passes an empty optional, which clears the explicit choice.
        list->pack_start(*languageTile(option, isSelectedLanguage(option.code, settings.localeCode),
                                       [&notifier, code = option.code] { notifier.updateLocaleCode(code); }),
                         Gtk::PACK_SHRINK);
    }
    auto* scroll = Gtk::make_managed<FadedScrollView>(*list);
    scroll->set_vexpand(true);

    // The translation help card.
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->set_name("translation_help");
    card->get_style_context()->add_class("translation-card");
    card->get_style_context()->add_class("ink-outline");
    auto* iconCircle = Gtk::make_managed<Gtk::Box>();
    iconCircle->get_style_context()->add_class("translation-card-icon");
    iconCircle->set_halign(Gtk::ALIGN_START);
    auto* icon = Gtk::make_managed<AppIcon>("translate", 24);
    icon->set_halign(Gtk::ALIGN_CENTER);
    // The icon is decoration beside the title, so assistive tools are told to pass over it.
    icon->get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
    iconCircle->pack_start(*icon, true, true);
    card->pack_start(*iconCircle, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(
        pick(l10n, {"Help me with the translations", "Ayúdame con las traducciones", "Aiutami con le traduzioni"}));
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->set_margin_top(16);
    title->get_style_context()->add_class("translation-card-title");
    card->pack_start(*title, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(
        pick(l10n, {"Does a sentence sound odd, or would you like Bramet in your language?",
                    "¿Alguna frase suena rara o te gustaría tener Bramet en tu idioma?",
                    "Una frase suona strana, o vorresti Bramet nella tua lingua?"}));
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_margin_top(4);
    text->get_style_context()->add_class("translation-card-text");
    card->pack_start(*text, Gtk::PACK_SHRINK);
    auto* write = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Write to me", "Escríbeme", "Scrivimi"}));
    write->set_name("translation_help_write");
    write->get_style_context()->add_class("suggested-action");
    write->set_size_request(-1, 48);
    write->set_margin_top(16);
    write->signal_clicked().connect([this] {
        // Calling an empty std::function would throw, hence the check.
        if (_openTranslationFeedback) _openTranslationFeedback();
    });
    card->pack_start(*write, Gtk::PACK_SHRINK);
    card->set_margin_start(16);
    card->set_margin_end(16);
    card->set_margin_bottom(16);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_name("language_content");
    // The list takes the spare height and scrolls, which keeps the card in view at the bottom.
    column->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    // A build without a channel to send through does not offer the card.
    if (_openTranslationFeedback) {
        column->pack_start(*card, Gtk::PACK_SHRINK);
    } else {
        // A managed widget is freed by its container, and this card never got one, so it is
        // deleted by hand along with its children.
        delete card;
    }
    // Must follow the packing, as it styles just the widgets already in the tree.
    addLanguageCss(*column);
    return column;
}

}  // namespace bramet
