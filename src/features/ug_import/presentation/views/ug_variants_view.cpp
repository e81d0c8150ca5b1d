/*
 * Builds the page that lists the versions of one song and lets the user fetch one of them. The
 * constructor turns the group into rows once; after that the controller's state drives the page: a
 * click asks for a fetch, and onState moves the progress ring, reports a failed fetch or hands a
 * finished preview on to be opened. Work that would change the state again or navigate is put off
 * to an idle callback, guarded by a shared flag because the page may be gone by then. The route
 * builder at the end takes the group from the route's extra data and gathers the page's
 * dependencies.
 */
#include "features/ug_import/presentation/views/ug_variants_view.hpp"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include <fmt/format.h>

#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/progress_ring.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "features/viewer/presentation/versions/version_icon_view.hpp"
#include "features/ug_import/domain/parsers/ug_page_data.hpp"
#include "features/ug_import/presentation/providers/ug_import_controller.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "features/ug_import/presentation/views/open_imported_tab.hpp"
#include "features/ug_import/presentation/widgets/web_import_sheets.hpp"
#include "features/ug_import/presentation/widgets/web_import_texts.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The text is set plain, not as markup, so a version string holding & or < needs no escaping here.
Gtk::Label* variantBadge(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->get_style_context()->add_class("bramet-web-pill");
    label->set_valign(Gtk::ALIGN_CENTER);
    return label;
}

// The versions on this page are all of one site.
std::string entryUrlOr(const UGImportSearchResults& results) {
    // With no URL in the state this gives the root of the default tabs origin, so the caller has
    // something to look a site up by.
    return results.fetchingUrl.value_or(std::string(UgPageData::kTabsOrigin) + "/");
}

// Of the states, only the results state carries a URL here. Any other, a preview for instance,
// gives nullopt, which takes the ring off the row when onState compares.
std::optional<std::string> fetchingUrlOf(const UGImportState& state) {
    if (const auto* results = std::get_if<UGImportSearchResults>(&state)) return results->fetchingUrl;
    return std::nullopt;
}

}  // namespace

// The pointers are to managed widgets owned by their GTK parents, so a row taken out of the list
// would leave its entry dangling. The url ties a row to the controller's fetchingUrl.
struct UGVariantsView::Row {
    Gtk::ListBoxRow* row = nullptr;
    Gtk::Box* leading = nullptr;
    Gtk::Label* typeLabel = nullptr;
    std::string url;
    std::string type;
};

// Expects the raw type string, matched exactly and with case, not the translated label. An
// unlisted or empty type gets the plain note.
VersionIcon UGVariantsView::iconForType(const std::string& type) {
    if (type == "Chords") return VersionIcon::named("piano");
    if (type == "Tabs") return VersionIcon::bramet(kGuitarGlyph);
    if (type == "Bass Tabs") return VersionIcon::bramet(kBassGlyph);
    if (type == "Ukulele Chords") return VersionIcon::named("beach_access");
    return VersionIcon::named("music_note");
}

