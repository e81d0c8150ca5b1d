/*
 * Runs the song search screen: typed text, pasted links and filter chips become controller calls,
 * and the controller's states come back as one visible page of a stack. Input goes through
 * search(), which tries openLink() before an ordinary query; answers arrive in onState(), which
 * redraws through showBody() and passes a fetched tab on through handOver(). _settingText mutes
 * the handlers while code changes the widgets, _openedLink marks that a song link rather than a
 * query is being served, and _alive tells delayed callbacks and coroutines whether the view still
 * exists. Nothing is searched until start() has settled the site and its disclaimer.
 */
#include "features/ug_import/presentation/views/ug_search_view.hpp"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/togglebutton.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/progress_ring.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/router/router.hpp"
#include "core/text/text.hpp"
#include "features/ug_import/data/repositories/classic_country_repository.hpp"
#include "features/ug_import/data/services/web_import_preferences.hpp"
#include "features/ug_import/domain/utils/song_site_link.hpp"
#include "features/ug_import/domain/utils/share_destination.hpp"
#include "features/ug_import/presentation/providers/ug_import_controller.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_providers.hpp"
#include "features/ug_import/presentation/providers/web_import_holders.hpp"
#include "features/ug_import/presentation/views/open_imported_tab.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_hint_card.hpp"
#include "features/ug_import/presentation/widgets/ug_results_list_view.hpp"
#include "features/ug_import/presentation/widgets/web_import_sheets.hpp"
#include "features/ug_import/presentation/widgets/web_import_texts.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

constexpr std::string_view kUgSearchViewTag = "UGImport";

// Turns a callback-style Pending into a Task, so the sheet flows can co_await an answer. The
// completer is copied into the callback because the answer may come long after this function has
// returned. An empty optional is passed on unchanged, and callers treat it as no choice made.
template <typename T>
Task<std::optional<T>> searchAnswerOf(const Pending<std::optional<T>>& pending) {
    Completer<std::optional<T>> done;
    auto task = done.task();
    pending.then([done](const std::optional<T>& value) mutable { done.complete(value); });
    return task;
}

// A null cssClass adds no style class. Wrapping and the 44-character width cap work together: a
// long message breaks into several centred lines instead of widening the page.
Gtk::Label* centredLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(44);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

}  // namespace

// These strings are the filter values kept in _selectedTypes and given to the controller, so they
// stay untranslated; ugTypeLabel supplies the visible text. The order matters too: retitle() pairs
// entry i with chip i.
const std::array<const char*, 4> UGSearchView::kTypeFilters{"Chords", "Tab", "Bass", "Ukulele"};

