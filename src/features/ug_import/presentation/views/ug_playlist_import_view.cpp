/*
 * Shows a playlist link as a screen: it loads the entries, lets the user choose songs and an
 * optional setlist, runs the import and offers the result. The controller owns the state; the view
 * sends it commands and redraws from each state it signals. onState is the single entry for
 * drawing: it picks the stack page, builds the widgets once per playlist, and then just updates
 * them. Before the first load the disclaimer must be accepted. Coroutines and idle callbacks can
 * outlive the widget, so they hold the shared alive flag and test it before touching the view.
 */
#include "features/ug_import/presentation/views/ug_playlist_import_view.hpp"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>

#include "core/domain/analytics/analytics_reporter.hpp"
#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/progress_ring.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/router/wide_form.hpp"
#include "features/setlists/domain/setlist_colors.hpp"
#include "features/ug_import/data/services/web_import_preferences.hpp"
#include "features/ug_import/domain/utils/ug_playlist_link.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_controller.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_providers.hpp"
#include "features/ug_import/presentation/widgets/ug_notice_slot.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_entry_tile.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_texts.hpp"
#include "features/ug_import/presentation/widgets/web_import_sheets.hpp"
#include "features/ug_import/presentation/widgets/web_import_texts.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {
using Phase = UgPlaylistImportPhase;
using Status = UgPlaylistItemStatus;

namespace {

constexpr std::string_view kUgPlaylistImportViewTag = "UGImport";

constexpr const char* kUgPlaylistImportViewCss = R"(
.bramet-playlist-card {
  border-radius: 20px;
  background-color: alpha(@surface_container, 0.6);
  border: 1px solid @outline_variant;
}
.bramet-playlist-header-title { font-size: 20px; font-weight: bold; }
.bramet-playlist-mark.checked {
  border-radius: 16px;
  background-color: alpha(@primary, 0.5);
  color: @on_primary;
}
.bramet-playlist-mark.blocked {
  border-radius: 16px;
  background-color: alpha(@surface, 0.6);
  color: @on_surface;
}
.bramet-playlist-done { color: @primary; }
.bramet-playlist-failed { color: @error; }
.bramet-playlist-tile:focus { background-color: alpha(@primary, 0.10); }
progressbar.bramet-playlist-progress trough,
progressbar.bramet-playlist-progress progress { min-height: 6px; border-radius: 3px; }
.bramet-playlist-action { min-height: 40px; border-radius: 12px; padding: 0 14px; }
.bramet-playlist-sheet-button { min-height: 48px; border-radius: 12px; }
)";

// Turns a callback-style answer into a task that can be awaited. The task is taken before the
// callback is attached, so an answer that is already there is not lost, and the callback's copy of
// the completer fulfils the same task.
template <typename T>
Task<std::optional<T>> playlistAnswerOf(const Pending<std::optional<T>>& pending) {
    Completer<std::optional<T>> done;
    auto task = done.task();
    pending.then([done](const std::optional<T>& value) mutable { done.complete(value); });
    return task;
}

Gtk::Label* wrappedPlaylistLabel(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(44);
    return label;
}

// The label gets the button's name plus "_label", so both can be found by name. The button shows
// its own children, because it is created long after the view's show_all has run.
Gtk::Button* playlistIconTextButton(const char* name, const char* icon, const std::string& text, bool filled) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(std::string(name) + "_label");
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    row->set_halign(Gtk::ALIGN_CENTER);
    button->add(*row);
    button->get_style_context()->add_class("bramet-playlist-action");
    if (filled) button->get_style_context()->add_class("suggested-action");
    button->show_all();
    return button;
}

}  // namespace

