/*
 * Builds the About page, the list of third-party licences and the page with one package's licence
 * texts. Each view builds its whole widget tree in buildContent from the current provider state;
 * the first two subscribe to providers and schedule a rebuild when one changes, so the widgets
 * hold no state of their own that must last. The route functions at the end create the views, and
 * a tapped package travels to the detail page as the route's extra value. Tasks that finish later
 * check that the view still exists before they use it.
 */
#include "features/about/presentation/about_views.hpp"

#include <atkmm/object.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/package_info_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/router.hpp"
#include "core/services/crash_reporting_service.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/app_logo.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/outside_links.hpp"
#include "features/about/presentation/package_licenses_provider.hpp"
#include "features/listening/presentation/open_media_link.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings/presentation/widgets/settings_badge.hpp"
#include "features/whats_new/domain/whats_new_items.hpp"
#include "features/whats_new/domain/whats_new_policy.hpp"
#include "features/whats_new/presentation/whats_new_sheet.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// The launcher talks through the scope's platform channels. AboutView::launch takes it as a shared
// pointer and holds it until the request is answered.
const Provider<UrlLauncher> aboutUrlLauncherProvider{"aboutUrlLauncher", [](ProviderScope& scope) -> std::shared_ptr<UrlLauncher> {
    return std::make_shared<ChannelUrlLauncher>(scope.get(platformChannelsProvider));
}};

namespace {

// GTK paints a text view and its inner `text` node separately, so both need a transparent
// background for the page to show through. Two views install this sheet under the same name,
// "about".
constexpr const char* kAboutViewsCss = R"css(
.about-name { font-size: 22px; font-weight: 700; }
.about-tagline { opacity: 0.8; }
.about-paragraph { opacity: 0.85; }
.license-text { background-color: transparent; }
.license-text text { background-color: transparent; }
)css";

// The values are given by position, so their order has to follow the members of SettingsPageDeps.
SettingsPageDeps pageDeps(ProviderScope& scope) {
    return {scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider),
            scope.get(appRouterProvider), scope.lifetime()};
}

// Centring on both axes keeps a lone widget at its natural size in the middle of the page instead
// of stretching it to fill the space.
Gtk::Widget* centred(Gtk::Widget* widget, const std::string& name) {
    widget->set_name(name);
    widget->set_halign(Gtk::ALIGN_CENTER);
    widget->set_valign(Gtk::ALIGN_CENTER);
    return widget;
}

// Used for whole-page messages. Wrapping and the side margins matter for error sentences, which
// can be longer than the window is wide.
Gtk::Widget* centredText(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_margin_start(24);
    label->set_margin_end(24);
    return centred(label, name);
}

Gtk::Widget* loadingSpinner(const AppLocalizations& l10n) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    // A spinner has no text of its own, so a screen reader needs this name to tell what is going
    // on.
    spinner->get_accessible()->set_name(pick(l10n, {"Loading...", "Cargando...", "Caricamento..."}));
    // A GTK spinner stands still until it is started.
    spinner->start();
    return centred(spinner, "licenses_loading");
}

