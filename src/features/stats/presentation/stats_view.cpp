/*
 * Builds the statistics page and keeps it in step with its sources. The view owns a
 * StatsScreenState, listens to its observables and answers a change by redrawing just the section
 * fed by it; a change of language redraws them all. The list sections share one pattern: empty the
 * slot, read the current AsyncValue, and fill the slot again when there is data. A stack of three
 * pages shows the spinner, the empty text or the content, chosen by the history flag alone. The
 * range chips only write the shared range, and the redraw comes back through the subscriptions.
 */
#include "features/stats/presentation/stats_view.hpp"

#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/progress_ring.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/stats/application/play_session_repository_provider.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "features/stats/presentation/hour_chart.hpp"
#include "features/stats/presentation/play_heatmap.hpp"
#include "features/stats/presentation/stats_cards.hpp"
#include "features/stats/presentation/stats_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Height in pixels held free for the heatmap while it has no days, so the sections below move less
// when it arrives.
constexpr int kHeatmapSpace = 170;

// Asks ICU for the plural category of the count in this language; "one" takes the singular text.
// In English 1 gives "one", while 0 and 3 give "other". When ICU has no rules to offer, only a
// count of 1 is singular.
bool isSingular(const std::string& localeName, std::int64_t count) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(localeName.c_str()), status));
    if (U_FAILURE(status) || !rules) return count == 1;
    std::string keyword;
    // select() has overloads for int32_t and for double, so a 64-bit count needs the cast to
    // settle which one is called.
    rules->select(static_cast<int32_t>(count)).toUTF8String(keyword);
    return keyword == "one";
}

// Makes a left-aligned, wrapping label that belongs to the container it is packed into. The name
// is the widget name, which style sheets can match.
Gtk::Label* statsLabel(const std::string& text, const char* name, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_name(name);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

// Section labels stand in capitals.
std::string capitals(const std::string& text) { return Glib::ustring(text).uppercase(); }

// Empties a box of its (managed) children.
void clear(Gtk::Box& box) {
    // get_children() hands back its own list of pointers, so removing a child does not disturb the
    // loop.
    for (auto* child : box.get_children()) {
        box.remove(*child);
        // Removal only detaches the child; the delete frees it. So this helper must not be used on
        // a box whose child is also held as a member, as the heatmap is in _heatmapSlot.
        delete child;
    }
}

}  // namespace

// The singular is one whole phrase, while the plural puts the digits before a word: in English 0
// gives "0 sessions" and 1200 gives "1200 sessions", without grouping. The texts for pick() stand
// in the order English, Spanish, Italian.
std::string sessionCountText(const AppLocalizations& l10n, std::int64_t sessions) {
    if (isSingular(l10n.localeName(), sessions)) return pick(l10n, {"1 session", "1 sesión", "1 sessione"});
    return std::to_string(sessions) + pick(l10n, {" sessions", " sesiones", " sessioni"});
}

// The words carry the direction, so the difference is printed as a plain amount of time. It is
// read only for "less" and "more"; the other two kinds are fixed phrases.
std::string monthComparisonText(const AppLocalizations& l10n, const MonthComparison& comparison) {
    switch (comparison.kind) {
        case MonthComparison::Kind::firstMonth:
            return pick(l10n, {"your first month of keeping count", "el primer mes que llevas la cuenta",
                               "il primo mese che tieni il conto"});
        case MonthComparison::Kind::same:
            return pick(l10n, {"same as last month", "igual que el mes pasado", "come il mese scorso"});
        case MonthComparison::Kind::less:
            return formatDuration(comparison.difference) +
                   pick(l10n, {" less than last month", " menos que el mes pasado", " in meno del mese scorso"});
        case MonthComparison::Kind::more:
            return formatDuration(comparison.difference) +
                   pick(l10n, {" more than last month", " más que el mes pasado", " in più del mese scorso"});
    }
    // The four cases above return; a kind outside them leaves the line empty.
    return {};
}

