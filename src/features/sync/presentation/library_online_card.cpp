#include "features/sync/presentation/library_online_card.hpp"

#include <chrono>

#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/sync/presentation/sync_device_chip.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/theme_css.hpp"
#include "core/text/text.hpp"
#include "core/utils/short_date.hpp"
#include "features/sync/domain/sync_display_name.hpp"
#include "features/sync/domain/sync_time_text.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Device names come from other devices: one line, cut, shown as plain text.
std::string cardPlainName(const std::string& name) { return syncDisplayName(name); }

std::chrono::year_month_day cardDayOf(const DateTime& time) {
    const CivilFields f = civilFieldsOf(time.toLocal());
    return std::chrono::year_month_day{std::chrono::year(f.year), std::chrono::month(static_cast<unsigned>(f.month)),
                                       std::chrono::day(static_cast<unsigned>(f.day))};
}

std::string cardDateOf(const AppLocalizations& l10n, const DateTime& at, const DateTime& now) {
    const auto day = cardDayOf(at);
    if (day.year() != cardDayOf(now).year()) return formatLongDate(l10n.localeName(), day);
    return formatMonthDayDate(l10n.localeName(), day);
}

bool cardElidedDay(const DateTime& at) {
    const unsigned d = static_cast<unsigned>(cardDayOf(at).day());
    return d == 8 || d == 11 || d == 18;
}

// A provider added to a widget styles that widget alone: each part of the card gets it.
void cardStyleAll(Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& css) {
    widget.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) cardStyleAll(*child, css);
    }
}

Gtk::Label* cardLabel(Gtk::Box& into, const std::string& text, const char* name, const char* cssClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    if (name) label->set_name(name);
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    into.pack_start(*label, Gtk::PACK_SHRINK);
    return label;
}

void cardHeader(Gtk::Box& body, const char* icon, const std::string& title) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    auto* label = cardLabel(*row, title, "library-card-title", "library-card-title");
    label->set_valign(Gtk::ALIGN_CENTER);
    body.pack_start(*row, Gtk::PACK_SHRINK);
}

}  // namespace

std::string libraryDisconnectedText(const AppLocalizations& l10n, const SyncDisconnectedNote& note,
                                    const DateTime& now) {
    const std::string date = cardDateOf(l10n, note.at, now);
    const std::string article = cardElidedDay(note.at) ? "l'" : "il ";
    const std::string tail = pick(l10n, {". The library on this device was left as it was.",
                                         ". La biblioteca de este dispositivo se ha quedado como estaba.",
                                         ". La libreria su questo dispositivo è rimasta com'era."});
    const bool named = note.by && !text::isBlank(*note.by);
    const std::string code = l10n.localeName();
    if (!named) {
        if (code == "it") return "Scollegato da un altro dispositivo " + article + date + tail;
        if (code == "es") return "Desvinculado por otro dispositivo el " + date + tail;
        return "Disconnected by another device on " + date + tail;
    }
    const std::string name = cardPlainName(*note.by);
    if (code == "it") return "Scollegato da «" + name + "» " + article + date + tail;
    if (code == "es") return "Desvinculado por «" + name + "» el " + date + tail;
    return "Disconnected by «" + name + "» on " + date + tail;
}

std::string libraryLastVersionText(const AppLocalizations& l10n, const SyncVersion& version, const DateTime& now) {
    const auto days = calendarDaysBetween(civilFieldsOf(version.day().toLocal()), civilFieldsOf(now.toLocal()));
    if (days <= 0) {
        return pick(l10n, {"The last saved version is from today", "La última versión guardada es de hoy",
                           "L'ultima versione salvata è di oggi"});
    }
    if (days == 1) {
        return pick(l10n, {"The last saved version is from yesterday", "La última versión guardada es de ayer",
                           "L'ultima versione salvata è di ieri"});
    }
    const std::string date = cardDateOf(l10n, version.at(), now);
    const std::string code = l10n.localeName();
    if (code == "it") return "L'ultima versione salvata è " + std::string(cardElidedDay(version.at()) ? "dell'" : "del ") + date;
    if (code == "es") return "La última versión guardada es del " + date;
    return "The last saved version is from " + date;
}