// Packs the parts from top to bottom in the order given, each at its natural height. Both
// scrolling lists use it and differ only in the space below the last part.
Gtk::Widget* aboutColumn(std::vector<Gtk::Widget*> parts, int bottom) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_margin_start(16);
    box->set_margin_end(16);
    box->set_margin_top(24);
    box->set_margin_bottom(bottom);
    for (auto* part : parts) box->pack_start(*part, Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

// An empty text for none or one tells the caller to leave the subtitle out; 3 gives "3 licenses"
// in English. The leading blank belongs to the translated word.
std::string licenseCountText(std::size_t count, const AppLocalizations& l10n) {
    if (count <= 1) return "";
    return std::to_string(count) + pick(l10n, {" licenses", " licencias", " licenze"});
}

// --- About ---

AboutView::AboutView(ProviderScope& scope, SettingsPageDeps deps)
    : SettingsPage(deps, "about_view", [](const AppLocalizations& l) { return pick(l, {"About", "Acerca de", "Informazioni"}); },
                   true),
      _scope(scope) {
    installScreenCss(*this, "about", kAboutViewsCss);
    // The page is rebuilt whole whichever of the three providers changes, so the new value itself
    // is not needed and sigc::hide drops it.
    auto rebuild = [this] { scheduleRebuild(); };
    _subscriptions += scope.get(packageInfoProvider).state().signalChanged().connect(sigc::hide(rebuild));
    _subscriptions += scope.get(analyticsEnabledProvider).state().signalChanged().connect(sigc::hide(rebuild));
    _subscriptions += scope.get(crashReportingEnabledProvider).state().signalChanged().connect(sigc::hide(rebuild));
    // Comes last because buildContent reads `_scope`, and because a base class constructor could
    // not yet reach this class's own buildContent.
    rebuildNow();
}

// The callbacks in launch and updateCrashReporting hold only a weak pointer to this flag and ask
// whether it has expired before they touch the view.
AboutView::~AboutView() { *_alive = false; }

// Runs again on every rebuild and makes all widgets anew, so switches take their position from the
// providers each time. They are managed widgets, which GTK frees with their container.
Gtk::Widget* AboutView::buildContent(const AppSettings&, const AppLocalizations& l10n) {
    // May be empty. The header then shows the name without a version and the what's-new row is
    // left out; the subscription made in the constructor rebuilds the page when the information
    // arrives.
    const auto& info = _scope.get(packageInfoProvider).state().get();

    // Header: logo, name and version, tagline.
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    header->set_name("about_header");
    header->set_margin_bottom(16);
    auto* logo = Gtk::make_managed<AppLogo>(_scope.get(themeDataProvider), _scope.get(logoPicturesProvider), 56);
    logo->set_halign(Gtk::ALIGN_START);
    header->pack_start(*logo, Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(info ? "Bramet v" + info->version : "Bramet");
    name->set_name("about_name");
    name->set_xalign(0);
    name->get_style_context()->add_class("about-name");
    header->pack_start(*name, Gtk::PACK_SHRINK);
    auto* tagline = Gtk::make_managed<Gtk::Label>(pick(l10n, {"Everything you play, always with you.",
                                                               "Todo lo que tocas, siempre contigo.",
                                                               "Tutto quello che suoni, sempre con te."}));
    tagline->set_xalign(0);
    tagline->get_style_context()->add_class("about-tagline");
    header->pack_start(*tagline, Gtk::PACK_SHRINK);

    auto* privacyLabel = Gtk::make_managed<SettingsSectionLabel>(
        pick(l10n, {"Privacy & diagnostics", "Privacidad y diagnóstico", "Privacy e diagnostica"}));
    auto* paragraph = Gtk::make_managed<Gtk::Label>(pick(
        l10n, {"Bramet does not use Firebase Analytics or advertising. If you leave “Help improve Bramet” on, anonymous "
               "data on how you use the app goes to Bramet's own server. You can choose here whether to send it and "
               "whether to send technical crash diagnostics.",
               "Bramet no usa Firebase Analytics ni publicidad. Si dejas activado «Ayuda a mejorar Bramet», unos datos "
               "anónimos sobre cómo usas la app van al servidor de Bramet. Aquí puedes elegir si enviarlos y si enviar "
               "diagnósticos técnicos de fallos.",
               "Bramet non usa Firebase Analytics né pubblicità. Se lasci attivo «Aiuta a migliorare Bramet», dati "
               "anonimi su come usi l'app vanno al server di Bramet. Puoi scegliere qui se inviarli e se inviare "
               "diagnostica tecnica sugli arresti."}));
    paragraph->set_name("about_privacy_text");
    paragraph->set_line_wrap(true);
    paragraph->set_xalign(0);
    paragraph->set_margin_bottom(8);
    paragraph->get_style_context()->add_class("about-paragraph");

    const ThemeData* theme = this->theme();
    // Makes a new icon on each call, since a GTK widget can have only one parent and two rows need
    // one.
    auto openIcon = [] { return Gtk::make_managed<AppIcon>("open_in_new", 20); };

    // Group 1: privacy policy and the two switches.
    auto* privacy = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l10n, {"Privacy Policy", "Política de privacidad", "Privacy Policy"}),
        .subtitle = pick(l10n, {"Learn how Bramet handles data", "Descubre cómo trata Bramet los datos",
                                "Scopri come Bramet tratta i dati"}),
        .leading = makeSettingsBadge("policy", 9, theme),
        .trailing = openIcon(),
        .onTap = [this] { launch(std::string(LegalLinks::privacyPolicy)); },
        .chevron = false,
    });
    privacy->set_name("privacy-policy");

    AnalyticsEnabledNotifier& analytics = _scope.get(analyticsEnabledProvider);
    auto* analyticsSwitch = Gtk::make_managed<Gtk::Switch>();
    analyticsSwitch->set_name("analytics-toggle");
    analyticsSwitch->set_valign(Gtk::ALIGN_CENTER);
    // Set before the handler is connected, so showing the stored value does not count as a change
    // by the user.
    analyticsSwitch->set_active(analytics.state().get());
    analyticsSwitch->property_active().signal_changed().connect([&analytics, analyticsSwitch] {
        // Nothing is written when the switch merely matches the stored setting, for example after
        // it has been turned back to it.
        if (analyticsSwitch->get_active() == analytics.state().get()) return;
        auto setting = analytics.setEnabled(analyticsSwitch->get_active());
        // The outcome is read and dropped: a failure here brings up no message, unlike with the
        // crash reports switch.
        setting.onDone([setting] { (void)setting.failed(); });
    });
    // A tap on the row flips the switch instead of calling the notifier, so both ways of changing
    // the setting go through the one handler above.
    auto* analyticsTile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l10n, {"Help improve Bramet", "Ayuda a mejorar Bramet", "Aiuta a migliorare Bramet"}),
        .subtitle = pick(l10n, {"Anonymous data on how you use the app. No titles, lyrics or names.",
                                "Datos anónimos sobre cómo usas la app. Sin títulos, letras ni nombres.",
                                "Dati anonimi su come usi l'app. Niente titoli, testi o nomi."}),
        .leading = makeSettingsBadge("insights", 7, theme),
        .trailing = analyticsSwitch,
        .onTap = [analyticsSwitch] { analyticsSwitch->set_active(!analyticsSwitch->get_active()); },
        .chevron = false,
    });
    analyticsTile->set_name("analytics");

    auto service = _scope.share(crashReportingServiceProvider);
    CrashReportingEnabledNotifier& crash = _scope.get(crashReportingEnabledProvider);
    // Without a usable service the row stays visible, but its subtitle says so and neither the
    // switch nor the row reacts.
    const bool available = service && service->available();
    const auto& crashState = crash.state().get();
    auto* crashSwitch = Gtk::make_managed<Gtk::Switch>();
    crashSwitch->set_name("crash-reporting-toggle");
    crashSwitch->set_valign(Gtk::ALIGN_CENTER);
    // The setting is loaded asynchronously; as long as there is no value, the switch shows off.
    crashSwitch->set_active(crashState.value().value_or(false));
    // Also locked while the setting is loading, so the user cannot answer before the stored value
    // is known.
    const bool changeable = available && !crashState.isLoading();
    crashSwitch->set_sensitive(changeable);
    crashSwitch->property_active().signal_changed().connect([this, &crash, crashSwitch] {
        // Uses the same fallback as the starting position above. With no value stored, turning the
        // switch off is no change, while turning it on is.
        if (crashSwitch->get_active() == crash.state().get().value().value_or(false)) return;
        updateCrashReporting(crashSwitch->get_active());
    });
    // The tap action must be empty when the switch is locked: an insensitive GTK switch ignores
    // clicks but still obeys set_active, so a tap on the row would change the setting anyway.
    auto* crashTile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l10n, {"Crash reports", "Informes de fallos", "Report sugli arresti anomali"}),
        .subtitle = available
                        ? pick(l10n, {"Send technical crash diagnostics to Firebase. Bramet does not add score titles or "
                                      "contents.",
                                      "Envía a Firebase diagnósticos técnicos de los fallos. Bramet no añade títulos ni "
                                      "contenidos de las partituras.",
                                      "Invia a Firebase diagnostica tecnica sugli arresti. Bramet non aggiunge titoli o "
                                      "contenuti degli spartiti."})
                        : pick(l10n, {"Unavailable in this build.", "No disponible en esta compilación.",
                                      "Non disponibile in questa build."}),
        .leading = makeSettingsBadge("bug_report", 7, theme),
        .trailing = crashSwitch,
        .onTap = changeable ? std::function<void()>([crashSwitch] { crashSwitch->set_active(!crashSwitch->get_active()); })
                            : std::function<void()>(),
        .chevron = false,
    });
    crashTile->set_name("crash-reporting");

    auto* resourcesLabel = Gtk::make_managed<SettingsSectionLabel>(pick(l10n, {"Resources", "Recursos", "Risorse"}));
    std::vector<GroupedTile*> resources;
    if (info) {
        const std::string minor = minorOf(info->version);
        // The row needs both a known version and items for its minor version in the current
        // language; otherwise the resources group starts with the ChordPro row.
        if (whatsNewItemsFor(minor, l10n.localeName())) {
            auto* whatsNew = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
                .title = whatsNewTitle(l10n),
                .leading = makeSettingsBadge("auto_awesome", 1, theme),
                .onTap =
                    [this, minor] {
                        // From here the sheet never writes the seen marker.
                        auto shown = WhatsNewSheet::show(_scope, minor);
                        // The sheet opens on its own and the page does not wait for it; a failure
                        // is read and dropped.
                        shown.onDone([shown] { (void)shown.failed(); });
                    },
            });
            whatsNew->set_name("about-whats-new");
            resources.push_back(whatsNew);
        }
    }
    auto* chordPro = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l10n, {"ChordPro Specification", "Especificación de ChordPro", "Specifiche ChordPro"}),
        .leading = makeSettingsBadge("menu_book", 3, theme),
        .trailing = openIcon(),
        .onTap = [this] { launch(std::string(ResourceLinks::chordProSpecification)); },
        .chevron = false,
    });
    chordPro->set_name("about-chordpro");
    resources.push_back(chordPro);
    // The tap handler captures the router itself, so it does not need the view.
    Router& router = _deps.router;
    auto* licenses = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l10n, {"Third-party licenses", "Licencias de terceros", "Licenze di terze parti"}),
        .leading = makeSettingsBadge("gavel", 6, theme),
        .onTap = [&router] { router.push("/settings/about/licenses"); },
    });
    licenses->set_name("about-licenses");
    resources.push_back(licenses);

    // The order here is the order on the page. The resources group always has at least two rows,
    // as only the what's-new row depends on a condition.
    auto* body = aboutColumn({header, privacyLabel, paragraph,
                         Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{privacy, analyticsTile, crashTile}),
                         resourcesLabel, Gtk::make_managed<TileGroup>(resources)},
                        64);
    auto* scroll = Gtk::make_managed<FadedScrollView>(*body);
    scroll->set_name("about_list");
    return scroll;
}

