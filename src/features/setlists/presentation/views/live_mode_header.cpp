// Live mode's floating header: back at the left, the counter with the
// setlist menu in the middle, the song's Listen and Settings at the right,
// the audio player under them; and the scrub hint shown once.

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/data/preferences/preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/stage_icon_button.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_icon.hpp"
#include "features/listening/presentation/score_listening.hpp"
#include "features/setlists/domain/live_mode_logic.hpp"
#include "features/setlists/presentation/views/live_mode_view.hpp"

#include "core/presentation/widgets/drop_managed_child.hpp"
#include "features/setlists/presentation/widgets/live/live_search_card.hpp"
#include "features/setlists/presentation/widgets/live/live_setlist_dropdown.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"

namespace bramet {

namespace {

// Builds the header's widgets and keeps them in step with live mode's state. buildHeader has to
// come first, since showHeader, the refresh entry, reaches showCounter, which uses _counterAnchor
// without a null check. The centre holds either the counter with its scrub menu or, under a guest
// score, a button back to the setlist; the right island is rebuilt only when its kind changes.
// buildDropdownMenu reads _searchOpen and _scrubHintVisible afresh on each build, so the search
// and hint code sets a flag first and then rebuilds the menu. Deferred callbacks check the shared
// _alive flag before they touch the view.
constexpr std::chrono::milliseconds kScrubHintShown{6000};

// Depth-first: the widget itself is tested before its children, and the first match ends the walk.
// Returns null when the tree holds no search card.
LiveSearchCard* findSearchCard(Gtk::Widget& root) {
    if (auto* card = dynamic_cast<LiveSearchCard*>(&root)) return card;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* card = findSearchCard(*child)) return card;
        }
    }
    return nullptr;
}

// The button is managed, so the container it is appended to owns it. It carries only an icon;
// callers add the tooltip that names the action.
Gtk::Button* headerButton(const std::string& name, const std::string& icon, std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*Gtk::make_managed<AppIcon>(icon, 24));
    button->signal_clicked().connect(std::move(onClick));
    return button;
}

}  // namespace

// Meant to run once: it packs the member slots into _header, and GTK does not accept a widget that
// already has a parent.
void LiveModeView::buildHeader() {
    _header.set_name("live_header");
    _header.set_orientation(Gtk::ORIENTATION_VERTICAL);
    _header.set_spacing(8);
    _header.set_valign(Gtk::ALIGN_START);
    _header.set_margin_start(16);
    _header.set_margin_end(16);
    _header.set_margin_top(8);
    _header.set_margin_bottom(8);
    // Equal widths keep the counter in the true middle although the left and right islands differ
    // in width. showCounter turns this off under a guest.
    _slots.set_homogeneous(true);
    _leftSlot.set_halign(Gtk::ALIGN_START);
    _centerSlot.set_halign(Gtk::ALIGN_CENTER);
    _rightSlot.set_halign(Gtk::ALIGN_END);
    for (auto* slot : {&_leftSlot, &_centerSlot, &_rightSlot}) {
        slot->set_valign(Gtk::ALIGN_START);
        _slots.pack_start(*slot, Gtk::PACK_EXPAND_WIDGET);
    }
    _header.pack_start(_slots, Gtk::PACK_SHRINK);

    auto* back = _services.makeBackButton ? _services.makeBackButton([this] {
        // With no route beneath this one there is nothing to pop, so back leads to the setlists
        // page instead.
        if (_services.router.canPop()) {
            _services.router.pop();
        } else {
            _services.router.go("/setlists");
        }
    })
                                          : nullptr;
    // Without a makeBackButton factory the left slot stays empty.
    if (back) {
        back->set_name("live_back");
        auto* island = Gtk::make_managed<FloatingIsland>();
        island->append(*back);
        _leftSlot.pack_start(*island, Gtk::PACK_SHRINK);
    }

    // Only the measures are known at this point. The item count, the current index and the
    // callbacks arrive with showCounter's update().
    ScrubMenuInputs inputs;
    inputs.rowHeight = LiveSetlistDropdownCard::kRowHeight;
    inputs.menuWidth = 320;
    _counterAnchor = Gtk::make_managed<ScrubMenuAnchor>(
        _scrubMenu, inputs,
        [this](std::function<void()> toggle) -> Gtk::Widget& {
            // The anchor hands in its own toggle. The button is kept in _counterButton because its
            // label stays empty until showCounter writes the position.
            _counterButton = Gtk::make_managed<ScrubMenuButton>(
                "", [this, toggle] {
                    resetPeekTimer();
                    // A press on a hidden header must not open the menu, as showHeader closes it
                    // whenever the header is hidden.
                    if (headerShown()) toggle();
                },
                ScrubMenuButton::Weight::bold);
            _counterButton->set_name("live_counter");
            auto* island = Gtk::make_managed<FloatingIsland>();
            island->append(*_counterButton);
            return *island;
        },
        &_services.pages.timers);
    _counterAnchor->set_name("live_counter_menu");
    _centerSlot.pack_start(*_counterAnchor, Gtk::PACK_SHRINK);

    if (auto& listening = _services.listening) {
        _header.pack_start(listening->audioPlayerSlot(), Gtk::PACK_SHRINK);
    }
    // This also makes the counter anchor visible; showCounter then hides it when there are no
    // items or a guest is open.
    _header.show_all();
}

