/*
 * Wires the settings hub to its providers and turns a table of rows into groups of tiles that open
 * other settings screens, reset the gesture hints or open the feedback sheet. The route builder
 * gathers the dependencies, the constructor subscribes to the sync state and builds the page, and
 * buildContent runs again for later rebuilds. The backup subtitle links the two: buildContent
 * stores the text it shows, and the sync listener compares new text with it to decide whether to
 * rebuild. Since the page outlives a visit, a liveness flag and a visit counter tell a late hint
 * reset whether its message still has a screen to appear on.
 */
#include "features/settings_screens/presentation/views/settings_view.hpp"

#include <gtkmm/box.h>

#include "core/data/preferences/preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/navigator_view.hpp"
#include "core/router/router.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/error_text.hpp"
#include "features/feedback/presentation/feedback_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings/presentation/widgets/settings_badge.hpp"
#include "features/sync/presentation/library_settings_subtitle.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// One row of the hub before it becomes a tile. The rows are filled by position, so reordering the
// fields means reordering the whole table in buildContent. The title stays in three languages
// until the tile is made, while the subtitle arrives already resolved.
struct HubRow {
    TriText title;
    std::string subtitle;
    std::string icon;
    int pitchClass;
    std::string key;
    std::function<void()> onTap;
    // Kept last so that rows opening a screen can leave it out. The two rows that act in place,
    // the hint reset and the problem report, pass false.
    bool chevron = true;
};

}  // namespace

// The feedback channel is checked once, here. An empty openFeedback is how the hub learns there is
// none, and both the row's subtitle and its tap test for that. The feedback closure holds the
// scope by reference, so the scope has to outlive the page.
Gtk::Widget* buildSettingsRoutePage(const RouteState&, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    SettingsView::Deps deps{
        .page = {scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider), router, scope.lifetime()},
        .sync = scope.get(syncControllerProvider),
        .clock = scope.share(syncClockProvider),
        .snackBars = scope.get(snackBarHostProvider),
        .timers = scope.get(timerSourceProvider),
        .preferences = scope.share(preferencesStoreProvider),
        .openFeedback = feedbackChannelAvailable(scope)
                            ? std::function<void()>([&scope] { showFeedbackSheet(scope, FeedbackKind::bug); })
                            : std::function<void()>(),
    };
    auto* hub = Gtk::make_managed<SettingsView>(std::move(deps));
    // Kept between visits: every row is laid out, styled and realized once.
    // Hidden, the page still follows the language, the theme and the sync
    // state (built again before it shows).
    Page::keepBuilt(*hub);
    return hub;
}

// No stored code gives the word for "System" in the app's language. "it" and "es" give their own
// names, and any other code falls through to "English", so "en" and "fr" read the same here.
std::string languageRowSubtitle(const AppLocalizations& l10n, const std::optional<std::string>& localeCode) {
    if (!localeCode) return pick(l10n, {"System", "Sistema", "Sistema"});
    // Each language is named in its own tongue, whatever the app speaks.
    if (*localeCode == "it") return "Italiano";
    if (*localeCode == "es") return "Español";
    return "English";
}

// The base class is initialized before _hub, so it reads deps.page while deps is still whole; the
// move happens afterwards.
SettingsView::SettingsView(Deps deps)
    : SettingsPage(deps.page, "settings_view", [](const AppLocalizations& l) {
          return pick(l, {"Settings", "Ajustes", "Impostazioni"});
      }, true),
      _hub(std::move(deps)) {
    // Only the backup row's subtitle reads the sync state: the page is built
    // again when that text changes, not at every step of a load or a run.
    _subscriptions += _hub.sync.state().signalChanged().connect([this](const SyncUiState& state) {
        // Both the shared pointer and the clock it holds are tested, as either may be empty; the
        // system's local time then takes over. buildContent picks its time the same way, which
        // keeps the two subtitles comparable.
        const DateTime now = _hub.clock && *_hub.clock ? (*_hub.clock)() : DateTime::nowLocal();
        if (librarySettingsSubtitle(_deps.messages.current(), state, now) != _backupSubtitle) scheduleRebuild();
    });
    // Leaving the screen unmaps the widget without destroying it. The counter lets a pending
    // callback notice that, which the liveness flag alone could not.
    signal_unmap().connect([this] { ++_visit; });
    // The first build has to start from this constructor: during the base constructor a virtual
    // call would not reach this class's buildContent, and _hub would not exist yet.
    rebuildNow();
}