// The order matters: the widgets must exist before the first onState, which draws into them, and
// the back guard and state connection are in place before the idle callback can start a load.
UGPlaylistImportView::UGPlaylistImportView(Deps deps, std::string link,
                                           std::unique_ptr<UgPlaylistImportController> controller)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(std::move(deps)), _link(std::move(link)),
      _controller(std::move(controller)) {
    set_name("ug_playlist_import_view");
    installWebImportCss(*this);
    installScreenCss(*this, "ug_playlist", kUgPlaylistImportViewCss);
    const AppLocalizations& l = _deps.messages.current();

    _stack = Gtk::make_managed<Gtk::Stack>();
    _stack->set_margin_top(64);
    auto* loading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    loading->set_name("ug_playlist_loading");
    loading->set_valign(Gtk::ALIGN_CENTER);
    loading->set_halign(Gtk::ALIGN_CENTER);
    auto* ring = Gtk::make_managed<ProgressRing>();
    ring->set_size_request(40, 40);
    ring->start();
    loading->pack_start(*ring, Gtk::PACK_SHRINK);
    loading->pack_start(*wrappedPlaylistLabel(playlist_texts::loading(l), "ug_playlist_loading_line"), Gtk::PACK_SHRINK);
    _stack->add(*loading, "loading");
    _failedBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    _failedBox->set_name("ug_playlist_failed");
    _failedBox->set_valign(Gtk::ALIGN_CENTER);
    _failedBox->set_halign(Gtk::ALIGN_CENTER);
    _failedBox->set_margin_start(24);
    _failedBox->set_margin_end(24);
    _stack->add(*_failedBox, "failed");
    _playlistBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    _playlistBox->set_name("ug_playlist_body");
    _stack->add(*_playlistBox, "playlist");

    auto* bar = Gtk::make_managed<Gtk::Overlay>();
    auto* backIsland = Gtk::make_managed<FloatingIsland>();
    backIsland->set_halign(Gtk::ALIGN_START);
    backIsland->set_valign(Gtk::ALIGN_CENTER);
    // The router asks the back guard first, so during a run this leads to the leave sheet.
    backIsland->append(*makeIconButton("ug_playlist_back", "go-previous-symbolic", playlist_texts::back(l),
                                       [this] { _deps.router.back(); }));
    _actionIsland = Gtk::make_managed<FloatingIsland>();
    _actionIsland->set_halign(Gtk::ALIGN_END);
    _actionIsland->set_valign(Gtk::ALIGN_CENTER);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    // An overlay takes its size from its main child, so this empty box gives the bar its height of
    // 48 while the islands float over it. The -1 leaves the width free.
    spacer->set_size_request(-1, 48);
    bar->add(*spacer);
    bar->add_overlay(*backIsland);
    bar->add_overlay(*_actionIsland);
    auto* scaffold = Gtk::make_managed<FloatingScaffold>(*_stack, bar);
    pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    // show_all has just revealed the island too. It stays hidden until showPrimaryAction has a
    // button to put in it.
    _actionIsland->hide();

    _backGuard = _deps.router.addBackGuard([this] {
        // Returning false lets the back step go on. It is held up just while an import runs and
        // this page is the top one, so a page opened over it can still be closed.
        if (_controller->current().phase != Phase::running || !isTop()) return false;
        confirmLeave();
        return true;
    });
    _connections.push_back(_controller->state().signalChanged().connect(
        [this](const UgPlaylistImportState& state) { onState(state); }));
    // Draws the state the controller already has, as the signal reports later changes.
    onState(_controller->current());
    // The notice sheet needs a shown screen: the first steps wait for the first frame.
    Glib::signal_idle().connect_once([this, alive = _alive] {
        // The flag is copied into the callback as a shared pointer, so it can still be read if the
        // view was destroyed before the main loop became idle.
        if (*alive) begin();
    });
}

// Clears the flag first, so that a coroutine resumed later stops at its next test. The connections
// and the back guard hold this and must go before the members do; a negative guard id means that
// none was registered.
UGPlaylistImportView::~UGPlaylistImportView() {
    *_alive = false;
    for (auto& connection : _connections) connection.disconnect();
    if (_backGuard >= 0) _deps.router.removeBackGuard(_backGuard);
}

// Compares page keys and not paths, so another instance of the same screen is not mistaken for
// this one. With no top state the answer is no.
bool UGPlaylistImportView::isTop() const {
    const auto top = _deps.router.topState();
    return top && top->pageKey == _deps.pageKey;
}

Task<void> UGPlaylistImportView::begin() {
    // Copied into the coroutine frame: after the wait the view may be gone, and reading its member
    // would touch freed memory.
    auto alive = _alive;
    auto checking = checkDisclaimer();
    const bool mayGoOn = co_await checking;
    // The flag is tested before the controller is used, since the disclaimer sheet may have been
    // open for any length of time.
    if (!*alive || !mayGoOn) co_return;
    _controller->load(_link);
}