LibraryOnlineCard::LibraryOnlineCard(Services services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _services(std::move(services)) {
    set_name("library_online_card");
    _css = Gtk::CssProvider::create();
    _frame.set_visible_window(true);
    _frame.get_style_context()->add_class("library-card");
    _frame.get_style_context()->add_provider(_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    pack_start(_frame, Gtk::PACK_SHRINK);
    _subscriptions += _services.controller.state().signalChanged().connect([this](const SyncUiState&) { rebuild(); });
    _subscriptions += _services.messages.signalChanged().connect([this](const auto&) { rebuild(); });
    if (_services.theme) _subscriptions += _services.theme->signalChanged().connect([this](const auto&) { rebuild(); });
    rebuild();
    loadAccount();
}

void LibraryOnlineCard::loadAccount() {
    auto source = _services.account;
    if (!source || !source->load) return;
    auto alive = _alive;
    auto reading = source->load();
    reading.onDone([this, alive, reading, source] {
        if (!*alive || reading.failed()) return;
        _account = reading.result();
        rebuild();
        if (!_account || !_account->photoLink) return;
        auto loading = loadSyncAccountPhoto(*source, *_account->photoLink);
        loading.onDone([this, alive, loading] {
            if (!*alive || loading.failed() || !loading.result()) return;
            _photo = loading.result();
            rebuild();
        });
    });
}

std::optional<SyncCardFlowServices> LibraryOnlineCard::flows() {
    if (!_services.sheets || !_services.snackBars || !_services.timers) return std::nullopt;
    return SyncCardFlowServices{.controller = _services.controller.shared_from_this(),
                                .sheets = *_services.sheets,
                                .snackBars = *_services.snackBars,
                                .timers = *_services.timers,
                                .messages = _services.messages,
                                .mounted = _services.mounted ? _services.mounted : _alive};
}

void LibraryOnlineCard::addAccountAndDevices(Gtk::Box& body, const SyncUiState& state, const AppLocalizations& l10n,
                                             const DateTime& now) {
    if (!flows()) return;
    auto* account = Gtk::make_managed<SyncAccountRow>(l10n, _account, _photo, _background, _foreground, [this] {
        if (auto services = flows()) disconnectSyncAccount(*services, _account);
    });
    body.pack_start(*account, Gtk::PACK_SHRINK);
    if (state.devices.empty()) return;
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_name("library-card-devices");
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_homogeneous(false);
    chips->set_halign(Gtk::ALIGN_CENTER);
    chips->set_column_spacing(4);
    chips->set_row_spacing(8);
    chips->set_max_children_per_line(12);
    // Three chips fit the narrowest card: a line never holds fewer.
    chips->set_min_children_per_line(std::min<std::size_t>(state.devices.size(), 3));
    for (const auto& entry : state.devices) {
        auto* chip = Gtk::make_managed<SyncDeviceChip>(l10n, entry, _background, _foreground, now, [this, entry, now] {
            auto services = flows();
            if (!services) return;
            if (entry.isSelf) {
                showRenameDeviceDialog(*services, entry.name.value_or(""));
            } else {
                forgetSyncDevice(*services, entry, now);
            }
        });
        chips->add(*chip);
        // The chip's own button takes the focus, not the cell around it.
        if (auto* cell = dynamic_cast<Gtk::FlowBoxChild*>(chip->get_parent())) cell->set_can_focus(false);
    }
    body.pack_start(*chips, Gtk::PACK_SHRINK);
}

void LibraryOnlineCard::paint(color::Argb background, color::Argb foreground) {
    const std::string bg = ThemeCss::cssColor(background);
    const std::string fg = ThemeCss::cssColor(foreground);
    const std::string dimmed = ThemeCss::cssColor((foreground & 0x00FFFFFFu) | 0x8C000000u);
    _css->load_from_data(".library-card { background-color: " + bg + "; border-radius: 16px; }\n"
                         ".library-card, .library-card label, .library-card image { color: " + fg + "; }\n"
                         ".library-card .library-card-title { font-weight: bold; }\n"
                         ".library-card .library-card-dim { opacity: 0.85; }\n"
                         ".library-card .library-card-caption { opacity: 0.75; }\n"
                         ".library-card button.library-card-button { background: " + fg + "; background-image: none;"
                         " border: none; box-shadow: none; border-radius: 22px; min-height: 44px; }\n"
                         ".library-card button.library-card-button label,"
                         " .library-card button.library-card-button image,"
                         " .library-card button.library-card-button spinner { color: " + bg + "; }\n"
                         ".library-card button.library-card-button:disabled { background: " + dimmed + "; }\n"
                         ".library-card button.library-card-button:disabled label { color: " + bg + "; }\n");
}

void LibraryOnlineCard::rebuild() {
    const SyncUiState& state = _services.controller.value();
    const DateTime now = _services.clock && *_services.clock ? (*_services.clock)() : DateTime::nowLocal();
    const AppLocalizations& l10n = _services.messages.current();
    _status = libraryCardStatusOf(state, now);

    const auto theme = _services.theme ? _services.theme->get() : nullptr;
    const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = theme && theme->inputs.ink;
    const int entry = _status.kind == LibraryCardKind::off ? 5 : _status.kind == LibraryCardKind::online ? 8 : 10;
    const auto colors = AppColors::getPaletteColors(entry, brightness, ink);
    _background = colors.first;
    _foreground = colors.second;
    paint(colors.first, colors.second);

    if (_body) _frame.remove();
    _body = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    _body->set_margin_start(16);
    _body->set_margin_end(16);
    _body->set_margin_top(16);
    _body->set_margin_bottom(16);
    if (_status.kind == LibraryCardKind::off) {
        buildOff(*_body, state, l10n, now);
    } else {
        buildOn(*_body, state, l10n, now);
    }
    _frame.add(*_body);
    cardStyleAll(*_body, _css);
    _frame.show_all();
}

Gtk::Button& LibraryOnlineCard::mainButton(Gtk::Box& body, const std::string& icon, const std::string& label,
                                           bool busy, bool enabled) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("library-card-button");
    button->get_style_context()->add_class("library-card-button");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    if (busy) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(18, 18);
        spinner->start();
        row->pack_start(*spinner, Gtk::PACK_SHRINK);
    } else {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        row->pack_start(*image, Gtk::PACK_SHRINK);
    }
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->set_use_markup(false);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*text, Gtk::PACK_SHRINK);
    button->add(*row);
    button->set_sensitive(enabled);
    button->set_size_request(-1, 44);
    body.pack_start(*button, Gtk::PACK_SHRINK);
    return *button;
}

