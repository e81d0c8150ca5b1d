/*
 * Shows the cover search as a form with a results area and passes the user's actions on to a
 * CoverSearchController. Data runs one way: fields, button and rows call the controller, its state
 * signal calls showState, and showState picks the visible page of two nested stacks. The outer
 * stack swaps the form for a download ring, the inner one switches between the outcomes of a
 * search. The first search starts by itself from on_map, and the controller's saved signal closes
 * the sheet with true.
 */
#include "features/song/presentation/cover_search_dialog.hpp"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include "core/presentation/widgets/progress_ring.hpp"
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_icon.hpp"
#include "features/song/presentation/cover_search_texts.hpp"
#include "features/song/presentation/cover_thumbnail.hpp"

namespace bramet {

namespace {

constexpr const char* kCoverSearchDialogCss = R"(
.bramet-cover-banner { background-color: @error_container; color: @on_error_container; border-radius: 12px; padding: 12px; }
.bramet-cover-thumb { background-color: @surface_container_highest; border-radius: 8px; }
.bramet-cover-meta { opacity: 0.8; }
)";

Gtk::Widget& centredInDialog(Gtk::Widget& top, const std::string& text, const std::string& name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name(name);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(top, Gtk::PACK_SHRINK);
    if (!text.empty()) box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    return *box;
}

Gtk::Widget& ring(const std::string& text, const std::string& name) {
    auto* spinner = Gtk::make_managed<ProgressRing>();
    spinner->set_size_request(32, 32);
    spinner->start();
    return centredInDialog(*spinner, text, name);
}

// Joins only the parts that are there: type "Album", no year and status "Official" give "Album -
// Official". With none of them the line is empty, and addLine then adds no label.
std::string metaLine(const CoverArtCandidate& c) {
    std::string line;
    for (const auto& part : {c.primaryType, c.year, c.status}) {
        if (!part || part->empty()) continue;
        if (!line.empty()) line += " - ";
        line += *part;
    }
    return line;
}

}  // namespace

Pending<std::optional<bool>> CoverSearchDialog::show(SheetHost& host, const AppLocalizations& l10n,
                                                     CoverSearchController::Services services,
                                                     HttpClient* thumbnails, Inputs inputs) {
    // The builder captures by reference and moves the services and inputs out, so it relies on
    // being called once, before show() returns.
    return showBrametBottomSheet<bool>(host, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<CoverSearchDialog>(l10n, std::move(services), thumbnails, std::move(inputs),
                                                     std::move(sheet));
    });
}