// Opens a web address outside the app and shows a snack bar when that fails. A refused address, a
// launcher that answers false and one that throws all end in the same message.
void AboutView::launch(const std::string& url) {
    std::shared_ptr<UrlLauncher> launcher = _scope.share(aboutUrlLauncherProvider);
    // Only web addresses leave the app.
    auto opening = isLaunchableWebAddress(url) ? launcher->launch(url) : readyTask(false);
    // The lambda holds the launcher and the task, so both last until the answer is there. The view
    // is held only weakly: the user may leave the page first.
    opening.onDone([this, alive = std::weak_ptr<bool>(_alive), opening, launcher] {
        bool opened = false;
        try {
            // Throws when the launch itself failed, which is then treated like the answer false.
            opened = opening.result();
        } catch (const std::exception&) {
            opened = false;
        }
        // This test has to come before any use of `this`, which dangles once the view is gone.
        if (opened || alive.expired()) return;
        // Fetched now and not when the link was tapped, so the message follows a language change
        // made in between.
        const AppLocalizations& l10n = _deps.messages.current();
        showAutoSnackBar(_scope.get(snackBarHostProvider), _scope.get(timerSourceProvider),
                         SnackBar{.text = pick(l10n, {"Could not open the link.", "No se pudo abrir el enlace.",
                                                      "Impossibile aprire il collegamento."})});
    });
}

