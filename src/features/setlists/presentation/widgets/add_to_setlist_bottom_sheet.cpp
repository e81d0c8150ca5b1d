/*
 * Builds the sheet's four bodies into one stack and shows the one that fits the current state of
 * the setlists provider. follow() subscribes to that state; each value with setlists in it
 * rebuilds the list, partly at once and partly in idle turns. A tapped row and a newly created
 * setlist both end in addTo(), which hands the songs to the setlist's controller and lets added()
 * or failed() finish. _busy spans the write, so one write runs at a time, and _alive tells its
 * callback whether the sheet still exists.
 */
#include "features/setlists/presentation/widgets/add_to_setlist_bottom_sheet.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/progress_ring.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/views/create_setlist_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr TriText kAddTitle{"Add to Setlist", "A\u00f1adir a setlist", "Aggiungi a Scaletta"};
constexpr TriText kNoSetlists{"No setlists yet", "Ninguna setlist", "Nessuna scaletta"};
constexpr TriText kCreateNew{"Create new setlist", "Crear setlist nueva", "Crea nuova scaletta"};
// The trailing space matters: added() appends the setlist's name directly.
constexpr TriText kAddedTo{"Added to ", "Se a\u00f1adi\u00f3 a ", "Aggiunto a "};

// The most of the window's height the list may take before it scrolls.
constexpr double kBodyShare = 0.6;
// Setlist rows built with the sheet, and then per idle turn.
constexpr std::size_t kFirstRows = 8;
// With 60 setlists, 8 rows come with the sheet and three idle turns add 24, 24 and the last 4.
constexpr std::size_t kRowsPerIdle = 24;

// Used once, under the create row; setlist rows bring their own divider through showDivider.
Gtk::Separator* divider() {
    auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
    line->get_style_context()->add_class("setlist-item-divider");
    return line;
}

// The button is managed, so the container it is packed into owns it. The fixed widget name lets it
// be found from outside.
Gtk::Button* createNewRow(const std::string& title, std::function<void()> onTap) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("add_to_setlist_create_new");
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("setlist-add-row");
    button->get_style_context()->add_class("new-song");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto* square = Gtk::make_managed<Gtk::Box>();
    square->get_style_context()->add_class("icon-square");
    square->set_size_request(56, 56);
    square->set_center_widget(*Gtk::make_managed<AppIcon>("add", 26));
    row->pack_start(*square, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_xalign(0);
    label->get_style_context()->add_class("title");
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    button->signal_clicked().connect(std::move(onTap));
    return button;
}

}  // namespace

// The builder captures scope and versionUuids by reference and moves the list out, so it has to
// run once and before show() returns.
Pending<std::optional<bool>> AddToSetlistBottomSheet::show(ProviderScope& scope, std::vector<std::string> versionUuids) {
    return showBrametBottomSheet<bool>(scope.get(sheetHostProvider), [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<AddToSetlistBottomSheet>(scope, sheet, std::move(versionUuids));
    });
}