UGSearchView::UGSearchView(Deps deps, UGImportRequest request)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(std::move(deps)), _request(std::move(request)) {
    set_name("ug_search_view");
    installWebImportCss(*this);
    const AppLocalizations& l = _deps.messages.current();

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    // With a target score buildTopBar() adds a second line of text under the buttons, so the
    // content starts 20 pixels lower, at 84 instead of 64.
    column->set_margin_top(_request.targetScore ? 84 : 64);
    auto* searchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    searchRow->set_margin_start(16);
    searchRow->set_margin_end(16);
    _field = Gtk::make_managed<BrametSearchField>(
        l, BrametSearchField::Parts{.hint = web_import_texts::searchHint(l),
                                    .onChanged = [this](const std::string& text) { onSearchChanged(text); },
                                    .onSubmit = [this](const std::string&) { search(); }});
    _field->set_name("ug_search_field");
    searchRow->pack_start(*_field, Gtk::PACK_EXPAND_WIDGET);
    // The handler uses _chips, which is created further down; that works because it runs only on a
    // click. The reveal flag is flipped first and then read again, so the icon shows the new
    // state: a cross while the chips are open.
    _filterButton = makeIconButton("ug_filter_button", "view-more-symbolic", web_import_texts::resetFilters(l), [this] {
        _chips->set_reveal_child(!_chips->get_reveal_child());
        auto* image = dynamic_cast<Gtk::Image*>(_filterButton->get_image());
        if (image) {
            image->set_from_icon_name(_chips->get_reveal_child() ? "window-close-symbolic" : "view-more-symbolic",
                                      Gtk::ICON_SIZE_BUTTON);
        }
    });
    searchRow->pack_start(*_filterButton, Gtk::PACK_SHRINK);
    column->pack_start(*searchRow, Gtk::PACK_SHRINK);

    _chips = Gtk::make_managed<Gtk::Revealer>();
    _chips->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    _chips->set_transition_duration(250);
    auto* chipRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chipRow->set_margin_start(16);
    for (const char* type : kTypeFilters) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>(ugTypeLabel(type, l));
        chip->set_name(std::string("ug_type_chip_") + type);
        // The set is updated before search() reads it. When pickSite() switches chips off in code,
        // this handler still runs, but search() returns at once because _settingText is set.
        chip->signal_toggled().connect([this, chip, name = std::string(type)] {
            if (chip->get_active()) {
                _selectedTypes.insert(name);
            } else {
                _selectedTypes.erase(name);
            }
            search();
        });
        _chipButtons.push_back(chip);
        chipRow->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    _chips->add(*chipRow);
    column->pack_start(*_chips, Gtk::PACK_SHRINK);

    _stack = Gtk::make_managed<Gtk::Stack>();
    _stack->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    _stack->set_transition_duration(150);
    // Needs _stack to exist, since it adds the named pages there. It also creates the idle line,
    // the notice and the optional hint card that onSiteChanged() and showBody() use later in this
    // constructor.
    buildBodies();
    column->pack_start(*_stack, Gtk::PACK_EXPAND_WIDGET);

    auto* topBar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    buildTopBar(*topBar);
    auto* scaffold = Gtk::make_managed<FloatingScaffold>(*column, topBar);
    pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
    show_all();

    // The field is filled without starting a search, as setFieldText() mutes the change handler.
    // The first search comes from start(), after the disclaimer has been dealt with.
    _deps.controller.setRequest(_request);
    setFieldText(text::trim(_request.query.value_or("")));
    _connections.push_back(_deps.controller.state().signalChanged().connect(
        sigc::mem_fun(*this, &UGSearchView::onState)));
    _connections.push_back(_deps.sites.state().signalChanged().connect(
        [this](const std::optional<SongSite>&) { onSiteChanged(); }));
    _connections.push_back(_deps.lyricsOnly.state().signalChanged().connect(
        [this](const LyricsOnlySongs::Addresses&) { showBody(_deps.controller.current()); }));
    // Built in one language, the screen follows a change of it.
    _connections.push_back(_deps.messages.signalChanged().connect(
        [this](const std::shared_ptr<const AppLocalizations>&) { retitle(); }));
    // Has to come after show_all(), which would otherwise make the filter button, chips and hint
    // card visible again for a site that doesn't use them.
    onSiteChanged();
    // Gives onState() a state to compare with, so the first change is already judged as a
    // transition, and draws the state the controller holds now, since the signal reports only
    // later changes.
    _previous = _deps.controller.state().get();
    showBody(*_previous);
    // The first steps wait for the first frame: the disclaimer sheet needs a shown screen.
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (*alive) start();
    });
}

// Timers, idle callbacks and suspended coroutines hold their own copy of the _alive pointer, so
// they can still read the flag after the view is gone and stop before touching it. The signals
// belong to objects outside the view, so their connections are cut by hand.
UGSearchView::~UGSearchView() {
    *_alive = false;
    for (auto& connection : _connections) connection.disconnect();
}

