/*
 * Builds the song picker of a partial restore and turns the user's choice into a task result. The
 * page posts one read of the version's songs to the main loop, then swaps its stack from the
 * spinner to a message or to the list view. In the view, the switch and the row clicks change the
 * model first, and the list and the take button are then brought in line with it. The take button
 * hands the ticked, visible uuids to a callback that closes the sheet. A shared flag, cleared when
 * the page is destroyed, lets late answers be dropped.
 */
#include "features/sync/presentation/restore_pick_page.hpp"

#include <cmath>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>

#include "core/presentation/widgets/import_sheet_components.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/presentation/widgets/switch_row.hpp"
#include "core/providers/post_back.hpp"
#include "features/sync/presentation/restore_flow.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Markup stays off so that "&" or "<" in a text shows as typed. WRAP_WORD_CHAR breaks inside a
// word only when the word alone is wider than the line.
Gtk::Label* restorePickLabel(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_use_markup(false);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_xalign(0);
    return label;
}

// The texts stand in the order English, Spanish, Italian, the order every pick call here relies
// on.
std::string restorePickTitle(const AppLocalizations& l10n) {
    return pick(l10n, {"Take only some songs", "Coger solo algunas canciones", "Prendi solo qualche brano"});
}

}  // namespace

// The language code is picked once, here, so the model's subtitles and button label keep the
// language the view was built with.
RestorePickView::RestorePickView(const AppLocalizations& l10n, RestorePickModel::Choices choices,
                                 std::function<void(std::set<std::string>)> onDone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _language(pick(l10n, {"en", "es", "it"})),
      _model(std::move(choices)),
      _onDone(std::move(onDone)) {
    set_name("restore_pick_view");
    auto* intro = restorePickLabel(pick(l10n, {"The songs you choose go back to how they were; everything else stays "
                                               "as it is now, setlists included.",
                                               "Las canciones que elijas vuelven a como estaban; todo lo demás se "
                                               "queda como está ahora, listas incluidas.",
                                               "Le canzoni scelte tornano com'erano; tutto il resto resta com'è "
                                               "adesso, scalette comprese."}),
                                   "pick-intro");
    intro->get_style_context()->add_class("bramet-secondary-text");
    pack_start(*intro, Gtk::PACK_SHRINK);
    auto* row = switchRow("pick-only-different",
                          pick(l10n, {"Only those different from now", "Solo las distintas de ahora",
                                      "Solo quelle diverse da adesso"}),
                          nullptr, _switch, "body-large");
    // Set before the handler below is connected: the handler calls refresh(), which uses _list,
    // _take and _empty, and those are still null at this point. The value matches the model's own
    // starting state.
    _switch->set_active(true);
    _switch->property_active().signal_changed().connect([this] {
        // The model has to switch first, since refresh() reads the visible rows and the taken
        // count from it.
        _model.setOnlyDifferent(_switch->get_active());
        refresh();
    });
    pack_start(*row, Gtk::PACK_SHRINK);
    _empty = restorePickLabel(pick(l10n, {"No song is different from now.", "Ninguna canción es distinta de ahora.",
                                          "Nessuna canzone è diversa da adesso."}),
                              "pick-empty");
    // Without this the show_all() at the end would reveal the label even when refresh() has just
    // hidden it.
    _empty->set_no_show_all(true);
    pack_start(*_empty, Gtk::PACK_SHRINK);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    _list = Gtk::make_managed<VirtualList>();
    _list->set_name("pick-list");
    _list->setRowExtent(kRowExtent);
    // Room under the last row for the floating button.
    _list->setInsets(0, 76);
    _list->setRowPainter(0, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                   const VirtualList::RowState& state) { paintRow(cr, index, state); });
    _list->signalActivated().connect([this](std::size_t index) { toggleRow(index); });
    auto& scroller = ScrollCanvas::inScroller(*_list);
    scroller.set_vexpand(true);
    overlay->add(scroller);
    _take = Gtk::make_managed<Gtk::Button>();
    _take->set_name("pick-take");
    _take->get_style_context()->add_class("suggested-action");
    // Bottom-aligned and stretched sideways, the button floats over the list and takes no height
    // from it.
    _take->set_valign(Gtk::ALIGN_END);
    _take->set_halign(Gtk::ALIGN_FILL);
    _take->set_margin_start(16);
    _take->set_margin_end(16);
    _take->set_margin_bottom(16);
    // At this least height, 48 px and the 16 px margin below make 64, which leaves 12 of the
    // list's 76 px inset free between the last row and the button.
    _take->set_size_request(-1, 48);
    _take->signal_clicked().connect([this] {
        // Read at the click, so a song ticked earlier but hidden by the switch now is left out.
        const auto taken = _model.taken();
        if (taken.empty() || !_onDone) return;
        // The callback wants a set, so the list order of the taken songs ends here.
        _onDone(std::set<std::string>(taken.begin(), taken.end()));
    });
    overlay->add_overlay(*_take);
    pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
    // Fills the rows and sets the button's label and sensitivity for the first time; with nothing
    // ticked yet, the button starts insensitive.
    refresh();
    show_all();
}