namespace {

// The body of the page. The frame (boxes, titles, chips) is made once and kept, while the cards
// inside the slots are made anew on each redraw. The order of the members matters, both for
// building and for tearing down.
class StatsView : public Gtk::Box {
public:
    // Runs in a fixed order: build the pages, subscribe, then draw once. Subscribing before the
    // first drawing means that a later change finds its listener in place, and the drawing itself
    // covers what the sources already hold.
    StatsView(ProviderScope& scope)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
          _messages(scope.get(appMessagesProvider)),
          _theme(scope.get(themeDataProvider)),
          _settings(scope.get(appSettingsProvider)),
          _covers(scope.get(coverCacheProvider)),
          _clock(scope.share(playSessionClockProvider)),
          _state(scope.share(playSessionRepositoryProvider), scope.get(statsRangeProvider),
                 [clock = _clock] { return clock->now(); }) {
        set_name("stats_view");
        installStatsCss(*this);
        // Called from the constructor, so it runs once for each view built and not on redraws.
        featureUsed(scope, AppFeature::stats);

        auto* spinner = Gtk::make_managed<ProgressRing>();
        spinner->set_name("stats_spinner");
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_size_request(32, 32);
        spinner->start();
        // The page names given here are the ones showPage() switches between; change them in both
        // places.
        _pages.add(*spinner, "loading");
        _pages.add(_empty, "empty");
        // Makes _scroll, which is null until then, so it has to run before the content page is
        // added.
        buildContent();
        _pages.add(*_scroll, "content");
        _pages.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
        _pages.set_hexpand(true);
        _pages.set_vexpand(true);
        pack_start(_pages, Gtk::PACK_EXPAND_WIDGET);

        _empty.set_name("stats_empty");
        _empty.set_valign(Gtk::ALIGN_CENTER);
        _empty.set_halign(Gtk::ALIGN_CENTER);
        _empty.set_margin_start(32);
        _empty.set_margin_end(32);

        auto& s = _state;
        // The show methods read the current value themselves and ignore the one the signal brings.
        // That lets showAll() call them without any change having happened.
        _subscriptions += s.hasPlayHistory().signalChanged().connect([this](const auto&) { showPage(); });
        _subscriptions += s.monthComparison().signalChanged().connect([this](const auto&) { showMonth(); });
        _subscriptions += s.dailyUsage().signalChanged().connect([this](const auto&) { showHeatmap(); });
        _subscriptions += s.topScores().signalChanged().connect([this](const auto&) { showTopScores(); });
        // Redraws the chips only. The list below them follows when topScores() reports its own
        // change.
        _subscriptions += s.range().signalChanged().connect([this](const auto&) { showChips(); });
        _subscriptions += s.deviceUsage().signalChanged().connect([this](const auto&) { showDevices(); });
        _subscriptions += s.hourlyUsage().signalChanged().connect([this](const auto&) { showHours(); });
        // Whether a row has a cover is settled while the row is built, so a change of this setting
        // has to rebuild the rows.
        _subscriptions += _settings.showCovers().signalChanged().connect([this](const auto&) { showTopScores(); });
        // The texts of the sections are set inside the show methods, so running them all brings
        // the page into the new language. The app bar lies outside this view and is retitled in
        // buildStatsRoutePage().
        _subscriptions += _messages.signalChanged().connect([this](const auto&) { showAll(); });
        // Must come before showAll(): a Gtk::Stack ignores a switch to a child that is not itself
        // visible, so showPage() would have no effect on hidden pages.
        show_all();
        showAll();
    }

private:
    // Asks for the current messages on each call, so a redraw after a change of language picks the
    // new texts.
    const AppLocalizations& l10n() const { return _messages.current(); }