// Builds every page up front; afterwards showState only switches pages, sets the banner's text and
// fills the list.
CoverSearchDialog::CoverSearchDialog(const AppLocalizations& l10n, CoverSearchController::Services services,
                                     HttpClient* thumbnails, Inputs inputs, SheetRef<bool> sheet)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _l10n(l10n),
      _controller(std::move(services), inputs.versionUuid),
      _thumbnails(thumbnails),
      _sheet(std::move(sheet)) {
    set_name("cover_search_dialog");
    installScreenCss(*this, "bramet-cover-search-css", kCoverSearchDialogCss);
    set_margin_start(24);
    set_margin_end(24);
    set_margin_top(8);
    set_margin_bottom(24);

    auto* heading = Gtk::make_managed<Gtk::Label>(pick(l10n, cover_search_texts::heading));
    heading->get_style_context()->add_class("title-large");
    heading->set_xalign(0);
    _form.pack_start(*heading, Gtk::PACK_SHRINK);
    // Submitting the title moves on to the artist, and submitting the artist starts the search.
    // The callback reads _artist through `this` when it runs, so that field need not exist yet
    // here.
    _title = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l10n, cover_search_texts::title),
        .hint = pick(l10n, cover_search_texts::titleHint),
        .onSubmit = [this](const std::string&) { _artist->field().grab_focus(); }});
    _title->set_name("cover_search_title");
    _title->setText(inputs.title);
    _artist = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l10n, cover_search_texts::artist),
        .hint = pick(l10n, cover_search_texts::artistHint),
        .onSubmit = [this](const std::string&) { searchNow(); }});
    _artist->set_name("cover_search_artist");
    _artist->setText(inputs.artist.value_or(""));
    _form.pack_start(*_title, Gtk::PACK_SHRINK);
    _form.pack_start(*_artist, Gtk::PACK_SHRINK);

    _searchButton = Gtk::make_managed<Gtk::Button>();
    _searchButton->set_name("cover_search_button");
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->pack_start(*Gtk::make_managed<AppIcon>("search", 20), Gtk::PACK_SHRINK);
    label->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l10n, cover_search_texts::searchOnline)), Gtk::PACK_SHRINK);
    _searchButton->add(*label);
    _searchButton->get_style_context()->add_class("suggested-action");
    _searchButton->signal_clicked().connect([this] { searchNow(); });
    _form.pack_start(*_searchButton, Gtk::PACK_SHRINK);

    // The results area: empty, searching, the banner, nothing found, or the rows.
    _area.add(*Gtk::make_managed<Gtk::Box>(), "empty");
    // The page names given to _area and _whole are the strings showState uses, so a page renamed
    // here must be renamed there too.
    _area.add(ring(pick(l10n, cover_search_texts::searching), "cover_search_searching"), "searching");
    auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    banner->set_name("cover_search_banner");
    banner->get_style_context()->add_class("bramet-cover-banner");
    banner->set_valign(Gtk::ALIGN_START);
    banner->pack_start(*Gtk::make_managed<AppIcon>("cloud_off", 24), Gtk::PACK_SHRINK);
    _bannerText = Gtk::make_managed<Gtk::Label>();
    _bannerText->set_line_wrap(true);
    _bannerText->set_xalign(0);
    banner->pack_start(*_bannerText, Gtk::PACK_EXPAND_WIDGET);
    auto* retryButton = Gtk::make_managed<Gtk::Button>(pick(l10n, cover_search_texts::retry));
    retryButton->set_name("cover_search_retry");
    retryButton->set_relief(Gtk::RELIEF_NONE);
    retryButton->set_valign(Gtk::ALIGN_CENTER);
    retryButton->signal_clicked().connect([this] { retry(); });
    banner->pack_start(*retryButton, Gtk::PACK_SHRINK);
    // Read out when it appears, as an alert.
    banner->get_accessible()->set_role(Atk::ROLE_ALERT);
    _area.add(*banner, "banner");
    auto* none = Gtk::make_managed<Gtk::Label>(pick(l10n, cover_search_texts::noneFound));
    none->set_name("cover_search_none");
    _area.add(*none, "none");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No sideways scrolling: rows get the width of the sheet, and long titles are ellipsized
    // instead.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The sheet grows with the results (as far as the window lets it) rather
    // than showing them through a strip of one row.
    scroller->set_propagate_natural_height(true);
    _list = Gtk::make_managed<Gtk::ListBox>();
    _list->set_name("cover_search_results");
    // Rows act as buttons: nothing stays selected, and a single click activates.
    _list->set_selection_mode(Gtk::SELECTION_NONE);
    _list->set_activate_on_single_click(true);
    _list->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        // Rows alternate with their dividers.
        const int position = row->get_index();
        // Even positions hold results and odd ones dividers: row 4 is _listed[2], row 3 is the
        // divider above it.
        if (position % 2 != 0) return;
        const int index = position / 2;
        if (index >= 0 && index < static_cast<int>(_listed.size())) _controller.select(_listed[index]);
    });
    scroller->add(*_list);
    _area.add(*scroller, "results");
    _form.pack_start(_area, Gtk::PACK_EXPAND_WIDGET);

    _whole.add(_form, "form");
    // Replaces the whole form, so no field, button or row can be used while a cover downloads.
    _whole.add(ring(pick(l10n, cover_search_texts::downloading), "cover_search_downloading"), "downloading");
    pack_start(_whole, Gtk::PACK_EXPAND_WIDGET);

    _connections += _controller.state().signalChanged().connect(
        [this](const CoverSearchState& state) { showState(state); });
    _connections += _controller.signalSaved().connect([this] { _sheet->close(true); });
    // Must come before showState: a Gtk::Stack switches only to a child that is itself visible.
    show_all();
    // The signal reports only changes, so the starting state is shown by hand, once all the
    // widgets it touches exist.
    showState(_controller.state().get());
}

// Two flags for two kinds of late call: _alive stops the queued first search, and dispose() keeps
// running coroutines from touching the controller. A download under way still stores its cover.
CoverSearchDialog::~CoverSearchDialog() {
    *_alive = false;
    _controller.dispose();
}

void CoverSearchDialog::on_map() {
    Gtk::Box::on_map();
    // A widget can be mapped more than once; only the first time starts a search, so later results
    // are not thrown away.
    if (_started) return;
    _started = true;
    // After the first frame: the sheet is on screen before the network starts.
    Glib::signal_idle().connect_once([this, alive = _alive] {
        // The lambda holds its own share of the flag, as the idle call may come after the dialog
        // is destroyed, when `this` must not be used.
        if (*alive) searchNow();
    });
}

