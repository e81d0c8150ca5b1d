/*
 * Builds the body of the filter sheet and runs the sheet from opening to result. Taps edit a
 * shared state object and then call refresh, which writes that state back into the widgets, so the
 * widgets themselves hold no choice of their own. The label chips are the one part made anew while
 * the sheet is open, by rebuildTags, when the tag list changes or a label is tapped. Once the
 * sheet closes, the changes are read from the same state and handed to the caller.
 */
#include "features/library/presentation/filters/library_filters_sheet.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include "core/presentation/widgets/progress_ring.hpp"
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_css.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/library/presentation/filters/library_filters_texts.hpp"
#include "features/library/presentation/tags/tag_filter_chip.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// Returns the row rather than a finished widget so that a caller can pack more into it, as the key
// section does with its "All" chip at the far end.
Gtk::Box* filterHeading(const std::string& icon, const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<AppIcon>(icon, 20), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->get_style_context()->add_class("title-small");
    row->pack_start(*label, Gtk::PACK_SHRINK);
    row->set_margin_top(16);
    row->set_margin_bottom(8);
    return row;
}

Gtk::FlowBox* chipRow() {
    auto* row = Gtk::make_managed<Gtk::FlowBox>();
    // The chips are toggles with their own active state, so the flow box must not add a selection
    // on top.
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_column_spacing(8);
    row->set_row_spacing(8);
    row->set_homogeneous(false);
    // Lifts the toolkit's default of 7 per line, so the width of the sheet decides where a row of
    // short chips wraps.
    row->set_max_children_per_line(30);
    return row;
}

// A chip keeps its own width: the flow box hands a line's spare width to its
// cells, which would stretch the chips of a short line.
void addChip(Gtk::FlowBox& row, Gtk::Widget& chip) {
    chip.set_halign(Gtk::ALIGN_START);
    row.add(chip);
}

}  // namespace