// The header is made transparent rather than hidden, so it keeps its place in the layout. The
// counter and the right island are refreshed even while it is invisible, so they are current when
// it returns.
void LiveModeView::showHeader() {
    const bool shown = headerShown();
    // A hidden header takes no pointer input.
    _header.set_opacity(shown ? 1.0 : 0.0);
    _header.set_sensitive(shown);
    // Insensitivity alone would leave the header lying over the page and catching the pointer;
    // pass-through lets events reach what is beneath it.
    set_overlay_pass_through(_header, !shown);
    if (!shown) closeDropdown();
    // Esc leaves focus and peek before it leaves the screen (the back guard).
    showCounter();
    showRightIsland();
}

// Three outcomes: items without a guest show the counter, items with a guest show the way back,
// and no items show neither. The body state counts too, so a filled _items is not enough while
// something else is displayed.
void LiveModeView::showCounter() {
    const int count = static_cast<int>(_items.size());
    const bool items = bodyState() == "items" && count > 0;
    _counterAnchor->set_visible(items && !_guest);
    // Under a guest the centre leads back to the setlist, and the sides take their own width.
    _slots.set_homogeneous(!_guest);
    if (_guest && items) {
        // Indexes count from 0 and the label from 1: index 3 of 12 items ends the text with
        // "4/12".
        const int current = clampLiveIndex(_currentIndex, count);
        const std::string text = pick(_services.pages.messages.current(), live_texts::backTo) +
                                 std::to_string(current + 1) + "/" + std::to_string(count);
        // Built at the first guest and then kept. Later calls change only its text and visibility.
        if (!_backToSetlist) {
            _backToSetlist = Gtk::make_managed<Gtk::Button>();
            _backToSetlist->set_name("live_back_to_setlist");
            _backToSetlist->get_style_context()->add_class("live-back-to-setlist");
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            line->pack_start(*Gtk::make_managed<AppIcon>("keyboard_return", 18), Gtk::PACK_SHRINK);
            auto* label = Gtk::make_managed<Gtk::Label>();
            label->set_ellipsize(Pango::ELLIPSIZE_END);
            line->pack_start(*label, Gtk::PACK_SHRINK);
            _backToSetlist->add(*line);
            _backToSetlist->signal_clicked().connect([this] {
                resetPeekTimer();
                returnToSetlist();
            });
            _centerSlot.pack_start(*_backToSetlist, Gtk::PACK_SHRINK);
        }
        // The button's child must stay the Box added above, because the cast result is used
        // unchecked. Skipping AppIcon keeps the text from ever being written over the icon.
        for (auto* child : dynamic_cast<Gtk::Box*>(_backToSetlist->get_child())->get_children()) {
            if (auto* label = dynamic_cast<Gtk::Label*>(child); label && !dynamic_cast<AppIcon*>(child)) {
                label->set_text(text);
            }
        }
        _backToSetlist->show_all();
    } else if (_backToSetlist) {
        _backToSetlist->hide();
    }
    // With the counter hidden, the anchor simply keeps its previous inputs until the setlist is
    // back in view.
    if (!items || _guest) return;
    const int current = clampLiveIndex(_currentIndex, count);
    _counterButton->setLabel(std::to_string(current + 1) + " / " + std::to_string(count));
    // update() gets a fresh set of inputs, so the row height and width from buildHeader have to be
    // given again.
    ScrubMenuInputs inputs;
    inputs.itemCount = count;
    inputs.currentIndex = current;
    inputs.rowHeight = LiveSetlistDropdownCard::kRowHeight;
    inputs.menuWidth = 320;
    inputs.menuBuilder = [this](const ScrubMenuContext& context) -> Gtk::Widget& {
        return buildDropdownMenu(context);
    };
    inputs.onSelected = [this, alive = _alive](int index) {
        // The index refers to the list as the menu knew it, and _items may have changed since:
        // index 5 with only 5 items left is dropped.
        if (!*alive || index < 0 || index >= static_cast<int>(_items.size())) return;
        const auto& item = _items[static_cast<std::size_t>(index)];
        // A song entry without its version is a blank row that takes no choice.
        if (item.kind == SetlistItemKind::song && !item.score) return;
        jumpToSetlistItem(index);
    };
    inputs.onOpened = [this] { onDropdownOpened(); };
    inputs.onClosed = [this] { onDropdownClosed(); };
    inputs.onInteraction = [this] { resetPeekTimer(); };
    _counterAnchor->update(std::move(inputs));
}