// True when the disclaimer was accepted earlier or is accepted now. A refusal, or a sheet closed
// without an answer, leaves the screen and returns false.
Task<bool> UGPlaylistImportView::checkDisclaimer() {
    auto alive = _alive;
    // Taken before the first wait, so that an acceptance can be stored even if the view disappears
    // while the sheet is open.
    KeyValueUGDisclaimerService& disclaimers = _deps.disclaimers;
    try {
        auto asking = disclaimers.hasAcceptedDisclaimer(SongSite::ultimateGuitar);
        // A failed read is treated like "not accepted yet": the handler logs it and the question
        // is put again.
        if (co_await asking) co_return true;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("disclaimer_read_failed ") + e.what(), kUgPlaylistImportViewTag);
    }
    // Without a sheet host the question cannot be asked, so nothing is loaded; consent is not
    // assumed.
    if (!*alive || !_deps.sheets) co_return false;
    auto answering = playlistAnswerOf(UGDisclaimerSheet::show(*_deps.sheets, _deps.messages, SongSite::ultimateGuitar));
    const std::optional<bool> answer = co_await answering;
    if (answer && *answer) {
        try {
            auto accepting = disclaimers.acceptDisclaimer(SongSite::ultimateGuitar);
            co_await accepting;
        } catch (const std::exception& e) {
            // Accepted for now; it is asked again next time.
            AppLogger::warning(std::string("disclaimer_write_failed ") + e.what(), kUgPlaylistImportViewTag);
        }
        co_return true;
    }
    // A refusal closes the screen, but just when it still exists; otherwise the pop would hit
    // another page.
    if (*alive) _deps.router.pop();
    co_return false;
}

// Serves both the first start and the resume after an interruption. The label is read at the
// click, so it follows the language in use at that moment.
void UGPlaylistImportView::startImport() { _controller->start(playlist_texts::sourceLabel(_deps.messages.current())); }

// Asks whether to leave during a run, which goes on behind the sheet. Without a sheet host nothing
// happens, and as the guard has already swallowed the back step the screen stays.
void UGPlaylistImportView::confirmLeave() {
    if (!_deps.sheets) return;
    const AppLocalizations& l = _deps.messages.current();
    showBrametBottomSheet<bool>(*_deps.sheets, [&l](SheetRef<bool> sheet) -> Gtk::Widget& {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        body->set_name("ug_playlist_leave_sheet");
        auto* keep = Gtk::make_managed<Gtk::Button>(playlist_texts::leaveKeep(l));
        keep->set_name("ug_playlist_leave_keep");
        keep->get_style_context()->add_class("suggested-action");
        keep->get_style_context()->add_class("bramet-playlist-sheet-button");
        keep->signal_clicked().connect([sheet] { sheet->close(false); });
        auto* stop = Gtk::make_managed<Gtk::Button>(playlist_texts::leaveStop(l));
        stop->set_name("ug_playlist_leave_stop");
        stop->set_relief(Gtk::RELIEF_NONE);
        stop->get_style_context()->add_class("bramet-playlist-sheet-button");
        stop->signal_clicked().connect([sheet] { sheet->close(true); });
        body->pack_start(*keep, Gtk::PACK_SHRINK);
        body->pack_start(*stop, Gtk::PACK_SHRINK);
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{.title = playlist_texts::leaveTitle(l), .subtitle = playlist_texts::leaveMessage(l), .body = body});
        frame->show_all();
        return *frame;
    }).then(*this, [this](const std::optional<bool>& answer) {
        // Keeping on and dismissing the sheet both leave the run alone; just the stop button sends
        // true.
        if (!answer || !*answer) return;
        _controller->stop();
        // The page on top may have changed while the sheet was open, so the pop is made just when
        // it would remove this page.
        if (isTop()) _deps.router.pop();
    });
}

// Draws a state. The old phase is swapped out first, so that report sees a phase change once and
// not again with each progress update in the same phase.
void UGPlaylistImportView::onState(const UgPlaylistImportState& state) {
    const Phase previous = std::exchange(_phase, state.phase);
    if (previous != state.phase) report(previous, state);
    if (state.phase == Phase::loading) {
        // Forgetting the built playlist forces a rebuild after a new load, even when the same
        // playlist comes back.
        _builtFor.reset();
        _stack->set_visible_child("loading");
    } else if (state.phase == Phase::loadFailed) {
        _builtFor.reset();
        showFailure(state);
        _stack->set_visible_child("failed");
    } else if (state.playlist) {
        // Building is kept for a new playlist, because it replaces all the tiles; a progress
        // update goes just through showPlaylist and leaves the widgets and the scroll position in
        // place.
        if (_builtFor != state.playlist) buildPlaylist(state);
        showPlaylist(state);
        _stack->set_visible_child("playlist");
    }
    // Runs for each state, also those without a playlist, since it is what hides the button while
    // loading or after a failed load.
    showPrimaryAction(state);
}