// Builds each section once, with handlers that change the state and then refresh. The widgets
// start without their final values; the rebuildTags and refresh calls at the end fill them in. The
// scope is kept by reference and read again on later refreshes, so it must outlive this widget.
LibraryFiltersSheetContent::LibraryFiltersSheetContent(ProviderScope& scope,
                                                       std::shared_ptr<LibraryFiltersSheetState> state,
                                                       std::function<void()> apply)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _scope(scope), _state(std::move(state)) {
    set_name("library_filters_sheet");
    const AppLocalizations& l = scope.get(appMessagesProvider).current();
    const ThemeData* theme = scope.get(themeDataProvider).get().get();

    // Sort: one segment always selected, and the direction beside it.
    pack_start(*filterHeading("sort", pick(l, filters_texts::kSortBy)), Gtk::PACK_SHRINK);
    auto* sortRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    segments->set_name("sort_segments");
    segments->get_style_context()->add_class("bramet-segments");
    for (const std::string& field : _state->sortSegments()) {
        auto* segment = Gtk::make_managed<Gtk::ToggleButton>(pick(l, filters_texts::sortField(field)));
        segment->set_name("sort_" + field);
        segment->signal_toggled().connect([this, field] {
            // Set while refresh moves the toggles, which emits this same signal; without the test,
            // each redraw would count as a tap and call refresh again.
            if (_syncing) return;
            _state->chooseSort(field);
            // Tapping the chosen segment switches it off in the toolkit first; the refresh turns
            // it on again as long as the state still names that field.
            refresh();
        });
        segments->pack_start(*segment, Gtk::PACK_SHRINK);
        _segments.emplace_back(field, segment);
    }
    _direction = Gtk::make_managed<Gtk::Button>();
    _direction->set_name("sort_direction");
    _direction->set_size_request(-1, 40);
    _direction->get_style_context()->add_class("bramet-tonal-button");
    auto* directionRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    _directionLabel = Gtk::make_managed<Gtk::Label>();
    directionRow->pack_start(*_directionLabel, Gtk::PACK_SHRINK);
    // The arrow has to stay the last child of this row: refresh finds it by taking the last one.
    directionRow->pack_start(*Gtk::make_managed<AppIcon>("arrow_downward", 18), Gtk::PACK_SHRINK);
    _direction->add(*directionRow);
    _direction->signal_clicked().connect([this] {
        _state->flipDirection();
        refresh();
    });
    sortRow->pack_start(*segments, Gtk::PACK_SHRINK);
    sortRow->pack_end(*_direction, Gtk::PACK_SHRINK);
    pack_start(*sortRow, Gtk::PACK_SHRINK);

    // Keys: "All" and the 4 x 3 grid, named by the settings read now.
    auto* keyHeading = filterHeading("piano", pick(l, filters_texts::kByKey));
    _allKeys = chip(pick(l, filters_texts::kAllKeys), [this] { _state->clearKeys(); });
    _allKeys->set_name("keys_all");
    _allKeys->set_tooltip_text(pick(l, filters_texts::kAllKeysTooltip));
    keyHeading->pack_end(*_allKeys, Gtk::PACK_SHRINK);
    pack_start(*keyHeading, Gtk::PACK_SHRINK);
    // Without stored settings, the default values of AppSettings name the keys.
    AppSettings settings;
    if (const auto& stored = scope.get(appSettingsProvider).state().get().value()) settings = *stored;
    auto names = keyChipNames(settings.defaultChordNotation, settings.defaultAccidentals);
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_column_homogeneous(true);
    grid->set_column_spacing(8);
    grid->set_row_spacing(8);
    // The index is at once the key's number in the state, its place in _keys and its cell, filled
    // row by row: key 6 lands in column 2 of row 1.
    for (int i = 0; i < 12; ++i) {
        auto* key = chip(std::string(names[i]), [this, i] { _state->toggleKey(i); });
        key->set_name("key_" + std::to_string(i));
        styleFilterChip(*key, filterChipPaletteCss(theme, i, false));
        grid->attach(*key, i % 4, i / 4);
        _keys.push_back(key);
    }
    pack_start(*grid, Gtk::PACK_SHRINK);

    // Sheets: single choice, never deselecting itself.
    // The two optional sections keep out of show_all (the sheet host shows
    // its content); their insides are shown here, the boxes by refresh().
    _versionBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    _versionBox->set_no_show_all(true);
    _versionBox->pack_start(*filterHeading("description", pick(l, filters_texts::kBySheet)), Gtk::PACK_SHRINK);
    auto* versions = chipRow();
    _allVersions = chip(pick(l, filters_texts::kAllSheets), [this] { _state->chooseVersion(std::nullopt); });
    _allVersions->set_name("sheets_all");
    addChip(*versions, *_allVersions);
    for (const auto& filter : _state->versionFilters()) {
        // Copied because the handler runs long after this loop; the same id later matches the chip
        // to the state's version filter in refresh.
        std::string id = filter.key;
        auto* v = chip(filter.label, [this, id] { _state->chooseVersion(id); });
        v->set_name("sheet_" + id);
        addChip(*versions, *v);
        _versions.emplace_back(id, v);
    }
    _versionBox->pack_start(*versions, Gtk::PACK_SHRINK);
    for (auto* child : _versionBox->get_children()) child->show_all();
    pack_start(*_versionBox, Gtk::PACK_SHRINK);

    // Labels: from the watched tag list; a progress stands in while it loads.
    _tagBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    _tagBox->set_no_show_all(true);
    _tagBox->pack_start(*filterHeading("label", pick(l, filters_texts::kByLabel)), Gtk::PACK_SHRINK);
    _tagChips = chipRow();
    _tagBox->pack_start(*_tagChips, Gtk::PACK_SHRINK);
    for (auto* child : _tagBox->get_children()) child->show_all();
    pack_start(*_tagBox, Gtk::PACK_SHRINK);
    auto* spinner = Gtk::make_managed<ProgressRing>();
    spinner->start();
    // Keeps the show_all below from revealing the ring when the tag list is already there;
    // rebuildTags alone decides whether it shows.
    spinner->set_no_show_all(true);
    spinner->set_margin_top(16);
    _tagProgress = spinner;
    pack_start(*spinner, Gtk::PACK_SHRINK);
    // Rebuilding comes first, since refresh writes to the chips that the rebuild has just made.
    _tagConnection = scope.get(tagListControllerProvider).state().signalChanged().connect([this](const auto&) {
        rebuildTags();
        refresh();
    });

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    buttons->set_homogeneous(true);
    buttons->set_margin_top(24);
    _clear = Gtk::make_managed<Gtk::Button>(pick(l, filters_texts::kClear));
    _clear->set_name("filters_clear");
    _clear->get_style_context()->add_class("bramet-outlined-button");
    // Clearing leaves the sheet open, so the emptied filters can still be changed before it
    // closes.
    _clear->signal_clicked().connect([this] {
        _state->clearFilters();
        refresh();
    });
    _apply = Gtk::make_managed<Gtk::Button>(pick(l, filters_texts::kApply));
    _apply->set_name("filters_apply");
    _apply->get_style_context()->add_class("bramet-filled-button");
    // The callback only has to close the sheet; the values are collected after closing, not here.
    _apply->signal_clicked().connect(std::move(apply));
    buttons->pack_start(*_clear);
    buttons->pack_start(*_apply);
    pack_start(*buttons, Gtk::PACK_SHRINK);

    // The app's button, chip and segment looks, not the toolkit's.
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    show_all();
    // Fills the label section from whatever the tag list holds now, as the connection above
    // reports only later changes.
    rebuildTags();
    refresh();
}