// Called from the constructor after the filter row is built and before show_all(). It sets
// _siteLabel, _siteButton, _refreshButton and _refreshIsland; the site label stays empty until
// onSiteChanged() fills it.
void UGSearchView::buildTopBar(Gtk::Box& bar) {
    const AppLocalizations& l = _deps.messages.current();
    auto* row = Gtk::make_managed<Gtk::Overlay>();
    auto* back = Gtk::make_managed<FloatingIsland>();
    back->set_halign(Gtk::ALIGN_START);
    back->set_valign(Gtk::ALIGN_CENTER);
    back->append(*makeIconButton("ug_search_back", "go-previous-symbolic", web_import_texts::back(l), [this] { _deps.router.pop(); }));
    auto* centre = Gtk::make_managed<FloatingIsland>();
    centre->set_halign(Gtk::ALIGN_CENTER);
    _siteButton = Gtk::make_managed<Gtk::Button>();
    _siteButton->set_name("song_site_button");
    _siteButton->set_relief(Gtk::RELIEF_NONE);
    _siteButton->set_tooltip_text(web_import_texts::changeSite(l));
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    _siteLabel = Gtk::make_managed<Gtk::Label>();
    _siteLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    _siteLabel->get_style_context()->add_class("bramet-web-site-button");
    auto* arrow = Gtk::make_managed<Gtk::Image>();
    arrow->set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    content->pack_start(*_siteLabel, Gtk::PACK_SHRINK);
    content->pack_start(*arrow, Gtk::PACK_SHRINK);
    _siteButton->add(*content);
    _siteButton->signal_clicked().connect([this] { pickSite(currentSite()); });
    centre->append(*_siteButton);
    // The centre island is the overlay's main child and so takes part in normal sizing, while the
    // back and refresh islands float at the two ends. Showing or hiding refresh therefore doesn't
    // move the site button.
    row->add(*centre);
    row->add_overlay(*back);
    auto* refreshIsland = Gtk::make_managed<FloatingIsland>();
    refreshIsland->set_halign(Gtk::ALIGN_END);
    refreshIsland->set_valign(Gtk::ALIGN_CENTER);
    _refreshButton = makeIconButton("ug_results_refresh", "view-refresh-symbolic", web_import_texts::refreshResults(l),
                                    [this] { refreshResults(); });
    refreshIsland->append(*_refreshButton);
    // Shown with the result list only: the screen's show_all leaves it alone.
    refreshIsland->show_all();
    refreshIsland->hide();
    refreshIsland->set_no_show_all(true);
    _refreshIsland = refreshIsland;
    row->add_overlay(*refreshIsland);
    bar.pack_start(*row, Gtk::PACK_SHRINK);
    if (_request.targetScore) {
        auto* versionOf = Gtk::make_managed<Gtk::Label>(web_import_texts::versionOf(l, _request.targetScore->title()));
        versionOf->set_name("ug_search_version_of");
        versionOf->set_ellipsize(Pango::ELLIPSIZE_END);
        versionOf->set_halign(Gtk::ALIGN_CENTER);
        versionOf->set_margin_start(56);
        versionOf->set_margin_end(56);
        versionOf->get_style_context()->add_class("bramet-web-dim");
        bar.pack_start(*versionOf, Gtk::PACK_SHRINK);
    }
}

// Creates the stack pages under the names showBody() selects: idle, loading, results, error and
// preview. The results page starts with only the index notice and the error page starts empty;
// showBody() and showError() fill them when such a state arrives.
void UGSearchView::buildBodies() {
    const AppLocalizations& l = _deps.messages.current();
    auto* idlePage = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* idle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    idle->set_name("ug_idle");
    idle->set_valign(Gtk::ALIGN_CENTER);
    idle->set_halign(Gtk::ALIGN_CENTER);
    idlePage->pack_start(*idle, Gtk::PACK_EXPAND_WIDGET);
    auto* note = Gtk::make_managed<Gtk::Image>();
    note->set_from_icon_name("audio-x-generic-symbolic", Gtk::ICON_SIZE_DIALOG);
    note->set_pixel_size(72);
    note->get_style_context()->add_class("bramet-web-dim");
    auto* title = centredLabel(web_import_texts::idleTitle(l), "title-large");
    _idleTitle = title;
    _idleLine = centredLabel("", "bramet-web-dim");
    idle->pack_start(*note, Gtk::PACK_SHRINK);
    idle->pack_start(*title, Gtk::PACK_SHRINK);
    idle->pack_start(*_idleLine, Gtk::PACK_SHRINK);
    // Playlists are not offered to a caller that wants one version or a draft.
    if (_deps.scope && !_request.targetScore && !_request.onDraft) {
        // The card is built only when a scope is present, because its settings come from
        // providers. _hintCard stays null otherwise, which is why onSiteChanged() tests it.
        ProviderScope& scope = *_deps.scope;
        _hintCard = Gtk::make_managed<UgPlaylistHintCard>(UgPlaylistHintCard::Deps{
            .messages = _deps.messages,
            .timers = _deps.timers,
            .collapsed = scope.get(ugPlaylistHintCollapsedProvider),
            .platform = scope.get(ugPlaylistHintPlatformProvider),
            .fetchSong = [this](const std::string& link) { _deps.controller.fetchTab(link); },
            .openPlaylist = [this](const std::string& link) { _deps.router.push("/web-import/playlist", link); },
            .theme = _deps.theme,
            .logos = &scope.get(logoPicturesProvider)});
        _hintCard->set_margin_start(16);
        _hintCard->set_margin_end(16);
        _hintCard->set_margin_bottom(16);
        _hintCard->set_halign(Gtk::ALIGN_FILL);
        idlePage->pack_end(*_hintCard, Gtk::PACK_SHRINK);
    }
    _stack->add(*idlePage, "idle");

    auto* ring = Gtk::make_managed<ProgressRing>();
    ring->set_name("ug_loading");
    ring->set_size_request(40, 40);
    ring->set_halign(Gtk::ALIGN_CENTER);
    ring->set_valign(Gtk::ALIGN_CENTER);
    ring->start();
    _stack->add(*ring, "loading");

    _resultsBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _indexNotice = Gtk::make_managed<Gtk::Label>(web_import_texts::indexCompleting(l));
    _indexNotice->set_name("ug_index_completing");
    _indexNotice->set_line_wrap(true);
    _indexNotice->set_xalign(0);
    _indexNotice->set_margin_start(16);
    _indexNotice->set_margin_end(16);
    _indexNotice->set_margin_bottom(6);
    _indexNotice->get_style_context()->add_class("bramet-web-dim");
    // Keeps the constructor's show_all() from revealing the notice; showBody() alone decides when
    // it is visible.
    _indexNotice->set_no_show_all(true);
    _resultsBox->pack_start(*_indexNotice, Gtk::PACK_SHRINK);
    _stack->add(*_resultsBox, "results");

    _errorBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    _errorBox->set_name("ug_error");
    _errorBox->set_valign(Gtk::ALIGN_CENTER);
    _errorBox->set_halign(Gtk::ALIGN_CENTER);
    _errorBox->set_margin_start(24);
    _errorBox->set_margin_end(24);
    _stack->add(*_errorBox, "error");

    // An empty page for the moment between the arrival of a preview state and the idle callback in
    // onState() that sends the controller back to its results.
    _stack->add(*Gtk::make_managed<Gtk::Box>(), "preview");
}

