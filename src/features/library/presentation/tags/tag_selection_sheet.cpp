/*
 * Runs the tag picker as a loop between a small state and a body that is thrown away and redrawn.
 * Typing, tapping a chip, creating a label or a change in the watched tag list alters the query,
 * the choices or the list, and rebuild then derives all chips, headings and hints from them again.
 * Creation is asynchronous: the sheet stays usable meanwhile, and the answer is dropped if the
 * sheet has closed or gone. Nothing reaches the song from here; apply hands the chosen uuids to
 * whoever opened the sheet.
 */
#include "features/library/presentation/tags/tag_selection_sheet.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/library/presentation/tags/create_tag_sheet.hpp"
#include "features/library/presentation/tags/tag_filter_chip.hpp"
#include "features/library/presentation/tags/tag_texts.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

Gtk::Label* sectionHeading(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("title-small");
    label->set_margin_top(8);
    return label;
}

Gtk::FlowBox* tagChipRow() {
    auto* row = Gtk::make_managed<Gtk::FlowBox>();
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_column_spacing(8);
    row->set_row_spacing(8);
    row->set_max_children_per_line(30);
    return row;
}

}  // namespace

// The uuids are moved out of the parameter through a reference capture, so the builder has to run
// during this call, and once.
Pending<std::optional<TagSelectionBottomSheet::Result>> TagSelectionBottomSheet::show(ProviderScope& scope,
                                                                                      std::vector<std::string> tagUuids) {
    return showBrametBottomSheet<Result>(scope.get(sheetHostProvider), [&](SheetRef<Result> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<TagSelectionBottomSheet>(scope, sheet, std::move(tagUuids));
    });
}

// The texts are bound to what _l10nHold owns, so that member has to be declared, and thus
// initialised, before _l10n. The body and the error label must exist before the first rebuild,
// which comes last.
TagSelectionBottomSheet::TagSelectionBottomSheet(ProviderScope& scope, SheetRef<Result> sheet,
                                                 std::vector<std::string> tagUuids)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _sheet(std::move(sheet)),
      _l10nHold(scope.get(appMessagesProvider).get()),
      _l10n(*_l10nHold),
      _state(std::move(tagUuids)) {
    set_name("tag_selection_sheet");
    const AppLocalizations& l = _l10n;
    _search = Gtk::make_managed<BrametSearchField>(
        l, BrametSearchField::Parts{.hint = pick(l, tag_texts::kSearchHint),
                                    .onChanged =
                                        [this](const std::string& text) {
                                            _query = text;
                                            rebuild();
                                        },
                                    .onSubmit = [this](const std::string& text) { submit(text); }});
    _search->entry().set_name("tag_search_field");
    _body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_xalign(0);
    // Keeps the show_all below from revealing the empty error line; createTag shows it explicitly
    // when there is something to say.
    _error->set_no_show_all(true);
    _error->get_style_context()->add_class("bramet-error-text");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->pack_start(*_search, Gtk::PACK_SHRINK);
    column->pack_start(*_error, Gtk::PACK_SHRINK);
    column->pack_start(*_body, Gtk::PACK_SHRINK);

    auto actions = buildFieldSheetActions(l, false, {"", "tag_picker_cancel", "tag_picker_apply"});
    _cancel = actions.cancel;
    _apply = actions.apply;
    _cancel->set_label(pick(l, tag_texts::kCancel));
    _apply->set_label(pick(l, tag_texts::kApply));
    _cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    _apply->signal_clicked().connect([this] { apply(); });

    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = pick(l, tag_texts::kTitle), .body = column}),
               Gtk::PACK_EXPAND_WIDGET);
    pack_start(*actions.row, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    // Covers labels created, edited or deleted while the sheet is open. The handler captures a
    // bare this, which is why the connection is kept and cut in the destructor.
    _tagsChanged = scope.get(tagListControllerProvider).state().signalChanged().connect([this](const auto&) {
        rebuild();
    });
    show_all();
    rebuild();
}