UGVariantsView::UGVariantsView(Deps deps, UGGroupedResult group)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(std::move(deps)), _group(std::move(group)) {
    set_name("ug_variants_view");
    installWebImportCss(*this);
    const AppLocalizations& l = _deps.messages.current();

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_margin_top(64);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    header->get_style_context()->add_class("bramet-web-row");
    auto* title = Gtk::make_managed<Gtk::Label>(_group.title);
    title->set_name("ug_variants_title");
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("bramet-web-title");
    auto* artist = Gtk::make_managed<Gtk::Label>(_group.artistName);
    artist->set_xalign(0);
    artist->set_ellipsize(Pango::ELLIPSIZE_END);
    artist->get_style_context()->add_class("bramet-web-dim");
    header->pack_start(*title, Gtk::PACK_SHRINK);
    header->pack_start(*artist, Gtk::PACK_SHRINK);
    column->pack_start(*header, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    _list.set_selection_mode(Gtk::SELECTION_NONE);
    // With selection switched off, activation is the sole reaction to a click, and one click is
    // enough for it.
    _list.set_activate_on_single_click(true);
    _list.get_style_context()->add_class("bramet-web-list");
    _list.set_margin_bottom(24);
    for (const auto& version : _group.results) {
        auto entry = std::make_unique<Row>();
        entry->url = version.tabUrl;
        // Kept untranslated, since retitle derives the label from it again and iconForType
        // compares against it.
        entry->type = version.type;
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        row->set_name("ug_variant_row");
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
        line->get_style_context()->add_class("bramet-web-row");
        entry->leading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        // The box stays empty until refreshRows fills it. Its minimum of 36 by 36 is larger than
        // the 24 pixel ring, so the texts beside it need not shift when ring and icon change
        // places.
        entry->leading->set_size_request(36, 36);
        entry->leading->set_valign(Gtk::ALIGN_CENTER);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_valign(Gtk::ALIGN_CENTER);
        auto* titleLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* type = Gtk::make_managed<Gtk::Label>(ugTypeLabel(version.type, l));
        type->set_name("ug_variant_type");
        entry->typeLabel = type;
        type->set_xalign(0);
        type->get_style_context()->add_class("bramet-web-title");
        titleLine->pack_start(*type, Gtk::PACK_SHRINK);
        // A missing version and version 1 both go without a badge; "2" gives "Ver. 2".
        if (version.version && *version.version != "1") {
            auto* number = variantBadge("Ver. " + *version.version);
            number->set_name("ug_variant_version");
            titleLine->pack_start(*number, Gtk::PACK_SHRINK);
        }
        if (version.isAcoustic) {
            auto* acoustic = variantBadge("Acoustic");
            acoustic->set_name("ug_variant_acoustic");
            titleLine->pack_start(*acoustic, Gtk::PACK_SHRINK);
        }
        texts->pack_start(*titleLine, Gtk::PACK_SHRINK);
        // A missing description and an empty one are treated alike, so no blank line is added
        // under the type.
        if (version.versionDescription && !version.versionDescription->empty()) {
            auto* description = Gtk::make_managed<Gtk::Label>();
            // The description is put inside markup, so it must be escaped: a bare & or < would
            // make Pango reject the whole string. "Fast & loud" goes in as "Fast &amp;amp; loud"
            // and shows as written.
            description->set_markup("<i>" + Glib::Markup::escape_text(*version.versionDescription) + "</i>");
            description->set_xalign(0);
            description->set_line_wrap(true);
            description->get_style_context()->add_class("bramet-web-dim");
            texts->pack_start(*description, Gtk::PACK_SHRINK);
        }
        line->pack_start(*entry->leading, Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (version.rating) {
            auto* rating = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            rating->set_name("ug_variant_rating");
            rating->set_valign(Gtk::ALIGN_CENTER);
            auto* star = Gtk::make_managed<Gtk::Image>();
            star->set_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_MENU);
            rating->pack_start(*star, Gtk::PACK_SHRINK);
            // Rounds to one decimal, so 4.76 shows as 4.8 and 5 as 5.0. This format takes no
            // account of the locale, so the separator is a point in every language.
            auto* value = Gtk::make_managed<Gtk::Label>(fmt::format("{:.1f}", *version.rating));
            value->set_name("ug_variant_rating_value");
            rating->pack_start(*value, Gtk::PACK_SHRINK);
            // Votes are shown as part of the rating; a version with votes but no rating shows
            // neither.
            if (version.votes) {
                auto* votes = Gtk::make_managed<Gtk::Label>();
                votes->set_name("ug_variant_votes");
                votes->set_markup("<small>(" + std::to_string(*version.votes) + ")</small>");
                votes->get_style_context()->add_class("bramet-web-dim");
                rating->pack_start(*votes, Gtk::PACK_SHRINK);
            }
            line->pack_end(*rating, Gtk::PACK_SHRINK);
        }
        row->add(*line);
        // Gives the row a name for assistive tools. retitle has to renew it along with the visible
        // label.
        if (auto accessible = row->get_accessible()) accessible->set_name(ugTypeLabel(version.type, l));
        _list.append(*row);
        entry->row = row;
        _rows.push_back(std::move(entry));
    }
    // Rows are matched by widget, not by URL, so two versions with the same URL still act as
    // separate rows. A click on a different row while one is being fetched does go through to the
    // controller.
    _list.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        for (const auto& entry : _rows) {
            if (entry->row != row) continue;
            // The row being fetched does not react.
            if (_fetchingUrl && *_fetchingUrl == entry->url) return;
            // The outcome is not taken from the returned task: progress, failure and preview all
            // arrive through the controller's state in onState.
            auto fetching = _deps.controller.fetchTab(entry->url);
            (void)fetching;
        }
    });
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Without horizontal scrolling the content has to fit the page's width, which is what makes
    // long descriptions wrap and long titles end in an ellipsis.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(_list);
    column->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    auto* topBar = Gtk::make_managed<SubPageAppBar>(l, web_import_texts::selectVersion(l), [this] { _deps.router.pop(); });
    topBar->set_name("ug_variants_bar");
    _topBar = topBar;
    auto* scaffold = Gtk::make_managed<FloatingScaffold>(*column, topBar);
    pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);

    // Taken before the signal is connected, so the first onState has a state to compare with. A
    // preview already there when the page is built therefore does not count as newly arrived.
    _previous = _deps.controller.state().get();
    _fetchingUrl = fetchingUrlOf(*_previous);
    // Fills the empty leading boxes for the first time; a fetch already under way shows its ring
    // at once.
    refreshRows();
    _connections.push_back(
        _deps.controller.state().signalChanged().connect(sigc::mem_fun(*this, &UGVariantsView::onState)));
    // Built in one language, the page follows a change of it.
    _connections.push_back(_deps.messages.signalChanged().connect(
        [this](const std::shared_ptr<const AppLocalizations>&) { retitle(); }));
    show_all();
}