SongSite UGSearchView::currentSite() const { return _deps.sites.current(); }

// Replaces the texts of widgets that live as long as the screen, then redraws the current body.
// Text typed by the user, the chosen chips and the running state are left as they are.
void UGSearchView::retitle() {
    const AppLocalizations& l = _deps.messages.current();
    _field->entry().set_placeholder_text(web_import_texts::searchHint(l));
    if (auto accessible = _field->entry().get_accessible()) accessible->set_name(web_import_texts::searchHint(l));
    // Chips were added in the order of kTypeFilters, so the index links a button to its filter
    // value. Only the label changes, and the value captured by the chip's handler stays the same.
    for (std::size_t i = 0; i < _chipButtons.size() && i < kTypeFilters.size(); ++i) {
        _chipButtons[i]->set_label(ugTypeLabel(kTypeFilters[i], l));
    }
    _filterButton->set_tooltip_text(web_import_texts::resetFilters(l));
    _siteButton->set_tooltip_text(web_import_texts::changeSite(l));
    _refreshButton->set_tooltip_text(web_import_texts::refreshResults(l));
    _idleTitle->set_text(web_import_texts::idleTitle(l));
    _indexNotice->set_text(web_import_texts::indexCompleting(l));
    onSiteChanged();
    // The result list builds its texts when it is built.
    _resultsFor.clear();
    // The key showBody() builds contains at least the "|" separator, so the emptied _resultsFor
    // can't match it. A list on screen is therefore rebuilt here in the new language, and one that
    // isn't on screen is rebuilt when results next appear.
    showBody(_deps.controller.current());
}

// Brings the site-dependent parts in line with the current site: button text, accessible name and
// idle line, plus the type filters and playlist hint, which are shown for Ultimate Guitar only. It
// changes no search state, so retitle() can call it as well.
void UGSearchView::onSiteChanged() {
    const SongSite site = currentSite();
    _siteLabel->set_text(std::string(site.shortName()));
    if (auto accessible = _siteButton->get_accessible()) {
        accessible->set_name(web_import_texts::changeSite(_deps.messages.current()) + ": " + std::string(site.displayName()));
    }
    _idleLine->set_text(web_import_texts::idleLine(_deps.messages.current(), site));
    const bool ug = site == SongSite::ultimateGuitar;
    if (_hintCard) _hintCard->set_visible(ug);
    _filterButton->set_visible(ug);
    _chips->set_visible(ug);
}

// Setting the entry's text raises the same change callback as typing. The flag makes
// onSearchChanged() record the new length and then stop, so no timer, search or reset follows from
// a change made in code.
void UGSearchView::setFieldText(const std::string& value) {
    _settingText = true;
    _field->entry().set_text(value);
    _settingText = false;
}

