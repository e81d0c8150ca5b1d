/*
 * Turns the current selection of song rows into a bar with three actions. The owner passes in the
 * selection and callbacks, and update() either refreshes the count or rebuilds the bar. Adding and
 * moving clear the selection through the owner's callback once their flow reports success, while
 * deleting clears it first. Moving and deleting work on songs found in the loaded library, whereas
 * adding to a setlist passes the selected version uuids on as they are.
 */
#include "features/library/presentation/home/home_selection_app_bar.hpp"

#include <gtkmm/button.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/theme/app_icon.hpp"
#include "features/collections/presentation/collection_css.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/collection_texts.hpp"
#include "features/collections/presentation/move_to_collection_sheet.hpp"
#include "features/library/presentation/home/selection_actions.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/setlist_adder.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// The button shows only an icon, so the tooltip text also serves as its accessible name.
Gtk::Button* actionButton(const std::string& name, const std::string& icon, const std::string& tooltip,
                          std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*Gtk::make_managed<AppIcon>(icon, 24));
    button->set_tooltip_text(tooltip);
    button->get_accessible()->set_name(tooltip);
    button->signal_clicked().connect(std::move(onClick));
    return button;
}

}  // namespace

HomeSelectionAppBar::HomeSelectionAppBar(ProviderScope& scope, Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _scope(scope), _inputs(std::move(inputs)) {
    set_name("home_selection_app_bar");
    signal_realize().connect([this] { installCollectionCss(*this); });
    build();
}

// A collection lookup begun in move() may answer after the bar is gone; it holds its own share of
// this flag and checks it before touching the bar.
HomeSelectionAppBar::~HomeSelectionAppBar() { *_alive = false; }

void HomeSelectionAppBar::build() {
    // A rebuild replaces the old bar and all three button pointers, so a reference from
    // moveButton() or its siblings must not be kept across it.
    if (_bar) gtk_widget_destroy(GTK_WIDGET(_bar->gobj()));
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    _withSelectAll = static_cast<bool>(_inputs.onSelectAll);
    _add = actionButton("home_selection_add_to_setlist", "playlist_add", pick(l, collection_texts::kAddToSetlist),
                        [this] { addToSetlist(); });
    _move = actionButton("home_selection_move", "drive_file_move", pick(l, collection_texts::kMoveElsewhere), [this] { move(); });
    _delete = actionButton("home_selection_delete", "delete", pick(l, collection_texts::kDelete), [this] { remove(); });
    _delete->get_style_context()->add_class("bramet-collection-error");
    // Stays empty when there is no select-all callback, which is how the shared bar learns that it
    // has nothing to toggle.
    std::function<void()> toggle;
    if (_withSelectAll) {
        // All selected: the toggle clears; otherwise it selects every song.
        toggle = [this] {
            // Read at click time, so update() can swap the callbacks and the flag without
            // rebuilding the bar.
            if (_inputs.allSelected) {
                if (_inputs.onClear) _inputs.onClear();
            } else if (_inputs.onSelectAll) {
                _inputs.onSelectAll();
            }
        };
    }
    _bar = Gtk::make_managed<SelectionAppBar>(
        l, SelectionAppBar::Parts{.onCancel = [this] { if (_inputs.onClear) _inputs.onClear(); },
                                  .actions = {_add, _move, _delete},
                                  .onToggleAll = toggle});
    pack_start(*_bar, Gtk::PACK_SHRINK);
    _bar->update(static_cast<int>(_inputs.selection.size()), _inputs.allSelected);
    show_all();
}

void HomeSelectionAppBar::update(Inputs inputs) {
    // The toggle is handed over only when the bar is built, so its coming or going needs a new
    // bar. This is compared before the inputs are moved from.
    const bool rebuild = static_cast<bool>(inputs.onSelectAll) != _withSelectAll;
    _inputs = std::move(inputs);
    if (rebuild) {
        build();
        return;
    }
    _bar->update(static_cast<int>(_inputs.selection.size()), _inputs.allSelected);
}

std::string HomeSelectionAppBar::countText() const { return _bar->countText(); }

std::vector<std::string> HomeSelectionAppBar::selectedSongs() const {
    std::vector<std::string> out;
    const auto& library = _scope.get(scoreListControllerProvider).value();
    // While the library has no value the result is empty, not an error.
    if (!library.value() || !*library.value()) return out;
    for (const SongPlace& place : selectedSongPlaces(**library.value(), _inputs.selection)) {
        out.push_back(place.songUuid);
    }
    return out;
}

void HomeSelectionAppBar::addToSetlist() {
    AppLogger::info("Adding " + std::to_string(_inputs.selection.size()) + " scores to a setlist", "Homepage");
    _scope.get(setlistAdderProvider).addToSetlist(_scope, _inputs.selection)
        .then(*this, [this](const std::optional<bool>& added) {
            // No answer or a false one keeps the selection, so the user can try again.
            if (added.value_or(false) && _inputs.onClear) _inputs.onClear();
        });
}

void HomeSelectionAppBar::move() {
    const auto& library = _scope.get(scoreListControllerProvider).value();
    std::vector<SongPlace> songs;
    // The places are taken now and copied into the callbacks, so a selection changed while the
    // sheet is open doesn't alter what is moved.
    if (library.value() && *library.value()) songs = selectedSongPlaces(**library.value(), _inputs.selection);
    if (songs.empty()) return;
    ProviderScope& scope = _scope;
    scope.get(collectionRepositoryProvider)
        .getCurrentCollectionUuid([this, &scope, alive = _alive, songs](Outcome<std::string> source) {
            // Only the sheet needs the bar: without it the move is not offered.
            if (!*alive || !source.ok()) return;
            MoveToCollectionSheet::show(
                scope, {.count = static_cast<std::int64_t>(songs.size()), .currentUuid = source.value()})
                .then(*this, [this, &scope, songs](const std::optional<std::string>& target) {
                    if (!target) return;
                    // The callback is copied so that the closure given to the move holds no
                    // pointer to the bar.
                    auto clear = _inputs.onClear;
                    moveSongsWithUndo(scope, songs, *target, [clear] {
                        if (clear) clear();
                    });
                });
        });
}

void HomeSelectionAppBar::remove() {
    AppLogger::info("User requested deletion of " + std::to_string(_inputs.selection.size()) + " songs", "Homepage");
    // Collected before the clear, which may make the owner pass in an empty selection.
    std::vector<std::string> songs = selectedSongs();
    // Cleared before anything is deleted: the rows go at once.
    auto clear = _inputs.onClear;
    if (clear) clear();
    deleteSongsWithUndo(_scope, std::move(songs));
}

}  // namespace bramet