// Changes the labels in place instead of rebuilding the rows, so a running ring stays. The song's
// title, artist and description and the badges do not come from the translations and are left
// alone.
void UGVariantsView::retitle() {
    const AppLocalizations& l = _deps.messages.current();
    _topBar->setTitle(web_import_texts::selectVersion(l));
    for (const auto& entry : _rows) {
        entry->typeLabel->set_text(ugTypeLabel(entry->type, l));
        if (auto accessible = entry->row->get_accessible()) accessible->set_name(ugTypeLabel(entry->type, l));
    }
}

// Idle callbacks already queued cannot be disconnected here, so they check the flag, which they
// share and which outlives the page. The signal handlers hold a bare this and must be
// disconnected.
UGVariantsView::~UGVariantsView() {
    *_alive = false;
    for (auto& connection : _connections) connection.disconnect();
}

// Compares page keys, so a second page of the same kind is told apart. With no top state the
// answer is no.
bool UGVariantsView::isTop() const {
    const auto top = _deps.router.topState();
    return top && top->pageKey == _deps.pageKey;
}

// Brings the leading boxes and the highlight in line with _fetchingUrl, so that field must be set
// first. Versions sharing the fetched URL are all marked.
void UGVariantsView::refreshRows() {
    for (const auto& entry : _rows) {
        // get_children returns a list of its own, so removing children does not disturb the loop.
        for (auto* child : entry->leading->get_children()) entry->leading->remove(*child);
        const bool fetching = _fetchingUrl && *_fetchingUrl == entry->url;
        auto context = entry->row->get_style_context();
        if (fetching) {
            auto* ring = Gtk::make_managed<ProgressRing>();
            ring->set_name("ug_variant_fetching");
            ring->set_size_request(24, 24);
            ring->set_halign(Gtk::ALIGN_CENTER);
            ring->set_valign(Gtk::ALIGN_CENTER);
            ring->start();
            entry->leading->set_center_widget(*ring);
            context->add_class("bramet-web-selected");
        } else {
            auto* circle = Gtk::make_managed<Gtk::Box>();
            circle->get_style_context()->add_class("bramet-web-icon-circle");
            auto* icon = Gtk::make_managed<VersionIconView>(iconForType(entry->type), 20);
            icon->set_halign(Gtk::ALIGN_CENTER);
            icon->set_valign(Gtk::ALIGN_CENTER);
            circle->set_center_widget(*icon);
            entry->leading->set_center_widget(*circle);
            context->remove_class("bramet-web-selected");
        }
        // New GTK 3 widgets start hidden, and the constructor's show_all does not reach those
        // added later.
        entry->leading->show_all();
    }
}