void UGPlaylistImportView::report(UgPlaylistImportPhase previous, const UgPlaylistImportState& state) {
    if (previous == Phase::running && state.phase != Phase::running) {
        // The state counts imported songs over all runs of the playlist, so just the growth since
        // the last report is sent. If a run stops at 5 it reports 5; resumed and finished at 8, it
        // reports 3. A run that added nothing reports nothing.
        const int imported = state.count(Status::imported);
        if (_deps.reporter && imported - _reported > 0) _deps.reporter->songsAdded(imported - _reported, ImportVia::ug);
        _reported = imported;
    } else if (state.phase == Phase::loadFailed && _deps.analytics) {
        importFailed(*_deps.analytics, ImportVia::ug, ImportError::network);
    }
}

void UGPlaylistImportView::showFailure(const UgPlaylistImportState& state) {
    // The box is filled anew at each failure, as the retry may fail for a different reason;
    // without the removal the messages would pile up.
    for (auto* child : _failedBox->get_children()) _failedBox->remove(*child);
    const AppLocalizations& l = _deps.messages.current();
    std::string title;
    std::string message;
    // A 404 has two meanings here, told apart by the form of the link: one from the app is
    // reported as gone, another as a playlist whose sharing is off. Other failures use the general
    // texts, with unknown when no cause is given.
    if (state.failureStatusCode == 404 && UgPlaylistLink::isFromApp(_link)) {
        title = playlist_texts::linkGoneTitle(l);
        message = playlist_texts::linkGoneMessage(l);
    } else if (state.failureStatusCode == 404) {
        title = playlist_texts::sharingOffTitle(l);
        message = playlist_texts::sharingOffMessage(l);
    } else {
        std::tie(title, message) =
            ugErrorMessage(state.failure.value_or(UgImportFailure::unknown), l, SongSite::ultimateGuitar);
    }
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(56);
    auto* heading = wrappedPlaylistLabel(title, "ug_playlist_failed_title");
    // The title is escaped because set_markup parses it: a plain ampersand or angle bracket in a
    // translation would make the markup invalid and the heading would not appear.
    heading->set_markup("<span size='large' weight='600'>" + Glib::Markup::escape_text(title) + "</span>");
    auto* body = wrappedPlaylistLabel(message, "ug_playlist_failed_message");
    auto* retry = playlistIconTextButton("ug_playlist_retry", "view-refresh-symbolic", playlist_texts::retry(l), true);
    retry->set_halign(Gtk::ALIGN_CENTER);
    // Loads the same link again directly. The disclaimer is not repeated, since this button
    // appears after a load, which already needed it.
    retry->signal_clicked().connect([this] { _controller->load(_link); });
    _failedBox->pack_start(*icon, Gtk::PACK_SHRINK);
    _failedBox->pack_start(*heading, Gtk::PACK_SHRINK);
    _failedBox->pack_start(*body, Gtk::PACK_SHRINK);
    _failedBox->pack_start(*retry, Gtk::PACK_SHRINK);
    _failedBox->show_all();
}

// One place for the fallback, so that the title, the cover colours and the setlist texts agree
// when the playlist has an empty name.
std::string UGPlaylistImportView::shownName(const UgPlaylistImportState& state) const {
    if (state.playlist && !state.playlist->name.empty()) return state.playlist->name;
    return playlist_texts::sourceLabel(_deps.messages.current());
}