// The row counts among the visible songs, not the choices: with visible() holding 2 and 5, row 1
// flips choice 5. A row past the end is ignored. A tick leaves the visible songs as they are, so
// redrawing this one row and updating the button is enough.
void RestorePickView::toggleRow(std::size_t row) {
    if (row >= _model.visible().size()) return;
    _model.toggleVisible(row);
    _list->queueDrawRow(row);
    _take->set_label(restorePickTakeLabel(_language, _model.takenCount()));
    _take->set_sensitive(_model.takenCount() > 0);
}

// Brings the list, the empty label and the button in line with the model after the set of visible
// songs has changed.
void RestorePickView::refresh() {
    // The row callbacks read the live model through this pointer, which holds as long as the view
    // that owns both the model and the list.
    auto model = &_model;
    VirtualList::Rows rows;
    rows.count = _model.visible().size();
    rows.nameOf = [model](std::size_t i) { return model->visibleAt(i).title; };
    // The key is built from the uuid and not from the row number, because the switch can move a
    // song from row 5 to row 1 and it should still count as the same row.
    rows.keyOf = [model](std::size_t i) { return "pick-" + model->visibleAt(i).uuid; };
    // The count is a copy while names and keys are read live, and visibleAt() checks no range, so
    // the rows must be set again whenever visible() changes.
    _list->setRows(std::move(rows));
    _list->queue_draw();
    _empty->set_visible(_model.visible().empty());
    const std::size_t taken = _model.takenCount();
    _take->set_label(restorePickTakeLabel(_language, taken));
    _take->set_sensitive(taken > 0);
}

// Draws one row in its own coordinates, with 0,0 at the row's top left corner. Nothing is kept
// between calls: ticks, texts and colours are read from the model and the style on each draw.
void RestorePickView::paintRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row,
                               const VirtualList::RowState& state) {
    if (row >= _model.visible().size()) return;
    const RestoreSongChoice& choice = _model.visibleAt(row);
    const auto text = styleColor(*_list, "on_surface");
    if (state.hovered || state.pressed || state.cursor) {
        // A pressed row gets the stronger tint even when it is hovered too.
        cr->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), state.pressed ? 0.12 : 0.06);
        cr->rectangle(0, 0, state.width, state.height);
        cr->fill();
    }
    // The check box at the start, 20 px, ticked in the primary colour.
    const double box = 20;
    const double bx = 18;
    // Centres the box: in a row 64 px high it starts at (64 - 20) / 2 = 22.
    const double by = (state.height - box) / 2;
    const bool ticked = _model.isTicked(choice.uuid);
    const auto primary = styleColor(*_list, "primary");
    // Four corner arcs of radius 3, clockwise from the top right. Cairo joins each arc to the one
    // before with a straight line, which makes the sides, and close_path() draws the last one. A
    // fresh path keeps a leftover point from being joined in.
    cr->begin_new_path();
    cr->arc(bx + box - 3, by + 3, 3, -M_PI / 2, 0);
    cr->arc(bx + box - 3, by + box - 3, 3, 0, M_PI / 2);
    cr->arc(bx + 3, by + box - 3, 3, M_PI / 2, M_PI);
    cr->arc(bx + 3, by + 3, 3, M_PI, 3 * M_PI / 2);
    cr->close_path();
    if (ticked) {
        cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 1);
        // fill() uses up the outline, so the tick that follows starts a path of its own.
        cr->fill();
        const auto onPrimary = styleColor(*_list, "on_primary");
        cr->set_source_rgba(onPrimary.get_red(), onPrimary.get_green(), onPrimary.get_blue(), 1);
        cr->set_line_width(2.2);
        cr->move_to(bx + 4.5, by + 10.5);
        cr->line_to(bx + 8.5, by + 14.5);
        cr->line_to(bx + 15.5, by + 6);
        cr->stroke();
    } else {
        cr->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), 0.7);
        // The stroke is centred on the outline, so 1 px of it falls outside and an empty box
        // measures 22 px across against 20 for a ticked one.
        cr->set_line_width(2);
        cr->stroke();
    }
    // Titles and artists come from the library: plain text, never markup.
    const double x = 56;
    // What remains right of the text start, less 16 px at the end, in Pango units: a row of 400 px
    // gives 328 px, or 335872 units. It is held at 0 because Pango takes a negative width as no
    // limit, and the text would no longer be cut.
    const int width = static_cast<int>(std::max(0.0, state.width - x - 16) * PANGO_SCALE);
    auto title = _list->create_pango_layout(choice.title);
    title->set_width(width);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    // The subtitle depends on the switch as well as on the song, which is one reason refresh()
    // redraws the whole list.
    const std::string subtitle = restorePickSubtitle(_language, choice, _model.onlyDifferent());
    int tw = 0, th = 0;
    title->get_pixel_size(tw, th);
    int sh = 0;
    Glib::RefPtr<Pango::Layout> sub;
    if (!subtitle.empty()) {
        sub = _list->create_pango_layout(subtitle);
        sub->set_width(width);
        sub->set_ellipsize(Pango::ELLIPSIZE_END);
        Pango::FontDescription small = _list->get_style_context()->get_font();
        // Multiplied before dividing to keep the precision of whole numbers: 11 pt is 11264 units
        // and becomes 9574.
        small.set_size(small.get_size() * 85 / 100);
        sub->set_font_description(small);
        int sw = 0;
        sub->get_pixel_size(sw, sh);
    }
    // Centres title and subtitle as one block with 2 px between them. For a height of 64, a title
    // of 20 and a subtitle of 16, y is (64 - 20 - 18) / 2 = 13 and the subtitle starts at 35.
    // Without a subtitle the title alone starts at 22.
    double y = (state.height - th - (sub ? sh + 2 : 0)) / 2;
    cr->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), 1);
    cr->move_to(x, y);
    title->show_in_cairo_context(cr);
    if (sub) {
        cr->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), 0.7);
        cr->move_to(x, y + th + 2);
        sub->show_in_cairo_context(cr);
    }
}