// A creation still under way holds its own copy of the _alive pointer, so it can read the flag
// after this object is gone and leave the members alone.
TagSelectionBottomSheet::~TagSelectionBottomSheet() {
    *_alive = false;
    _tagsChanged.disconnect();
}

std::vector<Tag> TagSelectionBottomSheet::tags() const {
    // While the list has no value it counts as empty.
    const auto& value = _scope.get(tagListControllerProvider).value();
    // Both the outer value and the pointer inside it are tested before the double dereference; the
    // caller gets a copy that later list changes do not touch.
    if (!value.value() || !*value.value()) return {};
    return **value.value();
}

// Reads the view of the last rebuild, not a fresh one: a toggled label appears here only once the
// deferred redraw has run.
std::vector<std::string> TagSelectionBottomSheet::chosenNames() const {
    std::vector<std::string> out;
    for (const Tag& tag : _shown.chosen) out.push_back(tag.name);
    return out;
}

std::vector<std::string> TagSelectionBottomSheet::otherNames() const {
    std::vector<std::string> out;
    for (const Tag& tag : _shown.others) out.push_back(tag.name);
    return out;
}

std::optional<std::string> TagSelectionBottomSheet::createChipText() const {
    if (!_createChip) return std::nullopt;
    return _createChip->get_label();
}

bool TagSelectionBottomSheet::showsNoLabels() const { return _noLabelsShown; }
bool TagSelectionBottomSheet::showsHint() const { return _hintShown; }

// The pointer is good only until the next rebuild, which destroys every chip. Labels filtered out
// by the query have no chip and give null.
TagFilterChip* TagSelectionBottomSheet::chipFor(const std::string& uuid) const {
    for (auto* chip : _chips) {
        if (chip->tag().uuid == uuid) return chip;
    }
    return nullptr;
}

