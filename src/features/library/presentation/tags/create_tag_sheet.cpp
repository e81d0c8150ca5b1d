/*
 * Builds the sheet that edits one tag and runs its save and delete. Input changes only the name
 * field and _color until save() sends a new Tag to the tag list controller; the sheet then closes
 * from the controller's callback, not from the click. _busy lets one write run at a time, and
 * refresh() turns it and the name into the state of the save button. A failed write comes back
 * through fail(), which ends the busy state so the user can try again.
 */
#include "features/library/presentation/tags/create_tag_sheet.hpp"

#include <cmath>
#include <numbers>

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/cairo_color.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/library/presentation/tags/tag_texts.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

constexpr int kSwatch = 40;

// One colour of the palette: a filled circle, its border strong when chosen
// (with a check), faint otherwise; the ink style draws the ink border.
class ColorSwatch : public Gtk::DrawingArea {
public:
    // The holder is kept by reference and asked for the theme on each draw, so it must outlive the
    // swatch.
    ColorSwatch(ThemeDataHolder& theme, int index, bool chosen) : _theme(theme), _index(index), _chosen(chosen) {
        set_size_request(kSwatch, kSwatch);
    }
    void setChosen(bool chosen) {
        if (chosen == _chosen) return;
        _chosen = chosen;
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        const auto theme = _theme.get();
        if (!theme) return true;
        cairo_t* cr = context->cobj();
        const bool ink = theme->ink.enabled;
        auto [bg, fg] = AppColors::pitchClassColors(_index, theme->inputs.brightness, ink);
        const double w = get_allocated_width(), h = get_allocated_height();
        // At 40 by 40 the radius is 18; the border, 2 wide and centred on the circle, reaches 19
        // and stays inside the area.
        const double r = std::min(w, h) / 2 - 2;
        cairo_arc(cr, w / 2, h / 2, r, 0, 2 * std::numbers::pi);
        setSourceArgb(cr, bg);
        // Preserve keeps the circle's path for the stroke below; a plain fill would clear it and
        // no border would be drawn.
        cairo_fill_preserve(cr);
        if (ink) {
            setSourceArgb(cr, theme->ink.side);
        } else {
            setSourceArgb(cr, fg, _chosen ? 1.0 : 0.15);
        }
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        if (_chosen) paintAppIcon(cr, "check", w / 2 - 10, h / 2 - 10, 20, fg);
        return true;
    }

private:
    ThemeDataHolder& _theme;
    int _index;
    bool _chosen;
};

}  // namespace

Pending<std::optional<Tag>> CreateTagBottomSheet::show(ProviderScope& scope, Tag tag) {
    // The builder refers to this function's own parameters and moves the tag out, so it must run
    // once and before show() returns.
    return showBrametBottomSheet<Tag>(scope.get(sheetHostProvider), [&](SheetRef<Tag> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<CreateTagBottomSheet>(scope, sheet, std::move(tag));
    });
}

// Members initialise in declaration order: _l10n refers into what _l10nHold owns, and _color reads
// _tag, so both sources must stay declared ahead of them in the class.
CreateTagBottomSheet::CreateTagBottomSheet(ProviderScope& scope, SheetRef<Tag> sheet, Tag tag)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _sheet(std::move(sheet)),
      _l10nHold(scope.get(appMessagesProvider).get()),
      _l10n(*_l10nHold),
      _tag(std::move(tag)),
      _color(_tag.colorIndex) {
    set_name("create_tag_sheet");
    const AppLocalizations& l = _l10n;
    _delete = Gtk::make_managed<Gtk::Button>();
    _delete->set_name("tag_delete");
    _delete->add(*Gtk::make_managed<AppIcon>("delete", 24));
    _delete->set_tooltip_text(pick(l, tag_texts::kDelete));
    _delete->get_accessible()->set_name(pick(l, tag_texts::kDelete));
    _delete->get_style_context()->add_class("bramet-text-button");
    _delete->get_style_context()->add_class("bramet-error-text");
    _delete->set_valign(Gtk::ALIGN_CENTER);
    _delete->signal_clicked().connect([this] { remove(); });

    _name = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l, tag_texts::kNameLabel),
        .hint = pick(l, tag_texts::kNameHint),
        .autofocus = true,
        .onChanged = [this](const std::string&) { refresh(); },
        .onSubmit = [this](const std::string&) { save(); },
    });
    _name->field().set_name("tag_name_field");
    _name->setText(_tag.name);

    auto* heading = Gtk::make_managed<Gtk::Label>(pick(l, tag_texts::kColor));
    heading->set_xalign(0);
    heading->get_style_context()->add_class("title-small");
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(12);
    grid->set_column_spacing(12);
    grid->set_column_homogeneous(true);
    auto& theme = scope.get(themeDataProvider);
    for (int i = 0; i < 12; ++i) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name("tag_color_" + std::to_string(i));
        button->set_relief(Gtk::RELIEF_NONE);
        button->get_accessible()->set_name(pick(l, tag_texts::kColor) + " " + std::to_string(i + 1));
        button->signal_clicked().connect([this, i] { choose(i); });
        // A tag whose index lies outside 0 to 11 opens with no swatch chosen and keeps that index
        // until one is picked.
        button->add(*Gtk::make_managed<ColorSwatch>(theme, i, i == _color));
        // Six to a row: index 7 lands in column 1 of row 1.
        grid->attach(*button, i % 6, i / 6);
        // The position in this list equals the colour index; choose() and swatch() rely on that.
        _swatches.push_back(button);
    }

    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_xalign(0);
    // Keeps the show_all() at the end of the constructor from revealing the line before there is
    // an error.
    _error->set_no_show_all(true);
    _error->get_style_context()->add_class("bramet-error-text");

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body->pack_start(*_name, Gtk::PACK_SHRINK);
    body->pack_start(*heading, Gtk::PACK_SHRINK);
    body->pack_start(*grid, Gtk::PACK_SHRINK);
    body->pack_start(*_error, Gtk::PACK_SHRINK);

    auto actions = buildFieldSheetActions(l, false, {"", "tag_edit_cancel", "tag_edit_save"});
    _save = actions.apply;
    actions.cancel->set_label(pick(l, tag_texts::kCancel));
    _save->set_label(pick(l, tag_texts::kSave));
    actions.cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    _save->signal_clicked().connect([this] { save(); });

    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = pick(l, tag_texts::kEditTitle), .trailing = _delete, .body = body}),
               Gtk::PACK_EXPAND_WIDGET);
    pack_start(*actions.row, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    show_all();
    // Sets the first state of the save button: a tag opened with a blank name starts with it
    // disabled.
    refresh();
}