// Creates the widgets for a playlist and stores pointers to those that change later. Texts and
// visibility that depend on the phase are left to showPlaylist, which must follow: the list label
// and the select-all button are still blank here.
void UGPlaylistImportView::buildPlaylist(const UgPlaylistImportState& state) {
    for (auto* child : _playlistBox->get_children()) _playlistBox->remove(*child);
    // The tiles are managed widgets and go with the boxes removed above, so the old pointers must
    // not be used any more.
    _tiles.clear();
    _builtFor = state.playlist;
    const AppLocalizations& l = _deps.messages.current();
    const std::string name = shownName(state);
    _playlistBox->set_margin_start(16);
    _playlistBox->set_margin_end(16);
    _playlistBox->set_margin_bottom(16);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* headerTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    headerTexts->set_valign(Gtk::ALIGN_CENTER);
    _title = Gtk::make_managed<Gtk::Label>(name);
    _title->set_name("ug_playlist_title");
    _title->set_xalign(0);
    _title->set_line_wrap(true);
    _title->set_lines(2);
    _title->set_ellipsize(Pango::ELLIPSIZE_END);
    _title->get_style_context()->add_class("bramet-playlist-header-title");
    // Counts all entries, including those that cannot be imported; the figures further down count
    // just what is chosen.
    _line = Gtk::make_managed<Gtk::Label>(playlist_texts::sourceLabel(l) + "  ·  " +
                                          playlist_texts::songCount(l, static_cast<int>(state.playlist->entries.size())));
    _line->set_name("ug_playlist_line");
    _line->set_xalign(0);
    _line->set_ellipsize(Pango::ELLIPSIZE_END);
    _line->get_style_context()->add_class("bramet-web-dim");
    headerTexts->pack_start(*_title, Gtk::PACK_SHRINK);
    headerTexts->pack_start(*_line, Gtk::PACK_SHRINK);
    header->pack_start(*headerTexts, Gtk::PACK_EXPAND_WIDGET);
    if (_deps.covers && _deps.theme) {
        const auto theme = _deps.theme->get();
        // With no theme data yet the colours for a light theme are used. They depend on the shown
        // name, which is also the cover's seed, so the same name gives the same colours.
        const auto colors = setlistColors(name, theme && theme->isDark());
        _playlistCover = Gtk::make_managed<CoverArtImage>(
            *_deps.covers, *_deps.theme,
            CoverArtInputs{.size = 72,
                           .seed = name,
                           .placeholderIcon = "queue_music",
                           .placeholderBackground = color::Argb(colors.background),
                           .placeholderIconColor = color::Argb(colors.frame)});
        _playlistCover->set_valign(Gtk::ALIGN_CENTER);
        header->pack_end(*_playlistCover, Gtk::PACK_SHRINK);
    }
    _playlistBox->pack_start(*header, Gtk::PACK_SHRINK);

    auto* switchCard = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    switchCard->set_name("ug_playlist_create_setlist");
    switchCard->get_style_context()->add_class("bramet-playlist-card");
    switchCard->get_style_context()->add_class("bramet-web-row");
    auto* circle = Gtk::make_managed<Gtk::Image>();
    circle->set_from_icon_name("view-list-symbolic", Gtk::ICON_SIZE_BUTTON);
    circle->get_style_context()->add_class("bramet-web-icon-circle");
    circle->set_valign(Gtk::ALIGN_CENTER);
    // Kept because showPlaylist exchanges the icon once the setlist has been made.
    _switchIcon = circle;
    auto* switchTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    switchTexts->set_valign(Gtk::ALIGN_CENTER);
    _switchTitle = Gtk::make_managed<Gtk::Label>(playlist_texts::setlistSwitchTitle(l, name));
    _switchTitle->set_name("ug_playlist_create_setlist_title");
    _switchTitle->set_xalign(0);
    _switchTitle->set_line_wrap(true);
    _switchTitle->get_style_context()->add_class("bramet-web-title");
    _switchSubtitle = Gtk::make_managed<Gtk::Label>(playlist_texts::setlistSwitchSubtitle(l));
    _switchSubtitle->set_name("ug_playlist_create_setlist_subtitle");
    _switchSubtitle->set_xalign(0);
    _switchSubtitle->set_line_wrap(true);
    _switchSubtitle->get_style_context()->add_class("bramet-web-dim");
    switchTexts->pack_start(*_switchTitle, Gtk::PACK_SHRINK);
    switchTexts->pack_start(*_switchSubtitle, Gtk::PACK_SHRINK);
    _switch = Gtk::make_managed<Gtk::Switch>();
    _switch->set_name("ug_playlist_create_setlist_switch");
    _switch->set_valign(Gtk::ALIGN_CENTER);
    _switch->set_tooltip_text(playlist_texts::setlistSwitchTitle(l, name));
    // The signal also fires when showPlaylist sets the switch from the state. The flag tells this
    // apart from a user's click; without it, drawing a state would send a command back to the
    // controller.
    _switch->property_active().signal_changed().connect([this] {
        if (!_updating) _controller->setCreateSetlist(_switch->get_active());
    });
    switchCard->pack_start(*circle, Gtk::PACK_SHRINK);
    switchCard->pack_start(*switchTexts, Gtk::PACK_EXPAND_WIDGET);
    switchCard->pack_end(*_switch, Gtk::PACK_SHRINK);
    _playlistBox->pack_start(*switchCard, Gtk::PACK_SHRINK);

    auto* listCard = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    listCard->get_style_context()->add_class("bramet-playlist-card");
    auto* listHeader = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    listHeader->set_name("ug_playlist_list_header");
    listHeader->set_margin_start(16);
    listHeader->set_margin_end(8);
    listHeader->set_margin_top(8);
    auto* labelRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _listLabel = Gtk::make_managed<Gtk::Label>();
    _listLabel->set_name("ug_playlist_list_label");
    _listLabel->set_xalign(0);
    _listLabel->set_line_wrap(true);
    _listLabel->get_style_context()->add_class("bramet-web-title");
    // A stack with the button and an empty box: it keeps the room of its larger child, so the row
    // does not jump when the button is taken away during a run.
    _selectAllSlot = Gtk::make_managed<Gtk::Stack>();
    _selectAll = Gtk::make_managed<Gtk::Button>();
    _selectAll->set_name("ug_playlist_select_all");
    _selectAll->set_relief(Gtk::RELIEF_NONE);
    // Asks for the state at the click, because the one the widgets were built from is soon out of
    // date.
    _selectAll->signal_clicked().connect([this] { toggleAll(_controller->current()); });
    _selectAllSlot->add(*_selectAll, "button");
    _selectAllSlot->add(*Gtk::make_managed<Gtk::Box>(), "empty");
    labelRow->pack_start(*_listLabel, Gtk::PACK_EXPAND_WIDGET);
    labelRow->pack_end(*_selectAllSlot, Gtk::PACK_SHRINK);
    listHeader->pack_start(*labelRow, Gtk::PACK_SHRINK);
    _progress = Gtk::make_managed<Gtk::ProgressBar>();
    _progress->set_name("ug_playlist_progress");
    _progress->get_style_context()->add_class("bramet-playlist-progress");
    _progress->set_margin_end(8);
    listHeader->pack_start(*_progress, Gtk::PACK_SHRINK);
    _notice = Gtk::make_managed<UgNoticeSlot>();
    _notice->set_name("ug_playlist_notice");
    listHeader->pack_start(*_notice, Gtk::PACK_SHRINK);
    listCard->pack_start(*listHeader, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // With no horizontal scrolling the tiles must fit the width, so long titles are left to the
    // tiles to handle.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    list->set_name("ug_playlist_entries");
    const auto& entries = state.playlist->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Separators go between tiles and are not added to _tiles, so index i means the same in
        // the tiles, the entries, the statuses and the selected positions.
        if (i > 0) list->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        auto* tile = Gtk::make_managed<UgPlaylistEntryTile>(_deps.messages, _deps.covers, _deps.theme, entries[i],
                                                            [this, position = static_cast<int>(i)] {
                                                                _controller->toggle(position);
                                                            });
        _tiles.push_back(tile);
        list->pack_start(*tile, Gtk::PACK_SHRINK);
    }
    scroller->add(*list);
    listCard->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    _playlistBox->pack_start(*listCard, Gtk::PACK_EXPAND_WIDGET);
    _playlistBox->show_all();
}