// Compares the new state with the last one, so that rows are rebuilt and previews handed over on a
// change, not on every signal. _previous is replaced first, so a further change set off from in
// here compares with this state.
void UGVariantsView::onState(const UGImportStateRef& state) {
    const UGImportStateRef previous = std::exchange(_previous, state);
    const auto fetching = fetchingUrlOf(*state);
    if (fetching != _fetchingUrl) {
        _fetchingUrl = fetching;
        refreshRows();
    }
    const auto* results = std::get_if<UGImportSearchResults>(state.get());
    // A page covered by another neither reports the error nor clears it.
    if (results && results->fetchError && isTop()) {
        const AppLocalizations& l = _deps.messages.current();
        // An address that belongs to no known site also ends at the fallback site, so the message
        // can always name one.
        const SongSite site = SongSite::ofUrl(entryUrlOr(*results)).value_or(SongSite::ultimateGuitar);
        const auto [title, message] = ugErrorMessage(results->fetchFailure.value_or(UgImportFailure::unknown), l, site);
        // Without a snack bar host or timers the message is dropped, yet the error is still
        // cleared below.
        if (_deps.snackBars && _deps.timers) {
            showAutoSnackBar(*_deps.snackBars, *_deps.timers, {.text = title + ". " + message});
        }
        // Told once: the error is cleared after this change.
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (*alive) _deps.controller.clearFetchError();
        });
    }
    const auto* preview = std::get_if<UGImportTabPreview>(state.get());
    const bool wasPreview = previous && std::holds_alternative<UGImportTabPreview>(*previous);
    // Acts on the step into a preview alone: results to preview goes on, preview to preview does
    // not. A missing previous state counts as no preview.
    if (!preview || wasPreview || !isTop()) return;
    // This and the request are read now and captured by value, because the callback runs after
    // resetToResults below. The preview is copied too, as the pointer reaches into a state that
    // may be released by then.
    const bool addingVersion = _deps.controller.targetScore().has_value();
    const auto request = _deps.controller.request();
    // The hand-over waits for the end of this change; the results come back at once.
    Glib::signal_idle().connect_once([this, alive = _alive, ready = *preview, addingVersion, request] {
        if (!*alive) return;
        // The last member lets the hand-over ask whether this page still exists. It captures the
        // shared flag and not this, so it can be called after the page is destroyed.
        ImportedTabHandOver context{_deps.router, _deps.messages, _deps.sheets, _deps.theme, _deps.scope,
                                    [alive] { return *alive; }};
        openImportedTab(context, ready, addingVersion, request);
    });
    // Runs before the idle callback queued above, although it stands after it; the callback works
    // from its copies.
    _deps.controller.resetToResults();
}

// The group must travel as the route's extra. If that is empty or holds another type, the pointer
// form of any_cast gives null instead of throwing, and an empty page is returned.
Gtk::Widget* buildWebImportVariantsRoutePage(const RouteState& state, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    // Held in a local because group points into it; the view's constructor then takes its own copy
    // of the group.
    const std::any extra = router.carriedExtra().of(state);
    const auto* group = std::any_cast<UGGroupedResult>(&extra);
    if (!group) return buildEmptyPage();
    // Turns a provider that throws into a null pointer, for the services the page can do without.
    // The return type is spelled out because a pointer and nullptr would not deduce to one type.
    // Messages, controller and timers are fetched directly, so a failure there leaves this
    // function as an exception.
    const auto optional = [&scope](const auto& provider) -> decltype(&scope.get(provider)) {
        try {
            return &scope.get(provider);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    auto* view = Gtk::make_managed<UGVariantsView>(UGVariantsView::Deps{.router = router,
                                                                       .messages = scope.get(appMessagesProvider),
                                                                       .controller = scope.get(ugImportProvider),
                                                                       .theme = optional(themeDataProvider),
                                                                       .sheets = optional(sheetHostProvider),
                                                                       .snackBars = optional(snackBarHostProvider),
                                                                       .timers = &scope.get(timerSourceProvider),
                                                                       .scope = &scope,
                                                                       .pageKey = state.pageKey},
                                                   *group);
    view->show();
    return view;
}

}  // namespace bramet