// Makes a new column for each build: either the search card alone, or the setlist card with the
// hint under it when that is due. It only reads the view's flags, so whoever changes one has to
// ask for the rebuild.
Gtk::Widget& LiveModeView::buildDropdownMenu(const ScrubMenuContext& context) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("live_menu");
    if (_searchOpen) {
        // The uuid-to-index map is made from _items at build time. Covers are passed only when the
        // showCovers callback is set and returns true; otherwise the card gets null.
        auto* search = Gtk::make_managed<LiveSearchCard>(
            LiveSearchCard::Services{.timers = _services.pages.timers,
                                     .messages = _services.pages.messages,
                                     .theme = _services.pages.theme,
                                     .library = _services.library,
                                     .scores = _services.scores,
                                     .cache = _services.cache,
                                     .screenHeight = context.screenHeight,
                                     .covers = _services.showCovers && _services.showCovers() ? _services.covers
                                                                                               : nullptr},
            LiveSearchCard::Inputs{.indexByScoreUuid = indexByScoreUuid(_items),
                                   .onClose = [this] { closeLibrarySearch(); },
                                   .onJumpToItem = [this](int index) { jumpToSetlistItem(index); },
                                   .onOpenGuest = [this](std::shared_ptr<const Score> score) {
                                       // Not from inside the card, which the menu's closing takes down.
                                       Glib::signal_idle().connect_once([this, alive = _alive, score] {
                                           // The score is captured by value, so its shared_ptr
                                           // keeps it alive after the card is gone.
                                           if (*alive) openGuestScore(score);
                                       });
                                   },
                                   .onFocusChanged = [this](bool focused) { handleSearchFocusChanged(focused); }});
        search->set_size_request(320, -1);
        column->pack_start(*search, Gtk::PACK_SHRINK);
        column->show_all();
        return *column;
    }
    auto* card = Gtk::make_managed<LiveSetlistDropdownCard>(
        _services.pages.messages.get(), _services.pages.theme,
        LiveSetlistDropdownCard::Inputs{.items = _items,
                                        .currentIndex = clampLiveIndex(_currentIndex, static_cast<int>(_items.size())),
                                        .savedCapo =
                                            [this](const std::string& uuid) -> std::optional<int> {
                                                // A uuid missing from the map and one stored with an
                                                // empty value both reach the card as "no capo".
                                                auto it = _savedCapos.find(uuid);
                                                return it == _savedCapos.end() ? std::nullopt : it->second;
                                            },
                                        .onOpenSearch = [this] { openLibrarySearch(); },
                                        .covers = _services.showCovers && _services.showCovers() ? _services.covers
                                                                                                  : nullptr},
        context);
    column->pack_start(*card, Gtk::PACK_SHRINK);
    if (_scrubHintVisible) {
        auto* hint = Gtk::make_managed<PowerUpHintBubble>(
            pick(_services.pages.messages.current(), live_texts::scrubHint));
        hint->set_name("live_scrub_hint");
        hint->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*hint, Gtk::PACK_SHRINK);
    }
    column->show_all();
    return *column;
}