// Brings the built widgets in line with a state and can be called any number of times. Just the
// ready phase is editable; the others show progress or a result.
void UGPlaylistImportView::showPlaylist(const UgPlaylistImportState& state) {
    const AppLocalizations& l = _deps.messages.current();
    const bool editable = state.phase == Phase::ready;
    // Silences the switch's handler while the state is being copied into it.
    _updating = true;
    _switch->set_active(state.createSetlist);
    _updating = false;
    // Once a setlist exists the choice can no longer be changed, even if the phase were ready
    // again.
    _switch->set_sensitive(editable && !state.setlistUuid);
    // Once a run made the setlist, or ended without one, the card says what
    // was done instead of offering a choice that is past.
    const std::string name = shownName(state);
    const bool made = state.setlistUuid.has_value();
    // Counts as skipped just when the work is done. During a run or an interruption without a
    // setlist the switch stays visible but cannot be moved.
    const bool skipped = !made && !state.createSetlist && state.phase == Phase::done;
    _switch->set_visible(!made && !skipped);
    _switchIcon->set_from_icon_name(made ? "object-select-symbolic" : "view-list-symbolic", Gtk::ICON_SIZE_BUTTON);
    if (made) {
        _switchTitle->set_text(playlist_texts::setlistMadeTitle(l, name));
        _switchSubtitle->set_text(playlist_texts::setlistMadeSubtitle(l));
    } else if (skipped) {
        _switchTitle->set_text(playlist_texts::setlistSkippedTitle(l));
        _switchSubtitle->set_text(playlist_texts::setlistSkippedSubtitle(l));
    } else {
        _switchTitle->set_text(playlist_texts::setlistSwitchTitle(l, name));
        _switchSubtitle->set_text(playlist_texts::setlistSwitchSubtitle(l));
    }

    std::vector<int> selectable;
    for (std::size_t i = 0; i < state.statuses.size(); ++i) {
        // Unsupported entries can never be chosen. If they counted here, "all selected" could not
        // be reached in a playlist that holds one.
        if (state.statuses[i] != Status::unsupported) selectable.push_back(static_cast<int>(i));
    }
    // For an empty list all_of gives true, which is why the button below is shown just when
    // something is selectable.
    const bool allSelected =
        std::all_of(selectable.begin(), selectable.end(), [&](int i) { return state.selected.contains(i); });
    const int chosen = static_cast<int>(state.selected.size());
    if (state.phase == Phase::ready) {
        _listLabel->set_text(playlist_texts::selectedCount(l, chosen));
    } else if (state.phase == Phase::done) {
        std::string text = playlist_texts::importedCount(l, state.count(Status::imported));
        // The part about songs already in the library is added just when there are some, so a
        // plain import reads without a "0".
        if (const int known = state.count(Status::inLibrary); known > 0) text += " · " + playlist_texts::alreadyInLibraryCount(l, known);
        _listLabel->set_text(text);
    } else {
        // Running and interrupted share this text, so a stopped run still shows how far it came.
        _listLabel->set_text(playlist_texts::progress(l, state.processed(), chosen));
    }
    if (editable && !selectable.empty()) {
        _selectAll->set_label(allSelected ? playlist_texts::deselectAll(l) : playlist_texts::selectAll(l));
        _selectAllSlot->set_visible_child("button");
    } else {
        _selectAllSlot->set_visible_child("empty");
    }
    _progress->set_visible(!editable);
    // The cast avoids integer division, which would stay at 0 until the end: 3 of 12 chosen songs
    // give 0.25. With nothing chosen the bar is empty instead of dividing by zero.
    _progress->set_fraction(chosen > 0 ? static_cast<double>(state.processed()) / chosen : 0.0);
    // Just an interruption with a cause gets a notice. In other states it is cleared, so a message
    // does not linger after resuming.
    if (state.phase == Phase::interrupted && state.failure) {
        _notice->setNotice(ugErrorMessage(*state.failure, l, SongSite::ultimateGuitar).second);
    } else {
        _notice->setNotice(std::nullopt);
    }
    // Bounded by both sizes, so a state whose statuses do not match the built tiles cannot lead to
    // a read past the end.
    for (std::size_t i = 0; i < _tiles.size() && i < state.statuses.size(); ++i) {
        _tiles[i]->show({.status = state.statuses[i],
                         .selected = state.selected.contains(static_cast<int>(i)),
                         .editable = editable});
    }
}

