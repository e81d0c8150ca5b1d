/*
 * Builds the release-notes sheet and runs it from loading to closing. The static show() looks up
 * the version's items, reads the older releases on a worker thread, then opens the sheet and
 * starts a timer that counts it as seen. The widget knows nothing of routes or markers: its
 * buttons call one close callback, with an action or with none. The handler of the sheet's result
 * then settles the seen state, follows the action and completes the task given to the caller.
 */
#include "features/whats_new/presentation/whats_new_sheet.hpp"

#include <chrono>
#include <memory>

#include <atkmm/object.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/timer_source.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/app_surfaces.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/short_date.hpp"
#include "features/settings_screens/presentation/widgets/color_palette_sheet.hpp"
#include "features/whats_new/data/release_history_loader.hpp"
#include "features/whats_new/presentation/release_cover.hpp"
#include "features/whats_new/presentation/whats_new_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The buttons clear background-image because a GTK theme may paint a gradient there, which would
// cover the background colour. The names after @ are colours that the application's CSS must
// define.
constexpr const char* kWhatsNewSheetCss = R"css(
.whats-new-title { font-size: 28px; font-weight: 700; }
.whats-new-version { font-weight: 700; font-size: 18px; }
.whats-new-date { opacity: 0.75; }
.whats-new-item-title { font-weight: 700; }
.whats-new-note-title { font-weight: 700; }
.whats-new-action { border-radius: 20px; padding: 6px 16px; background-image: none;
  background-color: @secondary_container; color: @on_secondary_container; border: none; }
.whats-new-done { border-radius: 24px; padding: 12px; background-image: none; background-color: @primary;
  color: @on_primary; border: none; font-weight: 600; }
)css";

// The chrono month and day types are built from unsigned values, hence the casts.
std::string dateOf(const PastRelease& release, const AppLocalizations& l10n) {
    using namespace std::chrono;
    return formatLongDate(l10n.localeName(), year_month_day{year{release.year}, month{static_cast<unsigned>(release.month)},
                                                            day{static_cast<unsigned>(release.day)}});
}

// Makes a left-aligned label that wraps between words, and inside a word when it is wider than the
// line. The text is taken as plain text, so it needs no escaping here.
Gtk::Label* itemLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

// A body text at 1.35 times its line height.
Gtk::Label* bodyLabel(const std::string& text) {
    auto* l = itemLabel("");
    // The line height can be set only through markup, so the text must be escaped: a bare
    // ampersand or angle bracket in a note would make the markup invalid.
    l->set_markup("<span line_height='1.35'>" + Glib::Markup::escape_text(text) + "</span>");
    return l;
}

// The release header: the version in bold and its date, on one baseline.
Gtk::Widget* releaseHeader(const std::string& version, const std::optional<std::string>& date) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_baseline_position(Gtk::BASELINE_POSITION_CENTER);
    auto* v = itemLabel(version, "whats-new-version");
    v->set_valign(Gtk::ALIGN_BASELINE);
    // The version stays on one line; a wrapping label could be squeezed into several by the date
    // beside it.
    v->set_line_wrap(false);
    row->pack_start(*v, Gtk::PACK_SHRINK);
    if (date) {
        auto* d = itemLabel(*date, "whats-new-date");
        d->set_valign(Gtk::ALIGN_BASELINE);
        row->pack_start(*d, Gtk::PACK_SHRINK);
    }
    return row;
}

// The 40 px circle of an item in its key colour, with the icon in the matching foreground.
class ItemBadge : public Gtk::DrawingArea {
public:
    ItemBadge(std::string icon, PaletteColors colors) : _icon(std::move(icon)), _colors(colors) {
        set_size_request(40, 40);
        // Keeps the badge at the top of its row; otherwise it would be stretched to the height of
        // a long text beside it.
        set_valign(Gtk::ALIGN_START);
        set_name("whats_new_badge");
    }
    PaletteColors colors() const { return _colors; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto [background, foreground] = _colors;
        // Radius 20 around (20, 20) fills the 40 px square asked for in the constructor. The 22 px
        // icon starts at 9, which leaves 9 px on every side: 9 + 22 + 9 = 40.
        cr->arc(20, 20, 20, 0, 2 * M_PI);
        cr->set_source_rgba(((background >> 16) & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                            (background & 0xFF) / 255.0, ((background >> 24) & 0xFF) / 255.0);
        cr->fill();
        // The app's own glyph is not a name in the general icon set, so it is picked out here and
        // drawn by its own painter.
        if (_icon == kBassGlyphIcon) paintBrametIcon(cr->cobj(), BrametIcon::bass, 9, 9, 22, foreground);
        else paintAppIcon(cr->cobj(), _icon, 9, 9, 22, foreground);
        return true;
    }

private:
    std::string _icon;
    PaletteColors _colors;
};

}  // namespace