// The handler captures a bare pointer to this widget, and sigc does not track lambdas, so a tag
// change after destruction would call into freed memory if the connection stayed.
LibraryFiltersSheetContent::~LibraryFiltersSheetContent() { _tagConnection.disconnect(); }

// Makes a toggle whose tap runs onTap and then refresh, so onTap needs only to edit the state. It
// serves single and multiple choice alike, because refresh decides which chips end up active.
Gtk::ToggleButton* LibraryFiltersSheetContent::chip(const std::string& text, std::function<void()> onTap) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>(text);
    styleFilterChip(*button, {});
    // A selected chip carries a check before its label.
    button->set_image(*Gtk::make_managed<AppIcon>("check", 18));
    button->set_image_position(Gtk::POS_LEFT);
    button->set_always_show_image(false);
    button->signal_toggled().connect([this, button, onTap = std::move(onTap)] {
        // Runs before the _syncing test on purpose: a chip switched by refresh must gain or lose
        // its check too, though it must not run onTap.
        button->set_always_show_image(button->get_active());
        // Tapping an active "All" chip shows both paths: the toolkit turns it off, onTap empties
        // the choice, and refresh turns it on again, passing through here with _syncing set.
        if (_syncing) return;
        onTap();
        refresh();
    });
    return button;
}

Gtk::ToggleButton& LibraryFiltersSheetContent::sortSegment(const std::string& field) {
    for (auto& [f, b] : _segments) {
        if (f == field) return *b;
    }
    // An unknown field falls back to the first segment, so the list of segments must not be empty.
    return *_segments.front().second;
}

// Null while the section is hidden, though its widgets still exist.
Gtk::Widget* LibraryFiltersSheetContent::versionSection() const {
    return _versionBox->get_visible() ? _versionBox : nullptr;
}

Gtk::Widget* LibraryFiltersSheetContent::tagSection() const { return _tagBox->get_visible() ? _tagBox : nullptr; }

// Names come in the order shown, without the "All" chip, which is kept apart from _tags.
std::vector<std::string> LibraryFiltersSheetContent::tagChipNames() const {
    std::vector<std::string> names;
    for (const auto& [uuid, chip] : _tags) names.push_back(chip->tag().name);
    return names;
}