    // Lays out the frame from top to bottom and reads no data; titles and slots stay empty until
    // the show methods fill them. Runs once, from the constructor: a second run would pack the
    // member widgets again.
    void buildContent() {
        _column.set_margin_start(16);
        _column.set_margin_end(16);
        _column.set_margin_bottom(32);
        _column.set_halign(Gtk::ALIGN_FILL);
        _column.set_size_request(-1, -1);
        // Month summary.
        _monthTitle.set_name("stats_month_title");
        _monthTitle.set_xalign(0);
        _monthTitle.get_style_context()->add_class("bramet-stats-section-title");
        _monthTotal.set_name("stats_month_total");
        _monthTotal.set_xalign(0);
        _monthTotal.get_style_context()->add_class("bramet-stats-month-total");
        _monthLine.set_name("stats_month_comparison");
        _monthLine.set_xalign(0);
        _monthLine.set_line_wrap(true);
        _monthLine.get_style_context()->add_class("bramet-stats-row-subtitle");
        auto* month = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        month->set_name("stats_month_summary");
        month->pack_start(_monthTitle, Gtk::PACK_SHRINK);
        month->pack_start(_monthTotal, Gtk::PACK_SHRINK);
        month->pack_start(_monthLine, Gtk::PACK_SHRINK);
        _column.pack_start(*month, Gtk::PACK_SHRINK);
        // Heatmap, or its empty space while the days load.
        _heatmapSlot.set_size_request(-1, kHeatmapSpace);
        _column.pack_start(_heatmapSlot, Gtk::PACK_SHRINK);
        // Top songs: the header with the chips stays even without a list.
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        _topTitle.set_name("stats_top_title");
        _topTitle.set_xalign(0);
        _topTitle.get_style_context()->add_class("bramet-stats-section-title");
        header->pack_start(_topTitle, Gtk::PACK_EXPAND_WIDGET);
        // A tap only writes the range. showChips() then marks the chip from the stored value, so
        // the two chips agree wherever the range was set.
        _chip30 = Gtk::make_managed<StatsRangeChip>("", true, [this] { _state.range().set(StatsRange::last30Days); });
        _chip30->set_name("stats_range_30_days");
        _chipAll = Gtk::make_managed<StatsRangeChip>("", false, [this] { _state.range().set(StatsRange::allTime); });
        _chipAll->set_name("stats_range_all_time");
        // pack_end() fills from the right edge inwards, so adding "all time" first puts it
        // outermost, with "30 days" to its left.
        header->pack_end(*_chipAll, Gtk::PACK_SHRINK);
        header->pack_end(*_chip30, Gtk::PACK_SHRINK);
        _column.pack_start(*header, Gtk::PACK_SHRINK);
        _topSlot.set_name("stats_top_scores");
        // An empty slot keeps the place of its section, so a list that arrives late still lands
        // here and not below the later sections.
        _column.pack_start(_topSlot, Gtk::PACK_SHRINK);
        _devicesLabel = Gtk::make_managed<SettingsSectionLabel>("");
        _devicesLabel->set_name("stats_devices_title");
        // In line with the other headings of this page, not with a settings tile's text.
        _devicesLabel->set_margin_start(0);
        _column.pack_start(*_devicesLabel, Gtk::PACK_SHRINK);
        _devicesSlot.set_name("stats_devices");
        _column.pack_start(_devicesSlot, Gtk::PACK_SHRINK);
        _hoursLabel = Gtk::make_managed<SettingsSectionLabel>("");
        _hoursLabel->set_name("stats_hours_title");
        _hoursLabel->set_margin_start(0);
        _column.pack_start(*_hoursLabel, Gtk::PACK_SHRINK);
        _hoursSlot.set_name("stats_hours");
        _column.pack_start(_hoursSlot, Gtk::PACK_SHRINK);
        _column.set_name("stats_content");
        _scroll = Gtk::make_managed<FadedScrollView>(_column, 76, 24);
    }

    // Redraws from whatever the sources hold now, without waiting for any of them. A section still
    // loading draws its empty form here and is drawn again by its own signal.
    void showAll() {
        showEmpty();
        showPage();
        showMonth();
        showHeatmap();
        showChips();
        showTopScores();
        showDevices();
        showHours();
    }