std::string whatsNewTitle(const AppLocalizations& l10n) { return pick(l10n, {"What's new", "Novedades", "Novità"}); }

// Lays out the cover or the plain title, the version's items, the past releases and the closing
// button. The child widgets are managed, so their containers own them. The close callback is
// copied into each button's handler, because the parameter is gone by the time of a click.
WhatsNewSheet::WhatsNewSheet(const std::string& minorVersion, const std::vector<WhatsNewItem>& items,
                             const std::vector<PastReleaseEntry>& past, const AppLocalizations& l10n,
                             const ThemeData* theme, std::function<void(std::optional<WhatsNewAction>)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("whats_new_sheet");
    installScreenCss(*this, "whats-new", kWhatsNewSheetCss);
    // Only the exact text 1.0 gets the cover; a later 1.1 or 2.0 takes the plain title and header.
    const bool major = minorVersion == "1.0";
    const auto release = releaseOf(minorVersion);
    // A version the release table does not know has no date; the cover and the header then leave
    // it out.
    const std::optional<std::string> date = release ? std::optional(dateOf(*release, l10n)) : std::nullopt;

    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_name("whats_new_list");
    list->set_margin_bottom(24);
    // Adds a widget to the list with the given space below it. The 24 px side margins can be
    // turned off for content that must reach the sheet's edges.
    auto place = [list](Gtk::Widget& widget, int below, bool sideMargins = true) {
        if (sideMargins) {
            widget.set_margin_start(24);
            widget.set_margin_end(24);
        }
        widget.set_margin_bottom(below);
        list->pack_start(widget, Gtk::PACK_SHRINK);
    };

    if (major) {
        // The cover draws its own handle; it spans the sheet's width.
        auto* cover = Gtk::make_managed<ReleaseCover>(minorVersion, date, whatsNewTitle(l10n) + " " + minorVersion, theme);
        place(*cover, 24, false);
    } else {
        list->set_margin_top(8);
        auto* title = itemLabel(whatsNewTitle(l10n), "whats-new-title");
        title->set_name("whats_new_title");
        place(*title, 24);
        place(*releaseHeader(minorVersion, date), 16);
    }

    const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = theme && AppSurfaces::isInk(*theme);
    static constexpr int kKeyColours[] = {3, 7, 9};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const WhatsNewItem& item = items[i];
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
        row->set_name("whats_new_item");
        // The three key colours repeat in turn: items 0, 1 and 2 take 3, 7 and 9, and item 3 takes
        // 3 again.
        row->pack_start(*Gtk::make_managed<ItemBadge>(item.icon, AppColors::getPaletteColors(kKeyColours[i % 3], brightness, ink)),
                        Gtk::PACK_SHRINK);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* title = itemLabel(item.title, "whats-new-item-title");
        title->set_margin_bottom(4);
        column->pack_start(*title, Gtk::PACK_SHRINK);
        column->pack_start(*bodyLabel(item.body), Gtk::PACK_SHRINK);
        // An action without a label, or a label without an action, gives no button.
        if (item.action && item.actionLabel) {
            auto* button = Gtk::make_managed<Gtk::Button>(*item.actionLabel);
            button->set_name("whats_new_action_" + std::string(whatsNewActionName(*item.action)));
            button->get_style_context()->add_class("whats-new-action");
            button->set_halign(Gtk::ALIGN_START);
            button->set_margin_top(8);
            button->signal_clicked().connect([close, action = *item.action] { close(action); });
            column->pack_start(*button, Gtk::PACK_SHRINK);
        }
        row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        place(*row, 24);
    }

    for (const PastReleaseEntry& entry : past) {
        auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
        divider->set_margin_top(16);
        place(*divider, 16);
        auto* header = releaseHeader(entry.release.version, dateOf(entry.release, l10n));
        header->set_name("whats_new_past_" + entry.release.version);
        place(*header, 16);
        for (const ReleaseNote& note : entry.notes) {
            auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            // Title and body are both optional: the 4 px gap is added only when a body follows a
            // title, so a note with a body alone starts flush.
            if (note.title) block->pack_start(*itemLabel(*note.title, "whats-new-note-title"), Gtk::PACK_SHRINK);
            if (!note.body.empty()) {
                auto* body = bodyLabel(note.body);
                if (note.title) body->set_margin_top(4);
                block->pack_start(*body, Gtk::PACK_SHRINK);
            }
            place(*block, 16);
        }
    }

    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // With no horizontal scrolling, the list is held to the sheet's width and the labels wrap.
    // Vertical scrolling appears only when the content is too tall.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*list);
    scroll->set_vexpand(true);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

    auto* done = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Got it", "Entendido", "Ho capito"}));
    done->set_name("whats_new_done");
    done->get_style_context()->add_class("whats-new-done");
    done->set_margin_start(24);
    done->set_margin_end(24);
    done->set_margin_top(8);
    done->set_margin_bottom(24);
    done->signal_clicked().connect([close] { close(std::nullopt); });
    // Packed outside the scrolled area, so the button stays in view however long the notes are.
    pack_start(*done, Gtk::PACK_SHRINK);
    show_all();
}