// Settles the site first, then the disclaimer, then runs the first search. The alive flag is
// copied into the coroutine and checked after each wait, because the user may close the screen
// while a wait is pending. With an empty field the final search() does nothing.
Task<void> UGSearchView::start() {
    auto alive = _alive;
    SongSite startSite = SongSite::ultimateGuitar;
    const auto link = SongSiteLink::find(_request.query.value_or(""));
    const auto linkSite = link ? SongSite::ofUrl(*link) : std::nullopt;
    // A link in the request decides whose disclaimer is asked, even if another site is selected.
    // With no link, or one that belongs to no known site, the selected site is awaited instead.
    if (linkSite) {
        startSite = *linkSite;
    } else {
        auto loading = _deps.sites.ready();
        startSite = co_await loading;
    }
    if (!*alive) co_return;
    auto checking = checkDisclaimer(startSite, true);
    const bool mayUse = co_await checking;
    if (!*alive || !mayUse) co_return;
    search();
}

// Returns true only if acceptance was already stored or has just been stored. A failed read or
// write and a missing sheet host all return false without leaving the screen; leaveOnDecline takes
// effect only after the sheet was shown and not accepted.
Task<bool> UGSearchView::checkDisclaimer(SongSite site, bool leaveOnDecline) {
    auto alive = _alive;
    // Taken as a local reference before the first wait, so an accepted answer can still be stored
    // when the view was destroyed while the sheet was open. Reaching the service through _deps at
    // that point would read a dead object.
    KeyValueUGDisclaimerService& disclaimers = _deps.disclaimers;
    try {
        auto asking = disclaimers.hasAcceptedDisclaimer(site);
        if (co_await asking) co_return true;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("disclaimer_read_failed ") + e.what(), kUgSearchViewTag);
        co_return false;
    }
    if (!*alive || !_deps.sheets) co_return false;
    auto answering = searchAnswerOf(UGDisclaimerSheet::show(*_deps.sheets, _deps.messages, site));
    const std::optional<bool> answer = co_await answering;
    if (answer && *answer) {
        try {
            auto accepting = disclaimers.acceptDisclaimer(site);
            co_await accepting;
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("disclaimer_write_failed ") + e.what(), kUgSearchViewTag);
            co_return false;
        }
        co_return true;
    }
    // Dismissing the sheet without an answer counts as declining. The alive check keeps a screen
    // that has already closed from popping the page beneath it.
    if (leaveOnDecline && *alive) _deps.router.pop();
    co_return false;
}

// Changes the site in steps that can each end the flow: choose, accept the disclaimer, store the
// selection. Cancelling or picking the current site again changes nothing.
Task<void> UGSearchView::pickSite(SongSite current) {
    if (!_deps.sheets) co_return;
    auto alive = _alive;
    auto choosing = searchAnswerOf(SongSiteSheet::show(*_deps.sheets, _deps.messages, current, _deps.sites.sites()));
    const std::optional<SongSite> picked = co_await choosing;
    if (!*alive || !picked || *picked == current) co_return;
    // Asked before the selection is stored, so a refusal leaves the old site in use. The false
    // argument keeps the screen open, since the user still has a site to work with.
    auto checking = checkDisclaimer(*picked, false);
    const bool mayUse = co_await checking;
    if (!*alive || !mayUse) co_return;
    auto selecting = _deps.sites.select(*picked);
    co_await selecting;
    if (!*alive) co_return;
    // Filters belong to the old site's search, so they are dropped. Switching a chip off fires its
    // toggled handler; without the flag around it, two active chips would start two searches
    // before the single one below.
    _selectedTypes.clear();
    for (auto* chip : _chipButtons) {
        _settingText = true;
        chip->set_active(false);
        _settingText = false;
    }
    _chips->set_reveal_child(false);
    onSiteChanged();
    // Text left in the field is searched again on the new site. With no text the controller is
    // reset, so results from the old site don't stay under the new site's name.
    if (!text::trim(_field->text()).empty()) {
        search();
    } else {
        _deps.controller.reset();
    }
}

// Tells a paste from typing by growth in bytes. A 40-byte link pasted into an empty field gives 40
// > 0 + 1 and is tried as a link at once; typing the 13th letter gives 13 > 12 + 1, which is
// false, so the text waits for the timer.
void UGSearchView::onSearchChanged(const std::string& value) {
    // The length is recorded before the mute check, so changes made in code count too. After
    // clearForLink() it is 0, and the next paste is measured against an empty field.
    const std::size_t previous = std::exchange(_lastLength, value.size());
    if (_settingText) return;
    // Typed key by key, a link would open at its first complete-looking
    // prefix (a cut playlist token): it waits for the pause like a query.
    if (value.size() > previous + 1 && openLink(value)) return;
    _debounce.reset();
    if (text::trim(value).empty()) {
        // An emptied field shows the start again; nothing to search.
        _deps.controller.reset();
        return;
    }
    // Each edit drops the earlier timer and starts a new one, so only a pause of kDebounce leads
    // to a search. The text is read from the field when the timer fires, not captured here.
    _debounce = _deps.timers.startOneShot(kDebounce, [this, alive = _alive] {
        if (*alive) search();
    });
}