// Each opening starts without the hint; if it is due, maybeShowScrubHint adds it later through a
// rebuild.
void LiveModeView::onDropdownOpened() {
    _scrubHintVisible = false;
    maybeShowScrubHint();
}

// Resetting the search makes the next opening start with the setlist. The peek hold is released
// here as well, since the menu can close while the search field still has focus.
void LiveModeView::onDropdownClosed() {
    _searchOpen = false;
    _searchFocused = false;
    _ui->holdPeek(false);
    _scrubHintTimer.reset();
}

// The flags are set at once and the rebuild follows when the main loop is idle, so
// buildDropdownMenu already finds _searchOpen true.
void LiveModeView::openLibrarySearch() {
    _scrubHintTimer.reset();
    _scrubHintVisible = false;
    _searchOpen = true;
    // Not from inside the card the rebuild takes down.
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (*alive) _scrubMenu.rebuild();
    });
}

// Releases the peek hold itself instead of waiting for the card to report lost focus. The rebuild
// is deferred because the call comes from the search card, which it replaces.
void LiveModeView::closeLibrarySearch() {
    handleSearchFocusChanged(false);
    _searchOpen = false;
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (*alive) _scrubMenu.rebuild();
    });
}

// A peek does not end while the player types.
void LiveModeView::handleSearchFocusChanged(bool focused) {
    _searchFocused = focused;
    _ui->holdPeek(focused);
}

// Searched for on each call, not cached, because every rebuild makes new widgets. Null while there
// is no menu or it shows the setlist.
LiveSearchCard* LiveModeView::searchCard() {
    auto* menu = _counterAnchor ? _counterAnchor->menuWidget() : nullptr;
    return menu ? findSearchCard(*menu) : nullptr;
}

void LiveModeView::closeDropdown() { _scrubMenu.close(); }

// Once per installation, on the first opening of the menu: stored before it shows.
Task<void> LiveModeView::maybeShowScrubHint() {
    auto preferences = _services.preferences;
    if (!preferences) co_return;
    // The coroutine keeps its own copy of the flag, since the view may be destroyed during the
    // wait and its members must not be read then.
    auto alive = _alive;
    bool due = false;
    try {
        // Made before the wait: g++ 12 destroys a temporary inside a co_await twice.
        auto stored = runOnWorkerThread([preferences] {
            // Runs off the main thread and captures only the preferences, not the view. Anything
            // but a stored true counts as not yet shown.
            if (preferences->getBool(kScrubHintKey) == true) return false;
            preferences->setBool(kScrubHintKey, true);
            return true;
        });
        due = co_await stored;
    } catch (const std::exception& e) {
        // due is still false here, so after a failure this opening shows no hint.
        AppLogger::warning(std::string("Scrub hint flag not stored: ") + e.what(), "Live");
    }
    if (!*alive || !due) co_return;
    _scrubHintVisible = true;
    _scrubMenu.rebuild();
    // After 6 seconds the menu is rebuilt without the hint.
    _scrubHintTimer = _services.pages.timers.startOneShot(kScrubHintShown, [this, alive] {
        if (!*alive) return;
        _scrubHintVisible = false;
        _scrubMenu.rebuild();
    });
}