// Hands the wish to the notifier and reports a failure. The switch is not set back here: its
// position comes from the notifier's state at the next rebuild.
void AboutView::updateCrashReporting(bool enabled) {
    CrashReportingEnabledNotifier& crash = _scope.get(crashReportingEnabledProvider);
    auto setting = crash.setEnabled(enabled);
    setting.onDone([this, alive = std::weak_ptr<bool>(_alive), setting, &crash] {
        (void)setting.failed();
        // The message depends on the notifier's state and not on the task's own outcome. The view
        // is checked first, so `crash` is not read for a page that has been closed.
        if (alive.expired() || !crash.state().get().hasError()) return;
        const AppLocalizations& l10n = _deps.messages.current();
        showAutoSnackBar(_scope.get(snackBarHostProvider), _scope.get(timerSourceProvider),
                         SnackBar{.text = pick(l10n, {"Could not update the crash reporting setting.",
                                                      "No se pudo actualizar el ajuste de los informes.",
                                                      "Impossibile aggiornare l'impostazione dei report."})});
    });
}

// --- Licences ---

LicensesView::LicensesView(ProviderScope& scope, SettingsPageDeps deps)
    : SettingsPage(deps, "licenses_view",
                   [](const AppLocalizations& l) {
                       return pick(l, {"Third-party licenses", "Licencias de terceros", "Licenze di terze parti"});
                   }),
      _scope(scope) {
    // One subscription covers loading, failure and success, since buildContent tells them apart
    // from the state alone.
    _subscriptions += scope.get(packageLicensesProvider).state().signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &LicensesView::scheduleRebuild)));
    rebuildNow();
}