// Pending callbacks share ownership of the flag, so they can still read it once the hub itself is
// gone.
SettingsView::~SettingsView() { *_alive = false; }

// Builds a fresh widget tree from the row table, then links the rows for the arrow keys. It also
// has a side effect: filling the backup row updates _backupSubtitle, the text the sync listener
// compares against. Dropping that assignment would leave the listener comparing with stale text.
Gtk::Widget* SettingsView::buildContent(const AppSettings& settings, const AppLocalizations& l10n) {
    Router& router = _deps.router;
    // The path is copied into the closure because the tile runs it long after this call has
    // returned.
    auto push = [&router](std::string path) { return [&router, path] { router.push(path); }; };
    const DateTime now = _hub.clock && *_hub.clock ? (*_hub.clock)() : DateTime::nowLocal();
    const std::vector<std::vector<HubRow>> groups = {
        {
            {{"General", "General", "Generale"},
             pick(l10n, {"Theme, font and app preferences", "Tema, fuente y preferencias de la app",
                         "Tema, carattere e preferenze app"}),
             "tune", 1, "settings-general", push("/settings/appearance")},
            {{"Customization", "Personalización", "Personalizzazione"},
             pick(l10n, {"Customize the layout and style of your scores",
                         "Personaliza la visualización y el estilo de tus partituras",
                         "Personalizza la visualizzazione e lo stile dei tuoi spartiti"}),
             "auto_awesome", 2, "settings-customization", push("/settings/customization")},
            {{"Language", "Idioma", "Lingua"}, languageRowSubtitle(l10n, settings.localeCode), "language", 4,
             "settings-language", push("/settings/language")},
            {{"Pedals and controllers", "Pedales y controladores", "Pedali e controller"},
             pick(l10n, {"Turn pages with a pedal or a keyboard", "Pasa de página con un pedal o un teclado",
                         "Gira pagina con un pedale o una tastiera"}),
             "keyboard", 11, "settings-pedal", push("/settings/pedal")},
        },
        {
            {{"Setlist folders", "Carpetas de setlists", "Cartelle scalette"},
             pick(l10n, {"Organize setlists in folders", "Organiza las setlists en carpetas",
                         "Organizza le scalette in cartelle"}),
             "folder", 5, "settings-folders", push("/settings/folders")},
            {{"Backup and devices", "Copias y dispositivos", "Backup e dispositivi"},
             _backupSubtitle = librarySettingsSubtitle(l10n, _hub.sync.value(), now), "backup", 8, "settings-backup",
             push("/settings/backup")},
        },
        {
            {{"Reset gesture hints", "Restablecer sugerencias", "Ripristina i suggerimenti"},
             pick(l10n, {"Review how gestures work in the reader", "Repasa cómo se usan los gestos en el lector",
                         "Rivedi come si usano i gesti nel lettore"}),
             "replay", 6, "settings-reset-hints", [this] { resetGestureHints(); }, false},
            // Without a channel the row says so before anything is typed and
            // opens no sheet; pressed, it says it once more.
            {{"Report a problem", "Informar de un problema", "Segnala un problema"},
             _hub.openFeedback ? pick(l10n, {"Something broken to tell me about, or an idea to suggest",
                                             "Un problema que contar o una idea que proponer",
                                             "Un problema da raccontare o un'idea da proporre"})
                               : feedbackChannelUnavailableText(l10n),
             "feedback", 0, "settings-feedback",
             [this] {
                 if (_hub.openFeedback) {
                     _hub.openFeedback();
                     return;
                 }
                 // The text is looked up at the tap through the current messages, not through the
                 // l10n reference of this build, which the closure does not hold.
                 showAutoSnackBar(_hub.snackBars, _hub.timers,
                                  SnackBar{.text = feedbackChannelUnavailableText(_hub.page.messages.current()),
                                           .duration = std::chrono::seconds(4)});
             },
             false},
            {{"About", "Acerca de", "Informazioni"},
             pick(l10n, {"Version, privacy and licenses", "Versión, privacidad y licencias",
                         "Versione, privacy e licenze"}),
             "info", 3, "settings-about", push("/settings/about")},
        },
    };

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("settings_content");
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(24);  // 72 from the top with the scroll view's own inset
    column->set_margin_bottom(64);
    for (const auto& group : groups) {
        std::vector<GroupedTile*> tiles;
        for (const auto& row : group) {
            // The table is local to this call, so the tile gets its own copy of the tap action.
            auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
                .title = pick(l10n, row.title),
                .subtitle = row.subtitle,
                .leading = makeSettingsBadge(row.icon, row.pitchClass, theme()),
                .onTap = row.onTap,
                .chevron = row.chevron,
            });
            tile->set_name(row.key);
            tiles.push_back(tile);
        }
        column->pack_start(*Gtk::make_managed<TileGroup>(tiles), Gtk::PACK_SHRINK);
    }
    // Up and Down walk the rows in order, across the groups; Enter opens.
    std::vector<Gtk::Widget*> rows;
    // Goes three levels down, from column to group to tile to the tile's children, and keeps those
    // that can take focus. The casts are unchecked: whatever sits directly in the column or in a
    // group must be a Gtk::Container.
    for (auto* group : column->get_children()) {
        for (auto* tile : static_cast<Gtk::Container*>(group)->get_children()) {
            for (auto* surface : static_cast<Gtk::Container*>(tile)->get_children()) {
                if (surface->get_can_focus()) rows.push_back(surface);
            }
        }
    }
    // The neighbours come from one flat list, so group borders vanish: with one focusable child
    // per tile, Down on the fourth row reaches the fifth, the first of the second group. The first
    // row has no previous and the last no next.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Gtk::Widget* previous = i > 0 ? rows[i - 1] : nullptr;
        Gtk::Widget* next = i + 1 < rows.size() ? rows[i + 1] : nullptr;
        // The false at the end of this connection puts the handler ahead of GTK's default one,
        // which would otherwise move the focus by its own rules.
        rows[i]->signal_key_press_event().connect(
            [previous, next](GdkEventKey* event) {
                Gtk::Widget* target = event->keyval == GDK_KEY_Down ? next : event->keyval == GDK_KEY_Up ? previous : nullptr;
                // At either end the arrow is swallowed, so focus stays on the row instead of
                // wandering off the list. Other keys return false and carry on to their usual
                // handling, Enter included.
                if (!target) return event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_Up;
                target->grab_focus();
                return true;
            },
            false);
    }
    auto* scroll = Gtk::make_managed<FadedScrollView>(*column);
    scroll->set_name("settings_list");
    return scroll;
}