void LibraryOnlineCard::buildOff(Gtk::Box& body, const SyncUiState& state, const AppLocalizations& l10n,
                                 const DateTime& now) {
    body.set_name("library-card-off");
    const std::string title = pick(l10n, {"Sync your library", "Sincroniza la biblioteca", "Sincronizza la libreria"});
    cardHeader(body, "weather-overcast-symbolic", title);
    if (state.disconnected) {
        cardLabel(body, libraryDisconnectedText(l10n, *state.disconnected, now), "library-card-disconnected", nullptr);
    }
    struct Line {
        const char* icon;
        TriText title;
        TriText text;
    };
    const Line lines[] = {
        {"phone-symbolic",
         {"The same on phone and tablet", "Igual en el móvil y en la tableta", "Uguale su telefono e tablet"},
         {"A change made on one reaches the others within seconds.",
          "Un cambio hecho en uno llega a los demás en pocos segundos.",
          "Una modifica fatta su uno arriva sugli altri in pochi secondi."}},
        {"document-open-recent-symbolic",
         {"Go back whenever you want", "Vuelves atrás cuando quieras", "Torni indietro quando vuoi"},
         {"A version is saved every day and kept for 30 days.", "Cada día se guarda una versión y se conservan 30 días.",
          "Ogni giorno si salva una versione; le tieni per 30 giorni."}},
        {"computer-symbolic",
         {"New phone, same library", "Móvil nuevo, misma biblioteca", "Telefono nuovo, stessa libreria"},
         {"Connect the same account and everything is back.", "Conectas la misma cuenta y lo recuperas todo.",
          "Colleghi lo stesso account e ritrovi tutto."}},
    };
    for (const auto& line : lines) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(line.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        image->set_valign(Gtk::ALIGN_START);
        row->pack_start(*image, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        cardLabel(*texts, pick(l10n, line.title), nullptr, "library-card-title");
        cardLabel(*texts, pick(l10n, line.text), nullptr, "library-card-dim");
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        body.pack_start(*row, Gtk::PACK_SHRINK);
    }
    const bool busy = state.running || !state.loaded;
    std::string label = title;
    if (state.running) {
        label = syncActivityLabel(l10n, state.activity).value_or(pick(l10n, {"Turning on…", "Activando…", "Accendo…"}));
    }
    auto& button = mainButton(body, "send-to-symbolic", label, state.running, !busy);
    button.signal_clicked().connect([this] {
        if (_services.turnOn) _services.turnOn();
    });
    auto* caption = cardLabel(body, pick(l10n, {"In your own cloud, with no Bramet server in between.",
                                                "En tu nube, sin ningún servidor de Bramet por medio.",
                                                "Nel tuo cloud, senza nessun server di Bramet in mezzo."}),
                              nullptr, "library-card-caption");
    caption->set_xalign(0.5);
    caption->set_justify(Gtk::JUSTIFY_CENTER);
}

void LibraryOnlineCard::buildOn(Gtk::Box& body, const SyncUiState& state, const AppLocalizations& l10n,
                                const DateTime& now) {
    const bool problem = _status.kind == LibraryCardKind::problem;
    body.set_name(problem ? "library-card-problem" : "library-card-online");
    if (problem) {
        cardHeader(body, "network-offline-symbolic",
                   pick(l10n, {"Sync stopped", "Sincronización detenida", "Sincronizzazione ferma"}));
        TriText text;
        switch (*_status.problem) {
            case LibraryProblem::permission:
                text = {"The cloud no longer answers Bramet: the permission was removed. Changes stay here and go out "
                        "as soon as you grant it again.",
                        "La nube ya no responde a Bramet: se ha quitado el permiso. Los cambios se quedan aquí y salen "
                        "en cuanto lo concedas de nuevo.",
                        "Il cloud non risponde più a Bramet: il permesso è stato tolto. Le modifiche restano qui e "
                        "partono appena lo concedi."};
                break;
            case LibraryProblem::formatTooNew:
                text = {"Another device uses a newer version of Bramet. Update the app to continue.",
                        "Otro dispositivo usa una versión más nueva de Bramet. Actualiza la app para continuar.",
                        "Un altro dispositivo usa una versione più nuova di Bramet. Aggiorna l'app per continuare."};
                break;
            case LibraryProblem::offline:
                text = {"I can't reach the cloud since yesterday. Changes stay here.",
                        "No consigo llegar a la nube desde ayer. Los cambios se quedan aquí.",
                        "Non riesco a raggiungere il cloud da ieri. Le modifiche restano qui."};
                break;
        }
        cardLabel(body, pick(l10n, text), "library-card-text", nullptr);
    } else {
        cardHeader(body, "emblem-ok-symbolic", libraryOnlineTitle(l10n, state, now));
    }
    if (!state.versions.empty()) {
        cardLabel(body, libraryLastVersionText(l10n, state.versions.front(), now), "library-card-last-version",
                  "library-card-dim");
    }
    addAccountAndDevices(body, state, l10n, now);
    if (!problem && state.devices.size() < 2) {
        auto* hint = cardLabel(body, pick(l10n, {"Open Bramet on another device with the same account: the library "
                                                 "arrives by itself.",
                                                 "Abre Bramet en otro dispositivo con la misma cuenta: la biblioteca "
                                                 "llega sola.",
                                                 "Apri Bramet su un altro dispositivo con lo stesso account: la "
                                                 "libreria arriva da sola."}),
                               "library-card-one-device", "library-card-caption");
        hint->set_xalign(0.5);
        hint->set_justify(Gtk::JUSTIFY_CENTER);
    }
    std::string icon = "emblem-synchronizing-symbolic";
    std::string label = pick(l10n, {"Update now", "Actualizar ahora", "Aggiorna ora"});
    if (problem) {
        switch (*_status.problem) {
            case LibraryProblem::permission:
                icon = "changes-allow-symbolic";
                label = pick(l10n, {"Grant permission again", "Conceder el permiso de nuevo",
                                    "Concedi di nuovo il permesso"});
                break;
            case LibraryProblem::formatTooNew:
                icon = "system-software-update-symbolic";
                label = pick(l10n, {"Update Bramet", "Actualizar Bramet", "Aggiorna Bramet"});
                break;
            case LibraryProblem::offline:
                icon = "view-refresh-symbolic";
                label = pick(l10n, {"Try again", "Reintentar", "Riprova"});
                break;
        }
    }
    if (state.running) {
        label = syncActivityLabel(l10n, state.activity).value_or(pick(l10n, {"Updating…", "Actualizando…", "Aggiorno…"}));
    }
    auto& button = mainButton(body, icon, label, state.running, !state.running);
    button.signal_clicked().connect([this] { press(); });
}

void LibraryOnlineCard::press() {
    const auto problem = _status.problem;
    if (problem == LibraryProblem::formatTooNew) {
        if (_services.openUpdate) _services.openUpdate();
        return;
    }
    // Taken at the press: the card may be rebuilt or gone when the run ends.
    SnackBarHost* snackBars = _services.snackBars;
    TimerSource* timers = _services.timers;
    const std::string failed = pick(_services.messages.current(),
                                    {"Couldn't update. I'll try again shortly.",
                                     "No se pudo actualizar. Lo intentaré de nuevo en breve.",
                                     "Non sono riuscito ad aggiornare. Riprovo da solo fra poco."});
    auto operation = problem == LibraryProblem::permission ? _services.controller.reauthorize()
                                                           : _services.controller.syncNow();
    operation.onDone([operation, snackBars, timers, failed] {
        const SyncRunResult& result = operation.result();
        const bool bad = result.status == SyncRunStatus::failed || (result.report && !result.report->failures.empty());
        if (bad && snackBars && timers) showAutoSnackBar(*snackBars, *timers, SnackBar{.text = failed});
    });
}

}  // namespace bramet
