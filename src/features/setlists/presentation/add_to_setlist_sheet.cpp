/*
 * Lets the user add chosen versions to an existing setlist or to one created on the spot. A watch
 * on the repository rebuilds the rows on each successful emission, and both ways of adding end in
 * addTo. _busy admits one operation at a time across taps, the button and the name field.
 * Repository answers can arrive after the sheet is gone, so their callbacks carry a copy of _alive
 * and test it before touching members.
 */
#include "features/setlists/presentation/add_to_setlist_sheet.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/text/text.hpp"
#include "core/utils/error_text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {


// The builder captures the parameters by reference and moves the uuids out, so it may run only
// once and before show returns.
Pending<std::optional<bool>> AddToSetlistBottomSheet::show(ProviderScope& scope, std::vector<std::string> versionUuids) {
    return showBrametBottomSheet<bool>(scope.get(sheetHostProvider), [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<AddToSetlistBottomSheet>(scope, sheet, std::move(versionUuids));
    });
}

// _l10n refers into the object that _l10nHold keeps alive, so the holder has to be declared, and
// thus initialised, before it.
AddToSetlistBottomSheet::AddToSetlistBottomSheet(ProviderScope& scope, SheetRef<bool> sheet,
                                                 std::vector<std::string> versionUuids)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _sheet(std::move(sheet)),
      _versions(std::move(versionUuids)),
      _l10nHold(scope.get(appMessagesProvider).get()),
      _l10n(*_l10nHold),
      _scope(scope),
      _repository(scope.get(setlistRepositoryProvider)) {
    set_name("add_to_setlist_sheet");
    const AppLocalizations& l = _l10n;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    _rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(*_rows, Gtk::PACK_SHRINK);
    _name = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l, {"New setlist", "Nueva setlist", "Nuova scaletta"}),
        .hint = pick(l, {"Name of the setlist", "Nombre de la setlist", "Nome della scaletta"}),
        .onSubmit = [this](const std::string&) { createAndAdd(); },
    });
    _name->field().set_name("add_to_setlist_name");
    auto* createRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    createRow->pack_start(*_name, Gtk::PACK_EXPAND_WIDGET);
    auto* create = Gtk::make_managed<Gtk::Button>(pick(l, {"Create", "Crear", "Crea"}));
    create->set_name("add_to_setlist_create");
    create->set_valign(Gtk::ALIGN_END);
    create->get_style_context()->add_class("bramet-tonal-button");
    create->signal_clicked().connect([this] { createAndAdd(); });
    createRow->pack_start(*create, Gtk::PACK_SHRINK);
    body->pack_start(*createRow, Gtk::PACK_SHRINK);
    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_xalign(0);
    // Keeps show_all from revealing the empty label; failed shows it explicitly.
    _error->set_no_show_all(true);
    _error->get_style_context()->add_class("bramet-error-text");
    body->pack_start(*_error, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = pick(l, {"Add to Setlist", "A\u00f1adir a setlist",
                                                                      "Aggiungi a Scaletta"}),
                                                    .body = body}),
               Gtk::PACK_EXPAND_WIDGET);
    show_all();
    // Subscribed last, when the row box that the callback fills exists. A failed emission leaves
    // the current rows as they are. The callback holds a bare this, so the destructor has to
    // cancel the watch.
    _watch = _repository.watchSetlists([this](Outcome<std::vector<Setlist>> setlists) {
        if (setlists.ok()) showSetlists(setlists.value());
    });
}

AddToSetlistBottomSheet::~AddToSetlistBottomSheet() {
    *_alive = false;
    _watch.cancel();
}

// Finds a row by the widget name showSetlists gave it; both must build the name alike. The result
// is null for an archived or unknown setlist, and the pointer is good only until the next emission
// rebuilds the rows.
Gtk::Button* AddToSetlistBottomSheet::rowFor(const std::string& setlistUuid) const {
    for (auto* child : _rows->get_children()) {
        if (child->get_name() == "add_to_setlist_" + setlistUuid) return dynamic_cast<Gtk::Button*>(child);
    }
    return nullptr;
}

void AddToSetlistBottomSheet::showSetlists(const std::vector<Setlist>& setlists) {
    // get_children returns a separate vector, so destroying the widgets while looping over it does
    // not disturb the loop.
    for (auto* child : _rows->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    for (const Setlist& setlist : setlists) {
        if (setlist.isArchived) continue;
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_name("add_to_setlist_" + setlist.uuid);
        row->set_relief(Gtk::RELIEF_NONE);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        box->pack_start(*Gtk::make_managed<AppIcon>("queue_music", 24), Gtk::PACK_SHRINK);
        auto* name = Gtk::make_managed<Gtk::Label>(setlist.name);
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        box->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
        row->add(*box);
        // The uuid is copied into the handler, because the list it comes from belongs to the
        // emission and the button outlives it.
        row->signal_clicked().connect([this, uuid = setlist.uuid] { addTo(uuid); });
        _rows->pack_start(*row, Gtk::PACK_SHRINK);
    }
    // Widgets start hidden in GTK 3, so rows added after the constructor's show_all need their own
    // call.
    _rows->show_all();
}

// Logs the cause but shows the user a general text, and clears _busy so that another try is
// possible.
void AddToSetlistBottomSheet::failed(const std::string& why) {
    AppLogger::error("could not add songs to a setlist: " + why, "Setlists");
    _busy = false;
    _error->set_text(pick(_l10n, {"Could not add the songs", "No se pudieron a\u00f1adir las canciones",
                                  "Impossibile aggiungere i brani"}));
    _error->show();
}

void AddToSetlistBottomSheet::addTo(const std::string& setlistUuid) {
    if (_busy) return;
    _busy = true;
    // All the songs or none, in the order they were chosen.
    _scope.get(setlistDetailControllerProvider, setlistUuid)
        .addScores(_versions, [this, alive = _alive, sheet = _sheet](Outcome<std::monostate> added) {
            // Closing goes through the copied sheet reference, so it needs no member and no _alive
            // test. _busy stays set on success, which keeps a further tap from adding the songs
            // twice.
            if (added.ok()) return sheet->close(true);
            if (*alive) failed(added.errorMessage());
        });
}

void AddToSetlistBottomSheet::createAndAdd() {
    // A name of blanks only counts as empty and is ignored without a message.
    const std::string name = text::trim(_name->text());
    if (name.empty() || _busy) return;
    _busy = true;
    _repository.createSetlist(name, {}, [this, alive = _alive](Outcome<Setlist> created) {
        // If the sheet went away meanwhile, the chain stops here: the setlist exists, but no songs
        // are added to it.
        if (!*alive) return;
        if (!created.ok()) return failed(created.errorMessage());
        // addTo returns at once while _busy is set, so it must be cleared just before the call;
        // addTo sets it again.
        _busy = false;
        addTo(created.value().uuid);
    });
}

}  // namespace bramet