// A write can end after the sheet is gone; its callback checks a shared copy of this flag before
// calling fail().
CreateTagBottomSheet::~CreateTagBottomSheet() { *_alive = false; }

// Visibility decides, since save() hides the line but leaves the old message in it.
std::string CreateTagBottomSheet::errorText() const { return _error->get_visible() ? _error->get_text() : ""; }

void CreateTagBottomSheet::choose(int colorIndex) {
    _color = colorIndex;
    for (int i = 0; i < 12; ++i) {
        // Each swatch is told, but setChosen ignores an unchanged state, so going from 1 to 3
        // redraws just those two.
        if (auto* swatch = dynamic_cast<ColorSwatch*>(_swatches[static_cast<std::size_t>(i)]->get_child())) {
            swatch->setChosen(i == _color);
        }
    }
}

void CreateTagBottomSheet::refresh() {
    // _save is still null while the constructor sets up the name field, so a change reported that
    // early has to pass without effect.
    if (_save) _save->set_sensitive(!_busy && !text::trim(_name->text()).empty());
}

void CreateTagBottomSheet::fail(const std::string& message) {
    // Cleared ahead of refresh(), which would otherwise leave the save button disabled after the
    // failure.
    _busy = false;
    _error->set_text(message);
    _error->show();
    refresh();
}

void CreateTagBottomSheet::save() {
    const std::string name = text::trim(_name->text());
    // The name field's onSubmit calls this without going through the save button, so a blank name
    // or a running write must be stopped here too.
    if (name.empty() || _busy) return;
    _busy = true;
    _error->hide();
    refresh();
    // Names need not be unique: another tag may carry the same one.
    Tag saved{_tag.uuid, name, _color};
    // The callback owns copies of the sheet reference and the saved tag, so a success closes the
    // sheet without touching this widget; only fail() needs it alive.
    _scope.get(tagListControllerProvider)
        .updateTag(saved, [this, alive = _alive, sheet = _sheet, saved](Outcome<std::monostate> done) {
            if (!done.ok()) {
                AppLogger::error("could not save a label: " + done.errorMessage(), "Tags");
                if (*alive) fail(pick(_l10n, tag_texts::kSaveFailed));
                return;
            }
            sheet->close(saved);
        });
}

void CreateTagBottomSheet::remove() {
    if (_busy) return;
    const AppLocalizations& l = _l10n;
    showConfirmSheet(_scope.get(sheetHostProvider), l,
                     {.title = pick(l, tag_texts::kDeleteTitle),
                      .message = pick(l, tag_texts::kDeleteText),
                      .confirmLabel = pick(l, tag_texts::kDelete),
                      .cancelLabel = pick(l, tag_texts::kCancel),
                      .destructive = true})
        .then(*this, [this](const bool& yes) {
            // _busy stays clear while the question is open, so a save may have started, or the
            // sheet closed, before the answer comes.
            if (!yes || !_sheet->isOpen() || _busy) return;
            _busy = true;
            refresh();
            _scope.get(tagListControllerProvider)
                .deleteTag(_tag.uuid, [this, alive = _alive, sheet = _sheet](Outcome<std::monostate> done) {
                    if (!done.ok()) {
                        AppLogger::error("could not delete a label: " + done.errorMessage(), "Tags");
                        if (*alive) fail(pick(_l10n, tag_texts::kSaveFailed));
                        return;
                    }
                    // Ends the sheet without handing over a tag, unlike the close() in save().
                    sheet->dismiss();
                });
        });
}

}  // namespace bramet
