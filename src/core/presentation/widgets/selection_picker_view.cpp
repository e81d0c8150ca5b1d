/*
 * Builds the sheet's widgets once and then keeps them in step with the source, which holds the
 * query, the filters and the ticks. A change that can alter which rows are visible (typing, a
 * filter chip) goes to the source first and then through a full rebuild; a change of ticks alone
 * redraws the list and refreshes the dependent controls. Both paths end in the same refresh of the
 * leading rows, the select-all row and the confirm button. Confirming runs asynchronously, with
 * the button locked meanwhile. A plain row painter for sources closes the file.
 */
#include "core/presentation/widgets/selection_picker_view.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include "core/presentation/widgets/progress_ring.hpp"
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/togglebutton.h>

#include "core/layout/animator.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/presentation/widgets/selection_picker_sheet.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/presentation/widgets/selection_texts.hpp"

namespace bramet {

namespace {

// get_children() returns its own vector, so removing while looping is sound. Managed children are
// destroyed on removal unless something else holds a reference, so keep no pointers to them.
void clearBox(Gtk::Box& box) {
    for (auto* child : box.get_children()) box.remove(*child);
}

// The chip is managed, so the box it is packed into owns it. onChange gets the state after the
// toggle.
Gtk::Widget* defaultChip(const std::string& label, std::function<void(bool)> onChange) {
    auto* chip = Gtk::make_managed<Gtk::ToggleButton>(label);
    chip->get_style_context()->add_class("bramet-filter-chip");
    chip->signal_toggled().connect([chip, onChange] { onChange(chip->get_active()); });
    return chip;
}

}  // namespace

SelectionPickerView::SelectionPickerView(const AppLocalizations& l10n, std::unique_ptr<SelectionPickerSource> source,
                                         Parts parts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _l10n(l10n),
      _source(std::move(source)),
      _parts(std::move(parts)),
      _fade(std::make_unique<Animator>(std::chrono::milliseconds(200), curves::linear)) {
    set_name("selection_picker");
    get_style_context()->add_class("bramet-selection-picker");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(12);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* title = Gtk::make_managed<Gtk::Label>(_parts.title);
    title->set_name("selection_picker_title");
    title->get_style_context()->add_class("bramet-picker-title");
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    _confirm = Gtk::make_managed<Gtk::Button>();
    _confirm->set_name("selection_picker_confirm");
    _confirm->get_style_context()->add_class("suggested-action");
    _confirm->get_style_context()->add_class("bramet-picker-confirm");
    auto* confirmRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    _confirmIcon = Gtk::make_managed<Gtk::Image>("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
    _spinner = Gtk::make_managed<ProgressRing>();
    _spinner->set_size_request(18, 18);
    // Keeps the show_all() at the end of the constructor from revealing the ring; setBusy() shows
    // it explicitly.
    _spinner->set_no_show_all(true);
    _confirmText = Gtk::make_managed<Gtk::Label>();
    confirmRow->pack_start(*_confirmIcon, Gtk::PACK_SHRINK);
    confirmRow->pack_start(*_spinner, Gtk::PACK_SHRINK);
    confirmRow->pack_start(*_confirmText, Gtk::PACK_SHRINK);
    _confirm->add(*confirmRow);
    _confirm->signal_clicked().connect(sigc::mem_fun(*this, &SelectionPickerView::confirm));
    // Starts in the state that _confirmShown = false stands for, so the first tick fades the
    // button in. Opacity, unlike hiding, keeps its place in the header, and the title does not
    // shift.
    _confirm->set_opacity(0);
    _confirm->set_sensitive(false);
    header->pack_end(*_confirm, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (!_parts.chips.empty()) {
        auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        for (const auto& chip : _parts.chips) {
            // The id is copied into the closure, which outlives this loop.
            auto change = [this, id = chip.id](bool active) { setFilterActive(id, active); };
            chips->pack_start(*(chip.build ? chip.build(change) : defaultChip(chip.label, change)), Gtk::PACK_SHRINK);
        }
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_name("selection_picker_filters");
        // Chips scroll sideways when they are too wide; with no vertical scrolling the strip takes
        // their full height.
        scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        scroller->add(*chips);
        pack_start(*scroller, Gtk::PACK_SHRINK);
    }

    _selectAll = Gtk::make_managed<Gtk::CheckButton>();
    _selectAll->set_name("selection_picker_select_all");
    // set_active() in updateSelectAll() emits this signal too. Without the _syncing check, a mere
    // refresh of the box would tick or untick every visible item.
    _selectAll->signal_toggled().connect([this] {
        if (!_syncing) toggleAll();
    });
    pack_start(*_selectAll, Gtk::PACK_SHRINK);
    _leading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _leading->set_name("selection_picker_leading");
    pack_start(*_leading, Gtk::PACK_SHRINK);

    _list = Gtk::make_managed<VirtualList>();
    _list->set_name("selection_picker_list");
    _list->setRowExtent(_parts.rowExtent);
    // The position is asked for at paint time, so a changed tick needs a redraw but no new rows.
    _list->setRowPainter(0, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row,
                                   const VirtualList::RowState& state) {
        _source->paintRow(cr, *_list, row, _source->positionAt(row), state);
    });
    _list->signalActivated().connect(sigc::mem_fun(*this, &SelectionPickerView::toggleRow));
    _empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _empty->set_name("selection_picker_empty");
    _empty->set_valign(Gtk::ALIGN_CENTER);
    _stack = Gtk::make_managed<Gtk::Stack>();
    _stack->add(ScrollCanvas::inScroller(*_list), "list");
    _stack->add(*_empty, "empty");
    _stack->set_vexpand(true);
    pack_start(*_stack, Gtk::PACK_EXPAND_WIDGET);

    _search = Gtk::make_managed<BrametSearchField>(
        _l10n, BrametSearchField::Parts{.hint = _parts.searchHint, .onChanged = [this](const std::string& text) {
                                            _source->setQuery(text);
                                            rebuild();
                                        }});
    _search->set_name("selection_picker_search");
    pack_end(*_search, Gtk::PACK_SHRINK);

    // Must come before rebuild(): a Gtk::Stack switches only to a child that is itself shown, and
    // a later show_all() would bring back a select-all row that rebuild() had hidden.
    show_all();
    rebuild();
    updateConfirm();
    // Typing narrows the list at once.
    signal_map().connect([this] {
        // Focus waits for the next idle, after the mapping is done. track_obj drops the call if
        // the view is destroyed first.
        Glib::signal_idle().connect_once(sigc::track_obj([this] { _search->entry().grab_focus(); }, *this));
    });
}

// Defined here because the header only forward-declares Animator, and destroying the unique_ptr
// needs the complete type.
SelectionPickerView::~SelectionPickerView() = default;

// Call this after anything that can change which rows are visible; row indexes from before it may
// then mean other items.
void SelectionPickerView::rebuild() {
    const std::size_t count = _source->visibleCount();
    VirtualList::Rows rows;
    rows.count = count;
    rows.nameOf = [this](std::size_t row) { return _source->rowName(row); };
    _list->setRows(std::move(rows));
    clearBox(*_empty);
    if (count == 0) {
        // Built anew each time, as its content may depend on the current query. Null falls back to
        // the plain text from the parts.
        Gtk::Widget* empty = _source->buildEmpty();
        if (!empty) {
            auto* label = Gtk::make_managed<Gtk::Label>(_parts.emptyText);
            label->get_style_context()->add_class("bramet-picker-empty");
            label->set_line_wrap(true);
            label->set_justify(Gtk::JUSTIFY_CENTER);
            empty = label;
        }
        _empty->pack_start(*empty, Gtk::PACK_SHRINK);
        _empty->show_all();
        _stack->set_visible_child("empty");
    } else {
        _stack->set_visible_child("list");
    }
    _selectAll->set_visible(count > 0);
    selectionChanged();
}

// For example, going from 12 visible items to 3 keeps the leading rows, 3 to 0 removes them, and 0
// to 5 builds them again.
void SelectionPickerView::selectionChanged() {
    // The leading rows are made when items become visible and go when none
    // is: a keystroke or a tick in between builds no widgets.
    const bool anyVisible = _source->visibleCount() > 0;
    if (anyVisible && !_leadingBuilt) {
        // Set even when the source gives no rows, so it is not asked again until the list has been
        // empty in between.
        _leadingBuilt = true;
        if (auto* leading = _source->buildLeadingRows()) {
            _leading->pack_start(*leading, Gtk::PACK_SHRINK);
            _leading->show_all();
        }
    } else if (!anyVisible && _leadingBuilt) {
        _leadingBuilt = false;
        clearBox(*_leading);
    }
    updateSelectAll();
    updateConfirm();
}

// All ticked wins over narrowed. Otherwise a narrowed list with 1 item reads "Select the result",
// with 7 "Select all 7 results", and a full list "Select all".
void SelectionPickerView::updateSelectAll() {
    const std::size_t count = _source->visibleCount();
    // The old label and tick may stay: rebuild() hides the row when nothing is visible.
    if (count == 0) return;
    const bool all = _source->allVisibleTicked();
    std::string label;
    if (all) {
        label = selection_texts::deselectAll(_l10n);
    } else if (_source->narrowed()) {
        label = count == 1 ? selection_texts::selectTheResult(_l10n)
                           : selection_texts::selectAllResults(_l10n, static_cast<int>(count));
    } else {
        label = selection_texts::selectAll(_l10n);
    }
    // Unchanged texts are not set again: a new label costs a layout on every tick.
    _syncing = true;
    if (_selectAll->get_label() != label) _selectAll->set_label(label);
    // A click has already flipped the box by itself; this sets it to what the source really holds.
    // The signal fires inside set_active(), so _syncing can be cleared right after.
    if (_selectAll->get_active() != all) _selectAll->set_active(all);
    _syncing = false;
}

void SelectionPickerView::updateConfirm() {
    const std::size_t count = _source->selectedCount();
    // confirmLabel is called with 0 as well, so it must cope with that count.
    const std::string label = _parts.confirmLabel ? _parts.confirmLabel(count) : std::to_string(count);
    if (_confirmText->get_text() != label) _confirmText->set_text(label);
    fadeConfirm(count > 0);
}

void SelectionPickerView::fadeConfirm(bool visible) {
    // Going from 3 to 4 ticks changes the label but starts no new fade.
    if (visible == _confirmShown) return;
    _confirmShown = visible;
    // Invisible means untouchable too, not only unseen.
    _confirm->set_sensitive(visible && !_busy);
    // Starts from the present opacity, so turning round midway does not jump: from 0.4 towards 0,
    // t = 0.5 gives 0.2.
    const double from = _confirm->get_opacity();
    const double to = visible ? 1.0 : 0.0;
    _fade->start(*_confirm, [this, from, to](double t) { _confirm->set_opacity(from + (to - from) * t); });
}

void SelectionPickerView::setBusy(bool busy) {
    _busy = busy;
    _confirmIcon->set_visible(!busy);
    _spinner->set_visible(busy);
    if (busy) {
        _spinner->start();
    } else {
        _spinner->stop();
    }
    // The same condition as in fadeConfirm(), so the button is usable only when shown and idle,
    // whichever of the two ran last.
    _confirm->set_sensitive(!busy && _confirmShown);
}

void SelectionPickerView::toggleRow(std::size_t row) {
    // The method is public, so an index past the visible list is ignored.
    if (row >= _source->visibleCount()) return;
    _source->toggleAt(row);
    _list->queue_draw();
    selectionChanged();
}

void SelectionPickerView::toggleAll() {
    _source->toggleAllVisible();
    _list->queue_draw();
    selectionChanged();
}

void SelectionPickerView::setFilterActive(const std::string& id, bool active) {
    _source->setFilterActive(id, active);
    rebuild();
}

void SelectionPickerView::confirm() {
    // The order matters: with nothing selected, beginConfirm() is not called and no run is marked
    // as begun. Its refusal also covers direct calls, which the insensitive button cannot stop.
    if (_source->selectedCount() == 0 || !_source->beginConfirm()) return;
    setBusy(true);
    _source->runConfirm().then(*this, [this](const std::optional<std::string>& failure) {
        // No value means success. The view stays busy then, so the button cannot be pressed again
        // while the owner reacts.
        if (!failure) {
            if (_parts.onConfirmed) _parts.onConfirmed();
            return;
        }
        // The sheet stays open with its selection; the caller hears of the failure.
        _source->confirmFailed();
        // Unlock before telling the caller, so its handler finds a picker that is ready for
        // another try.
        setBusy(false);
        if (_parts.onConfirmFailed) _parts.onConfirmFailed(*failure);
    });
}

// Paints back to front: tint, disc, name. Coordinates are relative to the row's own top left
// corner.
void paintPlainPickerRow(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const std::string& name,
                         std::optional<std::size_t> position, bool numbered, const VirtualList::RowState& state) {
    if (state.hovered || state.pressed) {
        const auto tint = styleColor(canvas, "on_surface");
        // Pressed wins over hovered when both hold.
        cr->set_source_rgba(tint.get_red(), tint.get_green(), tint.get_blue(), state.pressed ? 0.12 : 0.06);
        cr->rectangle(0, 0, state.width, state.height);
        cr->fill();
    }
    // A 32 px disc centred in the 48 px square at the start.
    paintSelectionDisc(cr, canvas, 24, state.height / 2, 16, position, numbered);
    auto layout = canvas.create_pango_layout(name);
    // The name starts at 56 and leaves 8 px at the end, hence 64: a 360 px row gives 296 px, or
    // 303104 Pango units. The clamp matters because Pango takes a width of -1 as no limit, which
    // would turn ellipsizing off.
    layout->set_width(static_cast<int>(std::max(0.0, state.width - 64) * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    const auto text = styleColor(canvas, "on_surface");
    cr->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), text.get_alpha());
    // The disc ends at 40, leaving a 16 px gap. The y is the top of the text: in a 56 px row, a 20
    // px name starts at 18.
    cr->move_to(56, (state.height - th) / 2);
    layout->show_in_cairo_context(cr);
}

}  // namespace bramet