// Draws the body from scratch out of the tag list, the query and the choices. The search field and
// the error line lie outside the body, so the typed text, the focus and a shown error survive.
void TagSelectionBottomSheet::rebuild() {
    // get_children returns a separate vector, so destroying the widgets does not disturb the loop.
    // The stored chip pointers dangle from here on and are reset at once.
    for (auto* child : _body->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    _chips.clear();
    _createChip = nullptr;
    _hintShown = false;
    _noLabelsShown = false;
    const AppLocalizations& l = _l10n;
    const std::vector<Tag> all = tags();
    // The same trimmed text filters the list, labels the create chip and becomes the new name, so
    // " Live " is offered and created as "Live".
    const std::string q = text::trim(_query);
    _shown = _state.view(all, q);
    if (_shown.emptyLibrary) {
        auto* empty = Gtk::make_managed<Gtk::Label>(pick(l, tag_texts::kNoLabels));
        empty->set_name("tag_picker_empty");
        empty->set_line_wrap(true);
        empty->get_style_context()->add_class("dim-label");
        _body->pack_start(*empty, Gtk::PACK_SHRINK);
        _noLabelsShown = true;
        _body->show_all();
        return;
    }
    const ThemeData* theme = _scope.get(themeDataProvider).get().get();
    auto makeChip = [this, theme](const Tag& tag, bool selected) {
        // Copied because the tag is a reference into _shown, which the next rebuild replaces while
        // handlers may still be in use.
        const std::string uuid = tag.uuid;
        auto* chip = Gtk::make_managed<TagFilterChip>(
            theme, tag, selected,
            [this, uuid](bool) {
                // The choice changes at once and only the redraw waits. track_obj ties the idle
                // call to this widget, so it does nothing if the sheet is destroyed first.
                _state.toggle(uuid);
                // Rebuilt after this tap, not inside the chip's own signal.
                Glib::signal_idle().connect_once(sigc::track_obj([this] { rebuild(); }, *this));
            },
            [this, tag] {
                // The watched tag list shows whatever the editing sheet changes.
                CreateTagBottomSheet::show(_scope, tag);
            });
        _chips.push_back(chip);
        return chip;
    };
    if (!_shown.chosen.empty()) {
        _body->pack_start(*sectionHeading(pick(l, tag_texts::kOnThisSong)), Gtk::PACK_SHRINK);
        auto* row = tagChipRow();
        for (const Tag& tag : _shown.chosen) row->add(*makeChip(tag, true));
        _body->pack_start(*row, Gtk::PACK_SHRINK);
    }
    if (!_shown.others.empty() || _shown.offerCreate) {
        // The heading sets these labels apart from the chosen ones. With no labels at all and
        // "Live" typed, the create chip stands alone without it.
        if (!_shown.chosen.empty() || !_shown.others.empty()) {
            _body->pack_start(*sectionHeading(pick(l, tag_texts::kOthers)), Gtk::PACK_SHRINK);
        }
        auto* row = tagChipRow();
        for (const Tag& tag : _shown.others) row->add(*makeChip(tag, false));
        if (_shown.offerCreate) {
            _createChip = Gtk::make_managed<Gtk::Button>(tag_texts::createChip(l, q));
            _createChip->set_name("tag_picker_create");
            _createChip->set_image(*Gtk::make_managed<AppIcon>("add", 18));
            _createChip->set_always_show_image(true);
            _createChip->get_style_context()->add_class("bramet-chip");
            _createChip->signal_clicked().connect([this, q] { createTag(q); });
            row->add(*_createChip);
        }
        _body->pack_start(*row, Gtk::PACK_SHRINK);
    }
    // Depends on the whole list, not on what the query leaves: the hint stays when no label
    // matches.
    if (!all.empty()) {
        auto* hint = Gtk::make_managed<Gtk::Label>(pick(l, tag_texts::kLongPressHint));
        hint->set_name("tag_picker_hint");
        hint->set_line_wrap(true);
        hint->set_xalign(0);
        hint->get_style_context()->add_class("dim-label");
        _body->pack_start(*hint, Gtk::PACK_SHRINK);
        _hintShown = true;
    }
    _body->show_all();
}

// Rebuilds explicitly because setting an empty text on an empty entry emits no change, and a
// choice just made has to show even then.
void TagSelectionBottomSheet::clearQuery() {
    _query.clear();
    _search->entry().set_text("");
    rebuild();
}

// Enter on an existing name, in any case, chooses that label and does not toggle it, so repeating
// it never takes a label off. A partial name counts as new: "Li" is created even while "Live" is
// listed. Blank text does nothing.
void TagSelectionBottomSheet::submit(const std::string& text) {
    const std::string q = text::trim(text);
    if (q.empty()) return;
    if (auto match = exactTagMatch(q, tags())) {
        _state.choose(match->uuid);
        clearQuery();
        return;
    }
    createTag(q);
}

void TagSelectionBottomSheet::createTag(const std::string& name) {
    // One creation at a time: a second Enter or click while the store works
    // would make a second tag of the same name.
    if (_creating) return;
    // Set before the store is called, so that an answer arriving within the call can clear it; set
    // afterwards, the guard would stay on.
    _creating = true;
    _error->hide();
    // The colour is picked from the list as it is now, before the new label is in it. The callback
    // carries its own copies of the flag and the sheet, since this may be gone when it runs.
    _scope.get(tagListControllerProvider)
        .createTag(name, nextTagColorIndex(tags()), [this, alive = _alive, sheet = _sheet](Outcome<Tag> created) {
            if (!*alive || !sheet->isOpen()) return;  // the tag exists, chosen on no song
            _creating = false;
            if (!created.ok()) {
                // The typed name stays, so the user can try again.
                AppLogger::error("could not create a label: " + created.errorMessage(), "Tags");
                _error->set_text(pick(_l10n, tag_texts::kCreateFailed));
                _error->show();
                return;
            }
            // Choosing comes before clearQuery, whose rebuild draws the choice. If the list does
            // not hold the new label yet, its uuid waits in the state and the label appears with
            // the next list change.
            _state.choose(created.value().uuid);
            clearQuery();
        });
}

// With nothing chosen this answers an empty list, which differs from the missing answer of Cancel:
// the first clears the song's labels, the second changes nothing.
void TagSelectionBottomSheet::apply() { _sheet->close(_state.applied(tags())); }

}  // namespace bramet