    // Picks the page from the history flag alone. The sections are drawn whichever page is
    // visible, so what has loaded by then is already in place when the content comes up.
    void showPage() {
        const auto& has = _state.hasPlayHistory().get();
        if (has.isLoading()) {
            _pages.set_visible_child("loading");
        } else if (has.hasData() && *has.value()) {
            _pages.set_visible_child("content");
        } else {
            // No session, or the count failed.
            _pages.set_visible_child("empty");
        }
    }

    // Depends on the language and on no data, so showAll() is its only caller. The old texts are
    // cleared first, since the box itself is kept.
    void showEmpty() {
        clear(_empty);
        auto* icon = Gtk::make_managed<AppIcon>("bar_chart", 72);
        icon->get_style_context()->add_class("bramet-stats-empty-icon");
        _empty.pack_start(*icon, Gtk::PACK_SHRINK);
        auto* title = statsLabel(pick(l10n(), {"Nothing to show yet", "Aún no hay nada que mostrar", "Ancora niente da mostrare"}),
                            "stats_empty_title", "bramet-stats-empty-title");
        // Both settings are needed: the justification centres the lines of a wrapped text among
        // themselves, and the alignment centres the block within the label, where statsLabel() had
        // put it to the left.
        title->set_justify(Gtk::JUSTIFY_CENTER);
        title->set_xalign(0.5);
        _empty.pack_start(*title, Gtk::PACK_SHRINK);
        auto* body = statsLabel(
            pick(l10n(), {"Open a score and play. From then on this page shows how much you played, the songs you keep "
                          "coming back to, and the days you did not stop.",
                          "Abre una partitura y toca: a partir de ahí encontrarás aquí cuánto has tocado, las "
                          "canciones a las que vuelves y los días en que no has parado.",
                          "Apri uno spartito e suona: da lì in poi trovi qui quanto hai suonato, i brani che torni a "
                          "riprendere e le giornate in cui non hai smesso."}),
            "stats_empty_body", "bramet-stats-row-subtitle");
        body->set_justify(Gtk::JUSTIFY_CENTER);
        body->set_xalign(0.5);
        // Limits the natural width, so the long text wraps into a narrow column and does not ask
        // for one line across the window.
        body->set_max_width_chars(44);
        _empty.set_spacing(12);
        _empty.pack_start(*body, Gtk::PACK_SHRINK);
        // Widgets made after the constructor's show_all() start out hidden, so each rebuild has to
        // show its own.
        _empty.show_all();
    }

    // Without data, whether still loading or failed, the total reads as a zero duration and the
    // comparison stays blank, so no text from an earlier state or language is left behind.
    void showMonth() {
        _monthTitle.set_text(pick(l10n(), {"This month", "Este mes", "Questo mese"}));
        const auto& month = _state.monthComparison().get();
        if (!month.hasData()) {
            _monthTotal.set_text(formatDuration(std::chrono::seconds(0)));
            _monthLine.set_text("");
            return;
        }
        // The pair is (this month, last month). Both are plain seconds, so the compiler would not
        // notice a swap.
        const auto [current, previous] = *month.value();
        _monthTotal.set_text(formatDuration(current));
        _monthLine.set_text(monthComparisonText(l10n(), compareMonths(current, previous)));
    }

    // Unlike the cards, the heatmap is kept and given new days on each change, so a refresh while
    // the page is open does not replace the widget. It is made when the first list arrives.
    void showHeatmap() {
        const auto& days = _state.dailyUsage().get();
        // Tests value() and not hasData(): a list that the AsyncValue still carries goes on being
        // drawn, whatever state it is in.
        if (!days.value()) {
            // Loading or failed before any list: the space stays empty.
            if (_heatmap) {
                _heatmapSlot.remove(*_heatmap);
                delete _heatmap;
                // Cleared together with the delete, since the next list uses this pointer to
                // decide whether a new heatmap is needed.
                _heatmap = nullptr;
            }
            _heatmapSlot.set_size_request(-1, kHeatmapSpace);
            return;
        }
        if (!_heatmap) {
            // The lambda holds its own share of the clock, so the clock lives as long as the
            // heatmap keeps the function.
            _heatmap = Gtk::make_managed<PlayHeatmap>(_theme, _messages, [clock = _clock] { return clock->now(); });
            _heatmapSlot.pack_start(*_heatmap, Gtk::PACK_EXPAND_WIDGET);
            // -1 lifts the fixed height again; from here on the heatmap's own size decides.
            _heatmapSlot.set_size_request(-1, -1);
            _heatmap->show_all();
        }
        _heatmap->setDays(*days.value());
    }