// Throws away the label chips and makes them again from the current tag list and state. The new
// "All" chip starts inactive, so a refresh has to follow, as it does at each call.
void LibraryFiltersSheetContent::rebuildTags() {
    const auto& tags = _scope.get(tagListControllerProvider).value();
    _tagProgress->set_visible(tags.isLoading());
    // Destroyed, not only removed: gtkmm keeps removed managed widgets alive.
    for (auto* child : _tagChips->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    // These pointers now lead to destroyed widgets; they must go before the next refresh, which
    // writes through them.
    _tags.clear();
    _allTags = nullptr;
    std::vector<Tag> shown;
    // Data may be present and still hold nothing, so each layer is tested before the list is read.
    if (tags.hasData() && tags.value() && *tags.value()) shown = _state->shownTags(**tags.value());
    // Hidden while loading, on failure and when no label qualifies.
    _tagBox->set_visible(!shown.empty());
    // Leaves _allTags null and _tags empty, a condition refresh copes with.
    if (shown.empty()) return;
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    const ThemeData* theme = _scope.get(themeDataProvider).get().get();
    _allTags = chip(pick(l, filters_texts::kAllLabels), [this] { _state->clearTags(); });
    _allTags->set_name("labels_all");
    addChip(*_tagChips, *_allTags);
    for (const Tag& tag : shown) {
        // The callback needs its own copy, since the tag list it comes from ends with this method.
        const std::string uuid = tag.uuid;
        auto* c = Gtk::make_managed<TagFilterChip>(theme, tag, _state->local().selectedTags.contains(uuid),
                                                   [this, uuid](bool selected) {
                                                       // The state changes first, so both the refresh at
                                                       // once and the later rebuild see the new choice.
                                                       _state->setTag(uuid, selected);
                                                       // A chip no song carries goes once deselected: rebuilt
                                                       // after this tap, not inside the chip's own signal.
                                                       Glib::signal_idle().connect_once(sigc::track_obj(
                                                           [this] {
                                                               // Runs only if the sheet content still exists:
                                                               // track_obj drops the idle call when the widget is
                                                               // destroyed, for instance by closing the sheet right
                                                               // after the tap.
                                                               rebuildTags();
                                                               refresh();
                                                           },
                                                           *this));
                                                       // Updates the "All" chip straight away instead of
                                                       // waiting for the idle rebuild.
                                                       refresh();
                                                   });
        c->set_name("label_" + uuid);
        addChip(*_tagChips, *c);
        _tags.emplace_back(uuid, c);
    }
    // Chips made after the constructor's show_all would otherwise stay hidden.
    _tagChips->show_all();
}

// Writes the whole state into the widgets and edits nothing in it, so it can be called after any
// change.
void LibraryFiltersSheetContent::refresh() {
    // The toggles show the state; setting them must not edit it again.
    _syncing = true;
    const auto& local = _state->local();
    for (auto& [field, button] : _segments) button->set_active(field == local.sortBy);
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    _directionLabel->set_text(filters_texts::sortDirection(l, local.sortBy, local.sortAscending));
    // The arrow turns to point up while descending.
    auto children = dynamic_cast<Gtk::Box*>(_direction->get_child())->get_children();
    if (auto* arrow = dynamic_cast<AppIcon*>(children.back())) {
        arrow->setIcon(local.sortAscending ? "arrow_downward" : "arrow_upward");
    }
    // An empty set means no restriction, so "All" is active exactly when no single key is; labels
    // follow the same rule below.
    _allKeys->set_active(local.selectedKeys.empty());
    for (int i = 0; i < 12; ++i) _keys[i]->set_active(local.selectedKeys.contains(i));
    // Everything was shown once when built; the sections only hide and show.
    _versionBox->set_visible(_state->versionSectionShown());
    _allVersions->set_active(!local.selectedVersionFilter);
    // With no version chosen the optional is empty and equals no id, so only "All" stays active.
    for (auto& [id, button] : _versions) button->set_active(local.selectedVersionFilter == id);
    // Null whenever the label section has no chips.
    if (_allTags) _allTags->set_active(local.selectedTags.empty());
    for (auto& [uuid, chip] : _tags) chip->setSelected(local.selectedTags.contains(uuid));
    // Has to be reached on every pass: if the flag stayed set, the handlers that test it would
    // ignore later taps.
    _syncing = false;
}

// Opens the sheet and returns without waiting for it. The inputs are taken by value, so edits stay
// in the sheet's own state until it closes. If that state then reports no changes, the callback is
// not called; otherwise it is called without a test, so it must hold a function.
void showLibraryFiltersSheet(ProviderScope& scope, LibraryFiltersInputs inputs, sigc::trackable& owner,
                             LibraryFiltersChanged changed) {
    // Shared between the content and the continuation, so the choices outlive the widgets and can
    // be read after the sheet is gone.
    auto state = std::make_shared<LibraryFiltersSheetState>(std::move(inputs.values), std::move(inputs.versionFilters),
                                                            std::move(inputs.usedTagIds), inputs.numbered);
    const AppLocalizations& l = scope.get(appMessagesProvider).current();
    showBrametBottomSheet<bool>(scope.get(sheetHostProvider), [&scope, &l, state](SheetRef<bool> sheet) -> Gtk::Widget& {
        // The true passed to close carries no meaning here: the continuation ignores the result
        // and asks the state instead.
        auto* content = Gtk::make_managed<LibraryFiltersSheetContent>(scope, state, [sheet] { sheet->close(true); });
        return *Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{.title = pick(l, filters_texts::kTitle), .body = content});
    }).then(owner, [state, changed = std::move(changed)](const std::optional<bool>&) {
        // Every way of closing applies: Apply, Esc, a click outside, a drag.
        if (auto values = state->changes()) changed(*values);
    });
}

}  // namespace bramet