// The common way in for the submit key, the pause timer, the chips, retry and the first start. It
// drops a waiting timer first, so pressing Enter doesn't lead to a second search for the same
// text, and blank text is ignored without clearing the page.
void UGSearchView::search() {
    if (_settingText) return;
    _debounce.reset();
    const std::string query = text::trim(_field->text());
    if (query.empty()) return;
    if (openLink(query)) return;
    // From here on the text is an ordinary query, so retry, refresh and the error's site name must
    // stop referring to an earlier link. _lastQuery is set before the controller call because
    // showBody() builds its list key from it.
    _openedLink.reset();
    _lastQuery = query;
    // No active chip means no restriction: the controller then gets an empty optional rather than
    // an empty set of types.
    std::optional<std::set<std::string>> types;
    if (!_selectedTypes.empty()) types = _selectedTypes;
    _deps.controller.search(query, types);
}

// Returns true when the text was used up as a link, which tells the caller not to search. A
// playlist link returns false for a target score or a draft; when it came through search(), its
// text then goes on as an ordinary query.
bool UGSearchView::openLink(const std::string& value) {
    const auto found = importLinkOf(value, LinkFirst::song);
    if (!found) return false;
    if (found->kind == ImportLink::Kind::song) {
        clearForLink();
        // Stored before the fetch, because showBody() and showError() read it while handling the
        // states that the fetch brings.
        _openedLink = found->link;
        _deps.controller.fetchTab(found->link);
        return true;
    }
    // A playlist brings whole songs: not offered to a caller that wants one version or a draft.
    if (_request.targetScore || _request.onDraft) return false;
    // The field and the controller are both emptied before the push, so coming back from the
    // playlist page shows the start screen rather than old results.
    clearForLink();
    _deps.controller.reset();
    _deps.router.push("/web-import/playlist", found->link);
    return true;
}

// Answers true whenever completeness can't be determined: no scope, a provider that throws, or a
// repository of another type. The caller shows its notice on false only, so doubt keeps the notice
// hidden.
bool UGSearchView::classicCountryIndexComplete() const {
    if (!_deps.scope) return true;
    try {
        auto& sites = _deps.scope->get(songSiteRegistryProvider);
        const auto* country = dynamic_cast<const ClassicCountryRepository*>(sites.find(SongSite::classicCountry).get());
        return !country || country->indexComplete();
    } catch (const std::exception&) {
        return true;
    }
}

// Reached from both the button and the keyboard shortcuts, so the state is checked here and not
// left to the button's visibility. Idle, loading and preview states ignore the request, while an
// error from a list search can be refreshed.
void UGSearchView::refreshResults() {
    const auto& state = _deps.controller.current();
    if (!std::holds_alternative<UGImportSearchResults>(state) && !std::holds_alternative<UGImportError>(state)) return;
    if (_openedLink) return;  // a song page, not a list
    _deps.controller.refresh();
}

// Stops the waiting timer and empties the field under the mute flag, so onSearchChanged() doesn't
// take the empty text as a wish to reset the controller.
void UGSearchView::clearForLink() {
    _debounce.reset();
    setFieldText("");
}

// Gives the request's query only while the field still holds it, with outer spaces ignored. A
// request for " Blue Moon " matches a field with "Blue Moon"; once the user edits it to "Blue Moon
// live" the result is empty. Requests without a target score or music link never qualify.
std::optional<std::string> UGSearchView::knownSongQuery() const {
    if (!_request.targetScore && !_request.musicLink) return std::nullopt;
    const std::string query = text::trim(_request.query.value_or(""));
    if (query.empty() || query != text::trim(_field->text())) return std::nullopt;
    return query;
}

// Compares page keys, so a second search page elsewhere in the stack isn't mistaken for this one.
// onState() uses it because this view keeps receiving states while another page covers it.
bool UGSearchView::isTop() const {
    const auto top = _deps.router.topState();
    return top && top->pageKey == _deps.pageKey;
}