// Shows one of four pages: an error, a spinner, a note that there is nothing, or the list. The
// error is tested first, so a state that carries an error never shows as loading.
Gtk::Widget* LicensesView::buildContent(const AppSettings&, const AppLocalizations& l10n) {
    const auto& state = _scope.get(packageLicensesProvider).state().get();
    if (state.hasError()) {
        // The technical message goes to the log, while the page shows a sentence made from the
        // cause. It is logged again on every rebuild as long as the error stays.
        AppLogger::error("The licences could not be read: " + state.errorMessage(), "About");
        return centredText(
            pick(l10n, {"Error: ", "Error: ", "Errore: "}) + errorSentence(state.errorCause(), l10n.localeName()),
            "licenses_error");
    }
    // A state without a usable value counts as loading; the provider's next change replaces the
    // spinner.
    if (!state.hasData() || !state.value()) return loadingSpinner(l10n);
    // A reference into the provider's state, good for this build only. Whatever outlives the build
    // has to be copied, as the row handlers below do with their package.
    const auto& packages = *state.value();
    if (packages.empty()) {
        return centredText(pick(l10n, {"No licenses found.", "No se han encontrado licencias.", "Nessuna licenza trovata."}),
                           "licenses_empty");
    }
    Router& router = _deps.router;
    std::vector<Gtk::Widget*> parts;
    // Goes through the whole list and keeps the packages on one side of the font flag, so both
    // sections keep the sorted order. Called once for the fonts and once for the rest, it puts
    // each package in exactly one section.
    auto section = [&](const std::string& title, bool fonts, const char* name) {
        std::vector<GroupedTile*> rows;
        for (const auto& package : packages) {
            if (package.isAppFont != fonts) continue;
            const std::string count = licenseCountText(package.licenses.size(), l10n);
            // The handler owns a copy of the package, because the list may be replaced before the
            // tap. The same copy goes along as the route's extra value, from which the detail page
            // is built.
            auto* row = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
                .title = package.packageName,
                .subtitle = count.empty() ? std::nullopt : std::optional(count),
                .onTap = [&router, package] { router.push("/settings/about/licenses/detail", package); },
            });
            row->set_name("license-package-" + package.packageName);
            rows.push_back(row);
        }
        // A section without rows adds no label either, so no heading stands over nothing.
        if (rows.empty()) return;
        auto* label = Gtk::make_managed<SettingsSectionLabel>(title);
        label->set_name(name);
        parts.push_back(label);
        parts.push_back(Gtk::make_managed<TileGroup>(rows));
    };
    section(pick(l10n, {"Fonts", "Fuentes", "Font"}), true, "licenses_fonts");
    section(pick(l10n, {"Packages", "Paquetes", "Pacchetti"}), false, "licenses_packages");
    auto* scroll = Gtk::make_managed<FadedScrollView>(*aboutColumn(parts, 32));
    scroll->set_name("licenses_list");
    return scroll;
}

// --- One package ---