// The kind string is the key for rebuilding: "empty", "song", or "guest:" plus the uuid. Moving
// from one guest to another therefore rebuilds the island, while moving from song to song does
// not.
void LiveModeView::showRightIsland() {
    std::string kind = "empty";
    const SetlistItem* item = nullptr;
    if (_guest) {
        kind = "guest:" + _guest->uuid();
    } else if (bodyState() == "items" && !_items.empty()) {
        item = &_items[static_cast<std::size_t>(clampLiveIndex(_currentIndex, static_cast<int>(_items.size())))];
        // Other item kinds, and songs without a score, leave the kind at "empty" although item is
        // set, which is why the build below tests both.
        if (item->kind == SetlistItemKind::song && item->score) {
            kind = "song";
            // Must be stored before the early return: the Listen button that stays reads this uuid
            // when it is pressed.
            _rightScoreUuid = item->score->uuid();
        }
    }
    // From one song to the next the buttons stay: they act on the song in
    // view when pressed, so a step builds nothing in the header.
    if (kind == _rightKind && _rightIsland) return;
    _rightKind = kind;
    // The old island leaves the slot before the new one is packed, so the two never stand side by
    // side.
    if (_rightIsland) dropManagedChild(_rightSlot, *_rightIsland);
    auto* island = Gtk::make_managed<FloatingIsland>();
    island->set_name("live_right_island");
    // A guest is not part of the setlist, so its island offers adding it in place of Listen.
    if (_guest) {
        const auto& l10n = _services.pages.messages.current();
        auto* add = headerButton("live_add_to_setlist", "playlist_add", [this] {
            resetPeekTimer();
            addGuestToSetlist();
        });
        add->set_tooltip_text(pick(l10n, live_texts::addToSetlist));
        island->append(*add);
        auto* settings = headerButton("live_settings", "more_horiz", [this] {
            resetPeekTimer();
            openSettings();
        });
        settings->set_tooltip_text(pick(l10n, live_texts::settings));
        island->append(*settings);
    } else if (item && kind != "empty") {
        const auto& l10n = _services.pages.messages.current();
        auto* listen = Gtk::make_managed<StageIconButton>(
            _services.pages.timers,
            StageIconButton::Parts{.iconName = "audio-headphones-symbolic",
                                   .tooltip = pick(l10n, live_texts::listen),
                                   .onTap =
                                       [this] {
                                           resetPeekTimer();
                                           if (_services.hooks.listen) _services.hooks.listen(_rightScoreUuid);
                                       },
                                   .onLongPress =
                                       [this] {
                                           resetPeekTimer();
                                           if (_services.hooks.manageListening) {
                                               _services.hooks.manageListening(_rightScoreUuid);
                                           }
                                       }});
        listen->set_name("live_listen_bar");
        listen->set_relief(Gtk::RELIEF_NONE);
        listen->set_image(*Gtk::make_managed<AppIcon>("headphones", 24));
        if (_services.listening) _services.listening->markWhileListening(*listen);
        island->append(*listen);
        auto* settings = headerButton("live_settings", "more_horiz", [this] {
            resetPeekTimer();
            openSettings();
        });
        settings->set_tooltip_text(pick(l10n, live_texts::settings));
        island->append(*settings);
    }
    _rightIsland = island;
    _rightSlot.pack_start(*island, Gtk::PACK_SHRINK);
    island->show_all();
    // An empty island keeps its place but shows nothing.
    island->set_opacity(kind == "empty" ? 0.0 : 1.0);
}

// Settings for a guest get only its uuid, with no setlist item and no lyrics state. Otherwise the
// current item must be a song with a score, or nothing opens.
void LiveModeView::openSettings() {
    if (_guest && _services.hooks.settings) {
        _services.hooks.settings(_guest->uuid(), std::nullopt, nullptr);
        return;
    }
    // The empty list has to be ruled out before indexing, as no clamped index would be valid in
    // it.
    if (_items.empty() || !_services.hooks.settings) return;
    const auto& item = _items[static_cast<std::size_t>(clampLiveIndex(_currentIndex, static_cast<int>(_items.size())))];
    if (item.kind != SetlistItemKind::song || !item.score) return;
    _services.hooks.settings(item.score->uuid(), item, _lyricsOnly);
}

void LiveModeView::relabel() {
    const auto& l10n = _services.pages.messages.current();
    _retryButton->set_label(pick(l10n, live_texts::retry));
    _emptyBack->set_label(pick(l10n, live_texts::back));
    _emptyText.set_text(pick(l10n, live_texts::noSongs));
    // No kind is ever an empty string, so the next showRightIsland is sure to rebuild. The
    // tooltips need that, being set only when the island is built.
    _rightKind.clear();
    if (_itemsHolder) refresh();
}

}  // namespace bramet