// The task gives false when the version has no items and no sheet opens, and true once the sheet
// has closed. It is also true when the scope ended during loading. onSeen may be empty; otherwise
// it is called at most once.
Task<bool> WhatsNewSheet::show(ProviderScope& scope, std::string minorVersion, std::function<void()> onSeen) {
    AppMessages& messages = scope.get(appMessagesProvider);
    const std::string language = messages.current().localeName();
    auto items = whatsNewItemsFor(minorVersion, language);
    if (!items) return readyTask(false);

    Completer<bool> done;
    std::shared_ptr<const AssetBundle> assets = scope.share(releaseNotesAssetsProvider);
    // The worker gets its own copies of the texts and a share of the assets, so it depends on
    // nothing that the caller or the scope may release meanwhile.
    auto loading = runOnWorkerThread(
        [assets, minorVersion, language] { return loadReleaseHistory(minorVersion, language, *assets); });
    std::weak_ptr<const void> scopeAlive = scope.lifetime();
    loading.onDone([&scope, scopeAlive, loading, done, items = std::move(*items), minorVersion,
                    onSeen = std::move(onSeen)]() mutable {
        std::vector<PastReleaseEntry> past;
        try {
            // Reading the result throws if the load failed. The past releases are then left empty
            // and the sheet still opens with the current version's items.
            past = loading.result();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("release notes not read: ") + e.what(), "WhatsNew");
        }
        // The scope is captured by reference and may have ended during the load, so this check
        // must come before any use of it. onSeen is not called on this path.
        if (scopeAlive.expired()) {
            done.complete(true);  // the window went while the notes loaded: nothing to show
            return;
        }
        SheetHost& host = scope.get(sheetHostProvider);
        const AppLocalizations& l10n = scope.get(appMessagesProvider).current();
        const ThemeData* theme = scope.get(themeDataProvider).get().get();

        // Seen after 3 s open, whichever way it is closed then.
        auto seenTimer = std::make_shared<std::unique_ptr<TimerHandle>>();
        auto seenCalled = std::make_shared<bool>(false);
        auto callSeen = [onSeen, seenCalled] {
            // The flag is set before the call, so a second call does nothing.
            if (*seenCalled || !onSeen) return;
            *seenCalled = true;
            onSeen();
        };
        if (onSeen) *seenTimer = scope.get(timerSourceProvider).startOneShot(std::chrono::seconds(3), callSeen);

        SheetOptions options;
        options.heightFraction = 0.72;
        // This must agree with the constructor's test for the cover, or the sheet would show two
        // handles or none.
        options.dragHandle = minorVersion != "1.0";  // the cover draws its own
        auto result = showBrametBottomSheet<WhatsNewAction>(
            host,
            [&](SheetRef<WhatsNewAction> sheet) -> Gtk::Widget& {
                auto* content = Gtk::make_managed<WhatsNewSheet>(
                    minorVersion, items, past, l10n, theme, [sheet](std::optional<WhatsNewAction> action) {
                        // An action becomes the sheet's result; the closing button passes none and
                        // dismisses it.
                        if (action) sheet->close(*action);
                        else sheet->dismiss();
                    });
                return *content;
            },
            options);
        // Runs when the sheet has closed. Closed after 2 s with the button, the timer is cancelled
        // and onSeen is not called; left after 1 s through an action, onSeen is called here;
        // closed after 5 s, the timer has already called it.
        result.then([&scope, scopeAlive, done, seenTimer, seenCalled, callSeen](
                        const std::optional<WhatsNewAction>& action) mutable {
            // Closed before the 3 s: seen only when left through an action.
            if (*seenTimer && !*seenCalled) {
                (*seenTimer)->cancel();
                if (action) callSeen();
            }
            seenTimer->reset();
            // The action is followed only now, with the sheet closed, so the new page or sheet
            // does not open beneath it. The scope is checked again because it can end while the
            // sheet is open.
            if (action && !scopeAlive.expired()) {
                switch (*action) {
                    case WhatsNewAction::colors: ColorPaletteSheet::show(scope); break;
                    case WhatsNewAction::pedal: scope.get(appRouterProvider).push("/settings/pedal"); break;
                    case WhatsNewAction::backup: scope.get(appRouterProvider).push("/settings/backup"); break;
                }
            }
            // Completed whether or not an action was followed, so the caller's task ends even if
            // the scope is gone.
            done.complete(true);
        });
    });
    return done.task();
}

}  // namespace bramet