// Selects all the entries that can be chosen, or clears them when all are chosen already. The
// phase is tested again here because a selection may change just before a run.
void UGPlaylistImportView::toggleAll(const UgPlaylistImportState& state) {
    if (state.phase != Phase::ready) return;
    std::vector<int> selectable;
    for (std::size_t i = 0; i < state.statuses.size(); ++i) {
        if (state.statuses[i] != Status::unsupported) selectable.push_back(static_cast<int>(i));
    }
    const bool allSelected =
        std::all_of(selectable.begin(), selectable.end(), [&](int i) { return state.selected.contains(i); });
    for (int position : selectable) {
        // Toggles just the entries that are on the wrong side. With 0, 1 and 3 selectable and 1
        // selected, allSelected is false, so 0 and 3 are switched on and 1 is left alone. With all
        // three selected each one matches true and is switched off. allSelected is settled before
        // the loop, as each toggle changes the controller's selection.
        if (_controller->current().selected.contains(position) == allSelected) _controller->toggle(position);
    }
}

// Shows the one button that fits the phase: import, stop, resume, open the setlist or done. Before
// a playlist is there the island is hidden.
void UGPlaylistImportView::showPrimaryAction(const UgPlaylistImportState& state) {
    if (!state.playlist || state.phase == Phase::loading || state.phase == Phase::loadFailed) {
        _actionIsland->hide();
        return;
    }
    const AppLocalizations& l = _deps.messages.current();
    const int pending = static_cast<int>(state.pending().size());
    // A key for what the button shows. In the ready phase it holds the number of songs, so going
    // from 12 to 11 gives a new key and a new label. While running it stays the same, so the stop
    // button is not replaced under the pointer with each finished song.
    std::string kind;
    if (state.phase == Phase::ready) kind = "ready:" + std::to_string(pending);
    if (state.phase == Phase::running) kind = "running";
    if (state.phase == Phase::interrupted) kind = "interrupted:" + std::to_string(pending);
    if (state.phase == Phase::done) kind = state.setlistUuid ? "setlist" : "done";
    if (kind != _actionKind) {
        _actionKind = kind;
        // The old button must leave the island before the new one is appended, or both would be
        // shown.
        if (_action) {
            if (auto* parent = _action->get_parent()) parent->remove(*_action);
        }
        if (state.phase == Phase::ready) {
            _action = playlistIconTextButton("ug_playlist_import", "document-save-symbolic", playlist_texts::importButton(l, pending), true);
            _action->signal_clicked().connect([this] { startImport(); });
            // With nothing left to import the button stays in view but cannot be pressed.
            _action->set_sensitive(pending > 0);
        } else if (state.phase == Phase::running) {
            _action = playlistIconTextButton("ug_playlist_stop", "media-playback-stop-symbolic", playlist_texts::stop(l), false);
            // Stops at once, without the question that the back button asks, because the screen
            // stays open and the run can be resumed.
            _action->signal_clicked().connect([this] { _controller->stop(); });
        } else if (state.phase == Phase::interrupted) {
            _action = playlistIconTextButton("ug_playlist_resume", "media-playback-start-symbolic", playlist_texts::resume(l), true);
            _action->signal_clicked().connect([this] { startImport(); });
            _action->set_sensitive(pending > 0);
        } else if (state.setlistUuid) {
            _action = playlistIconTextButton("ug_playlist_open_setlist", "view-list-symbolic", playlist_texts::openSetlist(l), true);
            // The uuid is copied into the handler: the state passed in here is not kept after this
            // call.
            _action->signal_clicked().connect([this, uuid = *state.setlistUuid] { openSetlist(uuid); });
        } else {
            _action = playlistIconTextButton("ug_playlist_done", "object-select-symbolic", playlist_texts::done(l), true);
            _action->signal_clicked().connect([this] { _deps.router.pop(); });
        }
        _actionIsland->append(*_action);
    }
    _actionIsland->show();
}