// Redraws first, then handles two one-time events: a failed fetch on top of existing results, and
// a newly arrived preview. Follow-up calls that change the controller are put off to an idle
// callback, since this code runs inside the controller's own change signal.
void UGSearchView::onState(const UGImportStateRef& state) {
    const UGImportStateRef previous = std::exchange(_previous, state);
    showBody(*state);
    // The versions page on top tells its own fetch failures.
    if (const auto* results = std::get_if<UGImportSearchResults>(state.get());
        results && results->fetchError && isTop()) {
        const AppLocalizations& l = _deps.messages.current();
        // The message names the site of the page that failed to load. If that address is absent or
        // belongs to no known site, the current site is used.
        const SongSite site =
            results->fetchingUrl ? SongSite::ofUrl(*results->fetchingUrl).value_or(currentSite()) : currentSite();
        const auto [title, message] = ugErrorMessage(results->fetchFailure.value_or(UgImportFailure::unknown), l, site);
        if (_deps.snackBars) showAutoSnackBar(*_deps.snackBars, _deps.timers, {.text = title + ". " + message});
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (*alive) _deps.controller.clearFetchError();
        });
    }
    const auto* preview = std::get_if<UGImportTabPreview>(state.get());
    // Only the step from another state into a preview opens a tab, so a repeated preview state
    // doesn't open it twice.
    const bool wasPreview = previous && std::holds_alternative<UGImportTabPreview>(*previous);
    if (preview && !wasPreview && isTop()) {
        // Navigation waits for the end of this change; the results come back at once.
        Glib::signal_idle().connect_once([this, alive = _alive, ready = *preview] {
            if (!*alive) return;
            // The preview was copied into the callback because this call replaces the state that
            // held it. It also makes the next fetched tab count as a new transition.
            _deps.controller.resetToResults();
            handOver(ready);
        });
    }
}

// Passes the original request along and says whether a version for an existing score was wanted.
// The alive function lets the opening steps ask whether this screen still exists without holding
// the view itself.
void UGSearchView::handOver(const UGImportTabPreview& preview) {
    ImportedTabHandOver context{_deps.router, _deps.messages, _deps.sheets, _deps.theme, _deps.scope,
                                [alive = _alive] { return *alive; }};
    openImportedTab(context, preview, _request.targetScore.has_value(), _request);
}

// Picks the stack page for a state and can be called again with the same one, as retitle() and the
// lyrics-only signal do. The refresh button appears only with a result list that didn't come from
// an opened link.
void UGSearchView::showBody(const UGImportState& state) {
    const bool list = std::holds_alternative<UGImportSearchResults>(state) && !_openedLink;
    if (_refreshIsland) _refreshIsland->set_visible(list);
    if (std::holds_alternative<UGImportIdle>(state)) {
        _stack->set_visible_child("idle");
    } else if (std::holds_alternative<UGImportLoading>(state)) {
        _stack->set_visible_child("loading");
    } else if (const auto* results = std::get_if<UGImportSearchResults>(&state)) {
        const SongSite site = currentSite();
        // The key joins site and query, and a list widget is kept as long as both stay the same.
        // Loading more or changing a type filter updates the existing list; a new query or site
        // builds a new one, because those values are fixed at construction.
        const std::string key = std::string(site.id()) + "|" + _lastQuery;
        if (!_results || key != _resultsFor) {
            // The old list is a managed widget owned by its container, so removing it also
            // releases it. _results must be given the new list before anything uses it again.
            if (_results) _resultsBox->remove(*_results);
            _resultsFor = key;
            _results = Gtk::make_managed<UGResultsListView>(UGResultsListView::Parts{
                .messages = _deps.messages,
                .isUltimateGuitar = site == SongSite::ultimateGuitar,
                .siteName = std::string(site.displayName()),
                .lastQuery = _lastQuery,
                .knownSongQuery = knownSongQuery(),
                .openVersions = [this](const UGGroupedResult& group) { _deps.router.push("/web-import/variants", group); },
                .fetch = [this](const std::string& url) { _deps.controller.fetchTab(url); },
                .loadMore = [this] { _deps.controller.loadMore(); },
                .pickAnotherSite = [this] { pickSite(currentSite()); },
            });
            _resultsBox->pack_start(*_results, Gtk::PACK_EXPAND_WIDGET);
            _results->show_all();
        }
        // Runs for new and reused lists alike, so further results and changed lyrics-only marks
        // reach the rows without a rebuild.
        _results->show(*results, *_deps.lyricsOnly.state().get());
        _indexNotice->set_visible(site == SongSite::classicCountry && !classicCountryIndexComplete());
        _stack->set_visible_child("results");
    } else if (const auto* error = std::get_if<UGImportError>(&state)) {
        showError(*error);
        _stack->set_visible_child("error");
    } else {
        _stack->set_visible_child("preview");
    }
}