// l10n is kept by reference and used again when the songs arrive, so it must outlive the page. The
// version is copied into the posted call and need not.
RestorePickPage::RestorePickPage(const AppLocalizations& l10n, SyncController& controller, const SyncVersion& version,
                                 std::function<void(std::set<std::string>)> onDone, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _l10n(l10n), _onDone(std::move(onDone)) {
    set_name("restore_pick_page");
    auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{
        .title = restorePickTitle(l10n),
        .onBack = std::move(onBack),
        .backTooltip = pick(l10n, {"Back", "Atrás", "Indietro"})});
    addImportStyles(*frame);
    frame->set_vexpand(true);
    _stack = Gtk::make_managed<Gtk::Stack>();
    _stack->set_vexpand(true);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("pick-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    _stack->add(*spinner, "loading");
    auto* message = Gtk::make_managed<Gtk::Label>(
        pick(l10n, {"Can't read this version.", "No puedo leer esta versión.", "Non riesco a leggere questa versione."}));
    message->set_name("pick-failed");
    message->set_use_markup(false);
    message->set_halign(Gtk::ALIGN_CENTER);
    message->set_valign(Gtk::ALIGN_CENTER);
    message->set_justify(Gtk::JUSTIFY_CENTER);
    _stack->add(*message, "failed");
    _stack->set_visible_child("loading");
    frame->body().pack_start(*_stack, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    show_all();

    // Asked once the page stands, so the spinner shows first; once only.
    auto keep = controller.shared_from_this();
    // Both callbacks hold a copy of this flag and test it before they touch the page, since the
    // page may be gone when they run. The controller is held by a shared pointer for the same
    // stretch.
    auto alive = _alive;
    postToMainLoop([this, alive, keep, version] {
        if (!*alive) return;
        auto reading = keep->versionSongs(version);
        reading.onDone([this, alive, reading] {
            if (!*alive) return;
            const SyncVersionSongs& answer = reading.result();
            // A missing list means the version could not be read. A list that is there but empty
            // still leads to the view, with its empty label.
            if (!answer.songs) {
                _failed = true;
                _stack->set_visible_child("failed");
                return;
            }
            _view = Gtk::make_managed<RestorePickView>(
                _l10n, std::make_shared<const std::vector<RestoreSongChoice>>(std::move(*answer.songs)), _onDone);
            _stack->add(*_view, "list");
            // A stack switches only to a child that is itself shown, so this comes before
            // set_visible_child().
            _view->show_all();
            _stack->set_visible_child("list");
        });
    });
}

// The flag outlives the page in the copies held by pending callbacks, which then return without
// using it.
RestorePickPage::~RestorePickPage() { *_alive = false; }

// Opens the picker on a sheet of full height and returns at once; the task completes when the
// sheet ends. Taking songs closes the sheet with their uuids, going back dismisses it.
Task<std::optional<std::set<std::string>>> showRestorePickPage(SheetHost& sheets, const AppLocalizations& l10n,
                                                              SyncController& controller, const SyncVersion& version) {
    // The continuation holds a copy of this completer, so it can still complete the task after
    // this function has returned.
    Completer<std::optional<std::set<std::string>>> chosen;
    showBrametBottomSheet<std::set<std::string>>(
        sheets,
        [&](SheetRef<std::set<std::string>> sheet) -> Gtk::Widget& {
            // The page's two callbacks hold the sheet weakly and do nothing once it is gone.
            std::weak_ptr<Sheet<std::set<std::string>>> weak = sheet;
            auto* page = Gtk::make_managed<RestorePickPage>(
                l10n, controller, version,
                [weak](std::set<std::string> taken) {
                    if (auto open = weak.lock()) open->close(std::move(taken));
                },
                [weak] {
                    if (auto open = weak.lock()) open->dismiss();
                });
            // The sheet's handle lives as long as the page.
            page->signal_unmap().connect([sheet] {});
            return *page;
        },
        SheetOptions{.heightFraction = 1.0})
        .then([chosen](const std::optional<std::set<std::string>>& taken) mutable { chosen.complete(taken); });
    return chosen.task();
}

}  // namespace bramet