void UGPlaylistImportView::openSetlist(const std::string& uuid) {
    const std::string path = "/setlists/" + uuid;
    // A missing callback counts as a narrow layout.
    if (!_deps.isWide || !_deps.isWide()) {
        // In place of this screen: back from the setlist does not return here.
        _deps.router.replace(path);
        return;
    }
    // Wide, the setlist opens in its pane, which this full-screen page would
    // cover: the pages over the panes give way. Deferred: the button asking
    // is part of this page.
    Router* router = &_deps.router;
    // Holds the router pointer and the path but not the view, which may already be destroyed when
    // this runs. The router must still exist then.
    Glib::signal_idle().connect_once([router, path] { router->go(path); });
}

// Builds the screen for its route and gathers its dependencies from the scope. The view is a
// managed widget, so the container that receives it takes over its lifetime.
Gtk::Widget* buildWebImportPlaylistRoutePage(const RouteState& state, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    const std::any extra = router.carriedExtra().of(state);
    std::string link;
    // The route's extra may be a bare link or a longer shared text; a playlist link found in it
    // wins, else the text is used unchanged. An extra of another type leaves the link empty.
    if (const auto* given = std::any_cast<std::string>(&extra)) link = UgPlaylistLink::find(*given).value_or(*given);
    // Turns a provider that throws into a null pointer, so the screen also opens where sheets,
    // theme, covers or reporting are not available. The view tests these pointers before it uses
    // them.
    const auto optional = [&scope](const auto& provider) -> decltype(&scope.get(provider)) {
        try {
            return &scope.get(provider);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    // The wide-layout callback refers to the scope and asks it anew at each call, so a resized
    // window is noticed; the scope must therefore outlive the view.
    auto* view = Gtk::make_managed<UGPlaylistImportView>(
        UGPlaylistImportView::Deps{.router = router,
                                   .messages = scope.get(appMessagesProvider),
                                   .disclaimers = scope.get(ugDisclaimerServiceProvider),
                                   .sheets = optional(sheetHostProvider),
                                   .theme = optional(themeDataProvider),
                                   .covers = optional(coverCacheProvider),
                                   .reporter = optional(analyticsReporterProvider),
                                   .analytics = analyticsOf(&scope),
                                   .pageKey = state.pageKey,
                                   .isWide = [&scope] { return scope.get(wideLayoutProvider).get(); }},
        std::move(link), makeUgPlaylistImportController(scope));
    view->show();
    return view;
}

}  // namespace bramet
