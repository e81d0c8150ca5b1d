/*
 * Builds the library card and keeps it in step with sync state, language and theme. Each change
 * runs one full update, which works out the status, swaps the colour class on the body and then
 * offers every row a key made from what that row shows. A row is rebuilt only when its key
 * differs, so an update that changes nothing visible leaves the widgets, and the focus in them,
 * alone. Account data and photo arrive later through asynchronous loads that end in the same
 * update. Presses on the main button act on the status stored by the latest update.
 */
#include "features/sync/presentation/library_online_card.hpp"

#include <chrono>
#include <cstdint>

#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/drop_managed_child.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/sync/presentation/library_card_button.hpp"
#include "features/sync/presentation/library_card_label.hpp"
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

// The day in local time, so that the dates the card prints match the user's calendar and not UTC.
std::chrono::year_month_day cardDayOf(const DateTime& time) {
    const CivilFields f = civilFieldsOf(time.toLocal());
    return std::chrono::year_month_day{std::chrono::year(f.year), std::chrono::month(static_cast<unsigned>(f.month)),
                                       std::chrono::day(static_cast<unsigned>(f.day))};
}

// The year is written only when it differs from the current local year, so a date from last
// December read in January keeps its year.
std::string cardDateOf(const AppLocalizations& l10n, const DateTime& at, const DateTime& now) {
    const auto day = cardDayOf(at);
    if (day.year() != cardDayOf(now).year()) return formatLongDate(l10n.localeName(), day);
    return formatMonthDayDate(l10n.localeName(), day);
}

bool cardElidedDay(const DateTime& at) {
    const unsigned d = static_cast<unsigned>(cardDayOf(at).day());
    return d == 8 || d == 11 || d == 18;
}

constexpr const char* kLibraryCardCssMark = "bramet-library-card-css";

// The class that gives a card the colours of a palette entry in a brightness.
std::string cardPaletteClass(int entry, Brightness brightness, bool ink) {
    const char* tone = brightness == Brightness::dark ? "-dark" : "-light";
    // Ink drops the entry from the name, so off, online and problem share one class per
    // brightness; without ink, entry 8 in the dark gives library-card-p8-dark.
    if (ink) return std::string("library-card-ink") + tone;
    return "library-card-p" + std::to_string(entry) + tone;
}

// Every card's colours in one sheet, parsed once for the app: the three
// entries a card takes (off, online, problem) in light and dark, and ink.
// A provider added to the screen reaches every widget inside a card by its
// classes, so nothing is added to the widgets themselves.
const std::string& cardStyleSheet() {
    // Built on the first call and kept for the life of the process, so the character pointer
    // handed to installScreenCss stays valid.
    static const std::string css = [] {
        std::string out =
            ".library-card { border-radius: 16px; padding: 16px; }\n"
            ".library-card .library-card-title { font-weight: bold; }\n"
            ".library-card .library-card-dim { opacity: 0.85; }\n"
            ".library-card .library-card-caption { opacity: 0.75; }\n"
            ".library-card button.library-card-button { background-image: none; border: none; box-shadow: none;"
            " border-radius: 22px; min-height: 44px; }\n";
        for (const bool ink : {false, true}) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                for (const int entry : {5, 8, 10}) {
                    // Entry 5 stands in for all three, since the ink class name holds no entry.
                    // The loops thus write eight blocks: six for the palette entries and two for
                    // ink.
                    if (ink && entry != 5) continue;  // ink is one pair for every entry
                    const auto colors = AppColors::getPaletteColors(entry, brightness, ink);
                    const std::string bg = ThemeCss::cssColor(colors.first);
                    const std::string fg = ThemeCss::cssColor(colors.second);
                    // Keeps the low 24 bits of the foreground and sets the top byte to 0x8C, 140
                    // of 255 or about 55%, for the background of a disabled button.
                    const std::string dimmed = ThemeCss::cssColor((colors.second & 0x00FFFFFFu) | 0x8C000000u);
                    // Both classes sit on the same element, the body, so the selector joins them
                    // without a space. It must be spelled as cardPaletteClass spells it in update,
                    // or the card stays without colours.
                    const std::string c = ".library-card." + cardPaletteClass(entry, brightness, ink);
                    const std::string b = c + " button.library-card-button";
                    out += c + " { background-color: " + bg + "; }\n";
                    out += c + ", " + c + " label, " + c + " image { color: " + fg + "; }\n";
                    out += b + " { background: " + fg + "; color: " + bg + "; }\n";
                    out += b + ":disabled { background: " + dimmed + "; color: " + bg + "; }\n";
                    out += syncDeviceChipCss(c, colors.first, colors.second);
                    out += syncAccountRowCss(c, colors.second);
                }
            }
        }
        return out;
    }();
    return css;
}