// Asks for a height taken from the window instead of the content, with minimum and natural equal,
// so the sheet keeps its size as pages change. A window 800 high gives 520, less 32, so 488. One
// 400 high gives 260, raised to 320, so 288. The box's own minimum wins if it is larger, so the
// content still fits.
void CoverSearchDialog::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_vfunc(minimum, natural);
    const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    const int windowHeight = window && window->get_is_toplevel() ? window->get_allocated_height() : 0;
    // Before the dialog sits in a window with an allocated size there is nothing to measure
    // against, so the box's own heights stand.
    if (windowHeight <= 0) return;
    const int tall = static_cast<int>(windowHeight * 0.65);
    // The inner min keeps the lower bound from passing the upper one, which std::clamp does not
    // allow: in a window 300 high both are 284.
    const int height = std::clamp(tall, std::min(320, windowHeight - 16), windowHeight - 16);
    minimum = natural = std::max(height - 32, minimum);
}

void CoverSearchDialog::searchNow() { _controller.search(_title->text(), _artist->text()); }

// The field texts matter only if no release was chosen since the last search; otherwise the
// controller downloads that release again.
void CoverSearchDialog::retry() { _controller.retry(_title->text(), _artist->text()); }

// The order of the tests decides what is seen. A failed download leaves the results in the state,
// yet the banner shows because failure is tested before them. "none" also needs `searched`, so an
// empty list before the first search shows the blank page instead.
void CoverSearchDialog::showState(const CoverSearchState& state) {
    _whole.set_visible_child(state.downloading ? "downloading" : "form");
    _searchButton->set_sensitive(!state.searching);
    if (state.searching) {
        _area.set_visible_child("searching");
    } else if (state.failure) {
        const TriText& text = *state.failure == CoverSearchFailure::temporary ? cover_search_texts::temporary
                              : *state.failure == CoverSearchFailure::search  ? cover_search_texts::searchFailed
                                                                               : cover_search_texts::downloadFailed;
        _bannerText->set_text(pick(_l10n, text));
        // Set along with the text, so that assistive technology reads the current message and not
        // an earlier one.
        _bannerText->get_accessible()->set_name(pick(_l10n, text));
        _area.set_visible_child("banner");
    } else if (state.searched && state.results.empty()) {
        _area.set_visible_child("none");
    } else if (!state.results.empty()) {
        fillResults(state);
        _area.set_visible_child("results");
    } else {
        _area.set_visible_child("empty");
    }
}

void CoverSearchDialog::fillResults(const CoverSearchState& state) {
    // Most state changes keep the results, for example choosing a row. Returning here keeps the
    // rows and their thumbnails, and also leaves _listed untouched while select() is still being
    // called with one of its elements.
    if (state.results == _listed) return;
    _listed = state.results;
    for (auto* child : _list->get_children()) _list->remove(*child);
    for (std::size_t i = 0; i < _listed.size(); ++i) {
        const CoverArtCandidate& c = _listed[i];
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("cover_search_row_" + c.id);
        row->pack_start(*Gtk::make_managed<CoverThumbnail>(_thumbnails, c.thumbnailUrl), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_valign(Gtk::ALIGN_CENTER);
        auto* title = Gtk::make_managed<Gtk::Label>();
        // The title goes in as markup, so it must be escaped: a bare "&" as in "Rock & Roll" would
        // make the markup invalid.
        title->set_markup("<b>" + Glib::Markup::escape_text(c.title) + "</b>");
        title->set_xalign(0);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*title, Gtk::PACK_SHRINK);
        const auto addLine = [texts](const std::string& line, bool faded) {
            if (line.empty()) return;
            auto* l = Gtk::make_managed<Gtk::Label>(line);
            l->set_xalign(0);
            l->set_ellipsize(Pango::ELLIPSIZE_END);
            if (faded) l->get_style_context()->add_class("bramet-cover-meta");
            texts->pack_start(*l, Gtk::PACK_SHRINK);
        };
        addLine(c.artist.value_or(""), false);
        addLine(metaLine(c), true);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        // A divider goes before each row but the first, so 3 results make 5 list rows. The
        // activation handler halves the position and depends on this pattern.
        if (i > 0) {
            auto* gap = Gtk::make_managed<Gtk::Separator>();
            gap->set_margin_top(4);
            gap->set_margin_bottom(4);
            _list->append(*gap);
            // The list box wraps an appended widget in a row of its own, so the divider's parent
            // is that row. Making it not activatable keeps clicks on the line from counting as a
            // choice.
            if (auto* gapRow = dynamic_cast<Gtk::ListBoxRow*>(gap->get_parent())) gapRow->set_activatable(false);
        }
        _list->append(*row);
    }
    // Rows made after the constructor's show_all start hidden, so they have to be shown here.
    _list->show_all();
}

}  // namespace bramet