    // The selection is read from the range and not from a tap, so a page opened while "all time"
    // is already stored marks that chip at once.
    void showChips() {
        _topTitle.set_text(capitals(pick(l10n(), {"Played the most", "Las más tocadas", "I più suonati"})));
        _chip30->set_label(pick(l10n(), {"30 days", "30 días", "30 giorni"}));
        _chipAll->set_label(pick(l10n(), {"All time", "Siempre", "Sempre"}));
        _chip30->setSelected(_state.range().get() == StatsRange::last30Days);
        _chipAll->setSelected(_state.range().get() == StatsRange::allTime);
    }

    // Clearing comes before the tests, so old rows go even when the new state is loading, failed
    // or empty. Past the early return there is at least one row, which rows.front() below relies
    // on.
    void showTopScores() {
        clear(_topSlot);
        const auto& top = _state.topScores().get();
        if (!top.hasData() || top.value()->empty()) return;
        const auto& rows = *top.value();
        auto* card = Gtk::make_managed<StatsCard>();
        card->set_name("stats_top_card");
        const bool covers = _settings.showCovers().get();
        for (const auto& row : rows) {
            Gtk::Widget* leading = nullptr;
            if (covers) {
                CoverArtInputs inputs;
                inputs.coverPath = row.coverArtPath;
                inputs.size = 44;
                // The title also serves as the seed, so songs with the same title share one; a
                // song without a title uses an empty seed.
                inputs.seed = row.title.value_or("");
                inputs.cornerRadius = 10;
                inputs.border = true;
                leading = Gtk::make_managed<CoverArtImage>(_covers, _theme, inputs);
            }
            // Bars are measured against the first row, so the list is expected with the longest
            // total first: with 3,600 s and 900 s, the second row is measured as 900 against
            // 3,600. A single row has nothing to be compared with and shows no bar.
            card->pack_start(*Gtk::make_managed<StatsBarRow>(
                                 _theme, StatsBarRow::Parts{.title = row.title.value_or(""),
                                                            .subtitle = row.artist,
                                                            .value = formatDuration(row.total),
                                                            .fraction = barFraction(row.total, rows.front().total),
                                                            .showBar = rows.size() > 1,
                                                            .leading = leading}),
                             Gtk::PACK_SHRINK);
        }
        _topSlot.pack_start(*card, Gtk::PACK_SHRINK);
        _topSlot.show_all();
    }

    // The heading is set before the early return, so it stays and follows the language even when
    // there is nothing under it.
    void showDevices() {
        _devicesLabel->set_text(capitals(pick(l10n(), {"Where you play", "Desde dónde tocas", "Da dove suoni"})));
        clear(_devicesSlot);
        const auto& devices = _state.deviceUsage().get();
        if (!devices.hasData() || devices.value()->empty()) return;
        const auto& rows = *devices.value();
        auto* card = Gtk::make_managed<StatsCard>();
        card->set_name("stats_devices_card");
        for (const auto& row : rows) {
            // A row without a device name is kept and shown under a translated text. That text is
            // picked during the redraw, so it changes with the language. Bars are measured against
            // the first row, as in showTopScores().
            card->pack_start(
                *Gtk::make_managed<StatsBarRow>(
                    _theme,
                    StatsBarRow::Parts{
                        .title = row.name.value_or(
                            pick(l10n(), {"Unknown device", "Dispositivo desconocido", "Dispositivo sconosciuto"})),
                        .subtitle = sessionCountText(l10n(), row.sessions),
                        .value = formatDuration(row.total),
                        .fraction = barFraction(row.total, rows.front().total),
                        .showBar = rows.size() > 1}),
                Gtk::PACK_SHRINK);
        }
        _devicesSlot.pack_start(*card, Gtk::PACK_SHRINK);
        _devicesSlot.show_all();
    }