LicenseDetailView::LicenseDetailView(PackageLicenses package, SettingsPageDeps deps)
    : SettingsPage(deps, "license_detail_view", [name = package.packageName](const AppLocalizations&) { return name; }),
      _package(std::move(package)),
      _blocks(flattenLicenses(_package)) {
    // By now the title function has its own copy of the name, taken before the package was moved
    // into `_package`, and `_blocks` has been made from the moved package.
    installScreenCss(*this, "about", kAboutViewsCss);
    // The blocks must be ready before this first build; they do not change afterwards, so later
    // rebuilds do not split the texts again.
    rebuildNow();
}

// Writes the flattened blocks into one read-only buffer and leaves all layout to text tags, so the
// text keeps no padding characters for indents or centring.
Gtk::Widget* LicenseDetailView::buildContent(const AppSettings&, const AppLocalizations&) {
    // One text view: the whole of it can be selected and copied at once.
    auto* view = Gtk::make_managed<Gtk::TextView>();
    view->set_name("license_text");
    view->set_editable(false);
    view->set_cursor_visible(false);
    // Breaks between words where it can and inside a word where it must, so a long web address
    // cannot make the page wider.
    view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view->set_left_margin(20);
    view->set_right_margin(20);
    view->set_top_margin(24);
    view->set_bottom_margin(32);
    view->get_style_context()->add_class("license-text");
    auto buffer = view->get_buffer();
    // Gives the tag for an indent level and creates it on first use. The lookup is needed because
    // a tag table takes each name only once, while many blocks share a level.
    auto paragraphTag = [&buffer](int indent) {
        const std::string name = "indent" + std::to_string(indent);
        if (auto tag = buffer->get_tag_table()->lookup(name)) return tag;
        auto tag = buffer->create_tag(name);
        // GTK treats every line that ends in a newline as a paragraph, so the line breaks kept
        // inside a block get this space too.
        tag->property_pixels_above_lines() = 8;
        tag->property_pixels_inside_wrap() = 4;
        // Level -1 marks a heading, which is centred and needs no margin of its own.
        if (indent < 0) {
            tag->property_justification() = Gtk::JUSTIFY_CENTER;
            tag->property_weight() = Pango::WEIGHT_SEMIBOLD;
        } else {
            // A tag's margin replaces the one set on the view, so the view's 20 is included: level
            // 0 stays at 20 and level 2 lands at 20 + 32 = 52.
            tag->property_left_margin() = 20 + 16 * indent;
        }
        return tag;
    };
    auto separator = buffer->create_tag("separator");
    separator->property_pixels_above_lines() = 24;
    separator->property_pixels_below_lines() = 24;
    separator->property_justification() = Gtk::JUSTIFY_CENTER;
    separator->property_foreground() = "gray";
    bool first = true;
    for (const LicenseBlock& block : _blocks) {
        // The newline goes before every block but the first, so the text does not end in an empty
        // line. Two licences of one paragraph each give text, line, text with two newlines.
        if (!first) buffer->insert(buffer->end(), "\n");
        first = false;
        if (block.isSeparator) {
            buffer->insert_with_tag(buffer->end(), "―――――――――", separator);
        } else {
            buffer->insert_with_tag(buffer->end(), block.text, paragraphTag(block.indent));
        }
    }
    auto* scroll = Gtk::make_managed<FadedScrollView>(*view);
    scroll->set_name("license_detail_list");
    return scroll;
}

// --- Routes ---

Gtk::Widget* buildAboutRoutePage(const RouteState&, ProviderScope& scope) {
    // The page is a managed widget, so the container it is put into owns it.
    return Gtk::make_managed<AboutView>(scope, pageDeps(scope));
}

Gtk::Widget* buildLicensesRoutePage(const RouteState&, ProviderScope& scope) {
    return Gtk::make_managed<LicensesView>(scope, pageDeps(scope));
}

// Looks for the package first in the extra value carried by the router and then in the one of the
// route state itself.
Gtk::Widget* buildLicenseDetailRoutePage(const RouteState& state, ProviderScope& scope) {
    std::any extra = scope.get(appRouterProvider).carriedExtra().of(state);
    if (!extra.has_value()) extra = state.extra;
    // The pointer form of any_cast gives null for an empty value or another type instead of
    // throwing, so a route opened without a package ends in the empty page.
    if (const auto* package = std::any_cast<PackageLicenses>(&extra)) {
        // The view takes a copy, since `extra` ends with this function.
        return Gtk::make_managed<LicenseDetailView>(*package, pageDeps(scope));
    }
    return buildEmptyPage();
}

}  // namespace bramet