// Builds all the stack's pages first and calls follow() last, because follow() may fill _list,
// write to _error and switch _body straight away.
AddToSetlistBottomSheet::AddToSetlistBottomSheet(ProviderScope& scope, SheetRef<bool> sheet,
                                                 std::vector<std::string> versionUuids)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _scope(scope), _sheet(std::move(sheet)), _versions(std::move(versionUuids)) {
    set_name("add_to_setlist_sheet");
    const AppLocalizations& l = scope.get(appMessagesProvider).current();
    _body = Gtk::make_managed<Gtk::Stack>();
    // Without this the stack would be as tall as its tallest page even while it shows the small
    // loading ring.
    _body->set_vhomogeneous(false);
    _body->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);

    auto* loading = Gtk::make_managed<ProgressRing>();
    loading->set_size_request(32, 32);
    loading->set_halign(Gtk::ALIGN_CENTER);
    loading->set_margin_top(24);
    loading->set_margin_bottom(24);
    loading->start();
    // The page names given to the stack are what follow() selects and bodyState() returns, so they
    // must stay the same in all three places.
    _body->add(*loading, "loading");

    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_name("add_to_setlist_error");
    _error->set_line_wrap(true);
    _error->set_justify(Gtk::JUSTIFY_CENTER);
    _error->set_margin_top(24);
    _error->set_margin_bottom(24);
    _body->add(*_error, "error");

    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    empty->set_name("add_to_setlist_empty");
    empty->set_margin_top(16);
    auto* icon = Gtk::make_managed<AppIcon>("queue_music", 64);
    icon->set_opacity(0.4);
    empty->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* none = Gtk::make_managed<Gtk::Label>(pick(l, kNoSetlists));
    none->get_style_context()->add_class("title");
    empty->pack_start(*none, Gtk::PACK_SHRINK);
    auto* create = Gtk::make_managed<Gtk::Button>();
    create->set_name("add_to_setlist_empty_create");
    create->set_halign(Gtk::ALIGN_CENTER);
    create->get_style_context()->add_class("setlist-filled");
    auto* createBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    createBox->pack_start(*Gtk::make_managed<AppIcon>("add", 20), Gtk::PACK_SHRINK);
    createBox->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, kCreateNew)), Gtk::PACK_SHRINK);
    create->add(*createBox);
    create->signal_clicked().connect([this] { createAndAdd(); });
    empty->pack_start(*create, Gtk::PACK_SHRINK);
    _body->add(*empty, "empty");

    _scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    _scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller->set_propagate_natural_height(true);
    // The list takes only the height it needs, up to its share of the window.
    _scroller->set_max_content_height(200);
    // The window's height is known only once the sheet is in a window. At 800 px the limit becomes
    // 480; at 300 px the share is 180, so the floor of 200 holds. Resizing the window later does
    // not by itself change the limit.
    _scroller->signal_realize().connect([this] {
        if (auto* top = get_toplevel()) {
            _scroller->set_max_content_height(std::max(200, static_cast<int>(top->get_allocated_height() * kBodyShare)));
        }
    });
    _list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _list->set_name("add_to_setlist_list");
    _scroller->add(*_list);
    _body->add(*_scroller, "list");

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*_body, Gtk::PACK_SHRINK);
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_size_request(-1, 32);
    column->pack_start(*space, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = pick(l, kAddTitle), .body = column}),
               Gtk::PACK_EXPAND_WIDGET);
    signal_realize().connect([this] { installSetlistCss(*this); });
    // Must come before follow(): a GtkStack does not switch by name to a page that is still
    // hidden.
    show_all();
    follow();
}

// A write may still be running when the sheet goes away. Its callback holds its own reference to
// this flag and reads it before touching the sheet.
AddToSetlistBottomSheet::~AddToSetlistBottomSheet() {
    *_alive = false;
    // The idle handler captures a bare this, and a sigc::connection does not disconnect when it is
    // destroyed, so it has to be cut here.
    _more.disconnect();
}

// The order of the tests decides the page: an error wins even if the value also carries data, and
// a value with data is shown without asking whether it is loading.
void AddToSetlistBottomSheet::follow() {
    auto& setlists = _scope.get(setlistsProvider);
    auto take = [this](const AsyncValue<std::vector<Setlist>>& value) {
        if (value.hasError()) {
            _error->set_text(setlistErrorText(_scope, value.errorCause()));
            _body->set_visible_child("error");
        } else if (!value.hasData()) {
            _body->set_visible_child("loading");
        } else if (value.value()->empty()) {
            _body->set_visible_child("empty");
        } else {
            showSetlists(*value.value());
            _body->set_visible_child("list");
        }
    };
    // track_obj ends the connection together with this widget, which the lambda's bare this relies
    // on.
    _subscriptions += setlists.state().signalChanged().connect(sigc::track_obj(take, *this));
    // The signal reports later changes only, so the value already there is taken by hand.
    take(setlists.value());
}