    // Follows the order of showDevices(): heading, clear, test, fill. The chart and its card are
    // made anew each time, and hourChartOf() turns the list of hours into what the chart draws.
    void showHours() {
        _hoursLabel->set_text(capitals(pick(l10n(), {"When you play", "A qué hora tocas", "A che ora suoni"})));
        clear(_hoursSlot);
        const auto& hours = _state.hourlyUsage().get();
        // An empty list gives no card at all, not a chart without bars.
        if (!hours.hasData() || hours.value()->empty()) return;
        auto* card = Gtk::make_managed<StatsCard>();
        card->set_name("stats_hours_card");
        auto* chart = Gtk::make_managed<HourChartView>(_theme);
        chart->setChart(hourChartOf(*hours.value()));
        card->pack_start(*chart, Gtk::PACK_SHRINK);
        _hoursSlot.pack_start(*card, Gtk::PACK_SHRINK);
        _hoursSlot.show_all();
    }

    // These four are borrowed from the scope and have to outlive the view.
    AppMessages& _messages;
    ThemeDataHolder& _theme;
    AppSettingsNotifier& _settings;
    CoverCache& _covers;
    // Has to stand before _state, whose initialiser copies this pointer into the function it reads
    // the time with.
    std::shared_ptr<PlaySessionClock> _clock;
    StatsScreenState _state;
    Gtk::Stack _pages;
    Gtk::Box _empty{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 16};
    FadedScrollView* _scroll = nullptr;
    Gtk::Label _monthTitle, _monthTotal, _monthLine, _topTitle;
    Gtk::Box _heatmapSlot{Gtk::ORIENTATION_VERTICAL};
    // Null exactly while _heatmapSlot is empty; showHeatmap() changes the two together.
    PlayHeatmap* _heatmap = nullptr;
    StatsRangeChip* _chip30 = nullptr;
    StatsRangeChip* _chipAll = nullptr;
    Gtk::Box _topSlot{Gtk::ORIENTATION_VERTICAL};
    SettingsSectionLabel* _devicesLabel = nullptr;
    Gtk::Box _devicesSlot{Gtk::ORIENTATION_VERTICAL};
    SettingsSectionLabel* _hoursLabel = nullptr;
    Gtk::Box _hoursSlot{Gtk::ORIENTATION_VERTICAL};
    // Declared last and so destroyed first, before the widgets and the state that its callbacks
    // touch.
    Subscriptions _subscriptions;
};

}  // namespace

// Joins the view with its app bar and hands back a managed widget, which the container it is put
// into takes over. The route state is not used: this page takes no parameters.
Gtk::Widget* buildStatsRoutePage(const RouteState&, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    auto* body = Gtk::make_managed<StatsView>(scope);
    auto* bar = Gtk::make_managed<SubPageAppBar>(
        scope.get(appMessagesProvider).current(),
        pick(scope.get(appMessagesProvider).current(), {"Your playing", "Cuánto has tocado", "Quanto hai suonato"}),
        [&router] { router.back(); });
    bar->set_name("stats_app_bar");
    // Sets the title again on a change of language, with the same texts as above; keep the two
    // lists alike.
    onMessages(*bar, scope.get(appMessagesProvider), [bar](const AppLocalizations& l10n) {
        bar->setTitle(pick(l10n, {"Your playing", "Cuánto has tocado", "Quanto hai suonato"}));
    });
    auto* page = Gtk::make_managed<FloatingScaffold>(*body, bar);
    page->set_name("stats_view_scaffold");
    page->show_all();
    return page;
}

}  // namespace bramet