// Without a preferences store this does nothing and shows no message. Otherwise the outcome, good
// or bad, is reported when the task ends, provided the user has not left the hub since the press.
void SettingsView::resetGestureHints() {
    if (!_hub.preferences) return;
    auto task = GestureCoachingOverlay::resetAll(_hub.preferences);
    // The visit number is copied at the press. If it was 2 and the hub has since been left, _visit
    // is 3 and the result stays quiet, even if the user has come back. The flag is tested first
    // because _visit belongs to the hub and cannot be read once that is destroyed.
    task.onDone([this, alive = _alive, visit = _visit, task] {
        // A hub closed meanwhile shows nothing; the flags are gone all the same.
        // Kept between visits, it is closed once it has left the screen.
        if (!*alive || visit != _visit) {
            task.failed();
            return;
        }
        const AppLocalizations& now = _deps.messages.current();
        std::string text;
        try {
            // A failed reset throws here, so the success text is chosen only once this call has
            // returned.
            task.result();
            text = pick(now, {"Hints reset: you'll see them when you open a score",
                              "Sugerencias restablecidas: las verás al abrir una partitura",
                              "Suggerimenti ripristinati: li rivedrai aprendo una partitura"});
        } catch (...) {
            // The log gets the error's own text, while the snack bar gets a sentence in the
            // language current at this moment.
            const auto failure = std::current_exception();
            AppLogger::error("Resetting the gesture hints failed: " + errorText(failure), "Settings");
            text = pick(now, {"Error: ", "Error: ", "Errore: "}) + errorSentence(failure, now.localeName());
        }
        showAutoSnackBar(_hub.snackBars, _hub.timers, SnackBar{.text = text, .duration = std::chrono::seconds(4)});
    });
}

}  // namespace bramet