// Runs on every value with data and rebuilds the list from nothing, so row pointers from rows() or
// rowFor() do not survive a change of the setlists.
void AddToSetlistBottomSheet::showSetlists(const std::vector<Setlist>& setlists) {
    // Stops the idle run of the previous list first; otherwise two handlers could end up advancing
    // the same _nextRow.
    _more.disconnect();
    // get_children() returns a vector of its own, so destroying the children does not disturb the
    // loop.
    for (auto* child : _list->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    _list->pack_start(*createNewRow(pick(l, kCreateNew), [this] { createAndAdd(); }), Gtk::PACK_SHRINK);
    _list->pack_start(*divider(), Gtk::PACK_SHRINK);
    // Copied, because the idle turns read the setlists after the caller's vector may be gone.
    _waiting.assign(setlists.begin(), setlists.end());
    _nextRow = 0;
    // The rows of a screenful now, the rest when idle: a long list of
    // setlists must not hold up the sheet's rise.
    buildRows(kFirstRows);
    // With 12 setlists the first call leaves 4, one idle turn builds them and returns false, which
    // removes the handler. With 8 or fewer no handler is made.
    if (_nextRow < _waiting.size()) {
        _more = Glib::signal_idle().connect(
            [this] {
                buildRows(kRowsPerIdle);
                return _nextRow < _waiting.size();
            },
            Glib::PRIORITY_LOW);
    }
}

// Builds at most count rows from _nextRow on. The end is capped at the size: at row 32 of 50, a
// count of 24 stops at 50. _waiting is not shortened; _nextRow alone records the progress.
void AddToSetlistBottomSheet::buildRows(std::size_t count) {
    for (const std::size_t end = std::min(_waiting.size(), _nextRow + count); _nextRow < end; ++_nextRow) {
        // The reference is good for this pass only. onTap copies the setlist, since the next
        // change replaces the contents of _waiting.
        const Setlist& setlist = _waiting[_nextRow];
        auto* row = Gtk::make_managed<SetlistListItem>(
            _scope, SetlistListItem::Parts{
                        .setlist = setlist,
                        .onTap = [this, setlist] { addTo(setlist); },
                        // An empty trailing: no row menu here.
                        .trailing = Gtk::make_managed<Gtk::Box>(),
                        .showDivider = true,
                        .isSelected = false,
                    });
        _list->pack_start(*row, Gtk::PACK_SHRINK);
        // Rows from idle turns arrive when the sheet may already be on screen, so each is shown as
        // it is added.
        row->show_all();
    }
}

std::string AddToSetlistBottomSheet::bodyState() const { return _body->get_visible_child_name(); }

std::vector<SetlistListItem*> AddToSetlistBottomSheet::rows() const {
    std::vector<SetlistListItem*> out;
    for (auto* child : _list->get_children()) {
        // The cast skips the create row and its divider, which share the box with the setlist
        // rows.
        if (auto* row = dynamic_cast<SetlistListItem*>(child)) out.push_back(row);
    }
    return out;
}

// Searches built rows only, so a setlist whose row is still waiting gives null, just like an
// unknown one.
SetlistListItem* AddToSetlistBottomSheet::rowFor(const std::string& setlistUuid) const {
    for (auto* row : rows()) {
        if (row->setlist().uuid == setlistUuid) return row;
    }
    return nullptr;
}

// Taps during a write are dropped, not queued. _busy is set before the controller is called, so
// even an immediate answer finds it set and clears it in added() or failed().
void AddToSetlistBottomSheet::addTo(const Setlist& setlist) {
    if (_busy) return;
    _busy = true;
    // Closing waits for the write, so "Added to" is never said of songs that
    // were not stored.
    _scope.get(setlistDetailControllerProvider, setlist.uuid)
        .addScores(_versions, [this, alive = _alive, setlist](Outcome<std::monostate> done) {
            // Has to come before any use of a member. The setlist is captured by value, because
            // the row that held it may be rebuilt before the write ends.
            if (!*alive) return;
            if (done.ok()) return added(setlist);
            failed(done.error());
        });
}

void AddToSetlistBottomSheet::added(const Setlist& setlist) {
    _busy = false;
    const std::string text = pick(_scope.get(appMessagesProvider).current(), kAddedTo) + setlist.name;
    // This true is the answer the caller of show() receives.
    _sheet->close(true);
    showAutoSnackBar(_scope.get(snackBarHostProvider), _scope.get(timerSourceProvider), SnackBar{.text = text});
}

// The log gets the error's own text, the user the localized one. With _busy cleared and the sheet
// open, another tap tries the same songs again.
void AddToSetlistBottomSheet::failed(const std::exception_ptr& why) {
    AppLogger::error("Adding songs to a setlist failed: " + errorText(why), "Setlists");
    _busy = false;
    showAutoSnackBar(_scope.get(snackBarHostProvider), _scope.get(timerSourceProvider),
                     SnackBar{.text = setlistErrorText(_scope, why)});
}

// _busy is only checked here, not set, while the create sheet is open; addTo() checks it again
// once a setlist comes back.
void AddToSetlistBottomSheet::createAndAdd() {
    if (_busy) return;
    CreateSetlistSheet::show(_scope, CreateSetlistSheet::Generator::hidden)
        .then(*this, [this](const std::optional<Setlist>& created) {
            // Cancelled: this sheet stays as it was.
            if (created) addTo(*created);
        });
}

}  // namespace bramet