// The narrowest a wrapping label of the card asks to be, in average
// characters: every card is wider than this at the narrowest window.
constexpr int kCardLabelMinChars = 14;

// `foreign`: the text holds a name from another device, which may be one
// long word: it breaks between characters where a word does not fit. The
// card's own texts break between words only.
LibraryCardLabel* cardMakeLabel(const std::string& text, const char* name, const char* cssClass, bool foreign = false) {
    // Managed: the container it is packed into owns it, and callers keep only a plain pointer.
    auto* label = Gtk::make_managed<LibraryCardLabel>(text, kCardLabelMinChars);
    if (name) label->set_name(name);
    // Characters such as & and < are shown as they are instead of being read as Pango markup,
    // which matters for names that come from other devices.
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(foreign ? Pango::WRAP_WORD_CHAR : Pango::WRAP_WORD);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

Gtk::Label* cardLabel(Gtk::Box& into, const std::string& text, const char* name, const char* cssClass) {
    auto* label = cardMakeLabel(text, name, cssClass);
    into.pack_start(*label, Gtk::PACK_SHRINK);
    return label;
}

Gtk::Widget* cardHeader(const std::string& icon, const std::string& title) {
    auto* label = cardMakeLabel(title, "library-card-title", "library-card-title");
    // The icon is painted by the label itself and shifts the text by 34 pixels: 24 for the icon
    // and 10 for the gap.
    label->setLeadingIcon(icon, 24, 10);
    return label;
}

Gtk::Widget* cardCentredCaption(const std::string& text, const char* name) {
    auto* caption = cardMakeLabel(text, name, "library-card-caption");
    caption->set_xalign(0.5);
    caption->set_justify(Gtk::JUSTIFY_CENTER);
    return caption;
}

// Keeps a missing text apart from an empty one in a row key: none gives "0", an empty text gives
// "1". Without the prefix, a change between the two would leave the row as it was.
std::string cardOptional(const std::optional<std::string>& text) { return text ? "1" + *text : "0"; }

}  // namespace