// Builds the error page anew each time, so a call after a language change needs no separate
// retitling. The old children are removed first, otherwise messages would pile up.
void UGSearchView::showError(const UGImportError& error) {
    for (auto* child : _errorBox->get_children()) _errorBox->remove(*child);
    const AppLocalizations& l = _deps.messages.current();
    SongSite site = currentSite();
    // For an opened link the message names the link's own site, which may differ from the selected
    // one; an unknown site falls back to the selected one.
    if (_openedLink) site = SongSite::ofUrl(*_openedLink).value_or(site);
    const auto [title, message] = ugErrorMessage(error.failure, l, site);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(56);
    auto* heading = centredLabel(title, "title-medium");
    heading->set_name("ug_error_title");
    // Replaces the plain text set by centredLabel() with a bold version. The title is escaped
    // because a "&" or "<" in it would otherwise be read as markup.
    heading->set_markup("<span weight='600'>" + Glib::Markup::escape_text(title) + "</span>");
    auto* body = centredLabel(message);
    body->set_name("ug_error_message");
    auto* code = centredLabel(web_import_texts::code(l, error.code), "bramet-web-dim");
    code->set_name("ug_error_code");
    auto* retry = Gtk::make_managed<Gtk::Button>();
    retry->set_name("ug_retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->get_style_context()->add_class("suggested-action");
    auto* retryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* refresh = Gtk::make_managed<Gtk::Image>();
    refresh->set_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
    retryRow->pack_start(*refresh, Gtk::PACK_SHRINK);
    retryRow->pack_start(*Gtk::make_managed<Gtk::Label>(web_import_texts::retry(l)), Gtk::PACK_SHRINK);
    retry->add(*retryRow);
    // Opening a link emptied the field, so search() would find no text and do nothing; the
    // remembered link is fetched instead. Otherwise the query is read from the field again,
    // including edits made since the failure.
    retry->signal_clicked().connect([this] {
        if (_openedLink) {
            _deps.controller.fetchTab(*_openedLink);
        } else {
            search();
        }
    });
    _errorBox->pack_start(*icon, Gtk::PACK_SHRINK);
    _errorBox->pack_start(*heading, Gtk::PACK_SHRINK);
    _errorBox->pack_start(*body, Gtk::PACK_SHRINK);
    _errorBox->pack_start(*code, Gtk::PACK_SHRINK);
    _errorBox->pack_start(*retry, Gtk::PACK_SHRINK);
    _errorBox->show_all();
}

// Builds the page from whatever the route carries: a full request, a plain string taken as the
// query, or neither, which gives an empty search. The pointer form of any_cast returns null on a
// type mismatch, so the cases can be tried in turn without exceptions.
Gtk::Widget* buildWebImportRoutePage(const RouteState& state, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    const std::any extra = router.carriedExtra().of(state);
    UGImportRequest request;
    if (const auto* given = std::any_cast<UGImportRequest>(&extra)) {
        request = *given;
    } else if (const auto* query = std::any_cast<std::string>(&extra)) {
        request.query = *query;
    }
    // Turns a provider that throws into a null pointer, for services the view can do without.
    // Required ones are fetched directly below, so their failure reaches the caller. Without a
    // sheet host, for example, the site can't be changed and a disclaimer not yet accepted stops
    // the first search.
    const auto optional = [&scope](const auto& provider) -> decltype(&scope.get(provider)) {
        try {
            return &scope.get(provider);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    auto* view = Gtk::make_managed<UGSearchView>(
        UGSearchView::Deps{.router = router,
                           .messages = scope.get(appMessagesProvider),
                           .timers = scope.get(timerSourceProvider),
                           .controller = scope.get(ugImportProvider),
                           .sites = scope.get(songSiteProvider),
                           .disclaimers = scope.get(ugDisclaimerServiceProvider),
                           .lyricsOnly = scope.get(lyricsOnlySongsProvider),
                           .theme = optional(themeDataProvider),
                           .sheets = optional(sheetHostProvider),
                           .snackBars = optional(snackBarHostProvider),
                           .scope = &scope,
                           .pageKey = state.pageKey},
        std::move(request));
    // F5 and Ctrl+R ask the site again for the list on screen.
    if (auto* keys = optional(windowKeysProvider)) {
        attachDesktopShortcuts(*view, *keys, router,
                               {{GDK_KEY_F5, GdkModifierType(0), [view] { view->refreshResults(); }},
                                {GDK_KEY_r, GDK_CONTROL_MASK, [view] { view->refreshResults(); }}});
    }
    view->show();
    return view;
}

}  // namespace bramet