// Whole sentences are put together per language because article, name and date do not stand in the
// same places. A locale other than it or es gets the English one.
std::string libraryDisconnectedText(const AppLocalizations& l10n, const SyncDisconnectedNote& note,
                                    const DateTime& now) {
    const std::string date = cardDateOf(l10n, note.at, now);
    const std::string article = cardElidedDay(note.at) ? "l'" : "il ";
    const std::string tail = pick(l10n, {". The library on this device was left as it was.",
                                         ". La biblioteca de este dispositivo se ha quedado como estaba.",
                                         ". La libreria su questo dispositivo è rimasta com'era."});
    // A name made only of blanks counts as no name, so the sentence falls back to "another device"
    // instead of showing empty quotes.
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

// Today and yesterday are judged by the version's day, older versions show the date of its moment.
// From two calendar days on there is always a date, never a count of days. A day ahead of now, as
// after a clock change, reads as today.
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
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _services(std::move(services)), _body(Gtk::ORIENTATION_VERTICAL, 10) {
    set_name("library_online_card");
    // One step above application priority, so these rules win over the app's own sheet wherever
    // both set the same property.
    installScreenCss(*this, kLibraryCardCssMark, cardStyleSheet().c_str(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    // The body paints the card's rounded background itself: no window of
    // its own to make, map and draw apart.
    _body.get_style_context()->add_class("library-card");
    pack_start(_body, Gtk::PACK_SHRINK);
    // The three signals ignore the value they bring: update reads state, language and theme
    // afresh, so it does not matter which one fires or in what order.
    _subscriptions += _services.controller.state().signalChanged().connect([this](const SyncUiState&) { update(); });
    _subscriptions += _services.messages.signalChanged().connect([this](const auto&) { update(); });
    if (_services.theme) _subscriptions += _services.theme->signalChanged().connect([this](const auto&) { update(); });
    update();
    _body.show();
    // Comes after the first update, so the card is complete without the account, and the answer
    // only replaces the account row.
    loadAccount();
}

// Reads the account and then, if it has a photo link, the photo. A failure at either step is
// silent: the card keeps what it has, and the account row shows without the part that did not
// arrive.
void LibraryOnlineCard::loadAccount() {
    auto source = _services.account;
    if (!source || !source->load) return;
    // Held by the callbacks themselves, so they can tell whether the card still exists before
    // touching any member. That test has to come first in each of them.
    auto alive = _alive;
    auto reading = source->load();
    reading.onDone([this, alive, reading, source] {
        if (!*alive || reading.failed()) return;
        _account = reading.result();
        // Shows the account at once, without waiting for the photo, which brings a second update
        // of its own.
        update();
        if (!_account || !_account->photoLink) return;
        auto loading = loadSyncAccountPhoto(*source, *_account->photoLink);
        loading.onDone([this, alive, loading] {
            if (!*alive || loading.failed() || !loading.result()) return;
            _photo = loading.result();
            update();
        });
    });
}

// Gathers what the dialogs for account and devices need, or nothing if sheets, snack bars or
// timers are absent; updateAccountAndDevices then leaves both rows out.
std::optional<SyncCardFlowServices> LibraryOnlineCard::flows() {
    if (!_services.sheets || !_services.snackBars || !_services.timers) return std::nullopt;
    // A shared pointer to the controller, so a flow that is still open can keep it alive. Without
    // a mounted flag from the services, the card's own flag tells the flow whether its owner is
    // still there.
    return SyncCardFlowServices{.controller = _services.controller.shared_from_this(),
                                .sheets = *_services.sheets,
                                .snackBars = *_services.snackBars,
                                .timers = *_services.timers,
                                .messages = _services.messages,
                                .mounted = _services.mounted ? _services.mounted : _alive};
}

// Brings one row to the state its key describes. An equal key returns at once without calling
// build, so the key must hold everything the built widget shows or copies; a detail left out of it
// would stay stale on screen. An empty key removes the row.
void LibraryOnlineCard::setRow(Row& row, const std::string& key, const std::function<Gtk::Widget*()>& build) {
    if (row.key == key) return;
    row.key = key;
    // Later, not now: the change may come from a press on the row replaced.
    if (row.widget) dropManagedChild(_body, *row.widget);
    row.widget = nullptr;
    // Build is not called for an empty key, which is why callers may pass an empty function with
    // it.
    if (key.empty()) return;
    row.widget = build();
    _body.pack_start(*row.widget, Gtk::PACK_SHRINK);
    // In the body's order of rows, after those before it that show.
    int position = 0;
    // This list is the order on screen, and a new row has to be added here as well. Rows without a
    // widget take no place: with only header, account and devices showing before it, the hint goes
    // to position 3.
    for (const Row* other : {&_headerRow, &_noteRow, &_linesRow, &_lastVersionRow, &_accountRow, &_devicesRow,
                             &_hintRow, &_buttonRow, &_captionRow}) {
        if (other == &row) break;
        if (other->widget) ++position;
    }
    // Packing put the widget last, so a row that appears or is rebuilt in the middle has to be
    // moved up to its place.
    _body.reorder_child(*row.widget, position);
    row.widget->show_all();
    // Counts real builds only; updates that find the same key leave it unchanged.
    ++_rowBuilds;
}

void LibraryOnlineCard::updateAccountAndDevices(const SyncUiState& state, const AppLocalizations& l10n,
                                                const DateTime& now) {
    if (!flows()) {
        setRow(_accountRow, "", {});
        setRow(_devicesRow, "", {});
        return;
    }
    // The row is given its colours as values and not through the style sheet, so the foreground is
    // part of the key and a new colour there builds the row again.
    std::string accountKey = "account|" + l10n.localeName() + "|" + ThemeCss::cssColor(_foreground);
    if (_account) {
        accountKey += "|" + _account->emailAddress + "|" + cardOptional(_account->displayName) + "|" +
                      cardOptional(_account->photoLink);
    }
    // The photo has no text to compare, so its address tells one picture from another and from
    // none.
    if (_photo) accountKey += "|photo" + std::to_string(reinterpret_cast<std::uintptr_t>(_photo.get()));
    // The language reference is used only while setRow runs. The press handler keeps just the
    // card, and asks for services and account when it is pressed.
    setRow(_accountRow, accountKey, [this, &l10n]() -> Gtk::Widget* {
        return Gtk::make_managed<SyncAccountRow>(l10n, _account, _photo, _background, _foreground, [this] {
            if (auto services = flows()) disconnectSyncAccount(*services, _account);
        });
    });
    // Stays empty without devices, which removes the row.
    std::string devicesKey;
    if (!state.devices.empty()) {
        // The chips paint in the card's colours: a new theme draws them again.
        devicesKey = "devices|" + l10n.localeName() + "|" + ThemeCss::cssColor(_background) + "|" +
                     ThemeCss::cssColor(_foreground);
        for (const auto& entry : state.devices) {
            devicesKey += "|" + entry.id + "|" + cardOptional(entry.name) + "|" +
                          std::to_string(static_cast<int>(entry.kind)) + (entry.isSelf ? "|self" : "|") +
                          (entry.lastSeen && !entry.isSelf ? formatDeviceContact(l10n, *entry.lastSeen, now) : "");
        }
    }
    setRow(_devicesRow, devicesKey, [this, &state, &l10n, &now]() -> Gtk::Widget* {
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
            // Device and time are copied into the handler: the state they come from may have
            // changed by the time of the press, long after this build.
            auto* chip = Gtk::make_managed<SyncDeviceChip>(l10n, entry, now, _background, _foreground, [this, entry, now] {
                auto services = flows();
                if (!services) return;
                if (entry.isSelf) {
                    showRenameDeviceDialog(*services, entry.name.value_or(""));
                } else {
                    forgetSyncDevice(*services, entry, now);
                }
            });
            // Adding the chip makes the flow box wrap it in a cell of its own, so the parent
            // exists only from here on.
            chips->add(*chip);
            // The chip takes the focus, not the cell around it.
            if (auto* cell = dynamic_cast<Gtk::FlowBoxChild*>(chip->get_parent())) cell->set_can_focus(false);
        }
        return chips;
    });
}

// The one path by which the card changes. Status and colours are settled before the rows, because
// the row builders read them from the members.
void LibraryOnlineCard::update() {
    const SyncUiState& state = _services.controller.value();
    // Read once and passed on, so status, title and contact times of one pass all refer to the
    // same moment. A missing or empty clock falls back to the system time.
    const DateTime now = _services.clock && *_services.clock ? (*_services.clock)() : DateTime::nowLocal();
    const AppLocalizations& l10n = _services.messages.current();
    _status = libraryCardStatusOf(state, now);

    // Without a theme service or a theme value, the card takes the light colours without ink.
    const auto theme = _services.theme ? _services.theme->get() : nullptr;
    const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = theme && theme->inputs.ink;
    const int entry = _status.kind == LibraryCardKind::off ? 5 : _status.kind == LibraryCardKind::online ? 8 : 10;
    const auto colors = AppColors::getPaletteColors(entry, brightness, ink);
    _background = colors.first;
    _foreground = colors.second;
    const std::string palette = cardPaletteClass(entry, brightness, ink);
    // Swapping one class recolours whatever the style sheet covers without building a row again.
    // The old class must go first, or both rules would match and their order in the sheet would
    // decide.
    if (palette != _palette) {
        auto style = _body.get_style_context();
        if (!_palette.empty()) style->remove_class(_palette);
        style->add_class(palette);
        _palette = palette;
    }

    if (_status.kind == LibraryCardKind::off) {
        updateOff(state, l10n, now);
    } else {
        updateOn(state, l10n, now);
    }
}

// Busy changes how the button looks and enabled whether it can be pressed; they are apart because
// the off card disables it while the state loads without showing it as busy.
Gtk::Widget* LibraryOnlineCard::mainButton(const std::string& icon, const std::string& label, bool busy,
                                           bool enabled, std::function<void()> onPress) {
    auto* button = Gtk::make_managed<LibraryCardButton>(icon, label, busy);
    button->set_sensitive(enabled);
    button->signal_clicked().connect(std::move(onPress));
    return button;
}

void LibraryOnlineCard::updateOff(const SyncUiState& state, const AppLocalizations& l10n, const DateTime& now) {
    _body.set_name("library-card-off");
    const std::string title = pick(l10n, {"Sync your library", "Sincroniza la biblioteca", "Sincronizza la libreria"});
    // The prefix keeps the keys of the off card apart from those of the other states, so a row is
    // never carried over on a chance match of text.
    setRow(_headerRow, "off|" + title, [&title] { return cardHeader("weather-overcast-symbolic", title); });
    const std::string note = state.disconnected ? libraryDisconnectedText(l10n, *state.disconnected, now) : "";
    // The last argument lets a long device name inside the note break between characters, so it
    // cannot force the card wider.
    setRow(_noteRow, note.empty() ? "" : "off|" + note,
           [&note] { return cardMakeLabel(note, "library-card-disconnected", nullptr, true); });
    // The three lines are fixed texts, so the language alone decides when they are built again.
    setRow(_linesRow, "off|" + l10n.localeName(), [&l10n]() -> Gtk::Widget* {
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
             {"A version is saved every day and kept for 30 days.",
              "Cada día se guarda una versión y se conservan 30 días.",
              "Ogni giorno si salva una versione; le tieni per 30 giorni."}},
            {"computer-symbolic",
             {"New phone, same library", "Móvil nuevo, misma biblioteca", "Telefono nuovo, stessa libreria"},
             {"Connect the same account and everything is back.", "Conectas la misma cuenta y lo recuperas todo.",
              "Colleghi lo stesso account e ritrovi tutto."}},
        };
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        for (const auto& line : lines) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
            auto* image = Gtk::make_managed<Gtk::Image>();
            image->set_from_icon_name(line.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
            image->set_valign(Gtk::ALIGN_START);
            row->pack_start(*image, Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            cardLabel(*texts, pick(l10n, line.title), nullptr, "library-card-title");
            cardLabel(*texts, pick(l10n, line.text), nullptr, "library-card-dim");
            // The texts take the width the icon leaves, which is the width they wrap at.
            row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            column->pack_start(*row, Gtk::PACK_SHRINK);
        }
        return column;
    });
    // These rows belong to the switched-on card; they are cleared here so that none is left after
    // sync is turned off.
    setRow(_lastVersionRow, "", {});
    setRow(_accountRow, "", {});
    setRow(_devicesRow, "", {});
    setRow(_hintRow, "", {});
    // Until the state is loaded it is not known whether sync is on, so the button waits for that
    // as well as for a run.
    const bool busy = state.running || !state.loaded;
    std::string label = title;
    if (state.running) {
        label = syncActivityLabel(l10n, state.activity).value_or(pick(l10n, {"Turning on…", "Activando…", "Accendo…"}));
    }
    // Running and busy are separate parts of the key: when loading ends the label stays the same,
    // yet the button has to be built again to become active.
    setRow(_buttonRow, std::string("off|") + label + (state.running ? "|running" : "|") + (busy ? "|busy" : "|"),
           [this, &label, &state, busy] {
               return mainButton("send-to-symbolic", label, state.running, !busy, [this] {
                   if (_services.turnOn) _services.turnOn();
               });
           });
    const std::string caption = pick(l10n, {"In your own cloud, with no Bramet server in between.",
                                            "En tu nube, sin ningún servidor de Bramet por medio.",
                                            "Nel tuo cloud, senza nessun server di Bramet in mezzo."});
    setRow(_captionRow, "off|" + caption, [&caption] { return cardCentredCaption(caption, nullptr); });
}

// Serves both the online and the problem card. They share rows and differ in icon, title, note,
// hint and the action offered.
void LibraryOnlineCard::updateOn(const SyncUiState& state, const AppLocalizations& l10n, const DateTime& now) {
    const bool problem = _status.kind == LibraryCardKind::problem;
    _body.set_name(problem ? "library-card-problem" : "library-card-online");
    std::string headerIcon = "emblem-ok-symbolic";
    std::string headerTitle;
    std::string note;
    if (problem) {
        headerIcon = "network-offline-symbolic";
        headerTitle = pick(l10n, {"Sync stopped", "Sincronización detenida", "Sincronizzazione ferma"});
        TriText text;
        // The reason is present for each status of this kind. The cases cover the whole enum, and
        // a new reason needs one here and one in the button's switch below.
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
        note = pick(l10n, text);
    } else {
        headerTitle = libraryOnlineTitle(l10n, state, now);
    }
    // The title holds the time since the last sync, so this row is rebuilt as that text changes,
    // while the others stay.
    setRow(_headerRow, headerIcon + "|" + headerTitle, [&] { return cardHeader(headerIcon, headerTitle); });
    setRow(_noteRow, note.empty() ? "" : "on|" + note, [&note] { return cardMakeLabel(note, "library-card-text", nullptr); });
    setRow(_linesRow, "", {});
    // The first entry of the list is taken as the latest version. The text is also the key, so
    // without versions it is empty and the row goes.
    const std::string last = state.versions.empty() ? "" : libraryLastVersionText(l10n, state.versions.front(), now);
    setRow(_lastVersionRow, last, [&last] { return cardMakeLabel(last, "library-card-last-version", "library-card-dim"); });
    updateAccountAndDevices(state, l10n, now);
    std::string hint;
    // The list can hold this device too, marked as self, so fewer than two entries means no other
    // device has joined yet. A problem card leaves the hint out, since its note already says what
    // is wrong.
    if (!problem && state.devices.size() < 2) {
        hint = pick(l10n, {"Open Bramet on another device with the same account: the library arrives by itself.",
                           "Abre Bramet en otro dispositivo con la misma cuenta: la biblioteca llega sola.",
                           "Apri Bramet su un altro dispositivo con lo stesso account: la libreria arriva da sola."});
    }
    setRow(_hintRow, hint, [&hint] { return cardCentredCaption(hint, "library-card-one-device"); });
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
                icon = "software-update-available-symbolic";
                label = pick(l10n, {"Update Bramet", "Actualizar Bramet", "Aggiorna Bramet"});
                break;
            case LibraryProblem::offline:
                icon = "view-refresh-symbolic";
                label = pick(l10n, {"Try again", "Reintentar", "Riprova"});
                break;
        }
    }
    // A run replaces the label but keeps the icon of the state. A step without a text of its own
    // falls back to the general wording.
    if (state.running) {
        label = syncActivityLabel(l10n, state.activity).value_or(pick(l10n, {"Updating…", "Actualizando…", "Aggiorno…"}));
    }
    // The progress is part of the label, so going from "Uploading files: 3 of 12" to 4 of 12
    // builds this row again and no other.
    setRow(_buttonRow, "on|" + icon + "|" + label + (state.running ? "|running" : "|"),
           [this, &icon, &label, &state] {
               // The handler decides nothing here: press looks at the status when it is called, so
               // one button serves all four cases.
               return mainButton(icon, label, state.running, !state.running, [this] { press(); });
           });
    setRow(_captionRow, "", {});
}

// Acts on the status of the latest update: a format that is too new opens the app update and
// starts no sync, a missing permission asks for it again, and online and offline both start a
// sync.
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
    // The callback holds the operation to read its result and does not hold the card, so it can
    // report a failure after the card is gone.
    operation.onDone([operation, snackBars, timers, failed] {
        const SyncRunResult& result = operation.result();
        // A run may finish and still list failures in its report, for instance when single files
        // did not go through; that counts as failed for the message too.
        const bool bad = result.status == SyncRunStatus::failed || (result.report && !result.report->failures.empty());
        if (bad && snackBars && timers) showAutoSnackBar(*snackBars, *timers, SnackBar{.text = failed});
    });
}

}  // namespace bramet
